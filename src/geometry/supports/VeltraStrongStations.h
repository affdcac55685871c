#pragma once

#include "geometry/supports/VeltraStrongBars.h"

#include <vector>

/**
    The bar stage of the strong supports: stations along every region, each held by a bar end;
    then cheaper bars swapped in, regions still apart joined group by group, and spare bars
    removed, the most crowded first.
*/
namespace VeltraSheetGeometry
{
    /**
        Serves one station of the solver's current region: nothing when an end of a bar or of a
        hand-drawn bridge already lies in the window (grown by a sixth of the station spacing
        when the region was cut into 3 or more), else the best bar from the region.
    */
    void placeStation (StrongSolver& solver, std::int64_t region, const RegionBits& exclusion,
                       const StrongRect& window, BarAxis axis, int windowCount);

    /**
        Adds the candidate as a bar and returns its number; -1 when it repeats a bar between
        the same regions (the regions are still joined), -2 for the empty candidate.
    */
    int commitBar (StrongSolver& solver, const BarCandidate& candidate);

    /** Which regions the bars (but the skipped and removed ones) join to region 0. */
    RegionBits connectedToFrame (const std::vector<StrongRegion>& regions, const std::vector<SupportJoin>& bars,
                                 const RegionBits& removed, size_t skippedBar);

    /** The window count of one pass over a side of the given length (1 to 64). */
    int stationCount (double side, double spacing) noexcept;

    /** Places, swaps, completes and thins out the bars; the solver's bar list is the result. */
    void reachStage (StrongSolver& solver);

    /** The width factor of a bar between regions of the given net areas, when bars are weighed by area. */
    float areaWidthFactor (double smallerNetArea, double bridgeWidth, double scale) noexcept;
}
