#include "geometry/supports/VeltraStrongStations.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VeltraSheetGeometry;

namespace
{
    /** A solver over regions without outline (eight unless told), so that no station finds a bar of its own. */
    struct EmptySolver
    {
        explicit EmptySolver (size_t count = 8) : regions (count), grids (buildRegionGrids (regions)), pieces (count)
        {
            for (const auto& piece : pieces)
                pieceTests.emplace_back (piece);
        }

        StrongSolver solver()
        {
            return StrongSolver (regions, grids, raster, pieces, pieceTests, options, 1.5, 1.5, holding, guide,
                                 cancel, trace, bars);
        }

        std::vector<StrongRegion> regions;
        std::vector<RegionGrid> grids;
        OccupancyRaster raster;
        std::vector<PathsD> pieces;
        std::vector<PathContains> pieceTests;
        StrongOptions options = strongerOptions (1.0);
        std::vector<SupportSegment> holding, guide;
        CancelCallback cancel;
        StrongTrace trace { false };
        std::vector<SupportJoin> bars;
    };

    BarCandidate candidate (std::int64_t from, std::int64_t to, juce::Point<float> a, juce::Point<float> b)
    {
        BarCandidate c;
        c.regionA = from;
        c.regionB = to;
        c.a = a;
        c.b = b;
        c.cost = 10.0;
        c.q = 1.25;
        c.pen = 2.0;
        return c;
    }
}

TEST (StrongStations, CommitAddsBarsOnceAndJoinsTheirRegions)
{
    EmptySolver fixture;
    auto s = fixture.solver();

    EXPECT_EQ (commitBar (s, BarCandidate()), -2);
    EXPECT_EQ (commitBar (s, candidate (4, 7, { 0, 0 }, { 10, 0 })), 0);
    EXPECT_EQ (s.sets.find (4), s.sets.find (7));
    ASSERT_EQ (s.barEnds[4].size(), 1u);
    EXPECT_EQ (s.barEnds[7].front().bar, 0);
    EXPECT_EQ (s.q.front(), 1.25);
    EXPECT_EQ (s.pen.front(), 2.0);

    // Reversed, with both ends within 1.5 W (2.25) of the bar's: a repeat. 2.25 away is new.
    EXPECT_EQ (commitBar (s, candidate (7, 4, { 12.2f, 0 }, { 2.2f, 0 })), -1);
    EXPECT_EQ (s.bars.size(), 1u);
    EXPECT_EQ (commitBar (s, candidate (7, 4, { 12.25f, 0 }, { 0, 0 })), 1);
    EXPECT_EQ (s.bars.size(), 2u);

    // A repeat still joins its regions.
    EXPECT_EQ (commitBar (s, candidate (2, 3, { 50, 0 }, { 60, 0 })), 2);
    EXPECT_EQ (commitBar (s, candidate (3, 2, { 60, 0 }, { 50, 0 })), -1);
    EXPECT_NE (s.sets.find (2), s.sets.find (5));
}

TEST (StrongStations, ARepeatJoinsTheSameTwoRegionsAtBothEnds)
{
    // Against a bar from region 4 to 7 along (0, 0) -> (10, 0); the repeat distance is 2.25.
    struct Case { std::int64_t from, to; juce::Point<float> a, b; bool repeat; };
    const Case cases[] = {
        { 4, 7, { 0, 1 }, { 10, 1 }, true },
        { 7, 4, { 10, 1 }, { 0, 1 }, true },
        { 4, 2, { 0, 1 }, { 10, 1 }, false },      // one region shared
        { 7, 2, { 10, 1 }, { 0, 1 }, false },
        { 4, 7, { 0, 1 }, { 10, 5 }, false },      // one end apart
    };

    for (const auto& c : cases)
    {
        EmptySolver fixture;
        auto s = fixture.solver();
        ASSERT_EQ (commitBar (s, candidate (4, 7, { 0, 0 }, { 10, 0 })), 0);
        EXPECT_EQ (commitBar (s, candidate (c.from, c.to, c.a, c.b)), c.repeat ? -1 : 1) << c.from << "-" << c.to;
    }
}

TEST (StrongStations, AWindowIsHeldByAnEndInItsGrownWindow)
{
    // Three windows grow by a sixth of the spacing on every side (3 at 18); two do not grow.
    const double g = 3.0;

    struct Case { float x; int count; int holder; };
    const Case cases[] = {
        { 5.0f, 3, 0 },
        { (float) (10.0 + g) - 0.01f, 3, 0 },
        { (float) (10.0 + g), 3, -2 },              // on the right edge: outside
        { (float) -g, 3, 0 },                       // on the left edge: inside
        { 10.5f, 2, -2 },
    };

    for (const auto& c : cases)
    {
        EmptySolver fixture;
        fixture.options.stationSpacing = 18.0;
        auto s = fixture.solver();
        s.barEnds[3].push_back ({ c.x, 5.0f, 0 });

        RegionBits exclusion (8, false);
        exclusion[3] = true;
        placeStation (s, 3, exclusion, { 0, 0, 10, 20 }, {}, c.count);

        ASSERT_EQ (s.stationWindows.size(), 1u);
        EXPECT_EQ (s.heldWindows.size(), c.holder >= 0 ? 1u : 0u) << c.x;
        EXPECT_EQ (s.stations.size(), c.holder >= 0 ? 0u : 1u) << c.x;

        if (c.holder == -2)
            EXPECT_EQ (s.stations.front().bar, -2);     // nothing to reach: no bar
    }

    // The end of a hand-drawn bridge holds a window but records no held window.
    EmptySolver fixture;
    StrongTestSupport::LogCapture log;
    const StrongTrace on (true);
    StrongSolver traced (fixture.regions, fixture.grids, fixture.raster, fixture.pieces, fixture.pieceTests,
                         fixture.options, 1.5, 1.5, fixture.holding, fixture.guide, fixture.cancel, on, fixture.bars);
    traced.barEnds[3].push_back ({ 5.0f, 5.0f, -1 });
    placeStation (traced, 3, RegionBits (8, false), { 0, 0, 10, 20 }, {}, 1);
    placeStation (traced, 4, RegionBits (8, false), { 0, 0, 10, 20 }, {}, 1);

    EXPECT_TRUE (traced.heldWindows.empty());
    ASSERT_EQ (traced.stations.size(), 1u);
    EXPECT_EQ (log.lines[0], "    station region 3 window 0.0,0.0 10.0x20.0 axis 0,0 held by bar -1");
    EXPECT_EQ (log.lines[1], "    station region 4 window 0.0,0.0 10.0x20.0 axis 0,0");
    EXPECT_EQ (log.lines[2], "      -> bar -2 none");
}

TEST (StrongStations, ARegionsWindowCountsHoldAtTheSpacingTheSpanAndTheCap)
{
    // Spacing 10: a side gets ceil (side / 10 - 1e-9) windows, at least 1 and at most 64; a long
    // side past the span gets at least 2. The short side gets windows from the spacing, or with
    // crossBySpan from the span (then at least 2). Each case at its edge and one step past it.
    struct Case { const char* what; double w, h, span; bool crossBySpan; int along, across; };
    const Case cases[] = {
        { "one spacing", 10.0, 1.0, 1000.0, false, 1, 0 },
        { "past one spacing", 10.001, 1.0, 1000.0, false, 2, 0 },
        { "two spacings, within the tolerance", 20.0 + 5e-9, 1.0, 1000.0, false, 2, 0 },
        { "past two spacings", 20.0 + 2e-7, 1.0, 1000.0, false, 3, 0 },
        { "64 spacings", 640.0, 1.0, 1000.0, false, 64, 0 },
        { "past 64 spacings", 640.001, 1.0, 1000.0, false, 64, 0 },
        { "far past 64 spacings", 9000.0, 1.0, 1000.0, false, 64, 0 },
        { "a long side at the span", 8.0, 1.0, 8.0, false, 1, 0 },
        { "a long side past the span", 8.001, 1.0, 8.0, false, 2, 0 },
        { "a short side just under one spacing", 30.0, 9.999, 8.0, false, 3, 0 },
        { "a short side of one spacing", 30.0, 10.0, 8.0, false, 3, 1 },
        { "a short side past one spacing", 30.0, 10.001, 8.0, false, 3, 2 },
        { "a short side just under the span, across by span", 30.0, 7.999, 8.0, true, 3, 0 },
        { "a short side at the span, across by span", 30.0, 8.0, 8.0, true, 3, 2 },
        { "a short side past two spacings, across by span", 30.0, 20.001, 8.0, true, 3, 3 },
        { "a square past 64 spacings", 700.0, 700.0, 8.0, false, 64, 64 },
        { "a tall region", 10.001, 30.0, 8.0, false, 3, 2 },
        { "a tall region across by span", 8.0, 30.0, 8.0, true, 3, 2 },
    };

    for (const auto& c : cases)
    {
        EmptySolver fixture (2);
        fixture.options.stationSpacing = 10.0;
        fixture.options.minSpan = c.span;
        fixture.options.crossBySpan = c.crossBySpan;
        const StrongRect box { 5.0, 7.0, c.w, c.h };
        fixture.regions[1].bounds = box;
        fixture.regions[1].area = c.w * c.h;
        auto s = fixture.solver();
        reachStage (s);

        // Nothing to reach: every window is a station without a bar, in the order visited.
        ASSERT_EQ (s.stations.size(), (size_t) (c.along + c.across)) << c.what;
        ASSERT_EQ (s.stationWindows.size(), s.stations.size()) << c.what;

        const bool wide = c.w >= c.h;
        const double longSide = wide ? c.w : c.h, shortSide = wide ? c.h : c.w;
        for (size_t k = 0; k < s.stations.size(); ++k)
        {
            const auto& station = s.stations[k];
            const bool alongPass = k < (size_t) c.along;
            const int count = alongPass ? c.along : c.across;
            const int j = alongPass ? (int) k : (int) k - c.along;
            EXPECT_EQ (station.region, 1) << c.what;
            EXPECT_EQ (station.bar, -2) << c.what;

            // The along pass cuts the long side into equal windows that span the short one; the
            // across pass cuts the short side and spans the long one. Both overlap by 0.01 a side.
            const bool cutsX = alongPass == wide;
            const double side = alongPass ? longSide : shortSide;
            const auto& w = station.window;
            EXPECT_NEAR (cutsX ? w.x : w.y, (cutsX ? box.x : box.y) + j * side / count - 0.01, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (cutsX ? w.width : w.height, side / count + 0.02, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (cutsX ? w.y : w.x, (cutsX ? box.y : box.x) - 0.01, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (cutsX ? w.height : w.width, (cutsX ? c.h : c.w) + 0.02, 1e-9) << c.what << " " << k;

            // Bars across the short side run along it unless the crossing comes from the span.
            const BarAxis axis = alongPass || c.crossBySpan ? BarAxis {} : wide ? BarAxis { 1.0, 0.0 } : BarAxis { 0.0, 1.0 };
            EXPECT_EQ (station.axis.x, axis.x) << c.what << " " << k;
            EXPECT_EQ (station.axis.y, axis.y) << c.what << " " << k;

            // From three windows on, an end a sixth of the spacing outside still holds a window.
            const auto grown = count >= 3 ? w.grown (10.0 / 6.0) : w;
            const auto& held = s.stationWindows[k].window;
            EXPECT_NEAR (held.x, grown.x, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (held.y, grown.y, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (held.width, grown.width, 1e-9) << c.what << " " << k;
            EXPECT_NEAR (held.height, grown.height, 1e-9) << c.what << " " << k;
        }
    }
}

TEST (StrongStations, ConnectedToFrameFollowsTheBarsLeftIn)
{
    std::vector<StrongRegion> regions (4);
    std::vector<SupportJoin> bars { { {}, {}, 1, 0 }, { {}, {}, 2, 1 }, { {}, {}, 3, 2 } };

    const auto all = connectedToFrame (regions, bars, RegionBits (3, false), bars.size());
    EXPECT_EQ (all, RegionBits ({ true, true, true, true }));

    const auto withoutMiddle = connectedToFrame (regions, bars, RegionBits (3, false), 1);
    EXPECT_EQ (withoutMiddle, RegionBits ({ true, true, false, false }));

    const auto removedFirst = connectedToFrame (regions, bars, RegionBits ({ true, false, false }), bars.size());
    EXPECT_EQ (removedFirst, RegionBits ({ true, false, false, false }));
}

TEST (StrongStations, CrowdingCountsEachNearBarOnceAndHandDrawnBridges)
{
    // r = max (4 W, spacing / 4) = max (6, 4.9) = 6.
    EmptySolver fixture;
    fixture.holding.push_back ({ 3.0f, 0.0f, 50.0f, 50.0f });
    auto s = fixture.solver();
    s.bars.push_back ({ { 1, 0 }, { 2, 0 }, 1, 0 });       // both ends near: counted once
    s.bars.push_back ({ { 0, 5.9f }, { 40, 40 }, 2, 0 });
    s.bars.push_back ({ { 0, 6.0f }, { 40, 40 }, 3, 0 });   // exactly r away: not near

    EXPECT_DOUBLE_EQ (crowdingFactor (s, -1, 0.0f, 0.0f), 2.5);
    EXPECT_DOUBLE_EQ (crowdingFactor (s, 0, 0.0f, 0.0f), 2.0);
    EXPECT_DOUBLE_EQ (crowdingFactor (s, -1, 100.0f, -100.0f), 1.0);
}

TEST (StrongStations, OnlyProperCrossingsCount)
{
    EmptySolver fixture;
    fixture.guide.push_back ({ 20.0f, -5.0f, 20.0f, 5.0f });
    auto s = fixture.solver();
    s.bars.push_back ({ { 5, -5 }, { 5, 5 }, 1, 0 });

    EXPECT_TRUE (crossesSupports (s, -1, 0, 0, 10, 0));        // across the bar
    EXPECT_FALSE (crossesSupports (s, 0, 0, 0, 10, 0));        // the bar is excluded
    EXPECT_TRUE (crossesSupports (s, 0, 15, 0, 25, 0));        // across the guide
    EXPECT_FALSE (crossesSupports (s, -1, 5, 5, 10, 5));       // touching at an end
    EXPECT_FALSE (crossesSupports (s, -1, 5, -10, 5, -6));     // collinear, apart
}

TEST (StrongStations, OverlapMeasuresOnlyTheMiddleOfLongEnoughBars)
{
    OccupancyRaster raster;
    const PathsD material { GeometryTestShapes::rectangle (0, 0, 40, 20) };
    buildOccupancyRaster (raster, material, components (material), smallHoleArea);

    // W = 1.5: bars of 2 W + 0.5 = 3.5 or less are not measured.
    EXPECT_EQ (overlapFraction (raster, { 5, 10 }, { 8.5f, 10 }, 1.5), 0.0);
    EXPECT_EQ (overlapFraction (raster, { 5, 10 }, { 8.75f, 10 }, 1.5), 1.0);
    EXPECT_EQ (overlapFraction (raster, { 5, 10 }, { 35, 10 }, 1.5), 1.0);

    // Half over material, half beyond the raster (which counts as a sample, not a hit).
    const double half = overlapFraction (raster, { 20, 10 }, { 60, 10 }, 1.5);
    EXPECT_GT (half, 0.45);
    EXPECT_LT (half, 0.55);
}

TEST (StrongStations, ThinningNeverCutsARegionOffTheFrame)
{
    // Three bars side by side, each crowded by the other two. Regions 1 and 2 reach the frame
    // through them; the longest, the first the crowding would take, is region 2's only link.
    EmptySolver fixture;
    auto s = fixture.solver();
    const SupportJoin onlyLink { { 54, 50 }, { 54, 70 }, 2, 0 };

    for (const auto& bar : { SupportJoin { { 50, 50 }, { 50, 60 }, 1, 0 }, SupportJoin { { 52, 50 }, { 52, 60 }, 1, 0 }, onlyLink })
    {
        s.bars.push_back (bar);
        s.q.push_back (1.0);
        s.pen.push_back (1.0);
    }

    reachStage (s);

    // One of the two doubled bars goes; the only link stays.
    ASSERT_EQ (s.bars.size(), 2u);
    EXPECT_EQ (s.bars.back().pieceA, 2u);
    EXPECT_EQ (s.bars.back().a, onlyLink.a);

    const auto connected = connectedToFrame (fixture.regions, s.bars, RegionBits (s.bars.size(), false), s.bars.size());
    EXPECT_TRUE (connected[1]);
    EXPECT_TRUE (connected[2]);
}

TEST (StrongStations, ThinningKeepsTheOnlyBarEndInAStationWindow)
{
    // Two crowded bars tie region 1 to the frame, the longer one ending in the region's station
    // windows (x 51 to 53, y 45 to 55), so the crowding would take it first. It stays unless
    // the other bar's end on region 1 lies in the windows too.
    const SupportJoin holder { { 52, 47 }, { 52, 59 }, 1, 0 };
    const SupportJoin outside { { 50, 50 }, { 50, 60 }, 1, 0 };
    const SupportJoin insideFromTheFrame { { 48, 52 }, { 52, 48 }, 0, 1 };
    const SupportJoin frameEndInside { { 50, 50 }, { 52, 48 }, 1, 0 };

    struct Case { const char* what; SupportJoin other; SupportJoin kept; };
    const Case cases[] = {
        { "the other bar ends outside", outside, holder },
        { "the other bar's end on the region lies inside", insideFromTheFrame, insideFromTheFrame },
        { "only the other bar's end on the frame lies inside", frameEndInside, holder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptySolver fixture;
        fixture.regions[1].bounds = { 51.0, 45.0, 2.0, 10.0 };
        auto s = fixture.solver();

        for (const auto& bar : { c.other, holder })
        {
            s.bars.push_back (bar);
            s.q.push_back (1.0);
            s.pen.push_back (1.0);
        }

        reachStage (s);

        ASSERT_EQ (s.bars.size(), 1u);
        EXPECT_EQ (s.bars[0].a, c.kept.a);
        EXPECT_EQ (s.bars[0].b, c.kept.b);
    }
}

namespace
{
    constexpr double swapSaving = 0.9;

    /**
        A loose 8 mm block in a frame ring, held by a long bar to the frame's far side (q 1 and
        a penalty the test sets) at a station of its own. The whole bar stage runs on it: the
        block's one station window is held by that bar, and the swap pass weighs the bar against
        the best bar that station chooses now, which chosen () works out on the same state.
    */
    struct HeldBlock
    {
        explicit HeldBlock (double pen) : parts (StrongTestSupport::frameAround (8, 8))
        {
            auto& s = *parts.solver;
            const auto& regions = parts.parts.regions;

            for (size_t r = 0; r < regions.size(); ++r)
                if (regions[r].bounds.x > 20.0)
                    block = (std::int64_t) r;

            const auto& box = regions[(size_t) block].bounds;
            window = box.grown (0.01);
            const juce::Point<float> a ((float) (box.x + box.width), (float) (box.y + box.height / 2));
            held = { a, { 90.0f, a.y }, (std::uint64_t) block, 0, 1.0f };

            s.bars.push_back (held);
            s.q.push_back (1.0);
            s.pen.push_back (pen);
            s.barEnds[(size_t) block].push_back ({ held.a.x, held.a.y, 0 });
            s.barEnds[0].push_back ({ held.b.x, held.b.y, 0 });
            s.sets.unite (block, 0);
            s.stations.push_back ({ block, window, {}, 0 });
        }

        BarCandidate chosen()
        {
            RegionBits exclusion (parts.parts.regions.size(), false);
            exclusion[(size_t) block] = true;
            return chooseBar (*parts.solver, { block }, exclusion, window, {}, 0);
        }

        /** The held bar's cost as the swap weighs it: its length less W, times q and the
            penalty (nothing crowds its ends). */
        double current (double pen) const
        {
            return (double) std::max (held.a.getDistanceFrom (held.b) - (float) parts.bridgeWidth, 0.0f) * pen;
        }

        StrongTestSupport::SolverParts parts;
        std::int64_t block = -1;
        StrongRect window;
        SupportJoin held;
    };

    bool sameEnds (const SupportJoin& bar, juce::Point<float> a, juce::Point<float> b)
    {
        return bar.a == a && bar.b == b;
    }
}

TEST (StrongStations, ABarIsSwappedOnlyForOneCheaperThanNineTenthsOfItsCost)
{
    // The penalty at which the chosen bar costs exactly 0.9 of the held one, or as near as
    // doubles come from below; one step dearer is the first held bar worth swapping.
    HeldBlock probe (1.0);
    ASSERT_EQ (probe.parts.parts.regions.size(), 2u);
    ASSERT_EQ (probe.block, 1);
    const auto c = probe.chosen();
    ASSERT_FALSE (c.isEmpty());
    ASSERT_TRUE (probe.window.contains (c.a.x, c.a.y));
    ASSERT_FALSE (sameEnds (probe.held, c.a, c.b));

    double limit = c.cost / (swapSaving * probe.current (1.0));

    while (swapSaving * probe.current (limit) > c.cost)
        limit = std::nextafter (limit, 0.0);

    while (swapSaving * probe.current (std::nextafter (limit, 2.0 * limit)) <= c.cost)
        limit = std::nextafter (limit, 2.0 * limit);

    EXPECT_NEAR (swapSaving * probe.current (limit), c.cost, 1e-12 * c.cost);

    struct Case { const char* what; double pen; bool swapped; };
    const Case cases[] = {
        { "at 0.9", limit, false },
        { "one step past 0.9", std::nextafter (limit, 2.0 * limit), true },
        { "half the held cost", c.cost / (0.5 * probe.current (1.0)), true },
        { "cheaper held bar", 0.5 * limit, false },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        HeldBlock fixture (k.pen);
        auto& s = *fixture.parts.solver;
        reachStage (s);

        ASSERT_EQ (s.bars.size(), 1u);
        EXPECT_TRUE (sameEnds (s.bars[0], k.swapped ? c.a : fixture.held.a, k.swapped ? c.b : fixture.held.b))
            << s.bars[0].a.x << "," << s.bars[0].a.y << " -> " << s.bars[0].b.x << "," << s.bars[0].b.y;
    }
}

TEST (StrongStations, ASwapMustKeepEveryEndOfTheBarInTheWindowsItHolds)
{
    // A bar worth swapping four times over, also holding a window of the block (or of the
    // frame) whose edge runs through the new bar's end there: a window holds x <= p < x + width.
    HeldBlock probe (1.0);
    ASSERT_EQ (probe.block, 1);
    const auto c = probe.chosen();
    ASSERT_FALSE (c.isEmpty());
    const double pen = 4.0 * c.cost / (swapSaving * probe.current (1.0));
    const double ax = c.a.x, bx = c.b.x, above = 1e9;

    struct Case { const char* what; std::int64_t region; StrongRect window; bool swapped; };
    const Case cases[] = {
        { "no other window", -1, {}, true },
        { "block end on the window's far edge", 1, { 0.0, -1.0, ax, 100.0 }, false },
        { "block end one step inside the far edge", 1, { 0.0, -1.0, std::nextafter (ax, above), 100.0 }, true },
        { "block end on the window's near edge", 1, { ax, -1.0, 100.0, 100.0 }, true },
        { "block end one step before the near edge", 1, { std::nextafter (ax, above), -1.0, 100.0, 100.0 }, false },
        { "frame end on the window's far edge", 0, { 0.0, -1.0, bx, 100.0 }, false },
        { "frame end one step inside the far edge", 0, { 0.0, -1.0, std::nextafter (bx, above), 100.0 }, true },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        HeldBlock fixture (pen);
        auto& s = *fixture.parts.solver;

        if (k.region >= 0)
            s.heldWindows.push_back ({ 0, k.region, k.window });

        reachStage (s);

        ASSERT_EQ (s.bars.size(), 1u);
        EXPECT_TRUE (sameEnds (s.bars[0], k.swapped ? c.a : fixture.held.a, k.swapped ? c.b : fixture.held.b));
    }
}

TEST (StrongStations, CrossingsFoundThroughTheBarBoxesAreThoseOfEveryBar)
{
    // Short bars, bars over many cells and over more than the index keeps per bar, bars moved
    // in place as swaps move them, and tests along short and sheet-wide candidates.
    EmptySolver fixture;
    auto s = fixture.solver();
    juce::Random random (4711);
    using PointF = juce::Point<float>;

    auto cross = [] (PointF u, PointF v)    { return u.x * v.y - u.y * v.x; };
    auto reference = [&] (int excluded, PointF a, PointF b)
    {
        for (size_t i = 0; i < s.bars.size(); ++i)
        {
            const auto p = s.bars[i].a, q = s.bars[i].b;
            const auto d = b - a, e = q - p;

            if ((int) i != excluded && cross (d, p - a) * cross (d, q - a) < 0.0f && cross (e, a - p) * cross (e, b - p) < 0.0f)
                return true;
        }

        return false;
    };

    auto point = [&] (float span) { return PointF (span * random.nextFloat(), span * random.nextFloat()); };
    auto segment = [&] (float reach)
    {
        const auto a = point (300.0f);
        return std::make_pair (a, a + PointF (reach * (random.nextFloat() - 0.5f), reach * (random.nextFloat() - 0.5f)));
    };

    int crossings = 0, tests = 0;

    for (int round = 0; round < 60; ++round)
    {
        const float reach = round % 10 == 0 ? 1200.0f : round % 3 == 0 ? 80.0f : 12.0f;
        const auto [a, b] = segment (reach);
        s.bars.push_back ({ a, b, 1, 0 });

        if (round % 4 == 3)
        {
            // Moved in place, as a swap moves it.
            const auto k = (size_t) random.nextInt ((int) s.bars.size());
            const auto [c, d] = segment (reach);
            const SupportJoin moved { c, d, 1, 0 };
            s.crossIndex.sync (s.bars);
            s.crossIndex.replace (k, s.bars[k], moved);
            s.bars[k] = moved;
        }

        for (int t = 0; t < 200; ++t)
        {
            const auto [p, q] = segment (t % 50 == 0 ? 900.0f : 20.0f);
            const int excluded = t % 7 == 0 ? random.nextInt ((int) s.bars.size()) : -1;
            const bool expected = reference (excluded, p, q);
            crossings += expected ? 1 : 0;
            ++tests;
            ASSERT_EQ (crossesSupports (s, excluded, p.x, p.y, q.x, q.y), expected) << "round " << round << " test " << t;
        }
    }

    EXPECT_GT (crossings, tests / 20);
    EXPECT_LT (crossings, tests - tests / 20);
}

TEST (StrongStations, CrowdingThroughTheEndIndexCountsWhatEveryBarCounts)
{
    // Bar ends over the regions (kept in an array of cells) and beyond them (hashed), bars
    // moved in place as swaps move them, and points on both sides.
    StrongTestSupport::SolverParts parts (StrongTestSupport::frameAround (30.0, 10.0));
    auto& s = *parts.solver;
    const auto r = crowdingRadius (s.options, s.bridgeWidth);
    juce::Random random (47);
    using PointF = juce::Point<float>;

    auto point = [&] { return PointF (-60.0f + 220.0f * random.nextFloat(), -60.0f + 180.0f * random.nextFloat()); };
    auto near = [&] (PointF p) { return p + PointF (2.0f * r * (random.nextFloat() - 0.5f), 2.0f * r * (random.nextFloat() - 0.5f)); };

    auto reference = [&] (int excluded, PointF p)
    {
        int count = 0;

        for (size_t k = 0; k < s.bars.size(); ++k)
            if ((int) k != excluded && (closerThan (s.bars[k].a, p, r) || closerThan (s.bars[k].b, p, r)))
                ++count;

        return 1.0 + 0.5 * count;
    };

    int crowded = 0, tests = 0;

    for (int round = 0; round < 80; ++round)
    {
        const auto a = point();
        s.bars.push_back ({ a, near (near (a)), 1, 0 });

        if (round % 5 == 4)
        {
            const auto k = (size_t) random.nextInt ((int) s.bars.size());
            const auto c = point();
            const SupportJoin moved { c, near (c), 1, 0 };
            s.crowdIndex.sync (s.bars);
            s.crowdIndex.replace (k, s.bars[k], moved);
            s.bars[k] = moved;
        }

        for (int t = 0; t < 50; ++t)
        {
            const auto& bar = s.bars[(size_t) random.nextInt ((int) s.bars.size())];
            const auto p = t % 3 == 0 ? point() : near (t % 2 == 0 ? bar.a : bar.b);
            const int excluded = t % 4 == 0 ? random.nextInt ((int) s.bars.size()) : -1;
            const auto expected = reference (excluded, p);
            crowded += expected > 1.5 ? 1 : 0;
            ++tests;
            ASSERT_EQ (crowdingFactor (s, excluded, p.x, p.y), expected) << "round " << round << " test " << t;
        }
    }

    EXPECT_GT (crowded, tests / 10);
}
