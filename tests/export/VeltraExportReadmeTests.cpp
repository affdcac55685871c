/*
 * Checks the readme text that layerOrderText builds from a project, a name and the export options.
 * Five mixes of options are compared whole with stored goldens, and the other tests look for
 * single lines, so a failure there points at one rule. The drawings come from ring and addLamp: a
 * ring is an engraving whose centre falls out when it is cut through, which is what the loose
 * piece counts depend on.
 */
#include <gtest/gtest.h>

#include "ExportGoldens.h"
#include "ExportTestProject.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"

#include <cstdlib>

using namespace ExportTest;

namespace
{
    /** The text against its golden; VELTRA_UPDATE_GOLDENS=1 writes the golden instead. */
    void expectGolden (const juce::String& name, const juce::String& text)
    {
        ExportGoldens::expectGolden ("readme", name, text);
    }

    // The inner rectangle becomes a hole only under the even-odd rule; with non-zero winding both
    // rectangles would fill as one solid square. At size 60 and width 5 the hole, and so the
    // island left by cutting, is 50 by 50.
    juce::Path ring (double x, double y, double size, double width)
    {
        auto path = rectangle (x, y, size, size);
        path.addRectangle ((float) (x + width), (float) (y + width), (float) (size - 2 * width), (float) (size - 2 * width));
        path.setUsingNonZeroWinding (false);
        return path;
    }

    /** Sky (hidden, engraved with two rings that each leave an island), Hills, Trees. */
    void addLamp (ExportTestProject& project)
    {
        // The second ring is appended to a path that already uses the even-odd rule, so both keep
        // their holes.
        auto engraving = ring (40, 40, 60, 5);
        engraving.addPath (ring (160, 40, 60, 5));
        project.addSheet ("Sky", rectangle (10, 10, 280, 180), engraving).setVisible (false);
        project.addPlainSheet ("Hills");
        project.addPlainSheet ("Trees");
    }
}

TEST (VeltraExportReadme, FiveOptionMixesReadAsTheirGoldens)
{
    // A case is a project builder plus a change to default options. Its name is also the golden's
    // name, so renaming a case means renaming its golden.
    struct Case
    {
        const char* name;
        int unit;
        std::function<void (ExportTestProject&)> build;
        std::function<void (VeltraSvgExportOptions&)> choose;
    };

    const Case cases[] = {
        { "bare-stack", 0, addLamp, [] (VeltraSvgExportOptions&) {} },
        { "box-backdrop-frames-jig", 0, addLamp, [] (VeltraSvgExportOptions& o)
          {
              o.box = o.backdrop = o.jig = true;
              o.spacers = 1;
          } },
        { "bottom-back-strips-inches", 1, addLamp, [] (VeltraSvgExportOptions& o)
          {
              o.box = o.bottomAsBack = true;
              o.spacers = 2;
              o.engraving = 1;
              o.materialPreset = 6;
              o.materialWidthMM = 400.0;
              o.materialHeightMM = 250.0;
          } },
        { "backdrop-as-back-no-cord-jig", 0, addLamp, [] (VeltraSvgExportOptions& o)
          {
              o.box = o.backdrop = o.bottomAsBack = o.jig = true;
              o.lightHole = false;
              o.engraving = 2;
              o.materialMM = 12.0;
          } },
        { "grouped-sheets-jig-strips", 0, [] (ExportTestProject& p)
          {
              // The two sheets in the group and the one outside it make the text walk nested and
              // top-level sheets in a single export.
              auto& group = p.addImageGroup ("Traced");
              p.addPlainSheet ("Back", &group);
              p.addPlainSheet ("Middle", &group);
              p.addPlainSheet ("Front");
          },
          [] (VeltraSvgExportOptions& o)
          {
              o.jig = true;
              o.spacers = 3;
              o.materialPreset = 7;
          } },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (300.0, 200.0);
        // The unit belongs to the project, not to the options, so it is set before the text is
        // made. The sizes in the options stay in millimetres even for the inch case.
        project.unit = c.unit;
        c.build (project);

        VeltraSvgExportOptions options;
        c.choose (options);
        expectGolden (c.name, VeltraSvgExporter::layerOrderText (project, "Lamp", options));
    }
}

TEST (VeltraExportReadme, HeaderLayerLinesAndWhereABareStackEnds)
{
    ExportTestProject project (300.0, 200.0);
    addLamp (project);
    VeltraSvgExportOptions options;

    const auto text = VeltraSvgExporter::layerOrderText (project, "Lamp", options);
    const auto lines = juce::StringArray::fromLines (text);

    ASSERT_GE (lines.size(), 5);
    EXPECT_EQ (lines[0], "Lamp - exported by Quor Veltra Studio");
    EXPECT_EQ (lines[1], "Document: 300.00 x 200.00 mm");
    EXPECT_EQ (lines[2], "Project style: Laser Cut Lightbox");
    EXPECT_EQ (lines[3], "");
    EXPECT_EQ (lines[4], "IN THIS FOLDER");
    // A hidden sheet keeps its place and number in the list and is only marked as not exported.
    EXPECT_TRUE (lines.contains ("  1. Sky  -  cut color #000000, engraved  (hidden - not exported)")) << text;
    // Without the box or the jig, the sections on lightbox parts and on building must be missing
    // altogether, not just empty.
    EXPECT_FALSE (text.contains ("LIGHTBOX PARTS"));
    EXPECT_FALSE (text.contains ("BUILD IT"));
    EXPECT_TRUE (text.endsWith ("\n"));
    // The text uses bare line feeds; the conversion to carriage return and line feed belongs to
    // the writing of the file.
    EXPECT_FALSE (text.contains ("\r"));

    // Cut out, each ring leaves its island loose; the hidden mark still follows.
    options.engraving = 1;
    EXPECT_TRUE (VeltraSvgExporter::layerOrderText (project, "Lamp", options)
                     .contains ("  1. Sky  -  cut color #000000, engraving cut out - leaves 2 loose pieces  (hidden - not exported)"));

    options.engraving = 2;
    EXPECT_TRUE (VeltraSvgExporter::layerOrderText (project, "Lamp", options)
                     .contains ("  1. Sky  -  cut color #000000, engraving left out  (hidden - not exported)"));
}

TEST (VeltraExportReadme, NamesLoseTheirControlCharacters)
{
    ExportTestProject project (300.0, 200.0);
    // A line feed left in a name would split its list entry in two. The name must come out the
    // same in the sheet list and in the file list, so both are checked, as is the project name in
    // the heading.
    project.addPlainSheet (juce::String ("Bad\nname\x07"));
    VeltraSvgExportOptions options;

    const auto text = VeltraSvgExporter::layerOrderText (project, juce::String ("La\rmp"), options);
    EXPECT_TRUE (text.startsWith ("Lamp - exported by Quor Veltra Studio\n"));
    EXPECT_TRUE (text.contains ("  1. Badname  -  cut color ")) << text;
    EXPECT_TRUE (text.contains ("  1. \"Lamp Sheet 1 - Badname.svg\"")) << text;
}

TEST (VeltraExportReadme, SheetLinesTellEngravingLoosePiecesAndHiddenSheets)
{
    // The loose piece note appears only with engraving option 1, and only when something falls
    // out: three rings give "3 loose pieces", one gives the singular, and the notch alone gives no
    // note.
    struct Case { int engraving; int rings; bool hidden; const char* line; };
    const Case cases[] = {
        { 1, 3, true, "  2. Leaf  -  cut color #0000FF, engraving cut out - leaves 3 loose pieces  (hidden - not exported)" },
        { 1, 1, false, "  2. Leaf  -  cut color #0000FF, engraving cut out - leaves 1 loose piece" },
        { 1, 0, false, "  2. Leaf  -  cut color #0000FF, engraving cut out" },
        { 0, 3, true, "  2. Leaf  -  cut color #0000FF, engraved  (hidden - not exported)" },
        { 2, 3, false, "  2. Leaf  -  cut color #0000FF, engraving left out" },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (300.0, 200.0);
        project.addPlainSheet ("Stem");

        // Each ring cut out leaves its island loose; a notch leaves nothing.
        juce::Path engraving = rectangle (10, 10, 20, 5);
        // The rings start at x = 40, 110 and 180 and are 50 wide, so they stay apart and the last
        // ends at 230, inside the sheet's right edge at 290. Each one therefore adds exactly one
        // island.
        for (int r = 0; r < c.rings; ++r)
            engraving.addPath (ring (40 + 70 * r, 60, 50, 5));
        // This path starts as a plain rectangle, and appending a ring does not bring its winding
        // rule along. Without this line the rings would be solid and leave no islands.
        engraving.setUsingNonZeroWinding (false);
        project.addSheet ("Leaf", rectangle (10, 10, 280, 180), engraving).setVisible (! c.hidden);

        VeltraSvgExportOptions options;
        options.engraving = c.engraving;
        const auto lines = juce::StringArray::fromLines (VeltraSvgExporter::layerOrderText (project, "Tree", options));
        EXPECT_TRUE (lines.contains (c.line)) << c.line << "\n" << lines.joinIntoString ("\n");
    }
}

TEST (VeltraExportReadme, SheetsInsideImagesAreNumberedAsVisitedAndTheBoxEndsAreNoted)
{
    ExportTestProject project (300.0, 200.0);
    project.addPlainSheet ("Ground");
    auto& group = project.addImageGroup ("Photo");
    project.addPlainSheet ("Tree", &group);
    project.addPlainSheet ("Bird", &group);
    project.addPlainSheet ("Sky");

    VeltraSvgExportOptions options;
    options.box = true;
    // With the bottom as the back, the first sheet gets the back note and the last one the front
    // note, while the two between them get none. Their extra 3.0 mm matches the material thickness
    // set below.
    options.bottomAsBack = true;
    options.materialMM = 3.0;
    const auto lines = juce::StringArray::fromLines (VeltraSvgExporter::layerOrderText (project, "Scene", options));
    const auto joined = lines.joinIntoString ("\n");

    const char* expected[] = {
        "  1. Ground  -  cut color #000000  (box back - 3.0 mm larger on every side)",
        "  2. Tree  -  cut color #0000FF",
        "  3. Bird  -  cut color #FF0000",
        "  4. Sky  -  cut color #00A000  (box front - 3.0 mm larger on every side)",
    };
    // A missing line gives index -1, which can never be greater than previous, so the same
    // comparison catches both a missing line and a wrong order.
    int previous = -1;
    for (auto* line : expected)
    {
        const auto at = lines.indexOf (line);
        EXPECT_GT (at, previous) << line << "\n" << joined;
        previous = at;
    }
}

TEST (VeltraExportReadme, AnEngravingTheGeometryRefusesDropsOnlyTheLoosePieceNote)
{
    ExportTestProject project (300.0, 200.0);
    project.addPlainSheet ("Stem");

    // Far beyond what the polygon engine holds: the cut-out count cannot be worked out.
    auto engraving = ring (40, 60, 50, 5);
    // The ring alone would give "leaves 1 loose piece". With this rectangle added the count fails,
    // and the line must keep its colour, engraving and hidden marks and lose just that note.
    engraving.addRectangle (1.0e30f, 1.0e30f, 1.0e29f, 1.0e29f);
    project.addSheet ("Leaf", rectangle (10, 10, 280, 180), engraving).setVisible (false);

    VeltraSvgExportOptions options;
    options.engraving = 1;
    const auto text = VeltraSvgExporter::layerOrderText (project, "Tree", options);
    EXPECT_TRUE (juce::StringArray::fromLines (text).contains (
        "  2. Leaf  -  cut color #0000FF, engraving cut out  (hidden - not exported)")) << text;
}
