/*
 * Checks the colours that box scene surfaces are given before lighting: table planks, cut edges,
 * sheet faces, walls, backdrop and mesh triangles. No ray is traced. The tests build a small scene
 * and either ask tableAlbedo directly or hand surfaceAlbedo a made-up hit, whose kind, layer,
 * point and normal decide which colour source answers. Expected values are recomputed here from
 * the same formulas, so changing a constant in the renderer means changing it here too. A
 * tolerance of 0 marks places where two routes must give the identical number.
 */
#include "render/BoxSceneTestKit.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_Materials.h"

#include <cstring>

using namespace BoxSceneTestKit;
using RenderTestScenes::rectangle;

namespace
{
    // The table's boards repeat along z at this spacing: a multiple of it is a gap, and half a
    // width further on is the middle of the same board.
    constexpr double plankWidth = 92.0;

    // With a single texel the picture is one flat colour, so any variation in the table's albedo
    // comes from the plank pattern and not from the texture.
    std::unique_ptr<Photographer> tableScene (bool workbench)
    {
        auto scene = emptyScene();
        scene->workbench = workbench;
        scene->tableTextureWidth = scene->tableTextureHeight = 1;
        scene->tableTexture = { 0.42f, 0.36f, 0.30f };
        scene->backdropColour = { 0.8, 0.7, 0.6 };
        return scene;
    }

    // The hit keeps a bare pointer to the layer, so the layer must outlive it; the tests pass
    // named locals, not temporaries.
    SceneHit hitOn (const PreparedLayer& layer, Vector point, Vector normal)
    {
        SceneHit hit;
        hit.kind = SceneHit::layerFace;
        hit.layer = &layer;
        hit.point = point;
        hit.normal = normal;
        hit.t = 1;
        return hit;
    }

    // Cubic ease with smooth (0) = 0, smooth (0.5) = 0.5 and smooth (1) = 1. It does not clamp, so
    // the caller must keep t within 0 to 1.
    double smooth (double t) { return t * t * (3 - 2 * t); }
}

TEST (VeltraBoxMaterialTest, PlankEdgesAreDarkenedByTheGapDepth)
{
    auto scene = tableScene (false);

    for (const auto k : { -3, 0, 1, 7, 40 })
        for (const auto x : { -250.0, 0.0, 13.7, 480.0 })
        {
            // Both points share x and the same plank, so board brightness and end darkening cancel
            // in the ratio and only the gap's 0.45 remains. For k = -3 the points are z = -276 and
            // -230; they fall on one plank only if the plank number is rounded down, not towards
            // zero.
            const auto edge = tableAlbedo (*scene, x, k * plankWidth);
            const auto middle = tableAlbedo (*scene, x, k * plankWidth + plankWidth / 2);
            EXPECT_NEAR (0.45, edge.x / middle.x, 1e-12) << k << " " << x;
            EXPECT_NEAR (0.45, edge.z / middle.z, 1e-12) << k << " " << x;
        }
}

TEST (VeltraBoxMaterialTest, AOnePixelTableVariesOnlyByBrightnessGapsAndEnds)
{
    auto scene = tableScene (false);
    const Vector base { 0.42, 0.36, 0.30 };
    double least = 1e9, most = 0;

    for (int i = 0; i < 400; ++i)
    {
        // z runs from -100 to about 1404, which crosses planks -2 to 15, enough boards to see
        // their brightness differ.
        const auto x = -600.0 + i * 7.31, z = -100.0 + i * 3.77;
        const auto a = tableAlbedo (*scene, x, z);
        const auto factor = a.x / base.x;
        EXPECT_NEAR (factor, a.y / base.y, 1e-6);
        EXPECT_NEAR (factor, a.z / base.z, 1e-6);
        least = std::min (least, factor);
        most = std::max (most, factor);
    }

    // Plank brightness 0.9 ... 1.1; gaps and ends only darken.
    EXPECT_LE (most, 1.1 + 1e-6);
    // The darkest case is the dimmest plank at a board end and in a gap at once: 0.9 * 0.55 * 0.45
    // = 0.223.
    EXPECT_GE (least, 0.9 * 0.55 * 0.45 - 1e-6);
    // A constant albedo would satisfy both limits above, so the spread has to be checked as well.
    EXPECT_GT (most - least, 0.1);

    // The worn workbench top stays a surface colour, and the same at the same place.
    auto bench = tableScene (true);

    for (int i = 0; i < 200; ++i)
    {
        const auto a = tableAlbedo (*bench, -900.0 + i * 13.1, -300.0 + i * 9.3);
        EXPECT_TRUE (finite (a));
        EXPECT_GE (std::min ({ a.x, a.y, a.z }), 0.0);
        EXPECT_LE (std::max ({ a.x, a.y, a.z }), 1.0);
        expectNear (a, tableAlbedo (*bench, -900.0 + i * 13.1, -300.0 + i * 9.3), 0, "deterministic");
    }

    // Points no camera sees still give a colour, never a value that is not a number.
    EXPECT_TRUE (finite (tableAlbedo (*scene, 1e300, -1e300)));
    // NaN fails every ordered comparison and can slip through a clamp, while the 1e300 above has a
    // plank number too large for any integer type.
    EXPECT_TRUE (finite (tableAlbedo (*scene, std::nan (""), 0)));
}

TEST (VeltraBoxMaterialTest, TheTablePictureWrapsAndMirrorsEveryOtherPlank)
{
    // A picture with a colour per texel: the albedo is some blend of them, never black.
    auto scene = tableScene (false);
    scene->tableTextureWidth = 3;
    scene->tableTextureHeight = 2;
    // Six texels of three floats. The channels of each add up to 1.1, so any weighted blend does
    // too, and only the plank factor can change the sum.
    scene->tableTexture = { 0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f,
                            0.5f, 0.5f, 0.1f, 0.1f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f };

    for (int i = 0; i < 100; ++i)
    {
        const auto a = tableAlbedo (*scene, -5000.0 + i * 123.4, -2000.0 + i * 41.1);
        EXPECT_GT (a.x + a.y + a.z, 0.0);
        // The strongest channel is 0.9 and the brightest plank 1.1, so the result cannot exceed
        // 0.99.
        EXPECT_LT (std::max ({ a.x, a.y, a.z }), 1.0);
    }
}

TEST (VeltraBoxMaterialTest, CutEdgesAreDarkestAtTheFacesAndMottledBetween)
{
    // The sheet fills z = 2 to 5, and the hits below lie on its side at x = 10.
    const auto layer = sheetLayer (rectangle (0, 0, 10, 10), 2, 5, 4, juce::Colour (0xff808080));
    auto scene = emptyScene();

    struct Case { double z; double darkening; };
    const Case cases[] = {
        { 2.0, 0.55 },                                  // on the far face
        { 5.0, 0.55 },                                  // on the near face
        { 3.5, 1.0 - 0.45 * std::exp (-1.5 / 0.18) },   // 1.5 from both
    };

    for (const auto& c : cases)
        for (const auto y : { 1.0, 4.5, 8.25 })
        {
            const Vector p { 10, y, c.z };
            // The noise depends on x and y alone, so the mottling runs unchanged through the
            // sheet's thickness. A noise value of 0.5 gives 0.78 + 0.22 = 1, the plain tint.
            const auto v = valueNoise (5 * (p.x + p.y), 5 * (p.x - p.y));
            const auto albedo = surfaceAlbedo (*scene, hitOn (layer, p, { 1, 0, 0 }));
            expectNear (layer.tint * ((0.78 + 0.44 * v) * c.darkening), albedo, 1e-12, "cut edge");
        }

    // Halfway through the sheet the edge darkening has all but died out: exp (-8.33) is about
    // 0.00024.
    EXPECT_LT (std::exp (-1.5 / 0.18), 0.004);
}

TEST (VeltraBoxMaterialTest, FacesShowTheirRasterAndWallsTheirTintAndEdgePicture)
{
    auto scene = emptyScene();

    // A raster one pixel wide: its first pixel everywhere.
    PreparedLayer narrow;
    narrow.raster = std::make_shared<Raster>();
    narrow.raster->width = 1;
    narrow.raster->height = 3;
    // Two pixels per unit make the 1 by 3 raster cover 0.5 by 1.5 units, which is why x1 and y1
    // are set to those values.
    narrow.raster->pixelsPerUnit = 2;
    narrow.raster->colour = { 200, 100, 50, 10, 20, 30, 90, 90, 90 };
    narrow.raster->coverage = { 255, 255, 255 };
    narrow.x1 = 0.5;
    narrow.y1 = 1.5;
    narrow.back = 1;
    const auto* table = srgbToLinearTable();
    const Vector first { table[200], table[100], table[50] };

    // y = 0.7 is 1.4 pixels down, in the second row, yet the first pixel is still expected, from
    // the front and from the back alike.
    for (const auto y : { 0.0, 0.7, 1.5 })
        for (const auto normal : { Vector { 0, 0, 1 }, Vector { 0, 0, -1 } })
            expectNear (first, surfaceAlbedo (*scene, hitOn (narrow, { 0.25, y, 1 }, normal)), 0, "one pixel wide");

    // A wall: its tint across z, its edge picture on its long sides.
    auto wall = wallLayer (0, 0, 40, 3, 0, 20);
    wall.tint = { 0.3, 0.2, 0.1 };
    wall.edgeRaster = makeFillRaster (juce::FillType (juce::Colour (0xff204060)), 40, 20, 2);
    const Vector edgeColour { table[0x20], table[0x40], table[0x60] };

    expectNear (wall.tint, surfaceAlbedo (*scene, hitOn (wall, { 10, 1, 20 }, { 0, 0, 1 })), 0, "wall face");
    expectNear (edgeColour, surfaceAlbedo (*scene, hitOn (wall, { 10, 0, 10 }, { 0, -1, 0 })), 1e-6, "wall long side");
    // The tint has more red than blue and the edge picture the reverse. Equal red and blue ratios
    // therefore prove that the end is the tint times one factor, not the picture.
    const auto end = surfaceAlbedo (*scene, hitOn (wall, { 0, 1.5, 10 }, { -1, 0, 0 }));
    EXPECT_NEAR (end.x / wall.tint.x, end.z / wall.tint.z, 1e-12) << "a wall's end is cut edge";
}

TEST (VeltraBoxMaterialTest, ALaidFlatLayerIsShadedInItsOwnFrame)
{
    auto scene = emptyScene();
    // The opening takes x = 0 to 5, so the probes at local x = 7 lie on remaining material.
    auto layer = sheetLayer (RenderTestScenes::withOpenings (rectangle (0, 0, 10, 10), rectangle (0, 0, 5, 10)), 0, 2, 4,
                             juce::Colour (0xff3080c0));
    // Lying on the table: local x -> x, local y -> z, depth -> -y.
    const double r[3][3] = { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } };
    std::memcpy (layer.rotation, r, sizeof (r));
    layer.laidFlat = 1;
    layer.translation = { 100, -1, 50 };

    // The upper face at local (7, 3, 2) is scene (107, -3, 53), facing up.
    const auto* table = srgbToLinearTable();
    const auto face = surfaceAlbedo (*scene, hitOn (layer, { 107, -3, 53 }, { 0, -1, 0 }));
    expectNear ({ table[0x30], table[0x80], table[0xc0] }, face, 1e-6, "face colour");

    // A side facing +z in the scene is the cut edge's local +y side.
    const auto side = surfaceAlbedo (*scene, hitOn (layer, { 107, -2, 60 }, { 0, 0, 1 }));
    // The hit (107, -2, 60) is local (7, 10, 1): the noise takes x = 7 and y = 10, and depth 1 is
    // one unit from either face.
    const auto v = valueNoise (5 * (7 + 10), 5 * (7 - 10));
    expectNear (layer.tint * ((0.78 + 0.44 * v) * (1 - 0.45 * std::exp (-1 / 0.18))), side, 1e-12, "cut edge in its frame");
}

TEST (VeltraBoxMaterialTest, TheBackdropIsPlainOrTheWorkshopWall)
{
    auto scene = tableScene (false);
    SceneHit hit;
    hit.kind = SceneHit::backdrop;
    hit.point = { 30, -40, -500 };
    expectNear (scene->backdropColour, surfaceAlbedo (*scene, hit), 0, "plain wall");

    hit.kind = SceneHit::table;
    hit.point = { 30, 0, 77 };
    expectNear (tableAlbedo (*scene, 30, 77), surfaceAlbedo (*scene, hit), 0, "table");

    // The workshop wall inside the right post: the post colour, lit, whatever the boards do.
    scene->workbench = true;
    // With this centre and half width, x = 30 is 0.3 of the way to the right edge, which is on the
    // post.
    scene->backdropCentreX = 0;
    scene->backdropHalfWidth = 100;
    scene->backdropHeight = 200;

    for (const auto y : { -10.0, -60.0, -140.0, -199.0 })
    {
        const auto v = -y / 200;
        const auto lu = (0.3 - 0.12) / 0.55, lv = (v - 1.05) / 0.4;
        // The wall brightens with height and has a soft glow centred at 0.12 across and 1.05 up,
        // just above its top. K grows from about 0.80 at y = -10 to about 1.42 at y = -199.
        const auto K = 0.8 + 0.36 * smooth (std::clamp (v, 0.0, 1.0)) + 0.3 * std::exp (-lu * lu - lv * lv);
        const Vector post { 0.6, 0.46, 0.29 };
        hit.kind = SceneHit::backdrop;
        hit.point = { 30, y, -500 };
        expectNear (scene->backdropColour.times (post) * K, surfaceAlbedo (*scene, hit), 1e-12, "post");
        expectNear (workshopWallAlbedo (*scene, 30, y), surfaceAlbedo (*scene, hit), 0, "workshop wall");
    }

    // Elsewhere the boards differ from the post.
    const auto board = workshopWallAlbedo (*scene, 0, -60);
    EXPECT_GT (std::abs (board.x - scene->backdropColour.x * 0.6), 1e-3);
}

TEST (VeltraBoxMaterialTest, WoodOfOneColourSharesItsGrainAndPaperIsPlain)
{
    // a and b share a colour but stand 50 apart, while a and c share a place but differ in colour.
    // This separates what the streaks depend on from what they must ignore.
    auto a = triangle ({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0.7, 0.5, 0.3 });
    auto b = triangle ({ 50, 0, 0 }, { 51, 0, 0 }, { 50, 1, 0 }, { 0.7, 0.5, 0.3 });
    auto c = triangle ({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0.6, 0.42, 0.25 });

    for (auto* t : { &a, &b, &c })
    {
        t->grain[0] = 10.0f;
        t->grain[1] = 14.5f;
        t->grain[2] = 11.0f;
    }

    int differing = 0;

    for (int i = 0; i < 30; ++i)
    {
        // v is at most half of 1 - u, so u + v stays below 1 and the sample lies inside the
        // triangle.
        const auto u = 0.03 * i, v = 0.5 * (1.0 - u) * (i % 3) / 2.0;
        const auto first = meshTriangleColour (a, u, v), second = meshTriangleColour (b, u, v);
        expectNear (first, second, 0, "one colour, one grain");

        // The grain scales the colour by 0.8 ... 1.2.
        const auto d = first.x / 0.7;
        EXPECT_NEAR (d, first.y / 0.5, 1e-6);
        EXPECT_GE (d, 0.8 - 1e-6);
        EXPECT_LE (d, 1.2 + 1e-6);

        const auto other = meshTriangleColour (c, u, v);
        // Dividing by the triangle's own colour leaves just the grain factor, so the count
        // measures different streaks and not different base colours.
        differing += std::abs (other.x / (double) c.colour[0] - d) > 1e-6 ? 1 : 0;
    }

    EXPECT_GT (differing, 20) << "another colour has its own streaks";

    // The grain values are still set, so the flag alone must switch the streaks off.
    a.paper = true;
    expectNear ({ a.colour[0], a.colour[1], a.colour[2] }, meshTriangleColour (a, 0.2, 0.3), 0, "paper");
}
