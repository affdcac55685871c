/*
 * Checks the slotted LED base that ledBaseParts makes for a number of panels: its sizes, where
 * slots and walls lie in the drawing, and when the result is empty. Each test passes a stack
 * holding just a background shape, the export options and a panel count, then reads back the sizes
 * and part groups. The groups come in a fixed order of top, bottom and walls, and the tests index
 * them by it.
 */
#include "ExportTestProject.h"

#include "export/VeltraDesignWalks.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // No sheets are added, so the base can take its size only from this 100 mm high shape, the
    // options and the panel count.
    VeltraExportStack panelStack (double width)
    {
        VeltraExportStack stack;
        stack.backgroundShape = ExportTest::rectangle (0, 0, width, 100);
        return stack;
    }
}

TEST (VeltraLedBase, SizesFollowThePanelsAndTheWood)
{
    // The rows fit slotLength = 0.7 * 200 + 0.4 = 140.4 and length = 140.4 + 24 = 164.4. Depth is
    // (panels - 1) * pitch + slotWidth + 24, so three panels give 18 + 3.2 + 24 = 45.2. Height is
    // the wall plus the wood twice: 10 + 2 * 6 = 22.
    struct Case { int panels; double t, tab, wood; double slotWidth, wallHeight, pitch, slotLength, length, depth, height; double holeH; };
    const Case cases[] {
        { 3, 3, 8, 3, 3.2, 11, 9, 140.4, 164.4, 45.2, 17, 8 },
        { 1, 3, 8, 3, 3.2, 11, 9, 140.4, 164.4, 27.2, 17, 8 },
        { 2, 3, 3, 6, 3.2, 10, 9, 140.4, 164.4, 36.2, 22, 7 },
        { 2, 1, 8, 3, 1.2, 11, 8, 140.4, 164.4, 33.2, 17, 8 },
    };

    for (const auto& c : cases)
    {
        VeltraSvgExportOptions o;
        o.materialMM = c.t;
        o.baseTabMM = c.tab;
        o.edgeLitBaseWoodMM = c.wood;

        const auto base = ledBaseParts (panelStack (200.0), o, c.panels);
        EXPECT_NEAR (base.slotWidth, c.slotWidth, 1e-9);
        EXPECT_NEAR (base.wallHeight, c.wallHeight, 1e-9);
        EXPECT_NEAR (base.slotPitch, c.pitch, 1e-9);
        EXPECT_NEAR (base.slotLength, c.slotLength, 1e-6);
        EXPECT_NEAR (base.length, c.length, 1e-6);
        EXPECT_NEAR (base.depth, c.depth, 1e-6);
        EXPECT_NEAR (base.height, c.height, 1e-9);

        // A wrong count leaves the test here, before groups[2] is indexed.
        ASSERT_EQ (base.groups.size(), 3u);
        const auto& back = base.groups[2].parts[1];
        EXPECT_EQ (back.id, "base-back");
        // The hole is the only part of the back wall's box that is not filled.
        const auto hole = juce::Rectangle<float> ((float) ((c.length - 14) / 2), (float) (c.wallHeight - c.holeH - 1.5), 14.0f, (float) c.holeH)
                              .translated ((float) c.length + 5.0f, (float) c.depth + 5.0f);
        EXPECT_FALSE (back.outline.contains (hole.getCentre()));
        // This point lies 0.3 mm above the hole, within the 1.5 mm of wall left over it.
        EXPECT_TRUE (back.outline.contains (hole.getCentre().translated (0.0f, -(float) c.holeH / 2.0f - 0.3f)));
    }
}

TEST (VeltraLedBase, SlotsPartsAndColours)
{
    VeltraSvgExportOptions o;
    const auto base = ledBaseParts (panelStack (200.0), o, 3);
    ASSERT_EQ (base.groups.size(), 3u);

    const char* labels[] { "Base top", "Base bottom", "Base walls" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (base.groups[(size_t) i].label, labels[i]);
        EXPECT_EQ (base.groups[(size_t) i].cutColour, cutColour (3 + i));
    }

    const auto& top = base.groups[0].parts[0];
    EXPECT_EQ (top.name, "Base top (slots)");

    // Slots start 12 mm down and repeat at the 9 mm pitch. Each is 3.2 mm wide, so y + 1.6 is its
    // middle and y + 3.5 is just past it.
    for (float y : { 12.0f, 21.0f, 30.0f })
    {
        EXPECT_FALSE (top.outline.contains (80.0f, y + 1.6f)) << y;   // inside the slot
        EXPECT_TRUE (top.outline.contains (80.0f, y - 0.3f)) << y;
        EXPECT_TRUE (top.outline.contains (80.0f, y + 3.5f)) << y;
    }

    EXPECT_FALSE (top.outline.contains (11.9f, 13.6f));          // the slot starts at 11.8
    EXPECT_TRUE (top.outline.contains (11.7f, 13.6f));
    EXPECT_FALSE (top.outline.contains (152.1f, 13.6f));         // and ends at 152.2
    EXPECT_TRUE (top.outline.contains (152.3f, 13.6f));

    const char* ids[] { "base-front", "base-back", "base-left", "base-right" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (base.groups[2].parts[(size_t) i].id, ids[i]);

    // The side walls lie one row below the front and back: 45.2 + 5 + 11 + 5 = 66.2 mm down.
    EXPECT_EQ (base.groups[2].parts[2].outline.getBounds(),
               juce::Rectangle<float> (0.0f, 45.2f + 5.0f + 11.0f + 5.0f, 45.2f - 6.0f, 11.0f));
}

TEST (VeltraLedBase, NoPanelsOrNoShapeGiveNothing)
{
    VeltraSvgExportOptions o;
    for (int panels : { 0, -1 })
    {
        const auto base = ledBaseParts (panelStack (200.0), o, panels);
        EXPECT_TRUE (base.groups.empty());
        EXPECT_EQ (base.length, 0.0);
    }

    EXPECT_TRUE (ledBaseParts (VeltraExportStack {}, o, 3).groups.empty());
    // The same options with one panel do give a base, so the empty results above come from the
    // input.
    EXPECT_EQ (ledBaseParts (panelStack (200.0), o, 1).groups.size(), 3u);
}
