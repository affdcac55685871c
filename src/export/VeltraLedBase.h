#pragma once

#include "export/VeltraLightboxPlan.h"

struct VeltraSvgExportOptions;

/** The wooden base an edge-lit sign's panels stand in: its size and its cut parts. */
struct VeltraLedBase
{
    std::vector<VeltraPartGroup> groups;
    double length = 0.0;
    double depth = 0.0;
    double height = 0.0;
    double wallHeight = 0.0;
    double slotPitch = 0.0;
    double slotLength = 0.0;
    double slotWidth = 0.0;
    double woodThickness = 0.0;
};

/** The base for that many panels; all zero with no groups for no panels or no background shape. */
VeltraLedBase ledBaseParts (const VeltraExportStack& stack, const VeltraSvgExportOptions& options, int panelCount);
