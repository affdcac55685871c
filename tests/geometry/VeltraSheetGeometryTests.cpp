/*
 * Checks the conversion between paths and polygons, the boolean operations, and the clean-up steps
 * that remove slivers, simplify outlines and fill openings. Most tests are tables whose expected
 * areas follow from squares and rings with whole-number sides. Paths carry their own fill rule,
 * while polygon lists rely on direction, with holes running against outlines. Operations that
 * combine shapes are expected to throw a fixed message on coordinates they cannot handle, and
 * unite can also be cancelled through a callback. The last test runs the main operations on
 * several threads and compares the results with those computed alone.
 */
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace VeltraSheetGeometry;
using namespace GeometryTestShapes;

namespace
{
    const char* const combineFailure = "Unable to combine sheet paths.";
    const float nanValue = std::numeric_limits<float>::quiet_NaN();

    // Builds one sub-path of straight lines and closes it only if `closed` is set. The list needs
    // at least one point, because the first is read before the loop.
    juce::Path openPath (std::initializer_list<juce::Point<float>> points, bool closed)
    {
        juce::Path path;
        auto it = points.begin();
        path.startNewSubPath (*it);

        for (++it; it != points.end(); ++it)
            path.lineTo (*it);

        if (closed)
            path.closeSubPath();

        return path;
    }

    // One NaN coordinate is enough to make every operation that combines this path fail.
    juce::Path nanTriangle()
    {
        return openPath ({ { 0, 0 }, { nanValue, 0 }, { 1, 1 } }, true);
    }

    // All coordinates are finite here, so this covers the range limit separately from NaN.
    juce::Path hugeTriangle()
    {
        return openPath ({ { 0, 0 }, { 1.0e30f, 0 }, { 1, 1 } }, true);
    }
}

TEST (VeltraSheetGeometry, FlattensSubPathsIntoPolygons)
{
    juce::Path twoTriangles = openPath ({ { 0, 0 }, { 4, 0 }, { 0, 3 } }, true);
    // Added to the same path as a second sub-path. It runs the same way as the first, so the
    // signed areas add up to 6 + 6 instead of cancelling.
    twoTriangles.addTriangle (10, 0, 14, 0, 10, 3);

    struct Case
    {
        const char* name;
        juce::Path path;
        // One entry per polygon that is kept. Closing repeats the start, so a triangle has 4
        // points closed and 3 open, while a single segment encloses nothing and is dropped either
        // way. Out and back has three points and stays, although its area is 0.
        std::vector<size_t> pointCounts;
        double summedArea;
    };

    const Case cases[] = {
        { "empty",                 {},                                                          {},     0.0 },
        { "one open segment",      openPath ({ { 0, 0 }, { 5, 0 } }, false),                    {},     0.0 },
        { "one closed segment",    openPath ({ { 0, 0 }, { 5, 0 } }, true),                     {},     0.0 },
        { "closed triangle",       openPath ({ { 0, 0 }, { 4, 0 }, { 0, 3 } }, true),           { 4 },  6.0 },
        { "open triangle",         openPath ({ { 0, 0 }, { 4, 0 }, { 0, 3 } }, false),          { 3 },  6.0 },
        { "out and back",          openPath ({ { 0, 0 }, { 5, 0 }, { 0, 0 } }, false),          { 3 },  0.0 },
        { "two sub-paths",         twoTriangles,                                                { 4, 4 }, 12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto polygons = toPolygons (c.path);
        ASSERT_EQ (polygons.size(), c.pointCounts.size());

        for (size_t i = 0; i < polygons.size(); ++i)
        {
            EXPECT_EQ (polygons[i].size(), c.pointCounts[i]);

            // In this table only the closed triangles have 4 points, so the count picks out the
            // polygons that must end where they start.
            if (c.path.isEmpty() == false && polygons[i].size() == 4)
                EXPECT_EQ (polygons[i].front(), polygons[i].back());
        }

        EXPECT_NEAR (signedArea (polygons), c.summedArea, areaTolerance);
    }
}

TEST (VeltraSheetGeometry, FlattensCurvesWithinTheTolerance)
{
    juce::Path circle;
    circle.addEllipse (-10, -10, 20, 20);

    const auto polygons = toPolygons (circle);
    ASSERT_EQ (polygons.size(), 1u);
    // The loop below looks only at the points, which would lie on the circle even if there were
    // few of them. With 50 even chords the middle of each is 10·(1 - cos (π / 50)) ≈ 0.02 inside
    // the arc, so the count keeps the chords close too.
    EXPECT_GT (polygons[0].size(), 50u);

    // Chords of a flattened circle stay within the tolerance of the true arc.
    for (const auto& point : polygons[0])
        EXPECT_NEAR (std::hypot (point.x, point.y), 10.0, 0.02);

    // The allowance is a band 0.02 wide along the whole circumference, about 1.26. The absolute
    // value makes the direction of the ellipse irrelevant.
    EXPECT_NEAR (std::abs (area (polygons[0])), juce::MathConstants<double>::pi * 100.0, 0.02 * 2 * 3.15 * 10);
}

TEST (VeltraSheetGeometry, ToPathSkipsShortPolygonsAndUsesNonZeroWinding)
{
    // The two-point and the empty polygon have no area and must not become sub-paths, which leaves
    // 1 + 4 = 5 in two sub-paths.
    const PathsD polygons { rectangle (0, 0, 1, 1), { { 5, 5 }, { 6, 6 } }, {}, rectangle (3, 0, 2, 2) };
    const auto path = toPath (polygons);

    EXPECT_TRUE (path.isUsingNonZeroWinding());
    EXPECT_EQ (subPathCount (path), 2);
    EXPECT_NEAR (area (path), 5.0, areaTolerance);
    EXPECT_TRUE (toPath ({}).isEmpty());
}

TEST (VeltraSheetGeometry, AreaFollowsTheFillRule)
{
    // The shared 1 × 1 square counts once under non-zero, 4 + 4 - 1 = 7, and not at all under
    // even-odd, which gives 6.
    const PathsD overlapping { rectangle (0, 0, 2, 2), rectangle (1, 1, 2, 2) };

    juce::Path circle;
    circle.addEllipse (0, 0, 2, 2);

    struct Case
    {
        const char* name;
        juce::Path path;
        double expected;
        // Straight-edged shapes use the common tolerance, an empty path must give exactly 0, and
        // only the circle needs more.
        double tolerance;
    };

    const Case cases[] = {
        { "overlap, non-zero",            pathOf (overlapping, true),                    7.0,   areaTolerance },
        { "overlap, even-odd",            pathOf (overlapping, false),                   6.0,   areaTolerance },
        { "clockwise square",             pathOf ({ rectangle (0, 0, 3, 3, true) }),     9.0,   areaTolerance },
        { "ring",                         pathOf (ring (10, 4)),                         84.0,  areaTolerance },
        { "nested one way, even-odd",     pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, false), 84.0,  areaTolerance },
        { "nested one way, non-zero",     pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, true),  100.0, areaTolerance },
        { "empty",                        {},                                            0.0,   0.0 },
        // Flattening cuts chords inside the arc, within 0.01 of it.
        { "circle",                       circle,                                        juce::MathConstants<double>::pi, 0.02 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (area (c.path), c.expected, c.tolerance);
    }
}

TEST (VeltraSheetGeometry, NormalizeResolvesOverlapsAndHoles)
{
    const auto normalized = normalize (pathOf ({ rectangle (0, 0, 10, 10, true), rectangle (3, 3, 4, 4, true) }, false));

    ASSERT_EQ (normalized.size(), 2u);
    // Both input squares run clockwise, yet the signed area is +84: normalising gives outlines the
    // positive direction and holes the negative one, whatever the input had.
    EXPECT_NEAR (signedArea (normalized), 84.0, areaTolerance);
    EXPECT_TRUE (normalize ({}).empty());
}

TEST (VeltraSheetGeometry, SubtractAndIntersect)
{
    // The operands differ in direction and fill rule to show that each is resolved by its own rule
    // before the two are combined.
    const auto a = pathOf ({ rectangle (0, 0, 2, 2) }, false);
    const auto b = pathOf ({ rectangle (1, 1, 2, 2, true) }, false);
    const auto ringPath = pathOf (ring (10, 4), false);
    // The bar crosses the ring from side to side. Of its 10 × 2 = 20, the 4 × 2 = 8 over the hole
    // meets nothing, so ring and bar share 12.
    const auto bar = pathOf ({ rectangle (0, 4, 10, 2) });

    struct Case
    {
        const char* name;
        // Computed while the table is built, so an exception here would end the test before any
        // case name is traced.
        juce::Path result;
        double expected;
    };

    const Case cases[] = {
        { "a minus b",            subtract (a, b),             3.0 },
        { "b minus a",            subtract (b, a),             3.0 },
        { "a and b",              intersect (a, b),            1.0 },
        { "a minus itself",       subtract (a, a),             0.0 },
        { "a minus nothing",      subtract (a, {}),            4.0 },
        { "nothing and a",        intersect ({}, a),           0.0 },
        { "ring minus bar",       subtract (ringPath, bar),    84.0 - 12.0 },
        { "ring and bar",         intersect (ringPath, bar),   12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.result.isUsingNonZeroWinding());
        EXPECT_NEAR (area (c.result), c.expected, areaTolerance);
    }
}

TEST (VeltraSheetGeometry, UniteJoinsPathsEachWithItsOwnFillRule)
{
    // The last square covers a 1 × 2 strip of the ring, so it adds only 2 of its 4: 84 + 4 + 2 =
    // 90.
    const std::vector<juce::Path> paths { pathOf (ring (10, 4), false),
                                          pathOf ({ rectangle (20, 0, 2, 2) }),
                                          pathOf ({ rectangle (9, 0, 2, 2) }, false) };
    int calls = 0;
    const auto united = unite (paths, [&] { ++calls; return false; });

    EXPECT_TRUE (united.isUsingNonZeroWinding());
    EXPECT_NEAR (area (united), 84.0 + 4.0 + 2.0, areaTolerance);
    // Asked once before each path and once more at the end, so three paths make four calls.
    EXPECT_EQ (calls, (int) paths.size() + 1);

    // An empty callback is allowed and means that the union cannot be cancelled.
    EXPECT_NEAR (area (unite (paths, {})), 90.0, areaTolerance);
}

TEST (VeltraSheetGeometry, UniteAsksToCancelBeforeEachPathAndAtTheEnd)
{
    // The NaN path shows whether a path was converted before the cancel took effect.
    const std::vector<juce::Path> paths { pathOf ({ rectangle (0, 0, 1, 1) }), nanTriangle() };

    struct Case
    {
        const char* name;
        std::vector<juce::Path> paths;
        // Counted from 1, the value of `calls` at the first question, so 0 never matches and the
        // work runs through.
        int cancelAtCall;
        std::string expectedError;
        // The question comes before a path is converted. With the NaN path second, cancelling at
        // call 2 gives "Cancelled", while going on fails in the conversion before a third call is
        // made. Empty input still gets the final question, hence 1.
        int expectedCalls;
    };

    const Case cases[] = {
        { "nothing to unite",           {},                                            0, "",              1 },
        { "nothing, cancelled",         {},                                            1, "Cancelled",     1 },
        { "cancelled at once",          paths,                                         1, "Cancelled",     1 },
        { "cancelled at the second",    paths,                                         2, "Cancelled",     2 },
        { "runs into the NaN path",     paths,                                         3, combineFailure,  2 },
        { "cancelled at the end",       { pathOf ({ rectangle (0, 0, 1, 1) }) },      2, "Cancelled",     2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int calls = 0;
        juce::Path result;

        const auto error = runtimeErrorOf ([&]
        {
            // Increments before comparing, so every question is counted, including the one that
            // cancels.
            result = unite (c.paths, [&] { return ++calls == c.cancelAtCall; });
        });

        EXPECT_EQ (error, c.expectedError);
        EXPECT_EQ (calls, c.expectedCalls);

        // The only case without an error has no paths, so its result must be empty.
        if (error.empty())
            EXPECT_TRUE (result.isEmpty());
    }
}

TEST (VeltraSheetGeometry, FailedBooleansThrowTheUsersMessage)
{
    const auto square = pathOf ({ rectangle (0, 0, 1, 1) });

    struct Case
    {
        const char* name;
        // Held back as a function so that the exception is thrown inside runtimeErrorOf, under the
        // trace of its case, and not while the table is built.
        std::function<void()> work;
        // An empty string means that nothing was thrown. Filling openings reports its own message
        // in place of the general one for combining.
        std::string expected;
    };

    const Case cases[] = {
        { "area of NaN",             [&] { area (nanTriangle()); },                      combineFailure },
        { "normalize NaN",           [&] { normalize (nanTriangle()); },                 combineFailure },
        { "subtract NaN",            [&] { subtract (square, nanTriangle()); },          combineFailure },
        { "intersect huge",          [&] { intersect (hugeTriangle(), square); },        combineFailure },
        { "unite huge",              [&] { unite ({ square, hugeTriangle() }, {}); },    combineFailure },
        { "combine NaN",             [&] { combine (ClipType::Union, toPolygons (nanTriangle()), {}, FillRule::NonZero); }, combineFailure },
        { "fill openings of NaN",    [&] { fillOpenings (nanTriangle()); },              "Unable to fill stamp openings." },
        { "fill openings of huge",   [&] { fillOpenings (hugeTriangle()); },             "Unable to fill stamp openings." },
        { "a sound path",            [&] { area (square); },                             "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (runtimeErrorOf (c.work), c.expected);
    }
}

TEST (VeltraSheetGeometry, FilterSliversKeepsPolygonsAtLeastAsWideAsTheLimit)
{
    struct Case
    {
        const char* name;
        PathD polygon;
        // Compared with the average width, 2 · area / perimeter, and a polygon exactly on the
        // limit is kept. The 10 × 0.05 strip gives 1 / 20.1 ≈ 0.0498 and is dropped at 0.05; the
        // 10 × 0.06 strip gives 1.2 / 20.12 ≈ 0.0596 and stays.
        double minimumWidth;
        // At limit 0, out and back is kept because its width is 0 over a perimeter of 10, but
        // coinciding points have no perimeter to divide by and are dropped.
        bool kept;
    };

    const Case cases[] = {
        { "thin strip",              rectangle (0, 0, 10, 0.05),                0.05, false },
        { "strip just wide enough",  rectangle (0, 0, 10, 0.06),                0.05, true },
        { "clockwise strip",         rectangle (0, 0, 10, 0.06, true),          0.05, true },
        { "out and back",            { { 0, 0 }, { 5, 0 }, { 0, 0 } },          0.01, false },
        { "out and back, no limit",  { { 0, 0 }, { 5, 0 }, { 0, 0 } },          0.0,  true },
        { "coinciding points",       { { 2, 2 }, { 2, 2 }, { 2, 2 } },          0.0,  false },
        { "single point",            { { 2, 2 } },                              0.0,  false },
        { "empty",                   {},                                        0.0,  false },
        { "square, negative limit",  rectangle (0, 0, 1, 1),                    -1.0, true },
        // A 2 x 2 square is 1 wide on average (2 x 4 / 8).
        { "square on the limit",     rectangle (0, 0, 2, 2),                    1.0,  true },
        { "square a step under",     rectangle (0, 0, 2, 2),                    1.001, false },
        { "square a step over",      rectangle (0, 0, 2, 2),                    0.999, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (filterSlivers ({ c.polygon }, c.minimumWidth).size(), c.kept ? 1u : 0u);
    }

    // Order is kept.
    const auto kept = filterSlivers ({ rectangle (0, 0, 3, 3), rectangle (0, 0, 10, 0.01), rectangle (5, 5, 1, 1) }, 0.5);
    // The widths are 1.5, about 0.01 and 0.5, so the last square is kept exactly on the limit of
    // 0.5.
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_NEAR (area (kept[0]), 9.0, areaTolerance);
    EXPECT_NEAR (area (kept[1]), 1.0, areaTolerance);
}

TEST (VeltraSheetGeometry, RemoveSlivers)
{
    juce::Path curved;
    curved.setUsingNonZeroWinding (false);
    curved.addEllipse (0, 0, 4, 4);
    // About 0.0596 wide on average, just over the 0.05 used below, so it has to survive.
    curved.addRectangle (10, 0, 10, 0.06f);

    // The copy takes over the even-odd rule as well as the shapes, so the fill rule check below
    // covers a path that has to be rebuilt.
    juce::Path withSliver (curved);
    withSliver.addRectangle (0, 10, 10, 0.05f);

    struct Case
    {
        const char* name;
        juce::Path path;
        // At 5.0 the ellipse goes too: the average width of a circle equals its radius, here 2.
        double minimumWidth;
        // If nothing is dropped, the very same path comes back with its curves. Once a sub-path is
        // dropped, the rest is returned flattened.
        bool unchanged;
        int expectedSubPaths;
    };

    const Case cases[] = {
        { "keeps the wider strip", curved,     0.05, true,  2 },
        { "drops the thin strip",  withSliver, 0.05, false, 2 },
        { "drops everything",      withSliver, 5.0,  false, 0 },
        { "out and back",          openPath ({ { 0, 0 }, { 5, 0 }, { 0, 0 } }, false), 0.01, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = removeSlivers (c.path, c.minimumWidth);

        // Rebuilding must carry the fill rule over, or overlapping sub-paths would change what
        // they cover.
        EXPECT_EQ (result.isUsingNonZeroWinding(), c.path.isUsingNonZeroWinding());
        EXPECT_EQ (subPathCount (result), c.expectedSubPaths);

        if (c.unchanged)
            EXPECT_TRUE (result == c.path);
        else
            EXPECT_FALSE (hasCurves (result));
    }
}

TEST (VeltraSheetGeometry, Simplify)
{
    juce::Path curved;
    curved.addEllipse (0, 0, 4, 4);
    // Adds a straight line, so the path mixes curves and lines and still has to come back
    // untouched.
    curved.lineTo (1, 1);

    juce::Path dense;
    dense.setUsingNonZeroWinding (false);
    // The outer square has a spare point in the middle of each side and the inner one has a single
    // spare point at (1.5, 1). All of them lie on straight edges, so even a small tolerance
    // removes them.
    addPolygons (dense, { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } },
                          { { 0.5, 0.5 }, { 0.5, 1.5 }, { 1.5, 1.5 }, { 1.5, 1 }, { 1.5, 0.5 } } });

    EXPECT_TRUE (simplify (curved, 1.0) == curved);
    // A tolerance of zero or less switches simplifying off, spare points included.
    EXPECT_TRUE (simplify (dense, 0.0) == dense);
    EXPECT_TRUE (simplify (dense, -1.0) == dense);

    const auto simplified = simplify (dense, 0.01);
    EXPECT_FALSE (simplified.isUsingNonZeroWinding());
    EXPECT_FALSE (hasCurves (simplified));
    EXPECT_EQ (subPathCount (simplified), 2);

    const auto polygons = toPolygons (simplified);
    ASSERT_EQ (polygons.size(), 2u);
    EXPECT_EQ (polygons[0].size(), 5u);  // four corners and the closing repeat
    EXPECT_EQ (polygons[1].size(), 5u);
    // The inner square still cuts its hole: 4 - 1 = 3.
    EXPECT_NEAR (area (simplified), 3.0, areaTolerance);
}

TEST (VeltraSheetGeometry, FillOpenings)
{
    juce::Path twoRings = pathOf (ring (10, 4));
    auto second = ring (4, 2);

    for (auto& polygon : second)
        for (auto& point : polygon)
            point.x += 20;

    addPolygons (twoRings, second);

    struct Case
    {
        const char* name;
        juce::Path path;
        double expected;
        // Filling keeps only the outer outlines. A hole disappears, and so does an island inside
        // it, which leaves one sub-path for each separate shape.
        int expectedOutlines;
    };

    auto withIsland = ring (10, 4);
    withIsland.push_back (rectangle (4.5, 4.5, 1, 1));

    const Case cases[] = {
        { "ring",                       pathOf (ring (10, 4)),                                  100.0, 1 },
        { "ring, even-odd",             pathOf ({ rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4) }, false), 100.0, 1 },
        { "ring with an island",        pathOf (withIsland),                                    100.0, 1 },
        { "two rings",                  twoRings,                                               116.0, 2 },
        { "solid square",               pathOf ({ rectangle (0, 0, 3, 3, true) }),              9.0,   1 },
        { "empty",                      {},                                                     0.0,   0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto filled = fillOpenings (c.path);
        EXPECT_TRUE (filled.isUsingNonZeroWinding());
        EXPECT_EQ (subPathCount (filled), c.expectedOutlines);
        EXPECT_NEAR (area (filled), c.expected, areaTolerance);
    }
}

TEST (VeltraSheetGeometry, RunsOnManyThreadsAtOnce)
{
    // Each thread unites, subtracts and grows its own shapes; shared state would show
    // as a result that differs from the one computed alone.
    auto work = [] (int seed)
    {
        // Twenty circles of diameter 2 on a grid of 1.5, five to a row, so neighbours overlap by
        // 0.5. Half a diagonal of the grid is 1.06, more than the radius, so small gaps remain
        // between every four circles and the union has holes as well.
        std::vector<juce::Path> circles;

        for (int i = 0; i < 20; ++i)
        {
            juce::Path circle;
            circle.addEllipse ((float) (i % 5) * 1.5f + (float) seed, (float) (i / 5) * 1.5f, 2.0f, 2.0f);
            circles.push_back (circle);
        }

        const auto united = unite (circles, {});
        const auto cut = subtract (united, pathOf ({ rectangle (seed + 1.0, 1.0, 3.0, 3.0) }));
        // Packs two results into one number. The circles span 8 × 6.5, so after growing by 0.25
        // the area stays below 8.5 × 7 = 59.5, and the thousands are the piece count alone.
        return area (offset (cut, 0.25)) + 1000.0 * pieceCount (cut);
    };

    constexpr int threadCount = 4;
    // The first array is filled before any thread starts, so it holds results that no other work
    // could have disturbed.
    double alone[threadCount], together[threadCount];

    for (int i = 0; i < threadCount; ++i)
        alone[i] = work (i);

    std::vector<std::thread> threads;

    // i is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes only its own element, so no lock is needed.
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&, i] { together[i] = work (i); });

    // All threads must have finished before their results are read, and before the arrays they
    // write to go out of scope.
    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < threadCount; ++i)
    {
        // Shows that at least one piece was left, so the comparison below is not between two empty
        // results.
        EXPECT_GT (alone[i], 1000.0);
        // Compared exactly, not within a tolerance: the same steps on the same input must give the
        // same bits on any thread.
        EXPECT_EQ (together[i], alone[i]);
    }
}
