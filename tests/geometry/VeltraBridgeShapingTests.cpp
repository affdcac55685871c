#include <gtest/gtest.h>

#include "geometry/GeometryTestShapes.h"
#include "geometry/VeltraBridgeShaping.h"

#include <cmath>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;

namespace
{
    constexpr double degrees = juce::MathConstants<double>::pi / 180.0;

    VeltraTextSheet sheetWithBridge (double bridgeMM)
    {
        VeltraTextSheet sheet;
        sheet.bridgeMM = bridgeMM;
        return sheet;
    }

    BridgeSegment segment (float x1, float y1, float x2, float y2, double width = 0.0, bool automatic = false)
    {
        BridgeSegment s;
        s.a = { x1, y1 };
        s.b = { x2, y2 };
        s.width = width;
        s.automatic = automatic;
        return s;
    }

    /** Two 10 x 10 blocks with a gap between x = 10 and x = 10 + gap. */
    PathsD twoBlocks (double gap)
    {
        return { rectangle (0, 0, 10, 10), rectangle (10 + gap, 0, 10, 10) };
    }

    /**
        Two blocks whose facing edges run parallel, slanted by the angle from square to a
        horizontal bridge at y = 10: the left block's edge runs from (10, 0) to (10 + 20 tan, 20),
        and the right block's edge lies gap further right.
    */
    PathsD slantedBlocks (double slant, double gap)
    {
        const auto dx = 20.0 * std::tan (slant);
        return { { { -20, 0 }, { 10, 0 }, { 10 + dx, 20 }, { -20, 20 } },
                 { { 10 + gap, 0 }, { 50 + dx, 0 }, { 50 + dx, 20 }, { 10 + gap + dx, 20 } } };
    }

    double signedAreaOf (const PathsD& polygons)
    {
        return GeometryTestShapes::signedArea (combine (ClipType::Union, polygons, {}, FillRule::NonZero));
    }

    size_t piecesWithBridges (const PathsD& material, const PathsD& bridges)
    {
        auto all = material;
        all.insert (all.end(), bridges.begin(), bridges.end());
        return components (all).size();
    }

    bool covers (const PathsD& polygons, double x, double y)
    {
        return toPath (polygons).contains ((float) x, (float) y);
    }

    /** The angle between a bar direction and the horizontal bridge direction (1, 0). */
    double turnOf (juce::Point<double> direction)
    {
        return std::atan2 (direction.y, direction.x);
    }
}

TEST (VeltraBridgeShaping, EmptyListGivesNothingAndClearsTheBars)
{
    std::vector<BridgeBar> bars (3);
    const auto polygons = shapeBridges ({}, twoBlocks (10), sheetWithBridge (1.5), {}, bars);

    EXPECT_TRUE (polygons.empty());
    EXPECT_TRUE (bars.empty());
}

TEST (VeltraBridgeShaping, StraightBridgeAcrossAGapJoinsTwoPiecesIntoOne)
{
    const auto material = twoBlocks (10);
    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (5, 5, 25, 5, 2.0) }, material, sheetWithBridge (1.5), {}, bars);

    EXPECT_EQ (components (material).size(), 2u);
    EXPECT_EQ (piecesWithBridges (material, polygons), 1u);
    EXPECT_NEAR (signedAreaOf (polygons), 20.0 * 2.0, GeometryTestShapes::areaTolerance);

    ASSERT_EQ (bars.size(), 1u);
    const auto& bar = bars.front();
    EXPECT_NEAR (bar.ends[0].x, 10.0, 1e-3);
    EXPECT_NEAR (bar.ends[0].y, 5.0, 1e-6);
    EXPECT_NEAR (bar.ends[1].x, 20.0, 1e-3);
    EXPECT_NEAR (bar.span, 10.0, 2e-3);
    EXPECT_EQ (bar.barWidth, 2.0);
    EXPECT_TRUE (bar.landed[0]);
    EXPECT_TRUE (bar.landed[1]);

    for (const auto& d : bar.directions)
    {
        EXPECT_EQ (d.x, 1.0);
        EXPECT_EQ (d.y, 0.0);
    }

    EXPECT_NEAR (signedAreaOf (bar.outline), 10.0 * 2.0, GeometryTestShapes::areaTolerance);
}

TEST (VeltraBridgeShaping, WidthLengthAndReach)
{
    struct Case
    {
        const char* name;
        BridgeSegment bridge;
        double gap;         // between the two blocks
        double sheetWidth;
        double area;        // of the bridge's polygons
        size_t bars;
    };

    const Case cases[] = {
        { "own width",              segment (5, 5, 25, 5, 3.0),       10.0, 1.5, 20.0 * 3.0,  1 },
        { "sheet width for 0",      segment (5, 5, 25, 5, 0.0),       10.0, 1.5, 20.0 * 1.5,  1 },
        { "sheet width for < 0",    segment (5, 5, 25, 5, -1.0),      10.0, 2.5, 20.0 * 2.5,  1 },
        { "automatic reaches on",   segment (5, 5, 25, 5, 1.0, true), 10.0, 1.5, 20.02 * 1.0, 1 },
        { "zero length",            segment (5, 5, 5, 5, 1.0),        10.0, 1.5, 0.0,         0 },
        { "length 1e-4",            segment (5, 5, 5.00005f, 5, 1.0), 10.0, 1.5, 0.0,         0 },
        { "wholly over material",   segment (1, 5, 9, 5, 1.0),        10.0, 1.5, 8.0,         0 },
        { "gap shorter than 0.1",   segment (5, 5, 15, 5, 1.0),       0.05, 1.5, 10.0,        0 },
    };

    for (const auto& c : cases)
    {
        std::vector<BridgeBar> bars;
        const auto polygons = shapeBridges ({ c.bridge }, twoBlocks (c.gap), sheetWithBridge (c.sheetWidth), {}, bars);

        EXPECT_NEAR (signedAreaOf (polygons), c.area, GeometryTestShapes::areaTolerance) << c.name;
        EXPECT_EQ (bars.size(), c.bars) << c.name;
    }
}

TEST (VeltraBridgeShaping, ThinGapOverTheEdgeMakesNoBar)
{
    // The bridge runs along the top edge of one long block: only a strip 0.2 of its
    // 2-wide bar lies over open space, thinner than a quarter of the width.
    const PathsD material { rectangle (0, 0, 30, 10) };
    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (5, 9.2f, 25, 9.2f, 2.0) }, material, sheetWithBridge (1.5), {}, bars);

    EXPECT_TRUE (bars.empty());
    EXPECT_NEAR (signedAreaOf (polygons), 40.0, GeometryTestShapes::areaTolerance);
}

TEST (VeltraBridgeShaping, LandingIsFoundJustBeyondTheGap)
{
    const auto material = twoBlocks (10);

    struct Case { BridgeSegment bridge; bool start; bool end; };
    const Case cases[] = {
        { segment (5, 5, 25, 5, 1.0),  true,  true },
        { segment (5, 5, 15, 5, 1.0),  true,  false },   // ends in open space
        { segment (15, 5, 25, 5, 1.0), false, true },    // starts in open space
        { segment (25, 5, 5, 5, 1.0),  true,  true },    // drawn the other way
    };

    for (const auto& c : cases)
    {
        std::vector<BridgeBar> bars;
        shapeBridges ({ c.bridge }, material, sheetWithBridge (1.0), {}, bars);

        ASSERT_EQ (bars.size(), 1u) << c.bridge.a.x;
        EXPECT_EQ (bars[0].landed[0], c.start) << c.bridge.a.x;
        EXPECT_EQ (bars[0].landed[1], c.end) << c.bridge.a.x;
        EXPECT_EQ (bars[0].directions[0], bars[0].directions[1]) << c.bridge.a.x;
    }
}

TEST (VeltraBridgeShaping, SlantedGapsBendWithinThirtyFiveDegrees)
{
    // Bridge width 1; the bend grows from nothing at a gap of 2 widths to full size at 6.
    struct Case { double slant; double gap; double bend; };
    const Case cases[] = {
        { 0.0,  10.0, 0.0 },    // square edges stay straight
        { 2.0,  10.0, 0.0 },    // below the smallest bend worth making
        { 20.0, 10.0, 20.0 },
        { 30.0, 6.0,  30.0 },
        { 30.0, 4.0,  15.0 },   // half size halfway
        { 30.0, 2.0,  0.0 },    // too short to bend
        { 45.0, 10.0, 35.0 },   // capped
        { 60.0, 12.0, 35.0 },
    };

    for (const auto& c : cases)
    {
        // A horizontal gap of c.gap measured along the bridge.
        const auto material = slantedBlocks (c.slant * degrees, c.gap);
        std::vector<BridgeBar> bars;
        const auto polygons = shapeBridges ({ segment (-10, 10, 45, 10, 1.0) }, material, sheetWithBridge (1.0), {}, bars);

        EXPECT_EQ (piecesWithBridges (material, polygons), 1u) << c.slant << " " << c.gap;
        ASSERT_EQ (bars.size(), 1u) << c.slant << " " << c.gap;

        for (const auto& d : bars[0].directions)
        {
            EXPECT_NEAR (std::abs (turnOf (d)), c.bend * degrees, 0.01) << c.slant << " " << c.gap;
            EXPECT_LE (std::abs (turnOf (d)), maxBridgeBend + 1e-12);
            EXPECT_NEAR (d.getDistanceFromOrigin(), 1.0, 1e-9);
        }

        if (c.bend > 0.0)
        {
            // The bend turns the bar towards the edges' normal, never away from it.
            const juce::Point<double> normal { std::cos (c.slant * degrees), -std::sin (c.slant * degrees) };
            const auto before = std::acos (juce::jlimit (-1.0, 1.0, normal.x));
            const auto after = std::acos (juce::jlimit (-1.0, 1.0, bars[0].directions[0].getDotProduct (normal)));
            EXPECT_NEAR (after, before - c.bend * degrees, 0.01) << c.slant << " " << c.gap;
        }
    }
}

TEST (VeltraBridgeShaping, BentBridgeDropsItsBarOverMaterial)
{
    const auto material = slantedBlocks (45.0 * degrees, 10.0);
    const auto bridge = segment (-10, 10, 35, 10, 1.0);

    std::vector<BridgeBar> bars;
    const auto bent = shapeBridges ({ bridge }, material, sheetWithBridge (1.0), {}, bars);
    ASSERT_EQ (bars.size(), 1u);
    ASSERT_NE (bars[0].directions[0], (juce::Point<double> { 1.0, 0.0 }));

    // Far inside the left block the straight bar would lie; the bent bridge keeps only its ribbon.
    EXPECT_FALSE (covers (bent, -5.0, 10.0));
    EXPECT_TRUE (covers (bars[0].outline, 25.0, 10.0));

    // Square edges give the whole straight bar.
    std::vector<BridgeBar> squareBars;
    const auto straight = shapeBridges ({ bridge }, slantedBlocks (0.0, 10.0), sheetWithBridge (1.0), {}, squareBars);
    EXPECT_TRUE (covers (straight, -5.0, 10.0));
    EXPECT_NEAR (signedAreaOf (straight), 45.0, GeometryTestShapes::areaTolerance);
}

TEST (VeltraBridgeShaping, RaggedEdgeIsNotBentAt)
{
    // The left edge at 45 degrees carries a spike 1 wide into the gap inside the bar's width;
    // the right edge is clean.
    const PathsD material {
        { { -20, 0 }, { 0, 0 }, { 9.8, 9.8 }, { 11, 10 }, { 10.2, 10.2 }, { 20, 20 }, { -20, 20 } },
        { { 10, 0 }, { 50, 0 }, { 50, 20 }, { 30, 20 } },
    };

    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (-10, 10, 35, 10, 1.0) }, material, sheetWithBridge (1.0), {}, bars);

    ASSERT_EQ (bars.size(), 1u);
    EXPECT_EQ (bars[0].directions[0], (juce::Point<double> { 1.0, 0.0 }));
    EXPECT_NEAR (std::abs (turnOf (bars[0].directions[1])), maxBridgeBend, 1e-9);
    EXPECT_EQ (piecesWithBridges (material, polygons), 1u);
}

TEST (VeltraBridgeShaping, StraightGapBesideABentOneKeepsAWidthIntoTheMaterial)
{
    // Left block with a slanted edge, a middle block, a right block with square edges.
    const auto dx = 20.0;   // 45 degrees
    const PathsD material {
        { { -20, 0 }, { 0, 0 }, { dx, 20 }, { -20, 20 } },
        { { 10, 0 }, { 40, 0 }, { 40, 20 }, { 10 + dx, 20 } },
        rectangle (50, 0, 20, 20),
    };

    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (-10, 10, 65, 10, 1.0) }, material, sheetWithBridge (1.0), {}, bars);

    ASSERT_EQ (bars.size(), 2u);
    EXPECT_EQ (piecesWithBridges (material, polygons), 1u);

    // The square gap from 40 to 50 is covered from 39 to 51, and no further.
    EXPECT_TRUE (covers (polygons, 39.1, 10.0));
    EXPECT_TRUE (covers (polygons, 50.9, 10.0));
    EXPECT_FALSE (covers (polygons, 38.9, 10.0));
    EXPECT_FALSE (covers (polygons, 51.1, 10.0));
}

TEST (VeltraBridgeShaping, BridgesComeBackInOrderWithOneBarPerGap)
{
    const auto material = twoBlocks (10);
    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (5, 2, 25, 2, 1.0), segment (5, 8, 25, 8, 2.0) },
                                        material, sheetWithBridge (1.0), {}, bars);

    ASSERT_EQ (bars.size(), 2u);
    EXPECT_EQ (bars[0].barWidth, 1.0);
    EXPECT_EQ (bars[1].barWidth, 2.0);
    EXPECT_NEAR (bars[0].ends[0].y, 2.0, 1e-6);
    EXPECT_NEAR (bars[1].ends[0].y, 8.0, 1e-6);
    EXPECT_NEAR (signedAreaOf (polygons), 20.0 + 40.0, GeometryTestShapes::areaTolerance);
}

TEST (VeltraBridgeShaping, CancelIsAskedBeforeEachBridge)
{
    const auto material = twoBlocks (10);
    std::vector<BridgeBar> bars;
    int asked = 0;
    const CancelCallback cancelOnSecond = [&asked] { return ++asked == 2; };

    EXPECT_EQ (runtimeErrorOf ([&] {
        shapeBridges ({ segment (5, 2, 25, 2), segment (5, 8, 25, 8) }, material, sheetWithBridge (1.0), cancelOnSecond, bars);
    }), "Cancelled");
    EXPECT_EQ (asked, 2);

    const CancelCallback always = [] { return true; };
    EXPECT_EQ (runtimeErrorOf ([&] { shapeBridges ({}, material, sheetWithBridge (1.0), always, bars); }), "");
}

TEST (VeltraBridgeShaping, BentBridgeStillCrossesItsTooShortGaps)
{
    // A slanted gap that gets bent, then a cut only 0.05 wide: too short for a bar of its
    // own, yet the bridge must still hold the right block.
    const PathsD material {
        { { -20, 0 }, { 0, 0 }, { 20, 20 }, { -20, 20 } },
        { { 10, 0 }, { 40, 0 }, { 40, 20 }, { 30, 20 } },
        rectangle (40.05, 0, 20, 20),
    };

    std::vector<BridgeBar> bars;
    const auto polygons = shapeBridges ({ segment (-10, 10, 55, 10, 1.0) }, material, sheetWithBridge (1.0), {}, bars);

    ASSERT_EQ (bars.size(), 1u);
    ASSERT_NE (bars[0].directions[0], (juce::Point<double> { 1.0, 0.0 }));
    EXPECT_EQ (components (material).size(), 3u);
    EXPECT_EQ (piecesWithBridges (material, polygons), 1u);
    EXPECT_TRUE (covers (polygons, 39.1, 10.0));
    EXPECT_FALSE (covers (polygons, 38.9, 10.0));
}
