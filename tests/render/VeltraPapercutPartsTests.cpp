/*
 * Checks how a papercut's document size, sheets and foam thickness become a framed box of stacked
 * parts. Sheets built here go through boxPartsFromRasters, which returns the back card first, then
 * the sheets with a spacer between neighbours that share enough paper, and the four frame rails
 * last. The tests find parts by that order, so index 2 is the spacer when two sheets overlap.
 * Depths grow from the back card towards the frame's front edge, and gaps between sheets are
 * reported through an optional list.
 */
#include "render/VeltraAssemblyRender_PapercutParts.h"

#include "RenderTestScenes.h"

#include <gtest/gtest.h>

using namespace VeltraAssemblyRender;
using RenderTestScenes::rectangle;

namespace
{
    VeltraAssemblyPart sheet (const juce::Path& outline)
    {
        VeltraAssemblyPart p;
        p.outline = outline;
        p.fill = juce::FillType (juce::Colours::red);
        p.kind = 1;   // the papercut takes every sheet as a panel
        return p;
    }

    std::vector<VeltraAssemblyPart> solidSheets (int count, double w, double h)
    {
        return std::vector<VeltraAssemblyPart> ((size_t) count, sheet (rectangle (0, 0, w, h)));
    }

    /** Number of separate rectangles in a spacer outline. */
    int cellCount (const juce::Path& path)
    {
        auto count = 0;
        juce::Path::Iterator it (path);

        // Each rectangle opens one subpath, so cells that touch along an edge are still counted
        // separately.
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++count;

        return count;
    }
}

TEST (VeltraPapercutPartsTest, SizesFollowTheDocumentsShorterSideWithinTheirLimits)
{
    struct Case { double w, h, t; double foam, border, bar, pitch, resolution; int maskW, maskH; };
    // With a shorter side of 150, the border is 0.08 x 150 = 12, the bar 0.03 x 150 = 4.5 and the
    // pitch 0.12 x 150 = 18. Foam follows t but stays within 1 to 20. Mask sizes round up: 700.3 x
    // 1.2 = 840.36 gives 841.
    const Case cases[] = {
        { 200, 150, 0, 1, 12, 4.5, 18, 4, 800, 600 },
        { 200, 150, 20, 20, 12, 4.5, 18, 4, 800, 600 },
        { 200, 150, 25, 20, 12, 4.5, 18, 4, 800, 600 },
        { 50, 30, 5, 5, 8, 4, 14, 4, 200, 120 },           // every measure at its low limit
        { 2400, 1200, 5, 5, 20, 8, 40, 1, 2400, 1200 },     // and at its high one
        { 1000, 700.3, 5, 5, 20, 8, 40, 1.2, 1200, 841 },
    };

    for (const auto& c : cases)
    {
        const auto s = papercutSizes (c.w, c.h, c.t);
        EXPECT_EQ (c.foam, s.foam) << c.w << " x " << c.h << ", t " << c.t;
        EXPECT_DOUBLE_EQ (c.border, s.border);
        EXPECT_DOUBLE_EQ (c.bar, s.bar);
        EXPECT_DOUBLE_EQ (c.pitch, s.pitch);
        EXPECT_DOUBLE_EQ (c.resolution, s.resolution);
        EXPECT_EQ (c.maskW, s.maskWidth);
        EXPECT_EQ (c.maskH, s.maskHeight);
    }
}

TEST (VeltraPapercutPartsTest, ThreeSheetsStandOnTheBackCardWithFoamBetweenThemInsideTheFrame)
{
    std::vector<VeltraBoxScene::Gap> gaps;
    const auto parts = boxPartsFromRasters (solidSheets (3, 200, 150), juce::FillType (juce::Colours::black), &gaps, 200, 150, 5);
    ASSERT_EQ (10u, parts.size());

    struct Expected { int kind; double front, back; };
    // Each 0.5 sheet starts where the part below it ends: 3 for the card, then 0.5 + 5 + 0.5 + 5 +
    // 0.5 reaches 14.5. The rails start on the card at 3 and end 13 beyond the last sheet, at
    // 27.5. Sheets come out as kind 0 although they went in as kind 1.
    const Expected expected[] = { { 0, 0, 3 }, { 0, 3, 3.5 }, { 0, 3.5, 8.5 }, { 0, 8.5, 9 }, { 0, 9, 14 }, { 0, 14, 14.5 },
                                  { 1, 3, 27.5 }, { 1, 3, 27.5 }, { 1, 3, 27.5 }, { 1, 3, 27.5 } };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_EQ (expected[i].kind, parts[i].kind) << i;
        EXPECT_DOUBLE_EQ (expected[i].front, parts[i].front) << i;
        EXPECT_DOUBLE_EQ (expected[i].back, parts[i].back) << i;
    }

    EXPECT_EQ (juce::Rectangle<float> (-12, -12, 224, 174), parts[0].outline.getBounds());
    EXPECT_EQ (juce::Colour (0xffefebe3), parts[0].fill.colour);
    EXPECT_EQ (juce::Colour (0xfff1efe9), parts[2].fill.colour);
    EXPECT_EQ (juce::Colours::red, parts[1].fill.colour);
    // The top and bottom rails run the full 224 across the corners, so the side rails are only 150
    // long and no two rails overlap.
    EXPECT_EQ (juce::Rectangle<float> (-12, -12, 224, 12), parts[6].outline.getBounds());
    EXPECT_EQ (juce::Rectangle<float> (-12, 150, 224, 12), parts[7].outline.getBounds());
    EXPECT_EQ (juce::Rectangle<float> (-12, 0, 12, 150), parts[8].outline.getBounds());
    EXPECT_EQ (juce::Rectangle<float> (200, 0, 12, 150), parts[9].outline.getBounds());

    ASSERT_EQ (2u, gaps.size());
    EXPECT_EQ ((VeltraBoxScene::Gap { 3.5, 8.5, 6.0 }), gaps[0]);
    EXPECT_EQ ((VeltraBoxScene::Gap { 9, 14, 6.0 }), gaps[1]);
}

TEST (VeltraPapercutPartsTest, TwoSolidLayersGetTheWholeFrameAndEveryPost)
{
    // The gap list may be null when the caller has no use for it.
    const auto parts = boxPartsFromRasters (solidSheets (2, 200, 150), {}, nullptr, 200, 150, 5);
    ASSERT_EQ (8u, parts.size());
    const auto& spacer = parts[2].outline;
    // Bars: round (198 / 4.5) = 44 cells along the top and the bottom; 33 down each side, the first
    // and last of which the corners take. Posts: e = 14.5, round (171 / 18) = 10 (a half, to even)
    // and round (121 / 18) = 7 steps, so 11 x 8.
    EXPECT_EQ (2 * 44 + 2 * 31 + 11 * 8, cellCount (spacer));
    EXPECT_EQ (juce::Rectangle<float> (1, 1, 198, 148), spacer.getBounds());
}

TEST (VeltraPapercutPartsTest, ThinLayersFallBackToNarrowerBarsAndDisjointOnesGetNoSpacer)
{
    // Frames 4 mm wide: narrower than the 4.5 mm bars of the first attempt, wide enough for 2.475 mm.
    juce::Path frame = rectangle (0, 0, 200, 150);
    // Even-odd filling makes the inner rectangle a hole; with non-zero winding, two rectangles
    // drawn in the same direction would fill the opening.
    frame.setUsingNonZeroWinding (false);
    frame.addRectangle (4, 4, 192, 142);
    std::vector<VeltraBoxScene::Gap> gaps;
    auto parts = boxPartsFromRasters ({ sheet (frame), sheet (frame) }, {}, &gaps, 200, 150, 5);
    ASSERT_EQ (8u, parts.size());
    const auto& spacer = parts[2].outline;
    EXPECT_EQ (juce::Rectangle<float> (1, 1, 198, 148), spacer.getBounds());
    // The spacer starts 1 mm inside the edge, so a 2.475 mm bar ends at 3.475, within the 4 mm of
    // paper. A 4.5 mm bar would end at 5.5, over the opening. The two probes lie on either side of
    // 3.475.
    EXPECT_TRUE (spacer.contains (100, 3.3f));
    EXPECT_FALSE (spacer.contains (100, 3.7f)) << "bars 0.55 x 4.5 wide";
    EXPECT_FALSE (spacer.contains (100, 75)) << "no post in the opening";

    // Sheets in opposite halves share no paper: no spacer part, but the gap is kept.
    gaps.clear();
    parts = boxPartsFromRasters ({ sheet (rectangle (0, 0, 90, 150)), sheet (rectangle (110, 0, 90, 150)) }, {}, &gaps, 200, 150, 5);
    EXPECT_EQ (7u, parts.size());
    EXPECT_EQ (1u, gaps.size());
}

TEST (VeltraPapercutPartsTest, NarrowDocumentsGetGapsButSpacersOnlyWhereABarFits)
{
    // Under 6.4 mm neither attempt fits; from 6.4 mm the second one (2.2 mm bars); from 10 mm the
    // first (4 mm bars; 98 / 4 = 24.5 rounds to 24 side cells).
    struct Case { double width; int cells; };
    // Two bars and the 1 mm insets must fit across the width: 2 + 2 x 2.2 = 6.4, or 2 + 2 x 4 =
    // 10. At 6.4 the ends hold 4.4 / 2.2 = 2 cells each, and each side 98 / 2.2, rounded to 45,
    // less the two corners. At 9.9 the ends hold 7.9 / 2.2, rounded to 4.
    const Case cases[] = { { 6.3, 0 }, { 6.4, 4 + 2 * 43 }, { 9.9, 8 + 2 * 43 }, { 10.0, 4 + 2 * 24 } };

    for (const auto& c : cases)
    {
        std::vector<VeltraBoxScene::Gap> gaps;
        const auto parts = boxPartsFromRasters (solidSheets (2, c.width, 100), {}, &gaps, c.width, 100, 5);
        ASSERT_EQ (c.cells > 0 ? 8u : 7u, parts.size()) << c.width;
        EXPECT_EQ (1u, gaps.size()) << c.width;

        if (c.cells > 0)
            EXPECT_EQ (c.cells, cellCount (parts[2].outline)) << c.width;
    }
}

TEST (VeltraPapercutPartsTest, OneSheetGetsNoSpacerAndNothingGivesNothing)
{
    // The entry already in the list makes both a cleared list and an added gap show up as a
    // changed count.
    std::vector<VeltraBoxScene::Gap> gaps { { 1, 2, 3 } };
    const auto parts = boxPartsFromRasters (solidSheets (1, 100, 80), {}, &gaps, 100, 80, 5);
    ASSERT_EQ (6u, parts.size());
    EXPECT_DOUBLE_EQ (3.0, parts[1].front);
    EXPECT_DOUBLE_EQ (3.5, parts[1].back);
    // The frame again ends 13 beyond the last sheet: 3.5 + 13 = 16.5.
    EXPECT_DOUBLE_EQ (5.5 + 11.0, parts[2].back);
    EXPECT_EQ (1u, gaps.size());

    EXPECT_TRUE (boxPartsFromRasters ({}, {}, &gaps, 100, 80, 5).empty());
    EXPECT_TRUE (boxPartsFromRasters (solidSheets (2, 100, 80), {}, &gaps, 0, 80, 5).empty());
    EXPECT_TRUE (boxPartsFromRasters (solidSheets (2, 100, 80), {}, &gaps, 100, -1, 5).empty());
    EXPECT_EQ (1u, gaps.size()) << "untouched";
}
