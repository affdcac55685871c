/*
 * Pins down the scene built for a framed papercut picture and the size of the digital box picture.
 * papercutBoxParts returns the solid parts and also fills the scene it is given with gaps,
 * leftovers, backdrop and shadow distance, so the checks read both results of one call. The
 * digital box goes through prepareDigitalBox instead, which gives null for a project without
 * sheets.
 */
#include "ExportTestProject.h"

#include "export/VeltraExportPictures.h"
#include "export/VeltraPapercutBox.h"
#include "export/VeltraSvgExportOptions.h"
#include "render/VeltraAssemblyRender_Photographer.h"

#include <gtest/gtest.h>

namespace
{
    using Gap = VeltraBoxScene::Gap;

    void addSheets (ExportTestProject& project, int count)
    {
        for (int i = 0; i < count; ++i)
            project.addPlainSheet ("L" + juce::String (i));
    }
}

TEST (VeltraPapercutBox, PaperLayersStandOnFoamInAFrameLitWhereTheOptionsSay)
{
    ExportTestProject project (200, 150);
    addSheets (project, 3);

    // Three sheets leave two gaps between them. With lights on, both gaps glow, but lightGaps
    // holds just one unless eachLayer is set and lightFrom is 1. In the third case eachLayer
    // alone, with lightFrom 0, changes nothing.
    struct Case { bool lights, eachLayer; int lightFrom; size_t lightGaps, glowGaps; };
    const Case cases[] = { { false, false, 0, 0, 0 }, { true, false, 0, 1, 2 }, { true, true, 0, 1, 2 }, { true, true, 1, 2, 2 } };

    for (const auto& c : cases)
    {
        auto o = papercutBoxPictureDefaults();
        o.lights = c.lights;
        o.lightEachLayer = c.eachLayer;
        o.lightFrom = c.lightFrom;
        VeltraBoxScene scene;
        scene.leftovers.resize (3);   // reset by the call
        const auto parts = papercutBoxParts (project, o, scene);

        // Back card, sheet, foam, sheet, foam, sheet, four walls.
        ASSERT_EQ (10u, parts.size());
        EXPECT_DOUBLE_EQ (3.5, parts[2].front);
        EXPECT_DOUBLE_EQ (8.5, parts[2].back) << "5 mm foam by default";
        EXPECT_EQ (juce::Colour (0xff1c1b1a), parts[9].fill.colour) << "a black frame";
        EXPECT_TRUE (scene.leftovers.empty());
        EXPECT_EQ (c.lightGaps, scene.lightGaps.size()) << c.lights << c.eachLayer << c.lightFrom;
        EXPECT_EQ (c.glowGaps, scene.glowGaps.size());

        // The lit gap spans the same depth as the foam in parts[2], and its third number is the
        // middle: (3.5 + 8.5) / 2 = 6.
        if (! scene.lightGaps.empty())
            EXPECT_EQ ((Gap { 3.5, 8.5, 6.0 }), scene.lightGaps.front());
    }
}

TEST (VeltraPapercutBox, OptionsShapeTheFrameTheRoomAndTheLeftovers)
{
    ExportTestProject project (200, 150);
    addSheets (project, 2);
    auto o = papercutBoxPictureDefaults();
    o.frameWood = VeltraBoxPictureKeys::whiteFrame;
    o.backdrop = 2;
    o.seenShadowDistance = 1.5;
    o.spacerMM = 30;
    VeltraBoxScene scene;
    auto parts = papercutBoxParts (project, o, scene);

    // Back card, two sheets, one foam and four walls make 1 + 2 + 1 + 4 = 8. The walls come last,
    // so back() shows the frame colour.
    ASSERT_EQ (8u, parts.size());
    EXPECT_EQ (juce::Colour (0xffefede8), parts.back().fill.colour);
    EXPECT_DOUBLE_EQ (20.0, parts[2].back - parts[2].front) << "foam at most 20 mm";
    EXPECT_EQ (2, scene.backdrop);
    EXPECT_DOUBLE_EQ (1.5, scene.shadowDistance) << "the papercut's shadows may fall further than the box's";

    for (const auto& piece : scene.leftovers)
        EXPECT_EQ (0.0, piece.thickness) << "paper curls";

    o.backdrop = 1;   // no workbench for paper
    // The scene still holds backdrop 2 from the first call, so reading 0 afterwards shows that the
    // value is written again and not left over.
    parts = papercutBoxParts (project, o, scene);
    EXPECT_EQ (0, scene.backdrop);
}

TEST (VeltraPapercutBox, HiddenOrMissingSheetsLeaveNothingToFrame)
{
    ExportTestProject empty (200, 150);
    VeltraBoxScene scene;
    EXPECT_TRUE (papercutBoxParts (empty, papercutBoxPictureDefaults(), scene).empty());

    ExportTestProject hidden (200, 150);
    // A hidden sheet counts like a missing one: no back card or frame is built around nothing.
    hidden.addPlainSheet ("A").setVisible (false);
    EXPECT_TRUE (papercutBoxParts (hidden, papercutBoxPictureDefaults(), scene).empty());
}

TEST (VeltraExportDigitalBox, ThePictureIsFullSizeOnItsLongSideAndShapedByTheDocument)
{
    struct Case { double w, h, aspect; };
    // The picture is less extreme than the document: 1.5 gives 1.6, 1.0 gives 1.5 and 0.5 gives
    // 0.8. With 2400 on the long side that is 2400 x 1500, 2400 x 1600 and 1920 x 2400.
    const Case cases[] = { { 300, 200, 1.6 }, { 200, 200, 1.5 }, { 100, 200, 0.8 } };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        addSheets (project, 1);
        VeltraSvgExportOptions options;
        options.box = true;
        const auto prepared = VeltraExportPictures::prepareDigitalBox (project, options, 2400);
        ASSERT_NE (nullptr, prepared);
        ASSERT_NE (nullptr, prepared->boxScene);
        const auto& scene = *prepared->boxScene;
        EXPECT_EQ (2400, std::max (scene.imageWidth, scene.imageHeight)) << c.w << " x " << c.h;
        // The tolerance leaves room for rounding by a pixel: 2400 / 1501 is about 1.5989, which is
        // 0.0011 off.
        EXPECT_NEAR (c.aspect, scene.imageWidth / (double) scene.imageHeight, 0.002) << c.w << " x " << c.h;
        EXPECT_EQ (8, scene.samplesPerAxis);
    }

    ExportTestProject empty;
    EXPECT_EQ (nullptr, VeltraExportPictures::prepareDigitalBox (empty, VeltraSvgExportOptions(), 2400));
    EXPECT_EQ (juce::String ("Lamp Digital Box.jpg"), VeltraExportPictures::digitalBoxFileName ("Lamp"));
}
