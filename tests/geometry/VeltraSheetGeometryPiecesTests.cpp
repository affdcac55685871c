/*
 * Checks how a shape is split into connected pieces, each an outline followed by its holes. Every
 * table case goes through components, pieces, pieceCount and unitedPieces, which must agree on the
 * number of pieces and, where they return them, on their order and areas. Pieces are ordered by
 * the area of their outline, holes not deducted. The later tests cover what is united before
 * splitting, and which functions throw on failure and which return nothing.
 */
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VeltraSheetGeometry;
using namespace GeometryTestShapes;

namespace
{
    // Takes the polygons by value and shifts that copy, so the caller's list stays where it was.
    PathsD moved (PathsD polygons, double dx, double dy)
    {
        for (auto& polygon : polygons)
            for (auto& point : polygon)
            {
                point.x += dx;
                point.y += dy;
            }

        return polygons;
    }

    // Puts the lists one after another without uniting them; overlaps and the order of the
    // polygons stay as given.
    PathsD joined (std::initializer_list<PathsD> lists)
    {
        PathsD result;

        for (const auto& list : lists)
            result.insert (result.end(), list.begin(), list.end());

        return result;
    }

    struct ExpectedPiece
    {
        // The outline and its holes together, so a ring counts 2.
        size_t polygons;
        double outlineArea;
        // The outline less its holes: 100 - 16 = 84 for the ring with a 4 × 4 hole.
        double netArea;
    };
}

TEST (VeltraSheetGeometryPieces, SplitsIntoPiecesLargestOutlineFirst)
{
    // The island lies free inside the hole, so it is a piece of its own and not part of the ring
    // around it.
    auto ringWithIsland = ring (10, 4);
    ringWithIsland.push_back (rectangle (4.5, 4.5, 1, 1));

    struct Case
    {
        const char* name;
        juce::Path path;
        // In the expected order, whatever the order of the input. The large frame has a net area
        // of only 100 - 95.0625 = 4.9375 yet comes before the solid 36, because its outline
        // encloses 100.
        std::vector<ExpectedPiece> expected;
    };

    const Case cases[] = {
        { "empty",                     {},                                                   {} },
        { "two squares, small first",  pathOf ({ rectangle (5, 0, 1, 1), rectangle (0, 0, 2, 2) }),
                                       { { 1, 4, 4 }, { 1, 1, 1 } } },
        { "two squares, large first",  pathOf ({ rectangle (0, 0, 2, 2), rectangle (5, 0, 1, 1, true) }),
                                       { { 1, 4, 4 }, { 1, 1, 1 } } },
        { "ring",                      pathOf (ring (10, 4)),                                { { 2, 100, 84 } } },
        { "ring with an island",       pathOf (ringWithIsland),                              { { 2, 100, 84 }, { 1, 1, 1 } } },
        // The outline alone decides: a thin frame around a large hole still comes first.
        { "large frame, smaller solid", pathOf (joined ({ ring (10, 9.75), { rectangle (20, 0, 6, 6) } })),
                                       { { 2, 100, 100 - 9.75 * 9.75 }, { 1, 36, 36 } } },
        { "nested, non-zero",          pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, true),
                                       { { 1, 100, 100 } } },
        { "nested, even-odd",          pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, false),
                                       { { 2, 100, 84 } } },
        { "overlapping sub-paths",     pathOf ({ rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) }),
                                       { { 1, 7, 7 } } },
        { "two rings, islands in both", pathOf (joined ({ ringWithIsland, moved (ring (6, 4), 20, 0),
                                                          { rectangle (21.5, 1.5, 3, 3) } })),
                                       { { 2, 100, 84 }, { 2, 36, 20 }, { 1, 9, 9 }, { 1, 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto split = components (normalize (c.path));
        const auto paths = pieces (c.path);

        EXPECT_EQ (pieceCount (c.path), (int) c.expected.size());
        // These sizes are asserted because the loop below indexes all three lists with the same i.
        ASSERT_EQ (split.size(), c.expected.size());
        ASSERT_EQ (paths.size(), c.expected.size());

        // A union that hands out its pieces at once gives the same pieces, and their polygons
        // one after another fill the path's area.
        EXPECT_EQ (unitedPieces (normalize (c.path), {}), split);
        // Holes run against their outlines and subtract, so the signed sum over the flattened
        // pieces equals the filled area of the path.
        EXPECT_NEAR (signedArea (polygonsOf (split)), area (c.path), areaTolerance);

        for (size_t i = 0; i < split.size(); ++i)
        {
            SCOPED_TRACE ("piece " + std::to_string (i));
            EXPECT_EQ (split[i].size(), c.expected[i].polygons);
            // The outline has to be the first polygon of its piece, since front() is taken for it
            // here.
            EXPECT_NEAR (area (split[i].front()), c.expected[i].outlineArea, areaTolerance);
            EXPECT_NEAR (signedArea (split[i]), c.expected[i].netArea, areaTolerance);

            EXPECT_TRUE (paths[i].isUsingNonZeroWinding());
            // Every polygon of the piece becomes one sub-path, so holes survive the conversion to
            // a path.
            EXPECT_EQ (subPathCount (paths[i]), (int) c.expected[i].polygons);
            EXPECT_NEAR (area (paths[i]), c.expected[i].netArea, areaTolerance);
        }
    }
}

TEST (VeltraSheetGeometryPieces, ComponentsUnitesItsInputFirst)
{
    // Touching and overlapping polygons become one piece; holes of any winding count as holes.
    const PathsD polygons { rectangle (0, 0, 2, 2), rectangle (2, 0, 2, 2), rectangle (1, 1, 2, 2, true),
                            rectangle (10, 10, 1, 1) };
    const auto split = components (polygons);

    ASSERT_EQ (split.size(), 2u);
    // The clockwise square cancels the 2 × 1 strip it shares with the first two and adds the 2 × 1
    // strip beyond them: 8 - 2 + 2 = 8. That far strip touches the rest only at two corners and
    // still belongs to the same piece.
    EXPECT_NEAR (signedArea (split[0]), 9.0 - 1.0, areaTolerance);
    EXPECT_NEAR (signedArea (split[1]), 1.0, areaTolerance);

    // Subject and clip are united together: an overlap across the two counts once.
    const auto united = unitedPieces ({ rectangle (0, 0, 2, 2) }, { rectangle (1, 0, 2, 2), rectangle (10, 10, 1, 1) });
    ASSERT_EQ (united.size(), 2u);
    // The two squares share a 1 × 2 strip, so 4 + 4 - 2 = 6.
    EXPECT_NEAR (signedArea (united[0]), 6.0, areaTolerance);
    EXPECT_NEAR (signedArea (united[1]), 1.0, areaTolerance);
}

TEST (VeltraSheetGeometryPieces, FailuresGiveNoPiecesOrTheUsersMessage)
{
    const auto notANumber = std::numeric_limits<double>::quiet_NaN();
    // components does not throw: one bad polygon empties the whole result, including the sound
    // square. Callers get the same empty list for a failure as for empty input.
    EXPECT_TRUE (components ({ rectangle (0, 0, 1, 1), { { 0, 0 }, { notANumber, 0 }, { 1, 1 } } }).empty());
    EXPECT_TRUE (components ({}).empty());

    juce::Path hugePath;
    // The coordinate is finite as a float but far too large to combine, so this reaches the
    // failure without any NaN.
    hugePath.addTriangle (0, 0, 1.0e30f, 0, 1, 1);

    EXPECT_EQ (runtimeErrorOf ([&] { pieces (hugePath); }), "Unable to combine sheet paths.");
    EXPECT_EQ (runtimeErrorOf ([&] { pieceCount (hugePath); }), "Unable to combine sheet paths.");
    // A sound clip does not rescue a bad subject; the union fails as a whole.
    EXPECT_EQ (runtimeErrorOf ([&] { unitedPieces (toPolygons (hugePath), { rectangle (0, 0, 1, 1) }); }), "Unable to combine sheet paths.");
}
