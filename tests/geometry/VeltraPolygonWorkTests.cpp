#include <gtest/gtest.h>

#include "geometry/VeltraPolygonWork.h"
#include "geometry/VeltraSheetGeometry.h"

#include <cmath>
#include <stdexcept>
#include <vector>

using VeltraPolygonWork::Outcome;
using VeltraPolygonClipper::PathD;
using VeltraPolygonClipper::PathsD;

namespace
{
    /** A bow tie: four points, four edges in one band between heights 0 and 2, the two
        diagonals crossing once. */
    const PathsD bowTie { { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } } };

    /** A star of n points on a circle, each joined to the one k steps on: long lines that
        cross each other thousands of times. */
    PathsD star (int n, int k)
    {
        PathD points;

        for (int i = 0; i < n; ++i)
        {
            const auto angle = 2.0 * 3.14159265358979 * (double) ((i * k) % n) / n;
            points.push_back ({ 500.0 + 490.0 * std::cos (angle), 500.0 + 490.0 * std::sin (angle) });
        }

        return { points };
    }

    juce::Path pathOf (const PathsD& polygons)
    {
        return VeltraSheetGeometry::toPath (polygons);
    }
}

TEST (VeltraPolygonWork, EachLimitHoldsAtItsValueAndFailsOneStepBelow)
{
    struct Case { const char* what; VeltraPolygonWork::Limits limits; Outcome outcome; };
    const Case cases[] = {
        { "every limit at the bow tie's work", { 4, 4, 1 }, Outcome::fits },
        { "one point too many", { 3, 4, 1 }, Outcome::tooLarge },
        { "one swept edge too many", { 4, 3, 1 }, Outcome::tooLarge },
        { "one crossing too many", { 4, 4, 0 }, Outcome::tooLarge },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraPolygonWork::estimate (bowTie, c.limits, {}), c.outcome) << c.what;
}

TEST (VeltraPolygonWork, FlatteningSpendsItsPointBudget)
{
    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 1000.0f, 1000.0f);

    PathsD all;
    auto unlimited = (std::uint64_t) 1 << 40;
    ASSERT_EQ (VeltraPolygonWork::flatten (circle, VeltraSheetGeometry::flatteningTolerance, unlimited, all, {}), Outcome::fits);
    ASSERT_EQ (all.size(), 1u);

    // The iterator hands out one segment per point after the first.
    const auto segments = (std::uint64_t) all[0].size() - 1;
    auto exact = segments;
    PathsD polygons;
    EXPECT_EQ (VeltraPolygonWork::flatten (circle, VeltraSheetGeometry::flatteningTolerance, exact, polygons, {}), Outcome::fits);
    EXPECT_EQ (exact, 0u);
    EXPECT_EQ (polygons, all);

    auto short1 = segments - 1;
    polygons.clear();
    EXPECT_EQ (VeltraPolygonWork::flatten (circle, VeltraSheetGeometry::flatteningTolerance, short1, polygons, {}), Outcome::tooLarge);
}

TEST (VeltraPolygonWork, AStarOfCrossingLinesIsToldBeforeTheEngineRuns)
{
    const auto lines = star (12919, 6458);
    EXPECT_EQ (VeltraPolygonWork::estimate (lines, {}, {}), Outcome::tooLarge);

    // A plain outline of as many points is far within the limits.
    PathD circle;
    for (int i = 0; i < 12919; ++i)
        circle.push_back ({ 500.0 + 490.0 * std::cos (i * 0.000486), 500.0 + 490.0 * std::sin (i * 0.000486) });
    EXPECT_EQ (VeltraPolygonWork::estimate ({ circle }, {}, {}), Outcome::fits);
}

TEST (VeltraPolygonWork, CountingStopsWhenAskedTo)
{
    // Within the limits, so only the cancel ends the counting.
    const auto lines = star (801, 400);
    const VeltraPolygonWork::Limits generous { 1u << 20, 1ull << 40, 1ull << 40 };
    int asked = 0;
    const VeltraPolygonWork::CancelCallback cancelAtOnce = [&asked] { ++asked; return true; };

    EXPECT_EQ (VeltraPolygonWork::estimate (lines, generous, cancelAtOnce), Outcome::cancelled);
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (VeltraPolygonWork::estimate (lines, generous, {}), Outcome::fits);
}

TEST (VeltraPolygonWork, TheBoundedUnionRefusesInTheCallersWordsAndUnitesTheRest)
{
    const char* const refusal = "Too much work.";
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    juce::Path shifted;
    shifted.addRectangle (5.0f, 0.0f, 10.0f, 10.0f);

    const auto united = VeltraSheetGeometry::unite ({ square, shifted }, {}, {}, refusal);
    EXPECT_NEAR (VeltraSheetGeometry::area (united), 150.0, 1.0e-6);

    try
    {
        VeltraSheetGeometry::unite ({ pathOf (star (12919, 6458)) }, {}, {}, refusal);
        FAIL() << "the star was united";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), refusal);
    }

    // Two squares within, but one point past the budget together.
    const VeltraPolygonWork::Limits sevenPoints { 7, 1000, 1000 };
    EXPECT_THROW (VeltraSheetGeometry::unite ({ square, shifted }, {}, sevenPoints, refusal), std::runtime_error);
}

namespace
{
    /** Strips one unit wide from height 0 to 1000, half leaning right and half left, all
        within a few units at the bottom: every edge leaning one way crosses every edge
        leaning the other once, and no strip crosses itself. */
    std::vector<juce::Path> crossingStrips (int eachWay)
    {
        std::vector<juce::Path> strips;

        for (int i = 0; i < eachWay; ++i)
        {
            const auto x = 2.0 * i;
            strips.push_back (pathOf ({ { { x, 0 }, { x + 1, 0 }, { x + 1001, 1000 }, { x + 1000, 1000 } } }));
            strips.push_back (pathOf ({ { { x + 1000, 0 }, { x + 1001, 0 }, { x + 1, 1000 }, { x, 1000 } } }));
        }

        return strips;
    }

    /** The crossings a polygon's sweep meets: the least limit it fits within. */
    std::uint64_t crossingsOf (const PathsD& polygons)
    {
        std::uint64_t low = 0, high = 1ull << 32;

        while (low < high)
        {
            const auto middle = (low + high) / 2;
            if (VeltraPolygonWork::estimate (polygons, { 1u << 30, 1ull << 40, middle }, {}) == Outcome::fits)
                high = middle;
            else
                low = middle + 1;
        }

        return low;
    }

    PathsD shifted (PathsD polygons, double dx)
    {
        for (auto& polygon : polygons)
            for (auto& point : polygon)
                point.x += dx;

        return polygons;
    }
}

TEST (VeltraPolygonWork, TheBoundedUnionHoldsTheWholeJobToTheLimitsNotEachPathAlone)
{
    // Each path alone is far within; together they are at the limit or one crossing past.
    // Apart, four stars cross only themselves; the strips cross only each other.
    const auto oneStar = star (61, 30);
    const auto starCrossings = crossingsOf (oneStar);
    ASSERT_GT (starCrossings, 100u);

    std::vector<juce::Path> stars;
    for (int i = 0; i < 4; ++i)
        stars.push_back (pathOf (shifted (oneStar, 1000.0 * i)));

    struct Case { const char* what; std::vector<juce::Path> paths; std::uint64_t crossings; };
    const Case cases[] = {
        { "40 strips crossing each other", crossingStrips (20), 2 * 2 * 20 * 20 },
        { "four stars apart", stars, 4 * starCrossings },
    };

    const char* const refusal = "Too much work.";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const VeltraPolygonWork::Limits atTheLimit { 1u << 20, 1ull << 40, c.crossings };
        auto onePast = atTheLimit;
        --onePast.crossings;

        for (const auto& path : c.paths)
            EXPECT_EQ (VeltraPolygonWork::estimate (VeltraSheetGeometry::toPolygons (path), onePast, {}), Outcome::fits);

        juce::Path united;
        EXPECT_NO_THROW (united = VeltraSheetGeometry::unite (c.paths, {}, atTheLimit, refusal));
        EXPECT_GT (VeltraSheetGeometry::area (united), 1000.0);

        try
        {
            VeltraSheetGeometry::unite (c.paths, {}, onePast, refusal);
            ADD_FAILURE() << "united with one crossing too many";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), refusal);
        }

        // Asked to stop at any of its questions, the job stops there and says so.
        for (const int yesFrom : { 1, 2, 3, (int) c.paths.size() + 1 })
        {
            int asked = 0;
            const VeltraPolygonWork::CancelCallback cancel = [&] { return ++asked >= yesFrom; };

            try
            {
                VeltraSheetGeometry::unite (c.paths, cancel, atTheLimit, refusal);
                ADD_FAILURE() << "not cancelled from question " << yesFrom;
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(), "Cancelled") << yesFrom;
            }

            EXPECT_EQ (asked, yesFrom);
        }
    }
}

TEST (VeltraPolygonWork, ArtworkPastAThousandUnitsIsFlattenedRelativeToItsExtent)
{
    struct Case { float extent; float tolerance; };
    const Case cases[] = {
        { 0.0f, 0.01f },
        { 1.0f, 0.01f },
        { 1000.0f, 0.01f },
        { 1001.0f, 0.01001f },
        { 1.0e6f, 10.0f },
        { 2.0e6f, 20.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (VeltraSheetGeometry::flatteningToleranceFor (c.extent), c.tolerance, c.tolerance * 1.0e-5f) << c.extent;
}

namespace
{
    /** Two cubic curves whose control points reach a million units out, closing on a unit
        square's corners: the flattening below float precision found by the fuzzer. */
    juce::Path hugeCurves (float scale)
    {
        juce::Path path;
        path.startNewSubPath (0.0f, 0.0f);
        path.cubicTo (999999.0f * scale, 999999.0f * scale, -999999.0f * scale, 999999.0f * scale, 0.0f, scale);
        path.cubicTo (999999.0f * scale, -999999.0f * scale, -999999.0f * scale, 999999.0f * scale, scale, 0.0f);
        path.closeSubPath();
        return path;
    }

    /** The points flattening spends on the path at the tolerance of its own extent. */
    std::uint64_t pointsSpent (const juce::Path& path)
    {
        const auto box = path.getBounds();
        const auto tolerance = VeltraSheetGeometry::flatteningToleranceFor (juce::jmax (box.getWidth(), box.getHeight()));
        const std::uint64_t plenty = 1u << 24;
        auto budget = plenty;
        PathsD polygons;
        EXPECT_EQ (VeltraPolygonWork::flatten (path, tolerance, budget, polygons, {}), Outcome::fits);
        return plenty - budget;
    }
}

TEST (VeltraPolygonWork, AHugeCurveCostsAsManyPointsAsTheSameCurveAThousandUnitsAcross)
{
    // The same shape at three sizes: past a thousand units it is flattened as finely
    // relative to its size, so the work stays that of the small drawing.
    const auto small = pointsSpent (hugeCurves (1.0e-3f));
    ASSERT_GT (small, 100u);

    for (const auto scale : { 1.0e-2f, 1.0f })
    {
        const auto large = pointsSpent (hugeCurves (scale));
        EXPECT_NEAR ((double) large, (double) small, (double) small * 0.05) << scale;
    }

    // The bounded union of the huge drawing stays within two thousand points, and covers
    // the small drawing's area magnified; at the fixed tolerance it asked for more than
    // sixty thousand.
    VeltraPolygonWork::Limits twoThousandPoints;
    twoThousandPoints.points = 2000;
    const auto united = VeltraSheetGeometry::unite ({ hugeCurves (1.0f) }, {}, twoThousandPoints, "refused");
    const auto smallArea = VeltraSheetGeometry::area (VeltraSheetGeometry::unite ({ hugeCurves (1.0e-3f) }, {}, {}, "refused"));
    ASSERT_GT (smallArea, 1.0);
    EXPECT_NEAR (VeltraSheetGeometry::area (united) / 1.0e6, smallArea, smallArea * 0.01);

    auto fixedTolerance = (std::uint64_t) 60000;
    PathsD polygons;
    EXPECT_EQ (VeltraPolygonWork::flatten (hugeCurves (1.0f), VeltraSheetGeometry::flatteningTolerance, fixedTolerance, polygons, {}),
               Outcome::tooLarge);
}

namespace
{
    /** Pairs of edges of the polygons that cross at a point inside both, counted pair by pair. */
    std::uint64_t crossingPairs (const PathsD& polygons)
    {
        struct Segment { VeltraPolygonClipper::PointD a, b; };
        std::vector<Segment> segments;

        for (const auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i)
                segments.push_back ({ polygon[i], polygon[(i + 1) % polygon.size()] });

        const auto side = [] (VeltraPolygonClipper::PointD p, VeltraPolygonClipper::PointD q, VeltraPolygonClipper::PointD r)
        {
            const auto cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            return (cross > 0.0) - (cross < 0.0);
        };

        std::uint64_t count = 0;

        for (size_t i = 0; i < segments.size(); ++i)
            for (size_t j = i + 1; j < segments.size(); ++j)
            {
                const auto& s = segments[i];
                const auto& t = segments[j];
                count += side (s.a, s.b, t.a) * side (s.a, s.b, t.b) < 0 && side (t.a, t.b, s.a) * side (t.a, t.b, s.b) < 0 ? 1 : 0;
            }

        return count;
    }
}

TEST (VeltraPolygonWork, CrossingsAreCountedAsPairsOfEdgesThatCross)
{
    // Polygons of random points cross themselves and each other everywhere; edges that
    // meet at a shared vertex or start level with each other do not cross.
    juce::Random random (2084);

    for (const int points : { 5, 40, 300 })
    {
        PathsD polygons;

        for (int p = 0; p < 3; ++p)
        {
            PathD polygon;
            for (int i = 0; i < points; ++i)
                polygon.push_back ({ random.nextInt (1000) + random.nextDouble(), random.nextInt (1000) + random.nextDouble() });
            polygons.push_back (polygon);
        }

        // A fan: several edges leave one vertex.
        polygons.push_back ({ { 500, 500 }, { 900, 100 }, { 500, 500 }, { 100, 120 }, { 500, 500 }, { 480, 990 } });

        const auto expected = crossingPairs (polygons);
        ASSERT_GT (expected, 0u) << points;

        const auto generous = (std::uint64_t) 1 << 40;
        const VeltraPolygonWork::Limits exact { generous, generous, expected };
        const VeltraPolygonWork::Limits oneFewer { generous, generous, expected - 1 };
        EXPECT_EQ (VeltraPolygonWork::estimate (polygons, exact, {}), Outcome::fits) << points << " points, " << expected;
        EXPECT_EQ (VeltraPolygonWork::estimate (polygons, oneFewer, {}), Outcome::tooLarge) << points << " points, " << expected;
    }
}

TEST (VeltraPolygonWork, ACrossingAtAnotherVertexsHeightIsAStopAlreadyCounted)
{
    // The bow tie's diagonals cross at height 1. A triangle with a vertex at that height
    // makes it a stop of the line already: the two diagonals then start the next band
    // level with each other and are no further crossing.
    const PathD triangle { { 5, 0 }, { 6, 1 }, { 7, 0 } };
    struct Case { const char* what; PathsD polygons; std::uint64_t crossings; };
    const Case cases[] = {
        { "the bow tie alone", bowTie, 1 },
        { "with a vertex at the crossing's height", { bowTie[0], triangle }, 0 },
    };

    const auto generous = (std::uint64_t) 1 << 40;

    for (const auto& c : cases)
    {
        EXPECT_EQ (VeltraPolygonWork::estimate (c.polygons, { generous, generous, c.crossings }, {}), Outcome::fits) << c.what;

        if (c.crossings > 0)
            EXPECT_EQ (VeltraPolygonWork::estimate (c.polygons, { generous, generous, c.crossings - 1 }, {}), Outcome::tooLarge) << c.what;
    }
}
