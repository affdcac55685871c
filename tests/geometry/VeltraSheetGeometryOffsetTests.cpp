/*
 * Checks polygon offsetting against areas and point counts that can be worked out by hand. Most
 * tests walk a table of cases, pass each through offset or offsetPolygons, and compare area,
 * polygon count or number of points. The expected areas follow the chords of a rounded corner, not
 * the true arc: segmentsPerRightAngle turns an angular step into a segment count, and
 * roundedSquareArea turns such a count into an area. A change to the arc step therefore has to be
 * carried into both the expected areas and the expected point counts.
 */
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VeltraSheetGeometry;
using namespace GeometryTestShapes;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    /** The area of a square of side `side` grown by `distance` with k-segment round corners. */
    double roundedSquareArea (double side, double distance, int segmentsPerCorner)
    {
        // Each corner is a fan of k triangles with two sides of length `distance` and an angle of
        // (π/2)/k between them, so one triangle has the area ½·d²·sin ((π/2)/k). For side 1,
        // distance 1 and k = 13 the four fans add 3.134 to 1 + 4, giving 8.134, where true arcs
        // would give 8.142.
        const auto corner = segmentsPerCorner * 0.5 * distance * distance * std::sin (pi / 2.0 / segmentsPerCorner);
        return side * side + 4.0 * side * distance + 4.0 * corner;
    }

    int segmentsPerRightAngle (double step)
    {
        // Rounds up so that no segment turns by more than the step: 0.1265 fits 12.4 times into a
        // right angle, which makes 13 segments.
        return (int) std::ceil ((pi / 2.0) / step);
    }

    size_t totalPoints (const PathsD& polygons)
    {
        size_t count = 0;

        for (const auto& polygon : polygons)
            count += polygon.size();

        return count;
    }
}

TEST (VeltraSheetGeometryOffset, GrowsAndShrinksOutlines)
{
    const auto unitSquare = pathOf ({ rectangle (0, 0, 1, 1) });

    // A 2 × 2 square without its top right quarter: five convex corners and one reflex.
    const auto lShape = pathOf ({ { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } });

    // Grown by 0.5: the edges' strips overlap by 0.5² at the reflex corner, and each
    // convex corner gets a fan of 9 segments (2·acos (1 − 0.002 / 0.5) ≈ 0.179).
    const auto grownL = 3.0 + 8 * 0.5 - 0.25 + 5 * (9 * 0.5 * 0.25 * std::sin (pi / 18.0));

    // Shrunk by 0.25: a 1.5 × 1.5 square without a 1 × 1 quarter, whose inner corner
    // keeps the material beyond a quarter disc of 7 segments (2·acos (0.992) ≈ 0.253).
    const auto shrunkL = 1.5 * 1.5 - 1.0 + 0.25 * 0.25 - 7 * 0.5 * 0.0625 * std::sin (pi / 14.0);
    // At distance 1 the step is 2·acos (0.998) ≈ 0.1265, hence 13 segments, the count behind the
    // 8.13395 in the table too.
    const auto steppedAtTolerance = segmentsPerRightAngle (2.0 * std::acos (1.0 - 0.002 / 1.0));

    struct Case
    {
        const char* name;
        juce::Path path;
        // Positive grows the shape and negative shrinks it, whichever way its outline runs.
        double distance;
        double expectedArea;
        // Zero where the shape vanishes. For the L at -0.6 the elbow is the last place to go:
        // (0.6, 0.6) is 0.6 from both outer edges but only 0.566 from the reflex corner at (1, 1),
        // so no point is far enough inside.
        size_t expectedPolygons;
        double tolerance = areaTolerance;
    };

    // Points snap to a grid of 1/1024, so a long outline drifts a little more.
    const Case cases[] = {
        { "grown by 1",                 unitSquare,                                  1.0,   roundedSquareArea (1, 1, steppedAtTolerance), 1 },
        { "grown by 1, area by hand",   unitSquare,                                  1.0,   8.13395, 1 },
        { "grown by 0.1, largest step", unitSquare,                                  0.1,   roundedSquareArea (1, 0.1, 4), 1 },
        { "grown by 20, smallest step", unitSquare,                                  20.0,  roundedSquareArea (1, 20, 48), 1, 0.05 },
        { "shrunk by 0.25",             unitSquare,                                  -0.25, 0.25, 1 },
        { "shrunk by 0.6",              unitSquare,                                  -0.6,  0.0, 0 },
        { "clockwise, grown",           pathOf ({ rectangle (0, 0, 1, 1, true) }),   1.0,   8.13395, 1 },
        { "even-odd, shrunk",           pathOf ({ rectangle (0, 0, 4, 4, true) }, false), -1.0, 4.0, 1 },
        { "empty",                      {},                                          1.0,   0.0, 0 },
        { "L grown",                    lShape,                                      0.5,   grownL, 1 },
        { "L shrunk",                   lShape,                                      -0.25, shrunkL, 1 },
        { "L shrunk away",              lShape,                                      -0.6,  0.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = offset (c.path, c.distance);
        EXPECT_TRUE (result.isUsingNonZeroWinding());
        EXPECT_NEAR (area (result), c.expectedArea, c.tolerance);
        // Counted after normalising, so the number is that of resolved outlines and holes, not of
        // sub-paths as they were written.
        EXPECT_EQ (normalize (result).size(), c.expectedPolygons);
    }
}

TEST (VeltraSheetGeometryOffset, RoundCornersHaveAsManyPointsAsTheStepAllows)
{
    struct Case
    {
        const char* name;
        double distance;
        int pointsPerCorner;
    };

    const Case cases[] = {
        { "within the arc tolerance", 1.0,  14 },  // 13 segments of 2·acos (0.998)
        { "largest step",             0.1,  5 },   // π/8: 4 segments per right angle
        { "largest step, tiny",       0.01, 5 },
        { "smallest step",            20.0, 49 },  // π/96: 48 segments per right angle
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto grown = offsetPolygons ({ rectangle (0, 0, 1, 1) }, c.distance);
        ASSERT_EQ (grown.size(), 1u);
        // A fan of k segments has k + 1 points, so 13 segments make 14 points per corner and 56 in
        // all. The closing point is not repeated, unlike in the polygons that toPolygons makes
        // from closed sub-paths.
        EXPECT_EQ (grown[0].size(), (size_t) (4 * c.pointsPerCorner));
        // The grown outline has to keep the positive direction, because signed sums count negative
        // polygons as holes.
        EXPECT_GT (area (grown[0]), 0.0);
    }
}

TEST (VeltraSheetGeometryOffset, ShrinkingLeavesConvexCornersSharp)
{
    const auto shrunk = offsetPolygons ({ rectangle (0, 0, 1, 1) }, -0.25);
    ASSERT_EQ (shrunk.size(), 1u);
    // Exactly four points means that no fan was inserted: shrinking moves the edges of a convex
    // corner towards each other, so there is no gap to round.
    EXPECT_EQ (shrunk[0].size(), 4u);
    EXPECT_NEAR (area (shrunk[0]), 0.25, areaTolerance);

    for (const auto& point : shrunk[0])
    {
        // Accepts either side of the shrunk square, so the test does not depend on which corner
        // the polygon starts with. The 1e-3 leaves room for about one step of the 1/1024 grid.
        EXPECT_NEAR (std::min (std::abs (point.x - 0.25), std::abs (point.x - 0.75)), 0.0, 1e-3);
        EXPECT_NEAR (std::min (std::abs (point.y - 0.25), std::abs (point.y - 0.75)), 0.0, 1e-3);
    }
}

TEST (VeltraSheetGeometryOffset, RingsGrowIntoTheirHoles)
{
    struct Case
    {
        const char* name;
        double distance;
        // The hole's side changes by twice the distance: grown by 1 it goes from 4 to 2 and leaves
        // out an area of 4, and grown by 2.5 it would be 4 - 5 < 0, so it is gone. Shrunk by 1,
        // the outside is 8 × 8 = 64 and the hole is a 4 × 4 square with rounded corners.
        double expectedArea;
        size_t expectedPolygons;
    };

    // A 10 × 10 square with a 4 × 4 hole: growing moves the hole's edges inwards
    // with sharp corners (they turn away from the offset side) and rounds the outside.
    const Case cases[] = {
        { "grown by 1, hole narrows",  1.0,  roundedSquareArea (10, 1, 13) - 4.0,        2 },
        { "grown by 2.5, hole closes", 2.5,  roundedSquareArea (10, 2.5, 20),            1 },  // 2·acos (1 − 0.002 / 2.5) ≈ 0.080
        { "shrunk by 1, hole widens",  -1.0, 64.0 - roundedSquareArea (4, 1, 13),        2 },
        { "no change",                 0.0,  84.0,                                       2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = offset (pathOf (ring (10, 4)), c.distance);
        EXPECT_NEAR (area (result), c.expectedArea, areaTolerance);
        EXPECT_EQ (normalize (result).size(), c.expectedPolygons);
    }
}

TEST (VeltraSheetGeometryOffset, ZeroDistanceNormalises)
{
    // The squares share a 1 × 1 overlap. Non-zero counts it once, 4 + 4 - 1 = 7, in one outline;
    // even-odd leaves it out, 7 - 1 = 6, in two L shapes that meet only at corners.
    const PathsD overlapping { rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) };

    struct Case
    {
        const char* name;
        juce::Path path;
        double expectedArea;
        size_t expectedPolygons;
    };

    const Case cases[] = {
        { "non-zero overlap",         pathOf (overlapping, true),  7.0,  1 },
        { "even-odd overlap",         pathOf (overlapping, false), 6.0,  2 },
        { "even-odd nested squares",  pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, false), 84.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = offset (c.path, 0.0);
        EXPECT_NEAR (area (result), c.expectedArea, areaTolerance);
        EXPECT_EQ (normalize (result).size(), c.expectedPolygons);
        // Counts the polygons of the result itself as well, since normalising first would hide
        // overlaps that the offset had left in place.
        EXPECT_EQ (toPolygons (result).size(), c.expectedPolygons);
    }
}

TEST (VeltraSheetGeometryOffset, RepeatedPointsMakeNoSpuriousJoins)
{
    const PathD clean = rectangle (0, 0, 1, 1);
    // The same square with repeats at the start, in the middle and at the end, where the last
    // points also equal the first.
    const PathD repeated { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 0 }, { 0, 0 } };

    struct Case
    {
        const char* name;
        PathsD polygons;
        double distance;
        double expectedArea;
        // A join added at a repeated point can leave the area as it was, so the points are counted
        // too: 4 corners of 14 make 56 when grown, and 4 bare corners remain when shrunk.
        size_t expectedPoints;
    };

    const Case cases[] = {
        { "repeats, grown",       { repeated },                       1.0,   8.13395, 56 },
        { "repeats, shrunk",      { repeated },                       -0.25, 0.25,    4 },
        { "degenerate polygons",  { { { 0, 0 }, { 1, 1 } }, { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } }, {} }, 1.0, 0.0, 0 },
        { "degenerate beside",    { clean, { { 7, 7 }, { 7, 7 + 1e-10 }, { 7, 7 } } }, 1.0, 8.13395, 56 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = offsetPolygons (c.polygons, c.distance);
        EXPECT_NEAR (signedArea (result), c.expectedArea, areaTolerance);
        EXPECT_EQ (totalPoints (result), c.expectedPoints);
    }
}

TEST (VeltraSheetGeometryOffset, AnOffsetThatCannotBeCombinedFails)
{
    struct Case
    {
        const char* name;
        PathsD polygons;
        double distance;
    };

    // Neither value can be placed on the grid, and a huge finite distance fails in the same way,
    // so a check for finite numbers alone would not cover the table.
    const auto notANumber = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    const Case cases[] = {
        { "NaN distance",       { rectangle (0, 0, 1, 1) },                           notANumber },
        { "infinite distance",  { rectangle (0, 0, 1, 1) },                           infinity },
        { "huge distance",      { rectangle (0, 0, 1, 1) },                           1.0e300 },
        { "NaN point",          { { { 0, 0 }, { notANumber, 0 }, { 1, 1 } } },        1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole call has to fail with this message; an empty result would look like a shape
        // that was shrunk away.
        EXPECT_EQ (runtimeErrorOf ([&] { offsetPolygons (c.polygons, c.distance); }),
                   "Unable to combine sheet paths.");
    }
}
