/*
 * Checks polygon set operations, signed area, point location and path simplification against
 * results small enough to work out by hand. Most tests walk a table of named cases and push the
 * name with SCOPED_TRACE, so a failure tells which row broke. The execute function is tested in
 * both its forms, one filling a flat list of polygons and one filling a tree of nested outlines
 * and holes. Results are mostly judged by count and signed area, because the order of the polygons
 * and their starting vertices are not taken for granted. Tests that index into a result first
 * assert its size, which ends the test before a bad access.
 */
#include "geometry/VeltraPolygonClipper.h"
#include "geometry/GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VeltraPolygonClipper;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::signedArea;
using GeometryTestShapes::areaTolerance;

namespace
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    // Runs a union with no clip polygons and hands back the result. The check is an EXPECT because
    // the ASSERT macros return without a value and so cannot be used in a function that returns
    // one; callers therefore assert the size of the result themselves.
    PathsD unionOf (const PathsD& subject, FillRule fillRule)
    {
        PathsD solution;
        EXPECT_TRUE (execute (ClipType::Union, subject, {}, fillRule, solution));
        return solution;
    }
}

TEST (VeltraPolygonClipper, BooleanOperationsMeasureAsExpected)
{
    struct Case
    {
        const char* name;
        ClipType clipType;
        PathsD subject;
        PathsD clip;
        FillRule fillRule;
        // Signed total, so a hole counts against the outline around it.
        double expectedArea;
    };

    // The two overlapping squares cover 4 each and share 1, so non-zero gives 4 + 4 - 1 = 7, while
    // even-odd also leaves out the shared unit and gives 6. A clockwise square has winding -1,
    // which positive ignores and non-zero fills; laid over its counter-clockwise twin the windings
    // sum to 0 and nothing is left. The even-odd hole gives 100 - 16 = 84.
    const Case cases[] = {
        { "overlap non-zero",        ClipType::Union,        { rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) }, {}, FillRule::NonZero,  7.0 },
        { "overlap even-odd",        ClipType::Union,        { rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) }, {}, FillRule::EvenOdd,  6.0 },
        { "overlap positive",        ClipType::Union,        { rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) }, {}, FillRule::Positive, 7.0 },
        { "clockwise positive",      ClipType::Union,        { rectangle (0, 0, 2, 2, true) }, {},                FillRule::Positive, 0.0 },
        { "clockwise non-zero",      ClipType::Union,        { rectangle (0, 0, 2, 2, true) }, {},                FillRule::NonZero,  4.0 },
        { "opposite windings cancel",ClipType::Union,        { rectangle (0, 0, 2, 2), rectangle (0, 0, 2, 2, true) }, {}, FillRule::Positive, 0.0 },
        { "difference",              ClipType::Difference,   { rectangle (0, 0, 2, 2) }, { rectangle (1, 1, 2, 2) }, FillRule::NonZero, 3.0 },
        { "intersection",            ClipType::Intersection, { rectangle (0, 0, 2, 2) }, { rectangle (1, 1, 2, 2) }, FillRule::NonZero, 1.0 },
        { "disjoint intersection",   ClipType::Intersection, { rectangle (0, 0, 1, 1) }, { rectangle (5, 5, 1, 1) }, FillRule::NonZero, 0.0 },
        { "hole by even-odd",        ClipType::Union,        { rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, {}, FillRule::EvenOdd, 84.0 },
        { "nothing",                 ClipType::Union,        {}, {},                                              FillRule::NonZero,  0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PathsD solution;
        ASSERT_TRUE (execute (c.clipType, c.subject, c.clip, c.fillRule, solution));
        EXPECT_NEAR (signedArea (solution), c.expectedArea, areaTolerance);
    }
}

// Under even-odd the inner square is covered twice, so it becomes a hole although both squares are
// drawn the same way.
TEST (VeltraPolygonClipper, OutlinesComeOutPositiveAndHolesNegative)
{
    // Drawn clockwise on purpose: the result's orientation must not follow the input's.
    const auto solution = unionOf ({ rectangle (0, 0, 10, 10, true), rectangle (3, 3, 4, 4, true) },
                                   FillRule::EvenOdd);
    ASSERT_EQ (solution.size(), 2u);

    int outlines = 0, holes = 0;

    for (const auto& polygon : solution)
    {
        const auto polygonArea = area (polygon);

        // The sign of the area alone tells outline from hole, so the two polygons may arrive in
        // either order.
        if (polygonArea > 0.0)
        {
            ++outlines;
            EXPECT_NEAR (polygonArea, 100.0, areaTolerance);
        }
        else
        {
            ++holes;
            EXPECT_NEAR (polygonArea, -16.0, areaTolerance);
        }
    }

    // Two copies of the outline would pass the area checks above; the counts rule that out.
    EXPECT_EQ (outlines, 1);
    EXPECT_EQ (holes, 1);
}

TEST (VeltraPolygonClipper, KeepsCollinearVertices)
{
    // A square with a vertex in the middle of each edge.
    const PathD square { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } };
    const auto solution = unionOf ({ square }, FillRule::NonZero);

    ASSERT_EQ (solution.size(), 1u);
    // A merged edge would leave the area at 4 and go unnoticed there, so the test counts vertices:
    // all 8 must survive, the four midpoints included.
    EXPECT_EQ (solution[0].size(), square.size());
}

TEST (VeltraPolygonClipper, RoundsToTheScaleGrid)
{
    const PathD triangle { { 1.0 / 3.0, 0.1 }, { 5.7, 0.1 }, { 0.3, 4.9 } };
    const auto solution = unionOf ({ triangle }, FillRule::NonZero);
    ASSERT_EQ (solution.size(), 1u);
    ASSERT_EQ (solution[0].size(), 3u);

    for (const auto& point : solution[0])
    {
        // Compared exactly, without a tolerance: a coordinate multiplied by the scale has to be a
        // whole number.
        EXPECT_EQ (point.x * scale, std::round (point.x * scale));
        EXPECT_EQ (point.y * scale, std::round (point.y * scale));

        // The result may start at a different vertex from the input, so each point is matched to
        // the closest original instead of the one at the same index.
        double nearest = std::numeric_limits<double>::max();

        for (const auto& original : triangle)
            nearest = std::min (nearest, std::hypot (point.x - original.x, point.y - original.y));

        // Rounding to the nearest grid step moves each axis by at most half a step, 0.5 / scale,
        // so a point moves at most that times the square root of 2 along the diagonal.
        EXPECT_LE (nearest, 0.5 / scale * std::sqrt (2.0));
    }
}

TEST (VeltraPolygonClipper, RefusesCoordinatesTheEngineCannotTake)
{
    const auto limit = maxCoordinate();

    struct Case
    {
        const char* name;
        // Becomes the x of a single vertex in an otherwise ordinary triangle, so one bad
        // coordinate must be enough to refuse the whole call.
        double badValue;
        bool inClip;
    };

    const Case cases[] = {
        { "NaN in subject",           notANumber,           false },
        { "NaN in clip",              notANumber,           true },
        { "infinity",                 infinity,      false },
        { "negative infinity",        -infinity,     true },
        { "beyond the range",         limit * 1.01,  false },
        { "beyond the negative range",-limit * 1.01, true },
        { "float maximum",            (double) std::numeric_limits<float>::max(), false },
        { "beyond 64 bits once scaled", 1.0e16,      true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const PathsD good { rectangle (0, 0, 2, 2) };
        const PathsD bad { { { 0, 0 }, { c.badValue, 0 }, { 1, 1 } } };

        // Starts with a square in it, so finding it empty afterwards proves that a refused call
        // clears old contents and does not merely leave the output untouched.
        PathsD solution { rectangle (0, 0, 1, 1) };
        EXPECT_FALSE (execute (ClipType::Union, c.inClip ? good : bad, c.inClip ? bad : good,
                               FillRule::NonZero, solution));
        EXPECT_TRUE (solution.empty());

        PolyTreeD tree;
        EXPECT_FALSE (execute (ClipType::Union, c.inClip ? good : bad, c.inClip ? bad : good,
                               FillRule::NonZero, tree));
        EXPECT_EQ (tree.childCount(), 0u);
    }
}

TEST (VeltraPolygonClipper, TakesCoordinatesNearTheLimit)
{
    // The square is centred on the origin, so its corners reach 0.9 of the limit in both
    // directions on both axes.
    const auto half = maxCoordinate() * 0.9;
    PathsD solution;
    ASSERT_TRUE (execute (ClipType::Union, { rectangle (-half, -half, 2 * half, 2 * half) }, {},
                          FillRule::NonZero, solution));
    ASSERT_EQ (solution.size(), 1u);
    // Compared as a ratio, since an absolute tolerance made for small shapes would mean little at
    // an area this large.
    EXPECT_NEAR (area (solution[0]) / (4.0 * half * half), 1.0, 1e-9);
}

// With non-zero filling the clockwise square brings the winding from 1 down to 0, which opens the
// hole, and the island raises it to 1 again. The root is level 0 and no hole; below it outlines
// sit at odd levels and holes at even ones.
TEST (VeltraPolygonClipper, TreeLevelsCountAncestors)
{
    // A ring with an island in its hole, and a second solid square beside it.
    const PathsD subject { rectangle (0, 0, 10, 10), rectangle (2, 2, 6, 6, true),
                           rectangle (4, 4, 2, 2), rectangle (20, 0, 3, 3) };
    PolyTreeD tree;
    ASSERT_TRUE (execute (ClipType::Union, subject, {}, FillRule::NonZero, tree));

    EXPECT_EQ (tree.level(), 0);
    EXPECT_FALSE (tree.isHole());
    ASSERT_EQ (tree.childCount(), 2u);

    // Found by having a child, because the order of the two top-level outlines is not assumed.
    const PolyNodeD* ring = nullptr;

    for (size_t i = 0; i < tree.childCount(); ++i)
    {
        const auto& outline = tree.child (i);
        EXPECT_EQ (outline.level(), 1);
        EXPECT_FALSE (outline.isHole());
        EXPECT_EQ (outline.parent(), &tree);
        EXPECT_GT (area (outline.polygon()), 0.0);

        if (outline.childCount() > 0)
            ring = &outline;
    }

    ASSERT_NE (ring, nullptr);
    // A node's polygon is its own contour only: 100 here, not the 64 left once the hole is taken
    // out.
    EXPECT_NEAR (area (ring->polygon()), 100.0, areaTolerance);
    ASSERT_EQ (ring->childCount(), 1u);

    const auto& hole = ring->child (0);
    EXPECT_EQ (hole.level(), 2);
    EXPECT_TRUE (hole.isHole());
    EXPECT_NEAR (area (hole.polygon()), -36.0, areaTolerance);
    ASSERT_EQ (hole.childCount(), 1u);

    const auto& island = hole.child (0);
    EXPECT_EQ (island.level(), 3);
    EXPECT_FALSE (island.isHole());
    EXPECT_NEAR (area (island.polygon()), 4.0, areaTolerance);
}

TEST (VeltraPolygonClipper, SignedArea)
{
    struct Case
    {
        const char* name;
        PathD polygon;
        double expected;
    };

    // A repeated start adds an edge of no length, so the triangle stays at 4 * 3 / 2 = 6. The
    // figure eight has two equal lobes wound opposite ways, which cancel to 0.
    const Case cases[] = {
        { "counter-clockwise",     rectangle (1, 1, 2, 3),              6.0 },
        { "clockwise",             rectangle (1, 1, 2, 3, true),       -6.0 },
        { "repeated start",        { { 0, 0 }, { 4, 0 }, { 0, 3 }, { 0, 0 } }, 6.0 },
        { "two points",            { { 0, 0 }, { 4, 4 } },              0.0 },
        { "empty",                 {},                                  0.0 },
        { "out and back",          { { 0, 0 }, { 5, 0 }, { 0, 0 } },    0.0 },
        { "figure eight cancels",  { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_DOUBLE_EQ (area (c.polygon), c.expected);
    }
}

TEST (VeltraPolygonClipper, PointInPolygon)
{
    const auto square = rectangle (0, 0, 2, 2);
    const auto clockwiseSquare = rectangle (0, 0, 2, 2, true);
    const PathD diamond { { 1, 0 }, { 2, 1 }, { 1, 2 }, { 0, 1 } };
    const PathD lShape { { 0, 0 }, { 4, 0 }, { 4, 1 }, { 1, 1 }, { 1, 4 }, { 0, 4 } };

    struct Case
    {
        const char* name;
        // A reference, and the last case binds it to a temporary. That temporary lives as long as
        // the array only because Case is an aggregate initialised with braces; giving Case a
        // constructor would leave the reference dangling.
        const PathD& polygon;
        PointD point;
        PointInPolygonResult expected;
    };

    // The diamond's points lie at height 1, level with two of its vertices, where counting edge
    // crossings can easily count a vertex twice or miss it. In the last case the point coincides
    // with both vertices, yet the answer is outside, as two points enclose nothing.
    const Case cases[] = {
        { "centre",                  square,          { 1, 1 },      PointInPolygonResult::IsInside },
        { "centre, clockwise",       clockwiseSquare, { 1, 1 },      PointInPolygonResult::IsInside },
        { "right of it",             square,          { 3, 1 },      PointInPolygonResult::IsOutside },
        { "left of it",              square,          { -1, 1 },     PointInPolygonResult::IsOutside },
        { "on the right edge",       square,          { 2, 1 },      PointInPolygonResult::IsOn },
        { "on the top edge",         clockwiseSquare, { 0.5, 2 },    PointInPolygonResult::IsOn },
        { "on a vertex",             square,          { 0, 0 },      PointInPolygonResult::IsOn },
        { "in line with an edge",    square,          { 3, 0 },      PointInPolygonResult::IsOutside },
        { "ray through two vertices, inside",  diamond, { 1, 1 },    PointInPolygonResult::IsInside },
        { "ray through two vertices, left",    diamond, { -1, 1 },   PointInPolygonResult::IsOutside },
        { "ray through two vertices, right",   diamond, { 3, 1 },    PointInPolygonResult::IsOutside },
        { "in the notch",            lShape,          { 2, 2 },      PointInPolygonResult::IsOutside },
        { "in the arm",              lShape,          { 3, 0.5 },    PointInPolygonResult::IsInside },
        { "on the inner corner",     lShape,          { 1, 1 },      PointInPolygonResult::IsOn },
        { "two points only",         PathD (2, PointD {}), { 0, 0 }, PointInPolygonResult::IsOutside },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (pointInPolygon (c.point, c.polygon), c.expected);
    }
}

TEST (VeltraPolygonClipper, SimplifyDropsVerticesNearTheLineOfTheirNeighbours)
{
    struct Case
    {
        const char* name;
        PathD path;
        double epsilon;
        bool closed;
        size_t expectedCount;
        double expectedArea;
    };

    // The bump stands 0.005 off the line between its neighbours: an epsilon of 0.01 drops it,
    // while 0.001 keeps it and the area loses the sliver 2 * 0.005 / 2 = 0.005. A closed path also
    // tests its first vertex against the last, so (1, 0) goes; an open one keeps both ends and all
    // 5 points. Closed paths never shrink below three vertices, however large the epsilon.
    const Case cases[] = {
        { "midpoints of edges", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } },
          0.01, true, 4, 4.0 },
        { "a bump within epsilon", { { 0, 0 }, { 1, 0.005 }, { 2, 0 }, { 2, 2 }, { 0, 2 } },
          0.01, true, 4, 4.0 },
        { "a bump beyond epsilon", { { 0, 0 }, { 1, 0.005 }, { 2, 0 }, { 2, 2 }, { 0, 2 } },
          0.001, true, 5, 4.0 - 0.005 },
        { "wraps around when closed", { { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } },
          0.01, true, 4, 4.0 },
        { "keeps the ends when open", { { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } },
          0.01, false, 5, 4.0 },
        { "a repeated closing point", { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } },
          0.01, true, 4, 4.0 },
        { "a closed path keeps three", { { 0, 0 }, { 1, 0.001 }, { 2, 0 }, { 3, 0.001 }, { 4, 0 } },
          1.0, true, 3, 0.0 },
        { "fewer than four points", { { 0, 0 }, { 1, 0 }, { 2, 0 } },
          1.0, true, 3, 0.0 },
        { "nothing within epsilon", rectangle (0, 0, 2, 2),
          0.01, true, 4, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto simplified = simplifyPath (c.path, c.epsilon, c.closed);
        EXPECT_EQ (simplified.size(), c.expectedCount);
        // The cases that end with three points are nearly flat, and which three remain is left
        // open, so a small leftover area such as 4 * 0.001 / 2 = 0.002 is allowed.
        EXPECT_NEAR (area (simplified), c.expectedArea, c.expectedCount == 3 ? 0.01 : areaTolerance);

        const auto listed = simplifyPaths ({ c.path, c.path }, c.epsilon, c.closed);
        ASSERT_EQ (listed.size(), 2u);
        EXPECT_EQ (listed[1].size(), c.expectedCount);
    }
}

TEST (VeltraPolygonClipper, SimplifyDropsTheClosestVertexFirst)
{
    // Both middle vertices lie within epsilon of the line through their neighbours;
    // dropping the closer one first leaves the farther one beyond epsilon of its new line.
    const PathD path { { 0, 0 }, { 1, 0.004 }, { 2, 0.0075 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
    // The vertex at x = 1 is about 0.00025 from its line and the one at x = 2 about 0.0048, both
    // under 0.006. Once the first is gone, the second is measured against the line from (0, 0) to
    // (4, 0) and stands 0.0075 off it, so it stays. Dropping the second first would leave the
    // other only 0.004 off, and both would go, leaving 4 points.
    const auto simplified = simplifyPath (path, 0.006, true);

    ASSERT_EQ (simplified.size(), 5u);
    EXPECT_EQ (simplified[1], (PointD { 2, 0.0075 }));
}
