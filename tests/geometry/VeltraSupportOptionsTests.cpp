/*
 * Checks how the stronger options scale their spacings: the base spacing is divided by the sheet
 * scale, which is first held between 0.001 and 1000.
 */
#include "geometry/VeltraSupportOptions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VeltraSheetGeometry;

TEST (VeltraSupportOptions, StrongerSpacingsFollowTheSheetScaleInsideItsRange)
{
    // The scale the spacings are divided by: held at each end of its range, taken as it is inside.
    struct Case { double scale; double usedScale; };
    // Zero, negative and NaN scales use the lower end, so the division stays finite.
    const Case cases[] {
        { 0.0009,   0.001 },
        { 0.001,    0.001 },
        { 0.0011,   0.0011 },
        { 1.0,      1.0 },
        { 999.9,    999.9 },
        { 1000.0,   1000.0 },
        { 1000.1,   1000.0 },
        { 0.0,      0.001 },
        { -2.0,     0.001 },
        { std::numeric_limits<double>::quiet_NaN(),  0.001 },
        { std::numeric_limits<double>::infinity(),   1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto options = strongerOptions (c.scale);
        // The tolerance is relative, because the spacing at scale 0.001 is a million times that at
        // 1000.
        EXPECT_NEAR (options.stationSpacing, strongerStationSpacing / c.usedScale, 1e-9 * options.stationSpacing);
        EXPECT_NEAR (options.minSpan, strongerMinSpan / c.usedScale, 1e-9 * options.minSpan);
        EXPECT_TRUE (options.crossBySpan);
        EXPECT_FALSE (options.weightByArea);
    }
}
