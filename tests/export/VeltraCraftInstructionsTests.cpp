/*
 * Checks the written cutting guide that goes with a craft export. Tests build a small project in
 * memory, set export options, ask for the text and compare it either with a stored golden file or
 * with the few phrases that matter. Goldens hold the full wording per style, while the later tests
 * pin what changes it: covered layers, size limits, border width and a single sheet. Styles appear
 * as bare numbers in the tables and as named constants elsewhere.
 */
#include "CraftTestProjects.h"
#include "ExportGoldens.h"

#include "export/VeltraCraftInstructions.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"

#include <gtest/gtest.h>

namespace
{
    VeltraSvgExportOptions styled (int style)
    {
        VeltraSvgExportOptions o;
        o.style = style;
        return o;
    }

    // Expected as the last paragraph of the text, so the test below puts a blank line in front of
    // it and matches with endsWith.
    const juce::String nothingToCut = "No visible Design sheet: nothing to cut.\n";
}

TEST (VeltraCraftInstructions, EveryStyleReadsAsItsGolden)
{
    // The four settings after the style are written to the options for every row, even where the
    // style has no use for them, so no golden leans on a default.
    struct Case { const char* golden; int style; bool mirror, base, knockOut; double border; };
    // The 0.04 mm row lies under the 0.05 mm at which a border starts to count, which gives the
    // borderless wording without using zero.
    const Case cases[] {
        { "edge-lit-base", 2, false, true, true, 3.0 },
        { "edge-lit-no-base", 2, false, false, true, 3.0 },
        { "papercut", 3, false, false, true, 3.0 },
        { "sticker", 4, true, false, true, 3.0 },
        { "magnet-no-border", 5, false, false, true, 0.04 },
        { "window-cling-mirrored", 6, true, false, true, 3.0 },
        { "iron-on-knock-out", 7, false, false, true, 3.0 },
        { "iron-on-whole-layers", 7, false, false, false, 3.0 },
    };

    ExportTestProject project (100, 150);
    CraftTest::addTwoSheets (project);

    for (const auto& c : cases)
    {
        // Options start afresh for each row; the project is shared, so the text must depend on the
        // options alone.
        auto o = styled (c.style);
        o.mirrorCling = c.mirror;
        o.edgeLitBase = c.base;
        o.knockOut = c.knockOut;
        o.borderMM = c.border;
        const auto text = craftInstructions (project, "Fox", o);
        // Checked apart from the golden, so that regenerating the goldens cannot quietly lose the
        // document size.
        EXPECT_TRUE (text.contains ("\nDocument: 100.0 mm x 150.0 mm\n")) << c.golden;
        ExportGoldens::expectGolden ("craft", c.golden, text);

        // The read-me of a craft export is its instructions.
        EXPECT_EQ (VeltraSvgExporter::layerOrderText (project, "Fox", o), text) << c.golden;
    }
}

TEST (VeltraCraftInstructions, WithoutASheetOnlyPrintStylesHaveSomethingToSay)
{
    ExportTestProject project (100, 150);

    // These styles cut sheets, so with none in the project the text has to end by saying so.
    for (int style : { 2, 3, 7 })
        EXPECT_TRUE (craftInstructions (project, "Fox", styled (style)).endsWith ("\n\n" + nothingToCut)) << style;

    // These styles print the page itself. The default 3 mm border is added on both sides: 100 + 2
    // x 3 = 106 and 150 + 2 x 3 = 156.
    for (int style : { 4, 5, 6 })
    {
        const auto text = craftInstructions (project, "Fox", styled (style));
        EXPECT_FALSE (text.contains (nothingToCut)) << style;
        EXPECT_TRUE (text.contains ("106.0 mm x 156.0 mm")) << style;
    }
}

TEST (VeltraCraftInstructions, ACoveredLayerUnderKnockOutIsListedAsHidden)
{
    ExportTestProject project (100, 150);
    // Sheets stack in the order they are added, so the 10 mm square of Seed lies wholly under
    // Cover.
    project.addSheet ("Seed", ExportTest::rectangle (40, 40, 10, 10));
    project.addPlainSheet ("Cover");

    // Knock-out is left at its default here, and the hidden note below relies on that default
    // being on.
    auto o = styled (VeltraSvgExportOptions::styleImageTransfer);
    const auto text = craftInstructions (project, "Fox", o);
    EXPECT_TRUE (text.contains ("  1. Seed  -  color #")) << text;
    EXPECT_TRUE (text.contains ("  (hidden by the layers above - nothing to cut)\n  2. Cover  -  color #")) << text;

    // Without knock-out each layer is cut whole, so being covered no longer leaves Seed with
    // nothing to cut.
    o.knockOut = false;
    EXPECT_FALSE (craftInstructions (project, "Fox", o).contains ("hidden by the layers above"));
}

TEST (VeltraCraftInstructions, LimitsOfPrintThenCutAndTheMat)
{
    struct Case { double w, h; int style; const char* warning; bool warned; };
    // 6.75 x 9.25 in is 171.45 x 234.95 mm. The limit itself still fits, either way round, and
    // 0.01 mm more does not.
    const char* print = "It is larger than the 6.75 x 9.25 in Print Then Cut allows";
    // The line break is part of the expected text. The limit behind it is 11.5 in, or 292.1 mm,
    // not the full 12 in of the mat.
    const char* mat = "That is larger than a 12 x 12 in mat cuts: use a 12 x 24 in mat or\nscale the layers down together.";
    const Case cases[] {
        { 171.45, 234.95, 4, print, false },
        { 234.95, 171.45, 4, print, false },
        { 171.45, 234.96, 4, print, true },
        { 292.1, 292.1, 3, mat, false },
        { 292.2, 100, 3, mat, true },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        project.addPlainSheet ("Sky");
        auto o = styled (c.style);
        // The border counts towards the printed size. With the default 3 mm, the 171.45 mm row
        // would print 177.45 mm wide and warn when it should not.
        o.borderMM = 0;
        EXPECT_EQ (craftInstructions (project, "Fox", o).contains (c.warning), c.warned) << c.w << " x " << c.h;
    }
}

TEST (VeltraCraftInstructions, APrintNamesItsWhiteBorderFromTheLeastWidthOn)
{
    struct Case { double border; const char* named; };
    // Widths are shown to one decimal, so 0.05 reads as 0.1, while 0.049 would read as 0.0 and is
    // not named at all. Above 10 mm the width is held, so 10.1 reads as 10.0.
    const Case cases[] {
        { 0.049, nullptr },
        { 0.05,  ", with a 0.1 mm white border," },
        { 0.051, ", with a 0.1 mm white border," },
        { 10.0,  ", with a 10.0 mm white border," },
        { 10.1,  ", with a 10.0 mm white border," },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (100, 150);
        project.addPlainSheet ("Sky");
        auto o = styled (VeltraSvgExportOptions::styleSticker);
        o.borderMM = c.border;
        const auto text = craftInstructions (project, "Fox", o);
        // A null name marks the row without a border. It searches for the bare words, so that a
        // border of whatever width would fail it.
        if (c.named != nullptr)
            EXPECT_TRUE (text.contains (c.named)) << c.border << "\n" << text;
        else
            EXPECT_FALSE (text.contains ("white border")) << c.border << "\n" << text;
    }
}

TEST (VeltraCraftInstructions, ASingleSheetNamesTheFilesThatAreWritten)
{
    ExportTestProject project (100, 150);
    project.addPlainSheet ("Sky");

    // One papercut sheet is pictured as " Pieces - Layer.jpg".
    EXPECT_TRUE (craftInstructions (project, "Fox", styled (VeltraSvgExportOptions::stylePapercut)).contains ("\"Fox Pieces - Layer.jpg\""));

    auto o = styled (VeltraSvgExportOptions::styleEdgeLit);
    o.edgeLitBase = true;
    // The comma and the spaces around the phrase matter: they reject both "11 slot" and the plural
    // "1 slots".
    EXPECT_TRUE (craftInstructions (project, "Fox", o).contains (", 1 slot ")) << craftInstructions (project, "Fox", o);
}

TEST (VeltraCraftInstructions, LayerLinesNumberEachLayer)
{
    // The second layer gets no outline, and an empty outline is what marks a layer as hidden.
    std::vector<VeltraCraftLayer> layers (2);
    layers[0].name = "Moon";
    layers[0].colour = juce::Colour (0xff12ab34);
    layers[0].outline = ExportTest::rectangle (0, 0, 1, 1);
    layers[1].name = "Star";
    // Half-transparent white must print as FFFFFF: the alpha byte is left out of the colour code.
    layers[1].colour = juce::Colour (0x80ffffff);

    juce::String out;
    craftLayerLines (out, layers, "color");
    EXPECT_EQ (out, "  1. Moon  -  color #12AB34\n  2. Star  -  color #FFFFFF  (hidden by the layers above - nothing to cut)\n");

    juce::String none;
    craftLayerLines (none, {}, "color");
    EXPECT_TRUE (none.isEmpty());
}
