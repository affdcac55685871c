/*
 * Checks the numbers that makeLightboxPlan works out from a project and its export options:
 * spacers, box depth, backdrop, bottom sheet as back, and jig. Most tests start from boxedOptions,
 * change the one or two settings under test, and compare the plan with a table of cases. One test
 * covers makeExportStack, which turns the project's sheets into outlines listed from the top down.
 * Sheets are stacked in the order they are added, so the last one added is the top.
 */
#include "ExportTestProject.h"

#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // The style is left at its default, since the tests show that styles 2 to 7 drop the box
    // parts. With 3 mm material and 20 mm of light space the depths below can be worked out by
    // hand.
    VeltraSvgExportOptions boxedOptions()
    {
        VeltraSvgExportOptions o;
        o.box = true;
        o.backdrop = true;
        o.lightSpaceMM = 20.0;
        o.spacers = 1;
        o.materialMM = 3.0;
        return o;
    }

    void addSheets (ExportTestProject& project, int count)
    {
        for (int i = 0; i < count; ++i)
            project.addPlainSheet ("L" + juce::String (i));
    }

    /** The plan of plain sheets with the box and backdrop switched as given. */
    VeltraLightboxPlan boxPlan (int sheets, bool box, bool backdrop, VeltraSvgExportOptions o = boxedOptions())
    {
        // The options come in by value, so switching box and backdrop here leaves the caller's
        // copy as it was.
        ExportTestProject project;
        addSheets (project, sheets);
        o.box = box;
        o.backdrop = backdrop;
        return makeLightboxPlan (project, o);
    }
}

TEST (VeltraLightboxPlan, ThreeSheetsInABox)
{
    // The depth leaves out one sheet: two sheets, three spacer layers and the backdrop make 6 * 3
    // = 18 mm, and 20 mm of light space gives 38. Using the bottom sheet as the back saves one 3
    // mm layer, hence 35. The jig needs 7 or 6 layers, but 13 are planned, which is one full nest.
    struct Case { bool bottomAsBack; bool jig; int spacerLayers; double boxDepth; int jigLayersNeeded; int jigLayers; };
    const Case cases[] {
        { false, false, 3, 38.0, 0, 0 },
        { true, false, 3, 35.0, 0, 0 },
        { false, true, 3, 38.0, 7, 13 },
        { true, true, 3, 35.0, 6, 13 },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        addSheets (project, 3);
        auto o = boxedOptions();
        o.bottomAsBack = c.bottomAsBack;
        o.jig = c.jig;

        const auto plan = makeLightboxPlan (project, o);
        EXPECT_EQ (plan.sheetCount, 3);
        // Two spacer layers separate the three sheets and a third goes with the backdrop.
        EXPECT_EQ (plan.spacerLayers, c.spacerLayers);
        EXPECT_EQ (plan.spacerKind, 1);
        EXPECT_EQ (plan.spacerPieces, 3);
        EXPECT_TRUE (plan.hasBackdrop);
        EXPECT_TRUE (plan.lightHole);
        EXPECT_EQ (plan.bottomAsBack, c.bottomAsBack);
        EXPECT_DOUBLE_EQ (plan.boxDepth, c.boxDepth);
        EXPECT_EQ (plan.jig, c.jig);
        EXPECT_EQ (plan.jigStep, c.jig);
        EXPECT_EQ (plan.jigLayersNeeded, c.jigLayersNeeded);
        EXPECT_EQ (plan.jigLayers, c.jigLayers);
        EXPECT_DOUBLE_EQ (plan.jigArmWidth, c.jig ? 12.0 : 0.0);
        EXPECT_DOUBLE_EQ (plan.jigArmLength, c.jig ? 80.0 : 0.0);
        EXPECT_EQ (plan.topSheetName, "L2");
        EXPECT_EQ (plan.bottomSheetName, "L0");
        EXPECT_TRUE (plan.jigCornersSquare);

        // 300 x 300 material: 13 L's nest in one 272 mm cell, better than 12 in pairs.
        EXPECT_EQ (plan.materialWidth, 300.0);
        EXPECT_EQ (plan.jigPerNest, c.jig ? 13 : 1);
        EXPECT_FALSE (plan.jigPairs);
    }
}

TEST (VeltraLightboxPlan, SpacersAndBackdropFollowTheSheetCount)
{
    // Kind 1 takes one piece per spacer layer, kinds 2 and 3 take two, so two layers of kind 3
    // make 4 pieces. Without any layer the kind is 0 whatever was asked. The depth never drops
    // below one 3 mm thickness in these rows, even with no sheets, where the light space is left
    // out too.
    struct Case { int sheets; bool box; bool backdrop; int spacers; int spacerLayers; int spacerKind; int pieces; double depth; };
    const Case cases[] {
        { 1, false, false, 1, 0, 0, 0, 3.0 },
        { 1, true, true, 1, 1, 1, 1, 26.0 },
        { 2, false, false, 2, 1, 2, 2, 6.0 },
        { 3, false, false, 3, 2, 3, 4, 12.0 },
        { 0, true, true, 1, 0, 0, 0, 3.0 },
    };

    for (const auto& c : cases)
    {
        auto o = boxedOptions();
        o.spacers = c.spacers;

        const auto plan = boxPlan (c.sheets, c.box, c.backdrop, o);
        EXPECT_EQ (plan.spacerLayers, c.spacerLayers) << c.sheets;
        EXPECT_EQ (plan.spacerKind, c.spacerKind) << c.sheets;
        EXPECT_EQ (plan.spacerPieces, c.pieces) << c.sheets;
        EXPECT_DOUBLE_EQ (plan.boxDepth, c.depth) << c.sheets;
    }
}

TEST (VeltraLightboxPlan, OtherStylesHaveNoBoxParts)
{
    // Box, backdrop, jig and bottom as back are all asked for here, so it is the style alone that
    // turns them off.
    for (int style : { 2, 3, 4, 5, 6, 7 })
    {
        ExportTestProject project;
        addSheets (project, 3);
        auto o = boxedOptions();
        o.jig = true;
        o.bottomAsBack = true;
        o.style = style;

        const auto plan = makeLightboxPlan (project, o);
        EXPECT_EQ (plan.spacerLayers, 0);
        EXPECT_FALSE (plan.hasBackdrop);
        EXPECT_FALSE (plan.bottomAsBack);
        EXPECT_FALSE (plan.jig);
        EXPECT_EQ (plan.jigLayers, 0);
        EXPECT_DOUBLE_EQ (plan.lightSpace, 0.0);
    }
}

TEST (VeltraLightboxPlan, ThicknessAndLightSpaceAreHeldToTheirRanges)
{
    struct Case { double materialMM; double lightSpaceMM; double depth; };
    // Three sheets in a box with a backdrop give six thicknesses plus the light space. Thickness
    // is held to 1-10 mm and light space to 0-50 mm, so 25 mm material counts as 10 and gives 60 +
    // 20 = 80.
    const Case cases[] { { 0.5, 20.0, 1.0 * 6 + 20.0 }, { 25.0, 20.0, 10.0 * 6 + 20.0 }, { 3.0, 80.0, 18.0 + 50.0 },
                         // Each end of both ranges and one step either side.
                         { 0.9, 20.0, 1.0 * 6 + 20.0 }, { 1.0, 20.0, 1.0 * 6 + 20.0 }, { 1.1, 20.0, 1.1 * 6 + 20.0 },
                         { 9.9, 20.0, 9.9 * 6 + 20.0 }, { 10.0, 20.0, 10.0 * 6 + 20.0 }, { 10.1, 20.0, 10.0 * 6 + 20.0 },
                         { 3.0, -0.1, 18.0 }, { 3.0, 0.0, 18.0 }, { 3.0, 0.1, 18.0 + 0.1 },
                         { 3.0, 49.9, 18.0 + 49.9 }, { 3.0, 50.0, 18.0 + 50.0 }, { 3.0, 50.1, 18.0 + 50.0 } };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        addSheets (project, 3);
        auto o = boxedOptions();
        o.materialMM = c.materialMM;
        o.lightSpaceMM = c.lightSpaceMM;
        EXPECT_DOUBLE_EQ (makeLightboxPlan (project, o).boxDepth, c.depth) << c.materialMM << " " << c.lightSpaceMM;
    }
}

TEST (VeltraLightboxPlan, SpacerWidthFollowsTheNarrowestBorder)
{
    struct Case { bool fullSheet; double border; double expected; };
    const Case cases[] { { true, 20.0, 6.0 }, { false, 0.9, 6.0 }, { false, 2.0, 3.0 }, { false, 7.5, 7.5 }, { false, 20.0, 15.0 },
                         // A border counts from 1 mm; the width is held to 3-15 mm.
                         { false, 0.99, 6.0 }, { false, 1.0, 3.0 }, { false, 1.01, 3.0 },
                         { false, 2.99, 3.0 }, { false, 3.0, 3.0 }, { false, 3.01, 3.01 },
                         { false, 14.99, 14.99 }, { false, 15.0, 15.0 }, { false, 15.01, 15.0 } };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        auto& sheet = project.addPlainSheet ("A");
        sheet.getDesign().fullSheet = c.fullSheet;
        auto& s = sheet.getDesign().textSheet;
        // The other three borders are 30 mm, so the top one is the narrowest in every case. A top
        // border of 0.9 mm gives the 6 mm fallback; if it were merely skipped, the 30 mm borders
        // would give 15.
        s.borderLeftMM = s.borderRightMM = s.borderBottomMM = 30.0;
        s.borderTopMM = c.border;

        EXPECT_DOUBLE_EQ (makeLightboxPlan (project, boxedOptions()).spacerWidth, c.expected) << c.border;
    }
}

TEST (VeltraLightboxPlan, RoundedBackgroundCornersRuleOutTheJig)
{
    for (bool rounded : { false, true })
    {
        ExportTestProject project;
        auto& background = project.addBackground (rounded);
        addSheets (project, 2);
        // A square background reports an empty outline, and only a rounded one has a shape of its
        // own. This confirms the set-up before the plan is judged by it.
        ASSERT_EQ (background.sheetOutline().isEmpty(), ! rounded);

        auto o = boxedOptions();
        o.jig = true;
        const auto plan = makeLightboxPlan (project, o);
        EXPECT_EQ (plan.jigCornersSquare, ! rounded);
        EXPECT_EQ (plan.jig, ! rounded);
    }
}

TEST (VeltraLightboxPlan, JigNestingOnSmallMaterial)
{
    struct Case { int preset; double w, h; int perNest; bool pairs; };
    // 150 mm: four L's nest in one cell; 250 x 100: two single L's side by side, but two
    // interlocked pairs.
    const Case cases[] { { 0, 0, 0, 13, false }, { 7, 0, 0, 4, false }, { 6, 250, 100, 2, true }, { 1, 0, 0, 1, false } };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        addSheets (project, 3);
        auto o = boxedOptions();
        o.jig = true;
        o.materialPreset = c.preset;
        o.materialWidthMM = c.w;
        o.materialHeightMM = c.h;
        const auto plan = makeLightboxPlan (project, o);
        EXPECT_EQ (plan.jigPerNest, c.perNest) << c.preset;
        EXPECT_EQ (plan.jigPairs, c.pairs) << c.preset;
    }
}

TEST (VeltraExportStack, TopSheetFirstInDocumentCoordinates)
{
    ExportTestProject project;
    project.addSheet ("Low", ExportTest::rectangle (10, 10, 50, 40));
    project.addSheet ("High", ExportTest::rectangle (20, 30, 100, 60), ExportTest::rectangle (30, 40, 5, 5));

    const auto stack = makeExportStack (project);
    ASSERT_EQ (stack.sheets.size(), 2u);
    EXPECT_EQ (stack.sheets[0].name, "High");
    EXPECT_EQ (stack.sheets[1].name, "Low");

    // The outline keeps its place in the document; it is not moved to its own corner.
    const auto bounds = stack.sheets[0].outline.getBounds();
    EXPECT_NEAR (bounds.getX(), 20.0, 1e-3);
    EXPECT_NEAR (bounds.getY(), 30.0, 1e-3);
    EXPECT_NEAR (bounds.getWidth(), 100.0, 1e-3);
    EXPECT_NEAR (stack.sheets[0].engraving.getBounds().getX(), 30.0, 1e-3);
    // With no background layer the stack still carries a shape, the whole 300 x 200 document, and
    // a grey fill. Code that must know whether a real background exists has to read hasBackground.
    EXPECT_FALSE (stack.hasBackground);
    EXPECT_EQ (stack.backgroundFill.colour, juce::Colour (0xff555555));
    EXPECT_EQ (stack.backgroundShape.getBounds(), juce::Rectangle<float> (0, 0, 300, 200));
}

TEST (VeltraLightboxPlan, BottomAsBackNeedsTwoSheetsOrABackdropInABox)
{
    // 3 mm material; without a backdrop there is no light space.
    struct Case { int sheets; bool box; bool backdrop; bool asked; bool bottomAsBack; double depth; };
    // The bottom sheet can be the back only in a box, and only if something remains in front of
    // it: a second sheet, or the single sheet with a backdrop. Each time it applies it saves 3 mm,
    // as in 26 - 3 = 23.
    const Case cases[] {
        { 2, true, false, true, true, 3.0 },
        { 2, true, false, false, false, 6.0 },
        { 2, false, false, true, false, 6.0 },
        { 1, true, false, true, false, 3.0 },
        { 1, true, true, true, true, 23.0 },
        { 1, true, true, false, false, 26.0 },
    };

    for (const auto& c : cases)
    {
        auto o = boxedOptions();
        o.bottomAsBack = c.asked;

        const auto plan = boxPlan (c.sheets, c.box, c.backdrop, o);
        const auto trace = juce::String (c.sheets) + " sheets, box " + juce::String ((int) c.box) + ", backdrop "
                         + juce::String ((int) c.backdrop) + ", asked " + juce::String ((int) c.asked);
        EXPECT_EQ (plan.bottomAsBack, c.bottomAsBack) << trace;
        EXPECT_DOUBLE_EQ (plan.boxDepth, c.depth) << trace;
    }
}
