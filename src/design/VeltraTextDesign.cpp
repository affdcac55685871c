/*
 * Supplies the starting placement of a text design, a unit frame whose corners are computed after
 * its fields are set.
 */
#include "design/VeltraTextDesign.h"

VeltraTextDesign::VeltraTextDesign()
    : placement (unitPlacement())
{
}

KvPlacement VeltraTextDesign::unitPlacement()
{
    KvPlacement unit;
    unit.center.x = 0.0f;
    unit.center.y = 0.0f;
    unit.scale.x = 1.0f;
    unit.scale.y = 1.0f;
    unit.orientation = 0.0;
    unit.recomputeCorners();
    return unit;
}
