#pragma once

#include "geometry/VeltraPolygonWork.h"

namespace VeltraPolygonWork
{
    /** estimate against what is left of a budget that the steps of one job share: when a
        step fits, its swept edges and crossings are taken out of the budget. Points are
        held to the budget's without being taken: flattening spends them. */
    Outcome spend (const VeltraPolygonClipper::PathsD& polygons, Limits& budget, const CancelCallback& cancel);
}
