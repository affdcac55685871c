/*
 * Checks how sheets, spacers, backdrop, back panel and walls are stacked into a box, and which
 * outlines those parts get. The stacking tests fill a project with plain sheets, set the options,
 * call boxAssemblyParts and compare kind and depth of the returned parts in their exact order. The
 * outline tests call sheetPieceOutline and boxFaceOutline directly. Outlines are in millimetres
 * with the document's corner at 0, 0, so the outside of a box begins at minus the material
 * thickness.
 */
#include "ExportTestProject.h"

#include "export/VeltraBoxAssembly.h"
#include "export/VeltraBoxFace.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

#include <gtest/gtest.h>

namespace
{
    // One part reduced to what stacking decides: its kind, 0 for the flat layers and 1 for the
    // walls, and its span in depth. Depth 0 is the rear of the box, so front is the smaller
    // number.
    struct Slab { int kind; double front, back; };

    std::vector<Slab> slabsOf (const std::vector<VeltraAssemblyPart>& parts)
    {
        std::vector<Slab> slabs;

        for (const auto& p : parts)
            slabs.push_back ({ p.kind, p.front, p.back });

        return slabs;
    }

    // The size check is an ASSERT because the loop indexes both lists. It leaves just this helper,
    // so the caller still goes on to its next case.
    void expectSlabs (const std::vector<VeltraAssemblyPart>& parts, const std::vector<Slab>& expected, const char* what)
    {
        const auto actual = slabsOf (parts);
        ASSERT_EQ (actual.size(), expected.size()) << what;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (actual[i].kind, expected[i].kind) << what << " part " << i;
            EXPECT_DOUBLE_EQ (actual[i].front, expected[i].front) << what << " part " << i;
            EXPECT_DOUBLE_EQ (actual[i].back, expected[i].back) << what << " part " << i;
        }
    }

    // Adds the three sheets on construction, the bottom one first, so it has to be built before
    // the parts are asked for.
    struct Sheets
    {
        explicit Sheets (ExportTestProject& project)
        {
            for (auto name : { "L0", "L1", "L2" })
                layers.push_back (&project.addPlainSheet (name));
        }

        std::vector<VeltraEffect*> layers;
    };
}

TEST (VeltraBoxAssembly, SlabsOfTheBoxFromBackToFront)
{
    // In the first case the back panel takes 0 to 3 and the light space of 20 puts the backdrop at
    // 23 to 26; three pairs of spacer and sheet follow, up to the front at 41 to 44. After the
    // rear part the list runs from the front downwards. The walls span from the back panel to the
    // rear of the front sheet, 3 to 41. A spacer depth of 0 gives spacers as thick as the sheets;
    // 5 ends the box at 26 + 3 * (5 + 3) = 50.
    struct Case { const char* what; bool box, backdrop, bottomAsBack; double spacerDepth; std::vector<Slab> slabs; };
    const Case cases[] {
        { "box with backdrop", true, true, false, 0,
          { { 0, 0, 3 }, { 0, 41, 44 }, { 0, 38, 41 }, { 0, 35, 38 }, { 0, 32, 35 }, { 0, 29, 32 }, { 0, 26, 29 }, { 0, 23, 26 },
            { 1, 3, 41 }, { 1, 3, 41 }, { 1, 3, 41 }, { 1, 3, 41 } } },
        { "deeper spacers", true, true, false, 5,
          { { 0, 0, 3 }, { 0, 47, 50 }, { 0, 42, 47 }, { 0, 39, 42 }, { 0, 34, 39 }, { 0, 31, 34 }, { 0, 26, 31 }, { 0, 23, 26 },
            { 1, 3, 47 }, { 1, 3, 47 }, { 1, 3, 47 }, { 1, 3, 47 } } },
        { "backdrop closes the box", true, true, true, 0,
          { { 0, 0, 3 }, { 0, 38, 41 }, { 0, 35, 38 }, { 0, 32, 35 }, { 0, 29, 32 }, { 0, 26, 29 }, { 0, 23, 26 },
            { 1, 3, 38 }, { 1, 3, 38 }, { 1, 3, 38 }, { 1, 3, 38 } } },
        { "box without backdrop", true, false, false, 0,
          { { 0, 0, 3 }, { 0, 15, 18 }, { 0, 12, 15 }, { 0, 9, 12 }, { 0, 6, 9 }, { 0, 3, 6 },
            { 1, 3, 15 }, { 1, 3, 15 }, { 1, 3, 15 }, { 1, 3, 15 } } },
        { "bottom sheet closes the box", true, false, true, 0,
          { { 0, 0, 3 }, { 0, 12, 15 }, { 0, 9, 12 }, { 0, 6, 9 }, { 0, 3, 6 },
            { 1, 3, 12 }, { 1, 3, 12 }, { 1, 3, 12 }, { 1, 3, 12 } } },
        { "no box", false, false, false, 0,
          { { 0, 0, 3 }, { 0, 3, 6 }, { 0, 6, 9 }, { 0, 9, 12 }, { 0, 12, 15 } } },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        Sheets sheets (project);
        VeltraSvgExportOptions o;
        o.box = c.box;
        o.backdrop = c.backdrop;
        o.bottomAsBack = c.bottomAsBack;
        o.spacers = 1;
        // Counts just in the cases with a backdrop; without one the next layer starts directly at
        // 3.
        o.lightSpaceMM = 20.0;

        expectSlabs (boxAssemblyParts (project, o, {}, c.spacerDepth), c.slabs, c.what);
    }
}

TEST (VeltraBoxAssembly, WhichSlabIsWhichAndWhereTheWallsStand)
{
    ExportTestProject project;
    Sheets sheets (project);
    VeltraSvgExportOptions o;
    o.box = o.backdrop = true;
    o.spacers = 1;

    const auto parts = boxAssemblyParts (project, o, {}, 0);
    // The indexes below rest on this order: 0 the back panel, 1 the front, 2 to 6 spacers and
    // lower sheets in turn, 7 the backdrop, 8 to 11 the walls.
    ASSERT_EQ (parts.size(), 12u);

    // The back panel covers the outside; the front is grown by the thickness (a box face);
    // the lower sheets keep their cut; the backdrop is the document's rectangle.
    EXPECT_EQ (parts[0].outline.getBounds(), juce::Rectangle<float> (-3, -3, 306, 206));
    EXPECT_NEAR (parts[1].outline.getBounds().getX(), -3.0, 1e-2);
    EXPECT_NEAR (parts[1].outline.getBounds().getWidth(), 306.0, 1e-2);
    EXPECT_NEAR (parts[3].outline.getBounds().getX(), 10.0, 1e-2);
    EXPECT_EQ (parts[7].outline.getBounds(), juce::Rectangle<float> (0, 0, 300, 200));
    EXPECT_EQ (parts[7].fill.colour, juce::Colour (0xff555555));

    // Top, bottom, left, right. The top and bottom walls take the corners and are 306 long; the
    // side walls stand between them with 200.
    const juce::Rectangle<float> walls[] { { -3, -3, 306, 3 }, { -3, 200, 306, 3 }, { -3, 0, 3, 200 }, { 300, 0, 3, 200 } };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (parts[8 + (size_t) i].outline.getBounds(), walls[i]) << i;
}

TEST (VeltraBoxAssembly, NothingToAssemble)
{
    ExportTestProject project;
    VeltraSvgExportOptions o;
    o.box = true;
    // Asking for a box is not enough: without sheets not even the back panel and the walls are
    // returned.
    EXPECT_TRUE (boxAssemblyParts (project, o, {}, 0).empty());
}

TEST (VeltraBoxAssembly, EngravingIsKeptCutOrSkipped)
{
    // Mode 0 hands the engraving back through the reference argument, 1 cuts it out of the outline
    // and 2 drops it. The point 50, 50 lies in the engraved square, so cutting leaves 100 * 100 -
    // 20 * 20 = 9600.
    struct Case { int mode; bool engravingKept; bool holeCut; };
    const Case cases[] { { 0, true, false }, { 1, false, true }, { 2, false, false } };

    for (const auto& c : cases)
    {
        ExportTestProject project;
        auto& sheet = project.addSheet ("E", ExportTest::rectangle (10, 10, 100, 100), ExportTest::rectangle (40, 40, 20, 20));
        VeltraSvgExportOptions o;
        o.engraving = c.mode;

        juce::Path engraving;
        const auto outline = sheetPieceOutline (sheet, false, o, engraving, 3.0);
        EXPECT_EQ (! engraving.isEmpty(), c.engravingKept) << c.mode;
        EXPECT_EQ (! outline.contains (50.0f, 50.0f), c.holeCut) << c.mode;
        EXPECT_NEAR (VeltraSheetGeometry::area (outline), c.holeCut ? 9600.0 : 10000.0, 1.0) << c.mode;
    }
}

TEST (VeltraBoxAssembly, BoxFaceGrowsTheSheetByTheThickness)
{
    ExportTestProject project;
    auto& sheet = project.addSheet ("Front", ExportTest::rectangle (10, 10, 280, 180));
    // The face is measured from the document, not from the sheet's own edge: the sheet starts at
    // 10, yet its face starts at -3 and is 300 + 2 * 3 wide. The point at x = -1 lies in the strip
    // that covers the side wall.
    const auto face = boxFaceOutline (sheet, 3.0);
    const auto bounds = face.getBounds();
    EXPECT_NEAR (bounds.getX(), -3.0, 1e-2);
    EXPECT_NEAR (bounds.getWidth(), 306.0, 1e-2);
    EXPECT_TRUE (face.contains (-1.0f, 100.0f));
    EXPECT_TRUE (face.contains (150.0f, 100.0f));
}
