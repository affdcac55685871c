/*
 * Checks how export options and picture options turn into a drawable box: the forced export
 * settings, the light gaps and copied fields of the scene, and the loose wood cut from the
 * openings. Small projects go through digitalBoxParts, which returns the parts and fills a
 * VeltraBoxScene, while the rules for leftover wood are also driven directly through
 * leftoverPieces with bare paths. The expected gaps and areas are worked out by hand from the
 * material thickness, the light space and a 300 x 200 document, so a change to a default or limit
 * means recalculating the tables.
 */
#include "ExportTestProject.h"

#include "export/VeltraDigitalBox.h"
#include "export/VeltraLightboxPlan.h"
#include "geometry/VeltraSheetGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Gap = VeltraBoxScene::Gap;

    // Names run from L0 upwards, so they differ within one call; a second call on the same project
    // would repeat them.
    void addSheets (ExportTestProject& project, int count)
    {
        for (int i = 0; i < count; ++i)
            project.addPlainSheet ("L" + juce::String (i));
    }

    // Gaps are compared as text so that a failed expectation prints their numbers. std::to_string
    // writes six decimals, so smaller differences do not show, and an empty list gives an empty
    // string.
    std::string gapsText (const std::vector<Gap>& gaps)
    {
        std::string text;

        for (const auto& g : gaps)
            text += "{" + std::to_string (g.from) + ", " + std::to_string (g.to) + ", " + std::to_string (g.inset) + "} ";

        return text;
    }

    // Even-odd winding makes the inner rectangle a hole whichever way the two outlines run; under
    // non-zero winding it could count as solid and the sheet would have no opening.
    juce::Path withOpening (double w, double h, const juce::Rectangle<float>& opening)
    {
        auto p = ExportTest::rectangle (0, 0, w, h);
        p.setUsingNonZeroWinding (false);
        p.addRectangle (opening);
        return p;
    }
}

TEST (VeltraDigitalBox, TheBoxIsAlwaysClosedAndLitFromBehind)
{
    struct Case { bool box, backdrop, lightHole; double lightSpace; double expectedSpace; bool expectedHole; };
    // Without a box the light space becomes 20 whatever was asked for, 5 or 40 alike, and the back
    // gets its light hole. With a box the user's space is kept but raised to at least 10, so 5
    // gives 10 and 30 stays 30. The hole is then left as chosen if there was a backdrop, and
    // forced on if there was none.
    const Case cases[] = {
        { false, false, false, 5, 20, true },
        { false, false, false, 40, 20, true },
        { true, true, false, 5, 10, false },
        { true, true, false, 10, 10, false },
        { true, true, true, 30, 30, true },
        { true, false, false, 20, 20, true },
    };

    for (const auto& c : cases)
    {
        VeltraSvgExportOptions o;
        // Starting from papercut shows that the style is overridden, since the result has to be
        // lightbox.
        o.style = VeltraSvgExportOptions::stylePapercut;
        o.box = c.box;
        o.backdrop = c.backdrop;
        o.lightHole = c.lightHole;
        o.lightSpaceMM = c.lightSpace;
        VeltraBoxPictureOptions picture;

        const auto forced = digitalBoxExportOptions (o, picture);
        EXPECT_EQ (VeltraSvgExportOptions::styleLightbox, forced.style);
        EXPECT_TRUE (forced.box && forced.backdrop && forced.bottomAsBack);
        EXPECT_EQ (c.expectedSpace, forced.lightSpaceMM) << c.box << " " << c.lightSpace;
        EXPECT_EQ (c.expectedHole, forced.lightHole) << c.box << " " << c.backdrop;
        // The picture options are still at their defaults here, which ask for spacers; the switch
        // below turns the count from 1 to 0.
        EXPECT_EQ (1, forced.spacers);

        picture.spacers = false;
        EXPECT_EQ (0, digitalBoxExportOptions (o, picture).spacers);

        // The scene's main light space is the forced one, in front of the backdrop.
        ExportTestProject project;
        addSheets (project, 2);
        VeltraBoxScene scene;
        // This takes the unforced options, so digitalBoxParts has to apply the forcing itself.
        // Fresh picture options are passed because the local ones have their spacers switched off
        // by now.
        const auto parts = digitalBoxParts (project, o, VeltraBoxPictureOptions(), scene);
        ASSERT_FALSE (parts.empty());
        ASSERT_FALSE (scene.lightGaps.empty());
        // The gap begins at 3, the front of the backdrop, and ends one forced light space further
        // on: a requested 5 in a closed box becomes 10 and gives 3 to 13.
        EXPECT_EQ ((Gap { 3, 3 + c.expectedSpace, 0 }), scene.lightGaps.front());
    }
}

TEST (VeltraDigitalBox, LightGapsFollowTheLightsAndTheSpacers)
{
    ExportTestProject probe;
    addSheets (probe, 3);
    VeltraSvgExportOptions o;
    o.materialMM = 3;
    o.lightSpaceMM = 20;
    // The inset of the gaps between layers is the spacer width the lightbox plan works out, so it
    // is read from a plan of an equal project instead of being written into the table.
    const auto w = makeLightboxPlan (probe, digitalBoxExportOptions (o, {})).spacerWidth;
    ASSERT_GT (w, 0.0);

    // Depths add up from the back: 3 of backdrop and 20 of light space end at 23. One spacer depth
    // and one 3 mm sheet further is 29, where the first gap between sheets opens; it closes at 32,
    // and the next sheet puts the second gap at 35 to 38.
    const std::vector<Gap> all { { 3, 23, 0 }, { 29, 32, w }, { 35, 38, w } }, main { { 3, 23, 0 } };

    struct Case { const char* what; bool lights, spacers, eachLayer; int from; double spacerMM;
                  std::vector<Gap> lightGaps, glowGaps; int brightRoom; };
    // The light gaps take in the spaces between sheets when lights, spacers and lighting of each
    // layer are on and the light comes from below, which is 1. The glow gaps ignore those last two
    // settings. A spacerMM of 0 stands for the material thickness, and 0.1 is raised to 0.5: 23 +
    // 0.5 + 3 puts the first gap at 26.5 to 27. With 5 it is 23 + 5 + 3, so 31 to 36.
    const Case cases[] = {
        { "below, each layer", true, true, true, 1, 0, all, all, 0 },
        { "above, each layer", true, true, true, 0, 0, main, all, 0 },
        { "below, one light", true, true, false, 1, 0, main, all, 0 },
        { "all round, each layer", true, true, true, 2, 0, main, all, 0 },
        { "no spacers", true, false, true, 1, 0, main, main, 0 },
        { "lights off", false, true, true, 1, 0, {}, {}, 1 },
        { "deeper spacers", true, true, true, 1, 5, { { 3, 23, 0 }, { 31, 36, w }, { 39, 44, w } },
          { { 3, 23, 0 }, { 31, 36, w }, { 39, 44, w } }, 0 },
        { "spacers thinner than the least", true, true, true, 1, 0.1, { { 3, 23, 0 }, { 26.5, 27, w }, { 30, 30.5, w } },
          { { 3, 23, 0 }, { 26.5, 27, w }, { 30, 30.5, w } }, 0 },
    };

    for (const auto& c : cases)
    {
        // A new project and scene for each case keep gaps from one row out of the next.
        ExportTestProject project;
        addSheets (project, 3);
        VeltraBoxPictureOptions picture;
        picture.lights = c.lights;
        picture.spacers = c.spacers;
        picture.lightEachLayer = c.eachLayer;
        picture.lightFrom = c.from;
        picture.spacerMM = c.spacerMM;

        VeltraBoxScene scene;
        scene.leftovers.resize (3);   // reset by the call
        const auto parts = digitalBoxParts (project, o, picture, scene);
        ASSERT_FALSE (parts.empty()) << c.what;
        EXPECT_EQ (gapsText (c.lightGaps), gapsText (scene.lightGaps)) << c.what;
        EXPECT_EQ (gapsText (c.glowGaps), gapsText (scene.glowGaps)) << c.what;
        EXPECT_EQ (c.brightRoom, scene.brightRoom) << c.what;
        EXPECT_TRUE (scene.leftovers.empty());
    }
}

TEST (VeltraDigitalBox, SceneFieldsComeFromThePictureOptions)
{
    ExportTestProject project;
    addSheets (project, 2);
    VeltraBoxPictureOptions picture;
    // The fractional values all differ, so a scene field filled from the wrong option shows up.
    // Several names change on the way: studio becomes brightRoom, frontShadowSoftness becomes
    // tableShadowSoftness, innerShadowSoftness becomes shadowSoftness and seenShadowDistance
    // becomes shadowDistance.
    picture.studio = 1;
    picture.view = 0;
    picture.backdrop = 1;
    picture.seed = 9;
    picture.lightStyle = 1;
    picture.lightFrom = 2;
    picture.layerLightStrength = 1.5;
    picture.lightBrightness = 0.5;
    picture.lightSpread = 0.25;
    picture.tableGlow = 1.75;
    picture.frontShadowSoftness = 0.125;
    picture.tableShadowStrength = 0.375;
    picture.innerShadowSoftness = 0.625;
    picture.shadowStrength = 1.25;
    picture.seenShadowDistance = 0.875;
    picture.tableReflection = 0.2;
    picture.tableWood = {};

    VeltraBoxScene scene;
    ASSERT_FALSE (digitalBoxParts (project, {}, picture, scene).empty());
    // Lights are on by default, so the bright room here comes from the studio setting and not from
    // switched-off lights, which give the same value.
    EXPECT_EQ (1, scene.brightRoom);
    EXPECT_EQ (0, scene.angledView);
    EXPECT_EQ (1, scene.backdrop);
    EXPECT_EQ (9, scene.seed);
    EXPECT_EQ (1, scene.lightStyle);
    EXPECT_EQ (2, scene.lightFrom);
    EXPECT_EQ (1.5, scene.layerLightStrength);
    EXPECT_EQ (0.5, scene.lightBrightness);
    EXPECT_EQ (0.25, scene.lightSpread);
    EXPECT_EQ (1.75, scene.tableGlow);
    EXPECT_EQ (0.125, scene.tableShadowSoftness);
    EXPECT_EQ (0.375, scene.tableShadowStrength);
    EXPECT_EQ (0.625, scene.shadowSoftness);
    EXPECT_EQ (1.25, scene.shadowStrength);
    EXPECT_EQ (0.875, scene.shadowDistance);
    EXPECT_EQ (0.2, scene.tableReflection);
    EXPECT_FALSE (scene.tableWood.isValid());

    // A wood that does not load leaves the table plain.
    picture.tableWood = "no_such_wood";
    ASSERT_FALSE (digitalBoxParts (project, {}, picture, scene).empty());
    EXPECT_FALSE (scene.tableWood.isValid());

    // Nothing to assemble: no parts, and the scene holds only its option fields.
    ExportTestProject emptyProject;
    // A made-up gap is planted first, so the empty list below proves that the call clears old gaps
    // even when it has no parts to return.
    scene.lightGaps = { { 1, 2, 3 } };
    EXPECT_TRUE (digitalBoxParts (emptyProject, {}, picture, scene).empty());
    EXPECT_TRUE (scene.lightGaps.empty());
    EXPECT_EQ (9, scene.seed);
}

TEST (VeltraDigitalBox, LeftoverPiecesFallOutOfOpeningsOrBreakOffTheWaste)
{
    const auto covering = ExportTest::rectangle (0, 0, 300, 200);
    // Three inputs give no pieces: a sheet that covers the whole document and so has no waste, a
    // document of zero width, and a layer with an empty outline.
    EXPECT_TRUE (leftoverPieces ({ covering }, 0, 3, 26, 300, 200).empty());
    EXPECT_TRUE (leftoverPieces ({ withOpening (300, 200, { 10, 10, 20, 20 }) }, 0, 3, 26, 0, 200).empty());
    EXPECT_TRUE (leftoverPieces ({ juce::Path() }, 0, 3, 26, 300, 200).empty());

    // Small openings fall out whole, at most three of one layer, largest first.
    auto holes = ExportTest::rectangle (0, 0, 300, 200);
    holes.setUsingNonZeroWinding (false);

    // The five openings are 30, 28, 26, 24 and 22 wide and 30 high, so their areas fall from 900
    // to 660 and the three largest are 900, 840 and 780.
    for (int i = 0; i < 5; ++i)
        holes.addRectangle (20.0f + 55.0f * (float) i, 50.0f, 30.0f - 2.0f * (float) i, 30.0f);

    // The covering sheet in the middle yields nothing but still takes index 1, so the six pieces
    // belong to layers 0 and 2.
    const auto small = leftoverPieces ({ holes, covering, holes }, 0, 3, 26, 300, 200);
    ASSERT_EQ (6u, small.size());

    for (size_t i = 0; i < small.size(); ++i)
    {
        EXPECT_EQ (i < 3 ? 0 : 2, small[i].layer);
        // Both layers repeat the same three areas, hence i % 3: pieces 0 and 3 are 900, pieces 2
        // and 5 are 780.
        EXPECT_NEAR ((30.0 - 2.0 * (double) (i % 3)) * 30.0, VeltraSheetGeometry::area (small[i].outline), 1.0);
    }

    EXPECT_EQ (2u, leftoverPieces ({ holes, holes }, 0, 3, 2, 300, 200).size());

    // An opening over 16 % of the document gives up to three broken offcuts of its waste.
    const auto bigOpening = withOpening (300, 200, { 30, 30, 200, 120 });

    for (int seed = 0; seed < 5; ++seed)
    {
        const auto broken = leftoverPieces ({ bigOpening }, seed, 3, 26, 300, 200);
        ASSERT_LE (broken.size(), 3u);
        ASSERT_GE (broken.size(), 1u) << seed;

        for (const auto& piece : broken)
        {
            EXPECT_EQ (0, piece.layer);
            // Each is a chunk of the waste: it lies within the document and off the kept sheet.
            EXPECT_TRUE (juce::Rectangle<float> (0, 0, 300, 200).expanded (0.01f).contains (piece.outline.getBounds()));
            const auto onSheet = VeltraSheetGeometry::area (VeltraSheetGeometry::intersect (piece.outline, bigOpening));
            EXPECT_LT (onSheet, 0.01 * VeltraSheetGeometry::area (piece.outline));
        }

        // The same seed has to give identical outlines, not merely similar ones, so that a picture
        // can be drawn again unchanged.
        const auto again = leftoverPieces ({ bigOpening }, seed, 3, 26, 300, 200);
        ASSERT_EQ (broken.size(), again.size());

        for (size_t i = 0; i < broken.size(); ++i)
            EXPECT_EQ (broken[i].outline, again[i].outline);
    }

    EXPECT_NE (leftoverPieces ({ bigOpening }, 0, 3, 26, 300, 200)[0].outline,
               leftoverPieces ({ bigOpening }, 1, 3, 26, 300, 200)[0].outline);

    // Many layers: never more than the overall limit.
    const std::vector<juce::Path> many (12, holes);
    EXPECT_EQ (26u, leftoverPieces (many, 0, 3, 26, 300, 200).size());
}

TEST (VeltraDigitalBox, LeftoverPiecesHoldEachShareAtItsEdge)
{
    // A 300 x 200 document: waste under 120 mm² is passed over, pieces under 30 mm² are left,
    // and an opening over 9,600 mm² or with a side over 165 mm does not fall out whole.
    struct Case { const char* what; std::vector<juce::Rectangle<float>> openings; std::vector<double> wholeAreas; };
    // Each limit is tried just below, on and just above, and a value on the limit still passes. A
    // 12 x 10 opening is exactly 120, while 12 x 9.9 is 118.8 and gives nothing. The small-piece
    // rows add a 20 x 20 opening, because 30 of waste alone would fall under the 120 limit first.
    // The 96-wide openings stay far from 165, and the 10-high ones far from 9,600, so one rule
    // decides at a time.
    const Case cases[] {
        { "waste a step under its least share",  { { 50, 50, 12, 9.9f } },  {} },
        { "waste on its least share",            { { 50, 50, 12, 10 } },    { 120.0 } },
        { "waste a step over its least share",   { { 50, 50, 12, 10.1f } }, { 121.2 } },
        { "a piece a step under its least share", { { 10, 10, 20, 20 }, { 100, 100, 5, 5.9f } }, { 400.0 } },
        { "a piece on its least share",          { { 10, 10, 20, 20 }, { 100, 100, 5, 6 } },    { 400.0, 30.0 } },
        { "a piece a step over its least share", { { 10, 10, 20, 20 }, { 100, 100, 5, 6.1f } }, { 400.0, 30.5 } },
        { "an opening a step under the largest share", { { 20, 20, 96, 99.9f } },  { 9590.4 } },
        { "an opening on the largest share",     { { 20, 20, 96, 100 } },   { 9600.0 } },
        { "an opening a step over the largest share", { { 20, 20, 96, 100.1f } }, {} },
        { "an opening a step under the longest side", { { 20, 20, 164.9f, 10 } }, { 1649.0 } },
        { "an opening on the longest side",      { { 20, 20, 165, 10 } },   { 1650.0 } },
        { "an opening a step over the longest side", { { 20, 20, 165.1f, 10 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto outline = ExportTest::rectangle (0, 0, 300, 200);
        outline.setUsingNonZeroWinding (false);
        for (const auto& opening : c.openings)
            outline.addRectangle (opening);

        const auto pieces = leftoverPieces ({ outline }, 0, 3, 26, 300, 200);
        // A piece counts as whole when its area matches an opening to within 0.2. The results keep
        // the order of the pieces, largest first, so the table lists 400 before 30.
        std::vector<double> whole;
        for (const auto& piece : pieces)
            for (const auto& opening : c.openings)
                if (std::abs (VeltraSheetGeometry::area (piece.outline) - (double) (opening.getWidth() * opening.getHeight())) < 0.2)
                    whole.push_back (VeltraSheetGeometry::area (piece.outline));

        // This stops the test on a mismatch, as the loop below indexes both lists together.
        ASSERT_EQ (whole.size(), c.wholeAreas.size());
        for (size_t i = 0; i < whole.size(); ++i)
            EXPECT_NEAR (whole[i], c.wholeAreas[i], 0.2);   // the polygon engine rounds to 1/1024 mm

        // An opening that falls out whole gives only its own piece; one that does not, only broken offcuts.
        if (! c.wholeAreas.empty())
            EXPECT_EQ (pieces.size(), c.wholeAreas.size());
    }
}

TEST (VeltraDigitalBox, LeftoverPiecesStopAtTheOverallLimit)
{
    auto holes = ExportTest::rectangle (0, 0, 300, 200);
    holes.setUsingNonZeroWinding (false);
    for (int i = 0; i < 3; ++i)
        holes.addRectangle (20.0f + 55.0f * (float) i, 50.0f, 30.0f, 30.0f);

    // Two layers of three openings: six pieces in all.
    struct Case { int total; size_t pieces; };
    // A total of 5 cuts the second layer short, 7 cannot add to the six pieces there are, and 0 or
    // a negative total gives none.
    for (const auto c : { Case { 5, 5u }, Case { 6, 6u }, Case { 7, 6u }, Case { 0, 0u }, Case { -1, 0u } })
        EXPECT_EQ (leftoverPieces ({ holes, holes }, 0, 3, c.total, 300, 200).size(), c.pieces) << c.total;

    struct PerLayer { int perLayer; size_t pieces; };
    // With the total well out of reach, the limit per layer decides: 2 gives four pieces, and 4
    // still gives six because a layer has three openings.
    for (const auto c : { PerLayer { 2, 4u }, PerLayer { 3, 6u }, PerLayer { 4, 6u } })
        EXPECT_EQ (leftoverPieces ({ holes, holes }, 0, c.perLayer, 26, 300, 200).size(), c.pieces) << c.perLayer;
}

TEST (VeltraDigitalBox, LeftoverWoodLiesAboutWithEachLayersMaterial)
{
    ExportTestProject project;
    // The two sheets cover both kinds of waste: the 40 x 30 opening is small enough to fall out
    // whole, while 260 x 160 is 41,600, far over 16 % of a 300 x 200 sheet, and has to break.
    project.addSheet ("Window", withOpening (300, 200, { 100, 60, 40, 30 }));
    project.addSheet ("Frame", withOpening (300, 200, { 20, 20, 260, 160 }));

    VeltraSvgExportOptions o;
    o.materialMM = 4;
    VeltraBoxPictureOptions picture;
    picture.backdrop = 2;

    VeltraBoxScene scene;
    ASSERT_FALSE (digitalBoxParts (project, o, picture, scene).empty());
    ASSERT_FALSE (scene.leftovers.empty());
    EXPECT_LE (scene.leftovers.size(), 26u);

    for (const auto& piece : scene.leftovers)
    {
        // The thickness follows materialMM, set to 4 above so that it differs from the 3 used in
        // the other tests.
        EXPECT_EQ (4.0, piece.thickness);
        EXPECT_FALSE (piece.outline.isEmpty());
        EXPECT_TRUE (piece.fill.isColour() || piece.fill.isTiledImage() || piece.fill.isGradient());
    }

    // The same project always gives the same leftovers; without the backdrop there are none.
    VeltraBoxScene again;
    digitalBoxParts (project, o, picture, again);
    ASSERT_EQ (scene.leftovers.size(), again.leftovers.size());
    EXPECT_EQ (scene.leftovers.front().outline, again.leftovers.front().outline);

    picture.backdrop = 1;
    // The scene still holds the pieces of the call before, so an empty list also shows that they
    // were cleared.
    digitalBoxParts (project, o, picture, again);
    EXPECT_TRUE (again.leftovers.empty());
}
