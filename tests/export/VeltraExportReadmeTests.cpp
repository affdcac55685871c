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
        auto engraving = ring (40, 40, 60, 5);
        engraving.addPath (ring (160, 40, 60, 5));
        project.addSheet ("Sky", rectangle (10, 10, 280, 180), engraving).setVisible (false);
        project.addPlainSheet ("Hills");
        project.addPlainSheet ("Trees");
    }
}

TEST (VeltraExportReadme, FiveOptionMixesReadAsTheirGoldens)
{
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
    EXPECT_TRUE (lines.contains ("  1. Sky  -  cut color #000000, engraved  (hidden - not exported)")) << text;
    EXPECT_FALSE (text.contains ("LIGHTBOX PARTS"));
    EXPECT_FALSE (text.contains ("BUILD IT"));
    EXPECT_TRUE (text.endsWith ("\n"));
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
    project.addPlainSheet (juce::String ("Bad\nname\x07"));
    VeltraSvgExportOptions options;

    const auto text = VeltraSvgExporter::layerOrderText (project, juce::String ("La\rmp"), options);
    EXPECT_TRUE (text.startsWith ("Lamp - exported by Quor Veltra Studio\n"));
    EXPECT_TRUE (text.contains ("  1. Badname  -  cut color ")) << text;
    EXPECT_TRUE (text.contains ("  1. \"Lamp Sheet 1 - Badname.svg\"")) << text;
}
