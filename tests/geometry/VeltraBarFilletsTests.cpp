#include <gtest/gtest.h>

#include "geometry/GeometryTestShapes.h"
#include "geometry/VeltraBarFillets.h"
#include "geometry/VeltraPieceJoining.h"

#include <cmath>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;
using GeometryTestShapes::signedArea;

namespace
{
    VeltraTextSheet sheetWithBridge (double bridgeMM)
    {
        VeltraTextSheet sheet;
        sheet.bridgeMM = bridgeMM;
        return sheet;
    }

    /** The sheet's material with a bridge shaped across it, and the bridge's pending bars. */
    struct BridgedSheet
    {
        PathsD material;
        std::vector<BridgeBar> bars;
    };

    BridgedSheet bridged (PathsD blocks, juce::Point<float> a, juce::Point<float> b, double width)
    {
        BridgedSheet sheet;
        BridgeSegment bridge;
        bridge.a = a;
        bridge.b = b;
        bridge.width = width;

        const auto polygons = shapeBridges ({ bridge }, blocks, sheetWithBridge (width), {}, sheet.bars);
        blocks.insert (blocks.end(), polygons.begin(), polygons.end());
        sheet.material = unionOf (blocks);
        return sheet;
    }

    /** Two 10-wide blocks 20 high, a gap of 10 between them, and a 2-wide bar across it at y = 10. */
    BridgedSheet squareGap()
    {
        return bridged ({ rectangle (0, 0, 10, 20), rectangle (20, 0, 10, 20) }, { 5, 10 }, { 25, 10 }, 2.0);
    }

    const PathsD everywhere { rectangle (-100, -100, 200, 200) };

    struct Finished
    {
        PathsD fillets;
        PathsD extra;
    };

    Finished finish (const BridgedSheet& sheet, const std::vector<BridgeBar>& bars, double bridgeMM,
                     const PathsD& sheetPolygons = everywhere, CancelCallback cancel = {})
    {
        Finished out;
        const auto settings = sheetWithBridge (bridgeMM);
        const BarContext context { sheet.material, settings, BarWeights(), cancel, out.extra, sheetPolygons };
        out.fillets = finishBars (bars, context);
        return out;
    }

    juce::Rectangle<double> boundsOf (const PathD& polygon)
    {
        return pathBounds ({ polygon }).front();
    }

    bool covers (const PathsD& polygons, double x, double y)
    {
        return toPath (polygons).contains ((float) x, (float) y);
    }
}

TEST (VeltraBarFillets, WeightsOfTheSheetBuild)
{
    const BarWeights w;
    const double expected[] = { 0.75, 1.6, 0.6, 0.4, 0.75, 0.5, 1.5 };
    const double actual[] = { w.acrossFactor, w.alongFactor, w.smallAreaFactor, w.openEdgeRatio,
                              w.thinFactor, w.secondScale, w.secondReach };

    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (actual[i], expected[i]) << i;
}

TEST (VeltraBarFillets, SquareGapGetsFourThinFilletsWithRims)
{
    const auto sheet = squareGap();
    ASSERT_EQ (sheet.bars.size(), 1u);
    ASSERT_TRUE (sheet.bars[0].landed[0] && sheet.bars[0].landed[1]);

    const auto out = finish (sheet, sheet.bars, 2.0);
    const auto fillets = components (out.fillets);
    ASSERT_EQ (fillets.size(), 4u);
    EXPECT_EQ (components (out.extra).size(), 4u);

    // a = 0.75 x 2 = 1.5 across the bar, b = min (10 / 2, 1.6 x 1.5) = 2.4 along it.
    const double a = 1.5, b = 2.4;

    for (const auto& fillet : fillets)
    {
        // The fillet fades out where the ellipse grazes the bar and the edge, a little short of b and a.
        const auto box = boundsOf (fillet.front());
        EXPECT_LE (box.getWidth(), b + 1e-3);
        EXPECT_GE (box.getWidth(), 0.85 * b);
        EXPECT_LE (box.getHeight(), a + 1e-3);
        EXPECT_GE (box.getHeight(), 0.85 * a);

        // Each sits in an inside corner: against a block's edge and the bar's side.
        EXPECT_TRUE (std::abs (box.getX() - 10.0) < 0.02 || std::abs (box.getRight() - 20.0) < 0.02);
        EXPECT_TRUE (std::abs (box.getY() - 11.0) < 0.02 || std::abs (box.getBottom() - 9.0) < 0.02);

        // The corner outside a quarter ellipse: a x b x (1 - pi / 4), a little less for the margin.
        const auto filletArea = std::abs (area (fillet.front()));
        EXPECT_LT (filletArea, a * b * (1.0 - juce::MathConstants<double>::pi / 4.0));
        EXPECT_GT (filletArea, 0.9 * a * b * (1.0 - juce::MathConstants<double>::pi / 4.0));
    }

    // Concave boundary: filled deep in the corner, open where the ellipse passes.
    EXPECT_TRUE (covers (out.fillets, 10.2, 11.2));
    EXPECT_FALSE (covers (out.fillets, 10.0 + 0.6 * b, 11.0 + 0.6 * a));

    // Each rim lies around its fillet, 0.01 wider, inside the closed material.
    EXPECT_GT (signedArea (unionOf (out.extra)), signedArea (out.fillets));
    EXPECT_LT (signedArea (unionOf (out.extra)), signedArea (out.fillets) + 4 * 8.0 * 0.011);
}

TEST (VeltraBarFillets, NothingForNarrowOrShortOrUnlandedBars)
{
    const auto sheet = squareGap();
    const auto& bar = sheet.bars.front();

    struct Case
    {
        const char* name;
        double bridgeMM;
        double barWidth;
        double span;
        bool start, end;
        size_t fillets;
    };

    const Case cases[] = {
        { "as shaped",                  2.0,    2.0,   10.0,  true,  true,  4 },
        { "sheet width just enough",    0.0267, 2.0,   10.0,  true,  true,  4 },
        { "sheet width too narrow",     0.0266, 2.0,   10.0,  true,  true,  0 },
        { "no end landed",              2.0,    2.0,   10.0,  false, false, 0 },
        { "bar too narrow",             2.0,    0.026, 10.0,  true,  true,  0 },
        { "gap too short",              2.0,    2.0,   0.039, true,  true,  0 },
        { "only the start landed",      2.0,    2.0,   10.0,  true,  false, 2 },
        { "only the end landed",        2.0,    2.0,   10.0,  false, true,  2 },
    };

    for (const auto& c : cases)
    {
        auto changed = bar;
        changed.barWidth = c.barWidth;
        changed.span = c.span;
        changed.landed = { c.start, c.end };

        Finished out;
        out.extra = { rectangle (100, 100, 1, 1) };
        const auto before = out.extra;
        const auto settings = sheetWithBridge (c.bridgeMM);
        const BarContext context { sheet.material, settings, BarWeights(), {}, out.extra, everywhere };
        out.fillets = finishBars ({ changed }, context);

        EXPECT_EQ (components (out.fillets).size(), c.fillets) << c.name;

        if (c.fillets == 0)
        {
            EXPECT_EQ (out.extra, before) << c.name;
        }
    }
}

TEST (VeltraBarFillets, UnlandedEndStopsTheFilletsOfTheOther)
{
    const auto sheet = squareGap();
    auto bar = sheet.bars.front();

    // Pretend the gap ends, unlanded, at x = 11: end 0's fillets may not pass that line.
    bar.landed = { true, false };
    bar.ends[1] = { 11.0, 10.0 };

    const auto out = finish (sheet, { bar }, 2.0);
    ASSERT_EQ (components (out.fillets).size(), 2u);

    for (const auto& polygon : out.fillets)
        for (const auto& point : polygon)
            EXPECT_LE (point.x, 11.0 + 1e-3);

    EXPECT_TRUE (covers (out.fillets, 10.2, 11.2));
}

TEST (VeltraBarFillets, PocketAwayFromTheBarIsNotAFillet)
{
    // A slot 0.5 high cut into the left block's edge, 4 above the bar: the closing fills it,
    // but it is not near the bar.
    PathsD blocks { rectangle (0, 0, 10, 20), rectangle (20, 0, 10, 20) };
    blocks = combine (ClipType::Difference, blocks, { rectangle (9, 15, 1, 0.5) }, FillRule::NonZero);
    const auto sheet = bridged (blocks, { 5, 10 }, { 25, 10 }, 2.0);
    const auto& bar = sheet.bars.front();

    const auto region = filletRegion (bar, 0, 1.5, 2.4, 3.0, 2.0, sheet.material, pathBounds (sheet.material));
    bool slotIsACandidate = false;

    for (const auto& candidate : components (region.candidates))
    {
        if (covers (candidate, 9.5, 15.25))
        {
            slotIsACandidate = true;
            EXPECT_FALSE (touchesBar (bar, candidate));
        }
    }

    EXPECT_TRUE (slotIsACandidate);

    const auto out = finish (sheet, sheet.bars, 2.0);
    EXPECT_EQ (components (out.fillets).size(), 4u);
    EXPECT_FALSE (covers (out.fillets, 9.5, 15.25));
}

TEST (VeltraBarFillets, ThickCandidateKeepsOnlyItsThinPieces)
{
    // A ledge 2 above the bar reaches 2 over the gap: the closing fills the whole slot
    // under it, which is too thick to be a fillet; the smaller closing of the second pass
    // still fillets the corner against the bar.
    const PathsD blocks = unionOf (PathsD { rectangle (0, 0, 10, 20), rectangle (10, 13, 2, 7), rectangle (30, 0, 10, 20) });
    const auto sheet = bridged (blocks, { 5, 10 }, { 35, 10 }, 2.0);
    const auto& bar = sheet.bars.front();

    const auto first = filletRegion (bar, 0, 1.5, 2.4, 3.0, 2.0, sheet.material, pathBounds (sheet.material));
    bool slotIsACandidate = false;

    for (const auto& candidate : components (first.candidates))
        if (covers (candidate, 11.0, 12.0) && touchesBar (bar, candidate))
            slotIsACandidate = ! offsetPolygons (candidate, -0.75).empty();

    EXPECT_TRUE (slotIsACandidate);

    const auto out = finish (sheet, sheet.bars, 2.0);
    EXPECT_EQ (components (out.fillets).size(), 4u);
    EXPECT_FALSE (covers (out.fillets, 11.0, 12.0));
    EXPECT_TRUE (covers (out.fillets, 10.1, 11.1));

    // The second pass reaches half as far up the wall: 0.75 instead of 1.5.
    int upperLeft = 0;

    for (const auto& fillet : components (out.fillets))
    {
        const auto box = boundsOf (fillet.front());

        if (box.getX() < 15.0 && box.getY() > 10.0)
        {
            ++upperLeft;
            EXPECT_LE (box.getHeight(), 0.75 + 1e-3);
            EXPECT_GE (box.getHeight(), 0.8 * 0.75);
        }
    }

    EXPECT_EQ (upperLeft, 1);
}

TEST (VeltraBarFillets, ShortGapRetriesSmallCandidatesThatFaceOpenSpace)
{
    // A bar 2 wide whose gap is only 2 long: a = 1.5 > b = 1. The corner candidates are
    // small and face open space along their arc, so the round closing of the second pass
    // (reach 1 both ways) makes the fillets instead.
    const auto material = unionOf (PathsD { rectangle (0, 0, 10, 20), rectangle (10, 9, 12, 2) });
    BridgeBar bar;
    bar.outline = { rectangle (10, 9, 2, 2) };
    bar.ends = { juce::Point<double> { 10, 10 }, juce::Point<double> { 12, 10 } };
    bar.directions = { juce::Point<double> { 1, 0 }, juce::Point<double> { 1, 0 } };
    bar.span = 2.0;
    bar.landed = { true, false };
    bar.barWidth = 2.0;

    // What the first closing would have given: corners reaching well over 1 up the wall.
    const auto first = filletRegion (bar, 0, 1.5, 1.0, 3.0, 2.0, material, pathBounds (material));
    const auto firstCorners = components (first.candidates);
    ASSERT_EQ (firstCorners.size(), 2u);

    for (const auto& corner : firstCorners)
        EXPECT_GT (boundsOf (corner.front()).getHeight(), 1.2);

    PathsD extra;
    const auto settings = sheetWithBridge (2.0);
    const BarContext context { material, settings, BarWeights(), {}, extra, everywhere };
    const auto fillets = components (finishBars ({ bar }, context));
    ASSERT_EQ (fillets.size(), 2u);

    for (const auto& fillet : fillets)
    {
        EXPECT_LE (boundsOf (fillet.front()).getHeight(), 1.0 + 1e-3);
        EXPECT_LE (boundsOf (fillet.front()).getWidth(), 1.0 + 1e-3);
    }
}

TEST (VeltraBarFillets, FilletsAreCutToTheSheet)
{
    const auto sheet = squareGap();
    const auto out = finish (sheet, sheet.bars, 2.0, { rectangle (0, 0, 30, 10) });

    const auto fillets = components (out.fillets);
    ASSERT_EQ (fillets.size(), 2u);

    for (const auto& fillet : fillets)
        EXPECT_LE (boundsOf (fillet.front()).getBottom(), 9.0 + 1e-3);
}

TEST (VeltraBarFillets, SecondCallDoesNotDependOnTheFirst)
{
    const auto sheet = squareGap();
    const auto alone = finish (sheet, sheet.bars, 2.0);

    PathsD extra;
    const auto settings = sheetWithBridge (2.0);
    const BarContext context { sheet.material, settings, BarWeights(), {}, extra, everywhere };
    finishBars (sheet.bars, context);
    const auto firstRims = extra.size();
    const auto second = finishBars (sheet.bars, context);

    EXPECT_EQ (second, alone.fillets);
    EXPECT_EQ (extra.size(), 2 * firstRims);
}

TEST (VeltraBarFillets, TouchesBar)
{
    BridgeBar bar;
    bar.outline = { rectangle (0, 0, 10, 2) };

    struct Case { const char* name; PathsD candidate; bool touches; };
    const Case cases[] = {
        { "beside the bar",       { rectangle (2, 2.03, 0.5, 0.5) },  true },
        { "touching at a corner", { rectangle (10, 2, 0.5, 0.5) },    true },
        { "0.05 away",            { rectangle (2, 2.049, 0.5, 0.5) }, true },
        { "0.06 away",            { rectangle (2, 2.06, 0.5, 0.5) },  false },
        { "area below 0.001",     { rectangle (2, 2, 0.03, 0.03) },   false },
        { "mean width too small", { rectangle (2, 2, 1.0, 0.014) },   false },
        { "nothing",              {},                                 false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (touchesBar (bar, c.candidate), c.touches) << c.name;
}

TEST (VeltraBarFillets, AcceptFilletAddsTheCandidateAndItsRim)
{
    struct Case { const char* name; PathsD closing; double rimArea; };
    const Case cases[] = {
        // A unit square grown by 0.01 with round corners.
        { "inside the closing", { rectangle (-5, -5, 10, 10) },
          1.0 + 4 * 0.01 + juce::MathConstants<double>::pi * 0.0001 },
        { "half outside",       { rectangle (-5, -5, 5.5, 10) },
          0.5 * 1.02 + 0.01 + juce::MathConstants<double>::pi * 0.0001 / 2.0 },
        { "no closing",         {}, 0.0 },
    };

    for (const auto& c : cases)
    {
        const PathsD candidate { rectangle (0, 0, 1, 1) };
        PathsD fillets { rectangle (10, 10, 1, 1) }, extra;
        acceptFillet (fillets, extra, candidate, c.closing);

        ASSERT_EQ (fillets.size(), 2u) << c.name;
        EXPECT_EQ (fillets[1], candidate[0]) << c.name;
        EXPECT_NEAR (signedArea (extra), c.rimArea, 2e-3) << c.name;
    }
}

TEST (VeltraBarFillets, FilletRegionWithoutMaterialNearbyIsEmpty)
{
    const auto sheet = squareGap();
    auto bar = sheet.bars.front();
    bar.ends = { juce::Point<double> { 200, 200 }, juce::Point<double> { 210, 200 } };

    const auto region = filletRegion (bar, 0, 1.5, 2.4, 3.0, 2.0, sheet.material, pathBounds (sheet.material));
    EXPECT_TRUE (region.candidates.empty());
    EXPECT_TRUE (region.closing.empty());
    EXPECT_TRUE (region.localMaterial.empty());
}

TEST (VeltraBarFillets, CancelIsAskedBeforeEachBar)
{
    const auto sheet = squareGap();
    int asked = 0;

    EXPECT_EQ (runtimeErrorOf ([&] {
        finish (sheet, { sheet.bars[0], sheet.bars[0] }, 2.0, everywhere, [&asked] { return ++asked == 2; });
    }), "Cancelled");
    EXPECT_EQ (asked, 2);

    EXPECT_EQ (runtimeErrorOf ([&] { finish (sheet, {}, 2.0, everywhere, [] { return true; }); }), "");
}
