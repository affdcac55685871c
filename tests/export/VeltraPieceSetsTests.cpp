/*
 * Follows a project's sheets through two steps: craftLayers turns them into coloured outlines, and
 * materialPieceSets sorts pieces into titled sets that can be pictured. The style in the options
 * decides much of the result, since a lightbox uses the material's thickness, a papercut is
 * paper-thin and a sticker gives no sets. The last picture test traces a set on different numbers
 * of threads and expects identical bytes. Sheets are added from the bottom up, and that order is
 * kept in the layers and pieces the tests index.
 */
#include "ExportTestProject.h"
#include "../render/RenderTestScenes.h"
#include "../render/RenderThreadCap.h"

#include "export/VeltraCraftLayers.h"
#include "export/VeltraSvgExportOptions.h"
#include "render/VeltraAssemblyRender_FlatLay.h"

#include <gtest/gtest.h>

using ExportTest::rectangle;

namespace
{
    juce::StringArray titlesOf (const std::vector<VeltraPieceSet>& sets)
    {
        juce::StringArray titles;
        for (const auto& set : sets)
            titles.add (set.title);
        return titles;
    }

    // The unnamed namespace keeps this helper local, so one of the same name in another test
    // source does not clash when they are linked together.
    void addSheets (ExportTestProject& project, int count)
    {
        for (int i = 0; i < count; ++i)
            project.addPlainSheet ("L" + juce::String (i));
    }
}

TEST (VeltraPieceSets, ALightboxGroupsItsPiecesByMaterial)
{
    // boxPieces is 5 for a back panel and four walls, 4 when the bottom sheet serves as the back,
    // and 0 where there is no box to count. Backdrop and spacers share one set when both are asked
    // for, and otherwise the set is named after the one present.
    struct Case { int sheets; bool box, backdrop; int spacers; bool bottomAsBack; juce::StringArray titles; int boxPieces; };
    const Case cases[] {
        { 3, false, false, 0, false, { "Layers" }, 0 },
        { 1, false, false, 0, false, { "Layer" }, 0 },
        { 3, true, true, 0, false, { "Layers", "Box", "Backdrop" }, 5 },
        { 3, true, false, 1, false, { "Layers", "Box", "Spacers" }, 5 },
        { 3, true, true, 1, false, { "Layers", "Box", "Backdrop and Spacers" }, 5 },
        { 3, true, false, 0, true, { "Layers", "Box" }, 4 },          // the bottom sheet closes the back: walls only
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (120.0, 90.0);
        addSheets (project, c.sheets);
        VeltraSvgExportOptions options;
        options.box = c.box;
        options.backdrop = c.backdrop;
        options.spacers = c.spacers;
        options.bottomAsBack = c.bottomAsBack;
        options.materialMM = 4.0;

        const auto sets = materialPieceSets (project, options);
        const auto what = c.titles.joinIntoString (", ");
        EXPECT_EQ (titlesOf (sets).joinIntoString (", "), what);

        for (const auto& set : sets)
        {
            EXPECT_DOUBLE_EQ (set.thickness, 4.0) << what;
            EXPECT_EQ (set.tableStyle, 0);
            EXPECT_EQ (set.pieceColour.getAlpha(), 0);
        }

        // The set of layers comes first and is read by index next, so an empty result has to end
        // the test here.
        ASSERT_FALSE (sets.empty());
        EXPECT_EQ ((int) sets[0].pieces.size(), c.sheets) << what;

        if (c.boxPieces > 0)
            EXPECT_EQ ((int) sets[1].pieces.size(), c.boxPieces) << what;
    }
}

TEST (VeltraPieceSets, NothingToPictureGivesNoSets)
{
    ExportTestProject empty (120.0, 90.0);
    VeltraSvgExportOptions options;
    EXPECT_TRUE (materialPieceSets (empty, options).empty());

    ExportTestProject project (120.0, 90.0);
    addSheets (project, 2);
    // The project has two sheets this time, so it is the sticker style alone that leaves nothing
    // to picture.
    options.style = VeltraSvgExportOptions::styleSticker;
    EXPECT_TRUE (materialPieceSets (project, options).empty());
}

TEST (VeltraPieceSets, PapercutLayersArePaperThinFlatColouredPieces)
{
    ExportTestProject project (120.0, 90.0);
    project.addBackground (false);
    // The engraving covers x 10 to 20 and y 50 to 60, well inside the outline, so cutting it out
    // leaves a hole and not a notch.
    project.addSheet ("Hills", rectangle (0.0, 40.0, 120.0, 50.0), rectangle (10.0, 50.0, 10.0, 10.0));
    project.addSheet ("Sun", rectangle (80.0, 10.0, 20.0, 20.0));

    VeltraSvgExportOptions options;
    options.style = VeltraSvgExportOptions::stylePapercut;
    const auto sets = materialPieceSets (project, options);
    ASSERT_EQ (sets.size(), 1u);
    EXPECT_EQ (sets[0].title, "Layers");
    // Paper thickness applies here whatever the material option holds, unlike the lightbox sets,
    // which take theirs from materialMM.
    EXPECT_DOUBLE_EQ (sets[0].thickness, 0.3);
    ASSERT_EQ (sets[0].pieces.size(), 3u);          // the Background card and both sheets

    // The first flag cuts engravings out of the outlines, the second trims what higher layers
    // cover, and the fourth puts the Background in front of the list. These layers serve as the
    // reference for the order and colours of the pieces.
    const auto layers = craftLayers (project, true, false, true);
    ASSERT_EQ (layers.size(), 3u);

    for (size_t i = 0; i < layers.size(); ++i)
    {
        EXPECT_TRUE (sets[0].pieces[i].engraving.isEmpty());
        EXPECT_EQ (sets[0].pieces[i].fill.colour, layers[i].colour);
    }

    // The engraving of "Hills" is cut out of it as an opening.
    EXPECT_FALSE (sets[0].pieces[1].outline.contains (15.0f, 55.0f));
    // (15, 55) above falls in the engraving, while (50, 55) is on the same height but beyond it.
    // Together they show that only the engraving was removed. Index 1 is "Hills", because the
    // Background card takes 0.
    EXPECT_TRUE (sets[0].pieces[1].outline.contains (50.0f, 55.0f));
}

TEST (VeltraCraftLayers, TheBackgroundComesFirstAndCoversTheDocumentWithoutAnOutlineOfItsOwn)
{
    ExportTestProject project (120.0, 90.0);
    project.addBackground (false);
    project.addSheet ("Only", rectangle (20.0, 20.0, 40.0, 30.0), rectangle (30.0, 30.0, 5.0, 5.0));

    const auto layers = craftLayers (project, false, false, true);
    ASSERT_EQ (layers.size(), 2u);
    EXPECT_EQ (layers[0].name, "Background");
    // The bounds match the 120 x 90 document, not the 40 x 30 outline of the only sheet.
    const auto b = layers[0].outline.getBounds();
    EXPECT_NEAR (b.getX(), 0.0, 1e-3);
    EXPECT_NEAR (b.getY(), 0.0, 1e-3);
    EXPECT_NEAR (b.getWidth(), 120.0, 1e-3);
    EXPECT_NEAR (b.getHeight(), 90.0, 1e-3);
    EXPECT_TRUE (layers[0].engraving.isEmpty());

    EXPECT_EQ (layers[1].name, "Only");
    EXPECT_FALSE (layers[1].engraving.isEmpty());           // kept, not cut out
    // (32, 32) lies in the engraved square from 30 to 35, so the outline is still whole there.
    EXPECT_TRUE (layers[1].outline.contains (32.0f, 32.0f));

    EXPECT_EQ (craftLayers (project, false, false, false).size(), 1u);
}

TEST (VeltraCraftLayers, CuttingOnlyWhatShowsEmptiesACoveredLayerAndKeepsTheTop)
{
    ExportTestProject project (120.0, 90.0);
    // Layers are listed bottom first. "Hidden" spans 30 to 50 both ways, inside both sheets above
    // it, so nothing of it is left.
    project.addSheet ("Hidden", rectangle (30.0, 30.0, 20.0, 20.0));
    project.addSheet ("Partly", rectangle (0.0, 0.0, 60.0, 60.0));
    project.addSheet ("Top", rectangle (20.0, 20.0, 100.0, 70.0));

    const auto layers = craftLayers (project, false, true, false);
    ASSERT_EQ (layers.size(), 3u);
    EXPECT_TRUE (layers[0].outline.isEmpty());

    // Each cover is made of the outlines as they were: the hidden square does not come back.
    EXPECT_TRUE (layers[1].outline.contains (10.0f, 10.0f));
    // "Top" starts at (20, 20), so "Partly" keeps only its strips left of and above that. (10, 10)
    // is on one of them; (40, 40) is under "Top" and also within the hidden square.
    EXPECT_FALSE (layers[1].outline.contains (40.0f, 40.0f));
    EXPECT_NEAR (layers[2].outline.getBounds().getWidth(), 100.0, 1e-3);
    EXPECT_NEAR (layers[2].outline.getBounds().getHeight(), 70.0, 1e-3);

    // Without the option every layer keeps its whole outline.
    const auto whole = craftLayers (project, false, false, false);
    EXPECT_NEAR (whole[0].outline.getBounds().getWidth(), 20.0, 1e-3);
}

TEST (VeltraPieceSets, TheLayersPictureIsTheSameTracedTwiceAndOnAnyThreadCount)
{
    ExportTestProject project (120.0, 90.0);
    project.addPlainSheet ("Ground");
    project.addPlainSheet ("Trees");
    project.addSheet ("Sky", rectangle (10.0, 10.0, 100.0, 70.0), rectangle (40.0, 30.0, 20.0, 20.0));

    VeltraSvgExportOptions options;
    const auto sets = materialPieceSets (project, options);
    ASSERT_EQ (titlesOf (sets).joinIntoString (","), "Layers");

    std::vector<std::uint8_t> first;

    // The first pass sets the reference, the second repeats it with the same cap to show that
    // tracing is repeatable, and the third shows that eight threads change nothing.
    for (const auto cap : { 1, 1, 8 })
    {
        // The cap is a named local so that it lives until the end of the pass; an unnamed
        // temporary would be gone before the trace starts.
        RenderThreadCap limit (cap);
        const auto image = VeltraAssemblyRender::trace (VeltraAssemblyRender::preparePieces (sets[0], 90, 1));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 90);
        // The picture is 3:2 although the document is 4:3, so its height does not follow from the
        // document's shape.
        EXPECT_EQ (image.getHeight(), 60);
        const auto bytes = RenderTestScenes::rgbBytes (image);

        if (first.empty())
            first = bytes;
        else
            EXPECT_EQ (bytes, first) << "cap " << cap;
    }

    // For review: the set as the export pictures it, at a size a person can judge.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
    // Nothing is written unless the variable names a folder, so an ordinary run leaves no files
    // behind.
    if (folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("export-pieces-layers.png");
        // A juce::FileOutputStream on an existing file writes after its old content, so without
        // this a second run would leave the earlier picture at the front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // A stream that failed to open stops the expression early, before the larger trace is
        // made.
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (VeltraAssemblyRender::trace (VeltraAssemblyRender::preparePieces (sets[0], 600, 2)), out));
    }
}
