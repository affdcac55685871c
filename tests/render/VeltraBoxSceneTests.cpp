/*
 * Checks how a list of parts and the scene settings become a box scene ready for tracing: layers
 * with shared rasters, light panels, lamps, camera and the loose pieces on the table. Most tests
 * call prepareBox through a small helper and compare the finished scene with numbers worked out
 * from the box's size. The scene unit, the larger side over 146 but at least 0.5, scales most
 * distances. A scene belongs to its prepared record, so tests hold on to one or the other while
 * they read. Nothing is traced here.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"
#include "render/VeltraAssemblyRender_Develop.h"

#include "render/BoxTestScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace VeltraAssemblyRender;
using BoxTestScenes::box;
using BoxTestScenes::leftover;
using BoxTestScenes::litScene;
using BoxTestScenes::slab;
using RenderTestScenes::rectangle;
using Vector = VeltraRenderVector;

namespace
{
    // The reference is good only while the prepared record lives. A temporary record is fine
    // within a single expression, but not for a reference that is kept.
    Photographer& sceneOf (const std::shared_ptr<Prepared>& prepared)
    {
        return *prepared->boxScene;
    }

    /** The box scene, holding its prepared record alive. */
    std::shared_ptr<Photographer> held (const std::shared_ptr<Prepared>& prepared)
    {
        // Shares ownership of the record while pointing at the scene inside it, so the scene
        // cannot go away before its holder. A null record gives a null pointer, which the tests
        // check before reading.
        return prepared == nullptr ? nullptr : std::shared_ptr<Photographer> (prepared, prepared->boxScene.get());
    }

    // The expectations do not stop a test, so a null record can still come back; callers that go
    // on to read it through held() have to assert first.
    std::shared_ptr<Prepared> prepare (const std::vector<VeltraAssemblyPart>& parts, const VeltraBoxScene& scene = {},
                                       int pixels = 240, int samples = 4, bool preview = false)
    {
        auto prepared = prepareBox (parts, scene, pixels, samples, preview);
        EXPECT_NE (nullptr, prepared);
        EXPECT_NE (nullptr, prepared == nullptr ? nullptr : prepared->boxScene.get());
        return prepared;
    }

    // A tolerance of 0 asks for exactly equal numbers, used for axes and normals that are set and
    // not calculated.
    void expectVector (Vector expected, Vector actual, double tolerance, const char* what)
    {
        EXPECT_NEAR (expected.x, actual.x, tolerance) << what;
        EXPECT_NEAR (expected.y, actual.y, tolerance) << what;
        EXPECT_NEAR (expected.z, actual.z, tolerance) << what;
    }

    /** A hash over every number of the dressing's triangles, to compare two dressings by. */
    std::uint32_t triangleHash (const Photographer& p)
    {
        // The running value goes into every step, so the hash depends on the triangles' order as
        // well as their numbers.
        std::uint32_t h = 0x12345u;

        auto add = [&] (double v)
        {
            // Narrowed to float and hashed by its bits: differences below float precision are
            // ignored, anything larger changes the result.
            const auto f = (float) v;
            std::uint32_t bits;
            std::memcpy (&bits, &f, sizeof bits);
            h = hash32 (h ^ bits);
        };

        for (const auto& t : p.triangles)
        {
            for (const auto& v : { t.vertex, t.edge1, t.edge2, t.normals[0], t.normals[1], t.normals[2] })
            {
                add (v.x);
                add (v.y);
                add (v.z);
            }

            for (int i = 0; i < 3; ++i)
            {
                add (t.grain[i]);
                add (t.colour[i]);
            }

            add (t.paper ? 1.0 : 0.0);
            add (t.mask);
        }

        return h;
    }
}

//==============================================================================
TEST (VeltraBoxSceneTest, NothingUsableGivesNoScene)
{
    struct Case { const char* what; std::vector<VeltraAssemblyPart> parts; };
    // Each row spoils its parts in another way: no outline, no thickness, reversed depth, a depth
    // that is not a number, or an outline without area. None leaves a layer to build from.
    const Case cases[] = {
        { "no parts", {} },
        { "empty outlines", { slab (0, {}, 0, 3), slab (1, {}, 0, 30) } },
        { "front equals back", { slab (0, rectangle (0, 0, 10, 10), 3, 3) } },
        { "front above back", { slab (0, rectangle (0, 0, 10, 10), 4, 3) } },
        { "not a number", { slab (0, rectangle (0, 0, 10, 10), std::nan (""), 3) } },
        { "only a line", { slab (0, rectangle (0, 0, 10, 0), 0, 3) } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nullptr, prepareBox (c.parts, {}, 840, 4, true)) << c.what;

    // An unusable part is dropped on its own and must not take the usable one down with it.
    const auto mixed = prepare ({ slab (0, {}, 0, 3), slab (0, rectangle (0, 0, 10, 10), 0, 3) });
    EXPECT_EQ (1u, sceneOf (mixed).layers.size());

    // A depth beyond any real box still gives a scene with panels of a bounded size.
    auto deepScene = litScene();
    // The workbench setting brings in the loose pieces too, so their placement also has to cope
    // with the huge depth.
    deepScene.backdrop = 1;
    const auto deep = prepare ({ slab (0, rectangle (0, 0, 10, 10), 0, 1e300), slab (1, rectangle (0, 0, 10, 1), 0, 1e300) },
                               deepScene, 240, 4, true);
    ASSERT_NE (nullptr, deep);

    for (const auto& panel : sceneOf (deep).panels)
    {
        // Without the limit of 4096 per side a depth of 1e300 would ask for more texels than an
        // int can count, let alone memory hold.
        EXPECT_LE (panel.columns, 4096);
        EXPECT_LE (panel.rows, 4096);
        // Multiplied as size_t, as the mask has to hold exactly one entry per texel even at the
        // upper limit.
        EXPECT_EQ ((size_t) panel.columns * (size_t) panel.rows, panel.mask.size());
    }
}

TEST (VeltraBoxSceneTest, SizesSamplesAndUnitFollowTheBoxAndTheArguments)
{
    struct Case { double side; int pixels, samples; bool preview; int longerSide, samplesPerAxis, bakeSamples; double unit; };
    // Pixels are held to 64..8192 and samples to 1..16, so 8193 and 17 give 8192 and 16. Units are
    // side / 146: 73 gives 0.5 and 292 gives 2, while 40 would give 0.27 and is raised to 0.5. A
    // preview bakes with 48 samples instead of 96.
    const Case cases[] = {
        { 146, 10, 0, false, 64, 1, 96, 1.0 },
        { 146, 64, 1, true, 64, 1, 48, 1.0 },
        { 146, 8192, 16, false, 8192, 16, 96, 1.0 },
        { 146, 8193, 17, false, 8192, 16, 96, 1.0 },
        { 146, 20000, 40, false, 8192, 16, 96, 1.0 },
        { 73, 840, 4, true, 840, 4, 48, 0.5 },
        { 40, 840, 4, true, 840, 4, 48, 0.5 },
        { 292, 840, 8, false, 840, 8, 96, 2.0 },
    };

    for (const auto& c : cases)
    {
        const auto prepared = prepare ({ slab (0, rectangle (0, 0, c.side, c.side), 0, 3) }, {}, c.pixels, c.samples, c.preview);
        const auto& p = sceneOf (prepared);
        EXPECT_EQ (c.longerSide, std::max (p.imageWidth, p.imageHeight)) << c.pixels;
        EXPECT_EQ (c.samplesPerAxis, p.samplesPerAxis) << c.samples;
        EXPECT_EQ (c.bakeSamples, p.bakeSamples) << c.preview;
        EXPECT_DOUBLE_EQ (c.unit, p.sceneUnit) << c.side;
        // The back wall moves away with the unit, so a larger box keeps the same proportion of
        // room behind it.
        EXPECT_DOUBLE_EQ (-260.0 * c.unit, p.backdropZ) << c.side;
        EXPECT_NE (nullptr, p.srgbToLinear);
    }
}

TEST (VeltraBoxSceneTest, PartsBoundsTableAndTextureAreMeasured)
{
    auto parts = box (120, 80, 2);
    parts.push_back (slab (0, {}, 0, 50));   // unusable: not measured
    const auto prepared = prepare (parts);
    const auto& p = sceneOf (prepared);

    EXPECT_DOUBLE_EQ (0.0, p.partsMinX);
    EXPECT_DOUBLE_EQ (0.0, p.partsMinY);
    EXPECT_DOUBLE_EQ (120.0, p.partsMaxX);
    EXPECT_DOUBLE_EQ (80.0, p.partsMaxY);
    // This comes to 35. Had the empty part been measured, its back at 50 would have won.
    EXPECT_DOUBLE_EQ (3.0 + 20.0 + 2 * 6.0, p.partsMaxZ);
    // As y points down, the largest y is the box's lowest edge, and the table has to touch it or
    // the box would float.
    EXPECT_DOUBLE_EQ (80.0, p.tableY);

    // Without a wood picture the table is one plain brown texel.
    ASSERT_EQ (1, p.tableTextureWidth);
    ASSERT_EQ (1, p.tableTextureHeight);
    EXPECT_FLOAT_EQ (0.42f, p.tableTexture[0]);
    EXPECT_FLOAT_EQ (0.30f, p.tableTexture[2]);

    // A wood picture is decoded to linear light, rows top to bottom.
    VeltraBoxScene wooden;
    // Cleared to black on creation, so the one pixel set below is the only one with light in it.
    wooden.tableWood = juce::Image (juce::Image::RGB, 3, 2, true);
    wooden.tableWood.setPixelAt (2, 1, juce::Colour (255, 128, 0));
    const auto wScene = held (prepare (parts, wooden));
    ASSERT_NE (nullptr, wScene);
    const auto& w = *wScene;
    ASSERT_EQ (3, w.tableTextureWidth);
    ASSERT_EQ (2, w.tableTextureHeight);
    ASSERT_EQ (18u, w.tableTexture.size());
    // Pixel (2, 1) of a picture 3 wide starts at (1 x 3 + 2) x 3 = 15. Its red 255 becomes 1, its
    // green 128 goes through the sRGB table and its blue stays 0.
    EXPECT_FLOAT_EQ (1.0f, w.tableTexture[15]);
    EXPECT_FLOAT_EQ (srgbToLinearTable()[128], w.tableTexture[16]);
    EXPECT_FLOAT_EQ (0.0f, w.tableTexture[17]);
    EXPECT_FLOAT_EQ (0.0f, w.tableTexture[0]);
}

TEST (VeltraBoxSceneTest, ScalarSettingsAreClampedAndMapped)
{
    struct Case { double softness, spread, shadow, glow, tableShadow, reflection, brightness; int backdrop;
                  double innerSpread, falloff, cosine, shadowStrength, tableShadowStrength, tableReflection, target, roughness; };
    // The first eight numbers of a row are settings, the rest the values they must give. Several
    // settings lie outside their range on purpose, such as -1 and 3, to show where each one is
    // clamped.
    const Case cases[] = {
        { 0.0, 0.5, 1.0, 1.0, 0.5, 0.6, 1.0, 0, 0.08, 2.0, 1.0, 1.0, 0.45, 0.6, 1.0, 0.06 },
        { 1.0, 0.0, 2.0, 0.0, 1.0, 1.0, 2.0, 0, 1.0, 3.2, 1.0, 2.0, 0.0, 1.0, 4.0, 0.06 },
        { -1.0, 1.0, 3.0, 0.5, 1.0, 2.0, 0.5, 1, 0.08, 0.6, 0.35, 2.0, 0.75 * 0.9, 0.25, 0.25, 0.16 },
        { 1.5, 0.25, -1.0, 2.0, -1.0, -1.0, 3.0, 2, 1.0, 2.6, 1.0, 0.0, 0.0, 0.0, 4.0, 0.06 },
        { 0.5, 0.75, 1.0, 1.0, 1.0, 0.6, 0.0, 0, std::pow (0.08, 0.5), 1.3, 0.675, 1.0, 0.9, 0.6, 0.0, 0.06 },
    };

    for (const auto& c : cases)
    {
        VeltraBoxScene scene;
        scene.shadowSoftness = c.softness;
        scene.lightSpread = c.spread;
        scene.shadowStrength = c.shadow;
        scene.tableGlow = c.glow;
        scene.tableShadowStrength = c.tableShadow;
        scene.tableReflection = c.reflection;
        scene.lightBrightness = c.brightness;
        scene.backdrop = c.backdrop;

        const auto pScene = held (prepare ({ slab (0, rectangle (0, 0, 100, 60), 0, 3) }, scene));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        // Softness is held to 0..1 and then read as 0.08 to the power 1 - softness: 0 gives 0.08,
        // 0.5 gives about 0.283 and 1 gives 1.
        EXPECT_NEAR (c.innerSpread, p.innerSpread, 1e-12) << c.softness;
        // Two straight pieces meet at spread 0.5: from 3.2 down to 2.0 over the lower half, then
        // on to 0.6 over the upper. A spread of 0.75 gives 2.0 - 2.8 x 0.25 = 1.3.
        EXPECT_NEAR (c.falloff, p.falloffExponent, 1e-12) << c.spread;
        // Stays at 1 up to spread 0.5 and falls to 0.35 from there, so 0.75 gives 1 - 1.3 x 0.25 =
        // 0.675.
        EXPECT_NEAR (c.cosine, p.cosineExponent, 1e-12) << c.spread;
        // Runs up to 2 and not 1, as the upper half of the range darkens the ambient light as
        // well.
        EXPECT_DOUBLE_EQ (c.shadowStrength, p.shadowStrength) << c.shadow;
        // At most 0.9, and tied to the glow: with no glow there is no table shadow whatever its
        // setting, and half the glow leaves 0.75 x 0.9.
        EXPECT_NEAR (c.tableShadowStrength, p.tableShadowStrength, 1e-12) << c.glow << " " << c.tableShadow;
        // Clamped first and then quartered on the workbench, so a setting of 2 gives 0.25 there
        // and not 0.5.
        EXPECT_DOUBLE_EQ (c.tableReflection, p.tableReflection) << c.reflection;
        // The setting is held to 0..2 and squared: 0.5 gives 0.25, while 2 and 3 both give 4.
        EXPECT_DOUBLE_EQ (c.target, p.brightnessTarget) << c.brightness;
        EXPECT_DOUBLE_EQ (c.roughness, p.tableRoughness) << c.backdrop;
        // Backdrop 1 alone is the workbench; the out-of-range value 2 behaves like 0.
        EXPECT_EQ (c.backdrop == 1, p.workbench);
    }
}

//==============================================================================
TEST (VeltraBoxSceneTest, EqualPartsAnywhereInTheListShareTheFirstOnesRasterDrawnAsItWouldBeAlone)
{
    auto frame = rectangle (0, 0, 100, 60);
    // Even-odd filling turns the inner rectangle into a hole. With the default winding rule both
    // rectangles would fill and the frame would be a plain sheet.
    frame.setUsingNonZeroWinding (false);
    frame.addRectangle (30, 20, 40, 20);
    auto heart = rectangle (10, 10, 50, 30);
    heart.addEllipse (40, 5, 30, 30);

    // The kinds run frame, red heart, frame, blue heart, red heart, frame, so equal parts are
    // never neighbours and comparing with the previous part alone would not find them. Their
    // depths differ, which must not stop them from sharing.
    const std::vector<VeltraAssemblyPart> parts { slab (0, frame, 0, 3, juce::Colours::white), slab (0, heart, 5, 8, juce::Colours::red),
                                                  slab (0, frame, 10, 13, juce::Colours::white), slab (0, heart, 15, 18, juce::Colours::blue),
                                                  slab (0, heart, 20, 23, juce::Colours::red), slab (0, frame, 25, 28, juce::Colours::white) };
    const auto pScene = held (prepare (parts, {}, 600));
    ASSERT_NE (nullptr, pScene);
    const auto& layers = pScene->layers;
    ASSERT_EQ (parts.size(), layers.size());

    // The first of each kind owns a raster; later equal parts share it, another colour does not.
    const size_t owners[] = { 0, 1, 0, 3, 1, 0 };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        // Compares addresses: an equal copy would not do, since preparation is stored on the
        // raster and would then be repeated.
        EXPECT_EQ (layers[owners[i]].raster.get(), layers[i].raster.get()) << i;

        // Draws the part alone at the resolution the shared raster was given, so any difference
        // would come from the sharing itself.
        const auto alone = makePartRaster (parts[i], layers[i].raster->pixelsPerUnit);
        EXPECT_EQ (alone->width, layers[i].raster->width) << i;
        EXPECT_TRUE (alone->coverage == layers[i].raster->coverage) << i;
        EXPECT_TRUE (alone->colour == layers[i].raster->colour) << i;
    }

    // The colour is part of the raster, so two equal outlines in red and blue must stay apart.
    EXPECT_NE (layers[1].raster.get(), layers[3].raster.get());
}

TEST (VeltraBoxSceneTest, SheetsGetMaskedPanelsOnBothFacesAndShareRastersOfEqualParts)
{
    auto sheet = rectangle (0, 0, 100, 60);
    // Even-odd filling makes the inner rectangle a window in the first two sheets. The third has
    // the same outer outline without it and therefore needs a raster of its own.
    sheet.setUsingNonZeroWinding (false);
    sheet.addRectangle (30, 20, 40, 20);

    const std::vector<VeltraAssemblyPart> parts { slab (0, sheet, 10, 13), slab (0, sheet, 20, 23),
                                                  slab (0, rectangle (0, 0, 100, 60), 0, 3) };
    // Large enough a picture for texels of the scene unit's size.
    const auto pScene = held (prepare (parts, {}, 1200));
    ASSERT_NE (nullptr, pScene);
    const auto& p = *pScene;
    ASSERT_EQ (3u, p.layers.size());
    EXPECT_EQ (p.layers[0].raster.get(), p.layers[1].raster.get());
    EXPECT_NE (p.layers[0].raster.get(), p.layers[2].raster.get());

    std::set<int> panelIndices;

    for (const auto& layer : p.layers)
    {
        EXPECT_EQ (0, layer.wall);
        // Slots 0 and 1 belong to a sheet's two faces, slots 2 and 3 to a wall's two sides; -1
        // marks a slot that is not in use.
        EXPECT_EQ (-1, layer.panels[2]);
        EXPECT_EQ (-1, layer.panels[3]);

        // The near face lies at the layer's back value, which is the larger z and the one towards
        // the camera. The far face lies at front.
        const auto& near = p.panels[(size_t) layer.panels[0]];
        const auto& far = p.panels[(size_t) layer.panels[1]];
        expectVector ({ layer.x0, layer.y0, layer.back }, near.origin, 1e-12, "near face");
        expectVector ({ layer.x0, layer.y0, layer.front }, far.origin, 1e-12, "far face");
        expectVector ({ 0, 0, 1 }, near.normal, 0, "near normal");
        expectVector ({ 0, 0, -1 }, far.normal, 0, "far normal");
        panelIndices.insert ({ layer.panels[0], layer.panels[1] });

        for (const auto* panel : { &near, &far })
        {
            EXPECT_DOUBLE_EQ (0.7 * p.sceneUnit, panel->cell);
            EXPECT_GE (panel->columns * panel->cell, layer.x1 - layer.x0);
            // Together with the line above, this makes the column count the smallest that still
            // covers the layer: one column fewer would fall short.
            EXPECT_LT ((panel->columns - 1) * panel->cell, layer.x1 - layer.x0);
            ASSERT_EQ ((size_t) (panel->columns * panel->rows), panel->mask.size());

            // Three light values per texel, without gaps, in each of the panel's buffers.
            for (const auto& buffer : panel->buffers)
                EXPECT_EQ ((size_t) (panel->columns * panel->rows * 3), buffer.size());
        }

        // The window of the first two sheets is open, their wood solid; the margin around the raster is open.
        auto texelAt = [&] (const LightPanel& panel, double x, double y)
        {
            // Turns a position into a texel by cutting off the fraction, which is right because no
            // queried point lies left of or above the panel's origin. Texels are stored row by
            // row.
            const auto i = (int) ((x - panel.origin.x) / panel.cell), j = (int) ((y - panel.origin.y) / panel.cell);
            return panel.mask[(size_t) j * (size_t) panel.columns + (size_t) i];
        };

        EXPECT_EQ (1, texelAt (near, 10, 10));
        // The point (50, 30) lies in the window, x 30..70 and y 20..40, so it is open in the first
        // two sheets and solid in the third.
        EXPECT_EQ (&layer == &p.layers[2] ? 1 : 0, texelAt (near, 50, 30));
        EXPECT_EQ (0, texelAt (far, layer.x0 + 0.1, layer.y0 + 0.1));
    }

    // Six different panels for three sheets: even sheets that share a raster receive different
    // light and must not share a panel.
    EXPECT_EQ (6u, panelIndices.size());
    EXPECT_EQ (7u, p.panels.size());   // and the table's
}

TEST (VeltraBoxSceneTest, WallsAreEdgeSlabsWithTwoUnmaskedSidePanels)
{
    struct Case { double x, y, w, h; bool alongX; Vector u, firstOrigin, firstNormal, secondOrigin, secondNormal; };
    // A wall runs along its longer side. The last row is square, and such a tie goes to x.
    const Case cases[] = {
        { 0, 0, 100, 3, true, { 1, 0, 0 }, { 0, 0, 0 }, { 0, -1, 0 }, { 0, 3, 0 }, { 0, 1, 0 } },
        { 10, 5, 3, 60, false, { 0, 1, 0 }, { 10, 5, 0 }, { -1, 0, 0 }, { 13, 5, 0 }, { 1, 0, 0 } },
        { 0, 0, 20, 20, true, { 1, 0, 0 }, { 0, 0, 0 }, { 0, -1, 0 }, { 0, 20, 0 }, { 0, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto pScene = held (prepare ({ slab (1, rectangle (c.x, c.y, c.w, c.h), 0, 30) }));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        ASSERT_EQ (1u, p.layers.size());
        const auto& layer = p.layers[0];
        EXPECT_EQ (1, layer.wall);
        EXPECT_TRUE (layer.hasEdge);
        EXPECT_EQ (c.alongX, layer.edgeAlongX) << c.w << " x " << c.h;
        // The start along the wall's own direction: x for a wall along x, y for one along y.
        EXPECT_DOUBLE_EQ (c.alongX ? c.x : c.y, layer.edgeStart);
        EXPECT_DOUBLE_EQ (c.x, layer.x0);
        EXPECT_DOUBLE_EQ (c.y + c.h, layer.y1);
        ASSERT_NE (nullptr, layer.edgeRaster);
        EXPECT_EQ (-1, layer.panels[0]);
        EXPECT_EQ (-1, layer.panels[1]);

        // Slot 2 holds the side with the smaller coordinate, facing outwards to -y or -x, and slot
        // 3 the opposite side. Code that needs a particular side relies on this order.
        const auto& first = p.panels[(size_t) layer.panels[2]];
        const auto& second = p.panels[(size_t) layer.panels[3]];
        expectVector (c.u, first.axisU, 0, "U");
        expectVector ({ 0, 0, 1 }, first.axisV, 0, "V");
        expectVector (c.firstOrigin, first.origin, 1e-9, "first origin");
        expectVector (c.firstNormal, first.normal, 0, "first normal");
        expectVector (c.secondOrigin, second.origin, 1e-9, "second origin");
        expectVector (c.secondNormal, second.normal, 0, "second normal");
        // A wall's side is solid over its whole length and depth, so unlike a sheet it has no open
        // texels.
        EXPECT_EQ (std::vector<std::uint8_t> (first.mask.size(), 1), first.mask);
    }
}

TEST (VeltraBoxSceneTest, PanelsHaveAtLeastTwoByTwoTexels)
{
    Photographer p;
    // Sides of 0.1 and 0 would need one texel or none at a cell of 0.7, yet both are raised to
    // two. The function returns the new panel's index, starting at 0.
    const auto index = addLightPanel (p, { 1, 2, 3 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.7, 0.1, 0.0);
    ASSERT_EQ (0, index);
    EXPECT_EQ (2, p.panels[0].columns);
    EXPECT_EQ (2, p.panels[0].rows);
    // 1.4 / 0.7 fits in two cells exactly, while 1.41 goes just past them and needs a third.
    EXPECT_EQ (1, addLightPanel (p, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.7, 1.4, 1.41));
    EXPECT_EQ (2, p.panels[1].columns);
    EXPECT_EQ (3, p.panels[1].rows);

    // In a big box the cell is larger than a tiny part's whole raster.
    const auto bigScene = held (prepare ({ slab (0, rectangle (0, 0, 1000, 500), 0, 3),
                                           slab (0, rectangle (500, 250, 0.5, 0.5), 3, 4) }, {}, 64));
    ASSERT_NE (nullptr, bigScene);
    const auto& big = *bigScene;
    const auto& tiny = big.panels[(size_t) big.layers[1].panels[0]];
    EXPECT_GT (tiny.cell, big.layers[1].x1 - big.layers[1].x0);
    EXPECT_EQ (2, tiny.columns);
    EXPECT_EQ (2, tiny.rows);
}

TEST (VeltraBoxSceneTest, TexelsSpanAtLeastThreePicturePixels)
{
    // A 146 mm box: one scene unit; a texel of 0.7 units (1.4 in preview) spans
    // pixels x 0.62 / 146 x 0.7 picture pixels, three at 1009.2 pixels (504.6 in preview).
    struct Case { int pixels; bool preview; bool coarsened; };
    // The rows sit on both sides of the limit. At 1010 pixels three picture pixels span 438 /
    // 626.2 = 0.6995, just under the 0.7 cell, which stays; at 1009 they span 0.7001 and the cell
    // grows.
    const Case cases[] = {
        { 2400, false, false }, { 1010, false, false }, { 1009, false, true }, { 240, false, true },
        { 840, true, false }, { 505, true, false }, { 504, true, true },
    };

    for (const auto& c : cases)
    {
        const auto pScene = held (prepare ({ slab (0, rectangle (0, 0, 146, 100), 0, 3) }, {}, c.pixels, 4, c.preview));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        ASSERT_DOUBLE_EQ (1.0, p.sceneUnit);
        // The size a cell has when the picture is large enough: coarsening may enlarge it but
        // nothing makes it smaller.
        const auto unitCell = 0.7 * (c.preview ? 2.0 : 1.0);
        const auto& sheet = p.panels[(size_t) p.layers[0].panels[0]];
        const auto& table = p.panels[(size_t) p.tablePanel];

        if (c.coarsened)
            EXPECT_NEAR (3.0 * 146.0 / (c.pixels * 0.62), sheet.cell, 1e-9) << c.pixels;
        else
            EXPECT_DOUBLE_EQ (unitCell, sheet.cell) << c.pixels;

        // The rule itself, checked for every row whether the cell was enlarged or not. The slack
        // covers rounding where the cell is exactly three pixels.
        EXPECT_GE (sheet.cell * c.pixels * 0.62 / 146.0, 3.0 - 1e-9) << c.pixels;
        // The table's texels follow the sheets' at twice the size, and have to grow with them when
        // those are coarsened.
        EXPECT_NEAR (2.0 * sheet.cell, table.cell, 1e-9) << c.pixels;
    }
}

TEST (VeltraBoxSceneTest, TableSpansTheBoxWithRoomAroundIt)
{
    struct Case { double w, h; bool preview; };
    // One box larger than the 146 reference, in preview, one a little smaller, and one small
    // enough for the lower limit of the unit.
    const Case cases[] = { { 120, 80, false }, { 300, 200, true }, { 50, 50, false } };

    for (const auto& c : cases)
    {
        const auto pScene = held (prepare (box (c.w, c.h, 2), {}, 1200, 4, c.preview));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        const auto s = p.sceneUnit;
        ASSERT_GE (p.tablePanel, 0);
        const auto& table = p.panels[(size_t) p.tablePanel];
        EXPECT_TRUE (table.table);
        // The panel is found by its index and by its flag, so exactly one may carry the flag.
        EXPECT_EQ (1, std::count_if (p.panels.begin(), p.panels.end(), [] (const LightPanel& x) { return x.table; }));
        EXPECT_DOUBLE_EQ (1.4 * s * (c.preview ? 2 : 1), table.cell);
        // Starts 210 units left of the box and 70 behind its front plane at z 0; the panel then
        // grows to the right and towards the camera.
        expectVector ({ p.partsMinX - 210 * s, p.tableY, -70 * s }, table.origin, 1e-9, "table origin");
        expectVector ({ 0, -1, 0 }, table.normal, 0, "table normal");

        const auto right = table.origin.x + table.columns * table.cell, front = table.origin.z + table.rows * table.cell;
        EXPECT_GE (right, p.partsMaxX + 210 * s - 1e-9);
        // Whole cells rarely end exactly at the wanted edge, so the table may reach past it, but
        // by less than one cell.
        EXPECT_LT (right, p.partsMaxX + 210 * s + table.cell);
        EXPECT_GE (front, p.partsMaxZ + 330 * s - 1e-9);
        EXPECT_LT (front, p.partsMaxZ + 330 * s + table.cell);
    }
}

//==============================================================================
TEST (VeltraBoxSceneTest, TheBakesLastPassGathersInFullWhatTheCameraMaySee)
{
    auto frontView = litScene();
    // The straight view puts the camera at the middle of the box's width, which is what makes the
    // two side walls mirror images in the checks below.
    frontView.angledView = 0;
    const auto pScene = held (prepare (box (120, 80, 2), frontView, 1200, 4, false));
    ASSERT_NE (nullptr, pScene);
    const auto& p = *pScene;

    for (const auto& panel : p.panels)
        ASSERT_EQ (panel.mask.size(), panel.shown.size());

    auto all = [&] (int panel, std::uint8_t value)
    {
        const auto& shown = p.panels[(size_t) panel].shown;
        return std::all_of (shown.begin(), shown.end(), [value] (std::uint8_t v) { return v == value; });
    };

    for (const auto& layer : p.layers)
    {
        // Pieces laid flat on the table are turned, so the rules for upright sheets and walls do
        // not apply to them.
        if (layer.laidFlat != 0)
            continue;

        if (! layer.hasEdge)
        {
            EXPECT_TRUE (all (layer.panels[0], 1)) << "a sheet's face towards the camera";
            EXPECT_TRUE (all (layer.panels[1], 0)) << "a sheet's face away from it";
        }
        else if (! layer.edgeAlongX)
        {
            // Side walls: the camera looks into the box from the middle, so it sees their inner faces only.
            const auto outer = layer.x0 < 1.0 ? 2 : 3;
            EXPECT_TRUE (all (layer.panels[outer], 0)) << "a side wall's outer face";
            EXPECT_TRUE (all (layer.panels[5 - outer], 1)) << "a side wall's inner face";
        }
        else
        {
            // The top wall's upper face and every lower face show straight or mirrored in the table.
            EXPECT_TRUE (all (layer.panels[2], 1) && all (layer.panels[3], 1)) << "a top or bottom wall";
        }
    }

    const auto& table = p.panels[(size_t) p.tablePanel];
    // Looks up the texel under a world position. There is no range check, so x and z have to lie
    // on the table.
    auto shownAt = [&] (double x, double z)
    {
        const auto i = (int) std::floor ((x - table.origin.x) / table.cell);
        const auto j = (int) std::floor ((z - table.origin.z) / table.cell);
        return table.shown[(size_t) j * (size_t) table.columns + (size_t) i] != 0;
    };

    EXPECT_TRUE (shownAt ((p.partsMinX + p.partsMaxX) / 2, p.partsMaxZ + 5 * p.sceneUnit)) << "in front of the box";
    // The origin is the back left corner, well outside the picture, so the bake can save its work
    // there.
    EXPECT_FALSE (shownAt (table.origin.x, table.origin.z)) << "the table's far corner";

    // Across the table at the box's middle depth: in full inside the picture, not far outside it.
    const auto row = (int) std::floor ((p.partsMaxZ / 2 - table.origin.z) / table.cell);
    auto inside = 0, outside = 0;

    for (int i = 0; i < table.columns; ++i)
    {
        // From the eye to the middle of a texel, hence the half added to both indices.
        const auto v = table.origin + table.axisU * ((i + 0.5) * table.cell) + table.axisV * ((row + 0.5) * table.cell) - p.eye;
        // Sideways distance over depth, measured against the picture's half width: 0 is the middle
        // of the picture and 1 its edge.
        const auto across = std::abs (v.dot (p.right) / v.dot (p.forward)) / p.tanHalfWidth;
        const auto shown = table.shown[(size_t) row * (size_t) table.columns + (size_t) i] != 0;

        if (across <= 1.0)
        {
            EXPECT_TRUE (shown) << across;
            ++inside;
        }
        else if (across > 1.5)
        {
            // Between 1 and 1.5 nothing is required, as texels just outside the picture may be
            // gathered in full as well.
            EXPECT_FALSE (shown) << across;
            ++outside;
        }
    }

    // Both sides need enough texels to count; otherwise a table that never leaves the picture, or
    // never enters it, would pass unnoticed.
    EXPECT_GT (inside, 10);
    EXPECT_GT (outside, 10);
}

TEST (VeltraBoxSceneTest, LedRunsSplitStripsIntoSegmentsOrPucks)
{
    struct Case { int style; double length, breadth; int count; double sizeU, sizeV, exponent; };
    // Style 1 makes round pucks, and the other styles here, 0 and 7, make segments. Segments are
    // at most 16.6 long, so 40 takes three and 16.7 already takes two. Pucks go one per 46 of
    // length, rounded, with at least one: 100 / 46 = 2.2 gives two. Widths are capped at 3 for
    // segments and 14 for pucks.
    const Case cases[] = {
        { 0, 40, 5, 3, 40.0 / 3, 3, 1 },
        { 0, 16.6, 2, 1, 16.6, 2, 1 },
        { 0, 16.7, 5, 2, 8.35, 3, 1 },
        { 1, 40, 5, 1, 14, 5, 3 },      // the puck is 14 along the strip, not 40 / 3
        { 1, 40, 20, 1, 14, 14, 3 },
        { 1, 100, 20, 2, 14, 14, 3 },
        { 1, 69, 20, 2, 14, 14, 3 },    // 1.5 rounds to even: 2
        { 1, 115, 20, 2, 14, 14, 3 },   // 2.5 rounds to even: 2
        { 1, 10, 20, 1, 10, 14, 3 },    // fewer than one puck's spacing still gives one
        { 7, 33.2, 3, 2, 16.6, 3, 1 },
    };

    for (const auto& c : cases)
    {
        Photographer p;
        // Two lights are already there, so the run must record 2 as its first index and append
        // without touching them.
        p.ledLights.resize (2);
        appendLedRun (c.style, p, { 10, 20, 30 }, { 1, 0, 0 }, { 0, 1, 0 }, c.length, c.breadth);
        ASSERT_EQ (1u, p.ledRuns.size());
        EXPECT_EQ (2, p.ledRuns[0].first);
        ASSERT_EQ (c.count, p.ledRuns[0].count) << c.style << " " << c.length;
        ASSERT_EQ ((size_t) c.count + 2, p.ledLights.size());

        // The spacing of the lights. Segments fill it completely, while pucks leave dark stretches
        // between them.
        const auto step = c.length / c.count;

        for (int i = 0; i < c.count; ++i)
        {
            const auto& light = p.ledLights[(size_t) i + 2];
            // Each light sits in the middle of its share. With three segments over 40 the first is
            // at 10 + 0.5 x 13.33 = 16.67.
            EXPECT_NEAR (10 + (i + 0.5) * step, light.centre.x, 1e-9);
            EXPECT_NEAR (c.sizeU, light.sizeU, 1e-9) << c.style << " " << c.length;
            EXPECT_DOUBLE_EQ (c.sizeV, light.sizeV);
            EXPECT_DOUBLE_EQ (c.exponent, light.exponent);
            // A new run starts as main light at full power; the dimming of layer lights is applied
            // to it afterwards.
            EXPECT_TRUE (light.main);
            EXPECT_DOUBLE_EQ (1.0, light.power);
            expectVector ({ 0, 0, 1 }, light.axisV, 0, "V");
        }
    }
}

TEST (VeltraBoxSceneTest, BoxWithoutWallsHasNoBoxLights)
{
    // The final false leaves out the walls. The settings still ask for light, but strips need
    // walls to sit on, so no strip, glow or LED colour may appear.
    const auto pScene = held (prepare (box (120, 80, 2, 3, 20, 3, false), litScene()));
    ASSERT_NE (nullptr, pScene);
    const auto& p = *pScene;
    EXPECT_TRUE (p.ledLights.empty());
    EXPECT_TRUE (p.ledRuns.empty());
    EXPECT_TRUE (p.glowCandidates.empty());
    expectVector ({}, p.ledColour, 0, "LED colour");
    // The light that shades the box itself does not depend on the walls.
    EXPECT_EQ (1, p.innerLightCount);
}

TEST (VeltraBoxSceneTest, LightGapsPlaceStripsInsideTheWalls)
{
    // Walls 3 thick around a box w wide: the lights keep 3 + 1.2 from the outer edge.
    struct Case { double w; VeltraBoxScene::Gap gap; int from; int runs; };
    // Two limits decide whether a gap gets light: it must be at least 1.5 deep, and the space
    // between the strips' ends at least 6 wide. The rows step just over and just under each of
    // them.
    const Case cases[] = {
        { 120, { 3, 23, 0 }, 0, 1 },
        { 120, { 3, 23, 0 }, 1, 1 },
        { 120, { 3, 23, 0 }, 2, 4 },
        { 120, { 3, 23, 0 }, 5, 4 },      // out of range reads all round
        { 120, { 3, 4.4, 0 }, 0, 0 },     // 1.4 deep
        { 120, { 3, 4.5, 0 }, 0, 1 },     // 1.5 deep
        { 14.3, { 3, 23, 0 }, 0, 0 },     // inner width 5.9
        { 14.4001, { 3, 23, 0 }, 0, 1 },  // inner width 6, past the float rounding of the outline
        { 40, { 3, 23, 13 }, 0, 0 },      // inset 13: inner width 40 - 2 x 17.2 = 5.6
        { 50, { 3, 23, 13 }, 0, 1 },      // inner width 15.6
    };

    for (const auto& c : cases)
    {
        auto scene = litScene();
        scene.lightGaps = { c.gap };
        scene.lightFrom = c.from;
        const auto pScene = held (prepare (box (c.w, 80, 1), scene));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        // Distance of the strips from the outer edge: the inset, the wall and 1.2 of air. An inset
        // of 13 gives 17.2.
        const auto m = std::max (c.gap.inset, 0.0) + 3 + 1.2;
        const auto expectedRuns = c.runs;
        ASSERT_EQ ((size_t) expectedRuns, p.ledRuns.size()) << c.w << " from " << c.from << " gap " << c.gap.to;
        // Set for every row, even where no strip fits. It is the missing walls of the test above
        // that leave the colour black.
        expectVector ({ 1.0, 0.7, 0.4 }, p.ledColour, 0, "LED colour");

        if (expectedRuns == 0)
            continue;

        const auto& first = p.ledLights[(size_t) p.ledRuns[0].first];
        EXPECT_DOUBLE_EQ ((c.gap.from + c.gap.to) / 2, first.centre.z);
        // The strip leaves 0.6 of the gap free and is never broader than 3: a gap 20 deep gives 3,
        // one 1.5 deep gives 0.9.
        EXPECT_DOUBLE_EQ (std::min (c.gap.to - c.gap.from - 0.6, 3.0), first.sizeV);

        if (expectedRuns == 4)
        {
            // The runs come in the order top, bottom, left, right, and each shines into the box.
            const Vector normals[] = { { 0, 1, 0 }, { 0, -1, 0 }, { 1, 0, 0 }, { -1, 0, 0 } };
            const Vector starts[] = { { m, m, 0 }, { m, 80 - m, 0 }, { m, m, 0 }, { c.w - m, m, 0 } };

            for (int r = 0; r < 4; ++r)
            {
                const auto& light = p.ledLights[(size_t) p.ledRuns[(size_t) r].first];
                expectVector (normals[r], light.normal, 0, "run normal");
                const auto along = r < 2 ? Vector { 1, 0, 0 } : Vector { 0, 1, 0 };
                // Goes back half a light from the first centre to reach the end of the strip,
                // which must lie in the corner given by m.
                const auto start = light.centre - along * (light.sizeU / 2);
                EXPECT_NEAR (starts[r].x, start.x, 1e-9) << r;
                EXPECT_NEAR (starts[r].y, start.y, 1e-9) << r;
            }
        }
        else
        {
            // A single run hangs under the top wall, or stands on the bottom one when lit from
            // below: m from the top edge, or 80 - m.
            EXPECT_DOUBLE_EQ (c.from == 1 ? 80 - m : m, first.centre.y);
        }
    }
}

TEST (VeltraBoxSceneTest, LayerLightsAreDimmerAndKeepTheBoxAsBright)
{
    struct Case { double strength, brightness; int layerGaps; double power, target; };
    // A layer light's power is 0.4 x strength squared, with the strength capped at 2: 1 gives 0.4,
    // and 2 and 3 both give 1.6. The target is divided by 1 plus the power of the added gaps, so
    // two gaps at 0.4 give 1 / 1.8 and one at 1.6 gives 1 / 2.6.
    const Case cases[] = {
        { 1.0, 1.0, 2, 0.4, 1.0 / 1.8 },
        { 1.0, 2.0, 2, 0.4, 4.0 / 1.8 },
        { 2.0, 1.0, 1, 1.6, 1.0 / 2.6 },
        { 3.0, 1.0, 1, 1.6, 1.0 / 2.6 },
        { 0.0, 1.0, 2, 0.0, 1.0 },
        { 1.0, 1.0, 0, 0.4, 1.0 },
    };

    for (const auto& c : cases)
    {
        auto scene = litScene();
        // Light from one side makes one run per gap, so the runs can be counted directly.
        scene.lightFrom = 1;
        scene.layerLightStrength = c.strength;
        scene.lightBrightness = c.brightness;

        // Adds gaps at 29..32 and 35..38 behind the scene's own. The first gap in the list is the
        // main one, so the order matters.
        for (int i = 0; i < c.layerGaps; ++i)
            scene.lightGaps.push_back ({ 29.0 + 6 * i, 32.0 + 6 * i, 4.0 });

        scene.lightGaps.push_back ({ 40, 41, 4 });   // too shallow: makes no light, counts for nothing

        const auto pScene = held (prepare (box (120, 80, 3), scene));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        ASSERT_EQ ((size_t) c.layerGaps + 1, p.ledRuns.size());
        // A gap too shallow for a light must not enter the division, or the box would turn out
        // darker than asked.
        EXPECT_NEAR (c.target, p.brightnessTarget, 1e-12) << c.strength << " " << c.layerGaps;

        for (size_t r = 0; r < p.ledRuns.size(); ++r)
        {
            const auto& light = p.ledLights[(size_t) p.ledRuns[r].first];
            EXPECT_EQ (r == 0, light.main);
            // The main run keeps its full power; only the runs added for the layers are dimmed.
            EXPECT_NEAR (r == 0 ? 1.0 : c.power, light.power, 1e-12);
        }
    }
}

TEST (VeltraBoxSceneTest, TableGlowLightsSitUnderTheTopWall)
{
    struct Case { double glow; bool glowGaps; double softness; size_t count; };
    // The rows cover the glow switched off, a glow above its limit of 2, and softness below 0. An
    // empty list of glow gaps still gives one light, placed as for the gap 3..23.
    const Case cases[] = {
        { 1.0, true, 0.3, 2 },
        { 1.0, false, 0.3, 1 },
        { 0.0, true, 0.3, 0 },
        { 2.5, true, 1.0, 2 },
        { 1.0, true, -1.0, 2 },
    };

    for (const auto& c : cases)
    {
        auto scene = litScene();
        scene.tableGlow = c.glow;
        scene.tableShadowSoftness = c.softness;
        // The last of the three gaps is just 1 deep and yields no light, so at most two candidates
        // are expected.
        scene.glowGaps = c.glowGaps ? std::vector<VeltraBoxScene::Gap> { { 3, 23, 0 }, { 29, 32, 4 }, { 40, 41, 0 } }
                                    : std::vector<VeltraBoxScene::Gap> {};

        const auto pScene = held (prepare (box (120, 80, 3), scene));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        ASSERT_EQ (c.count, p.glowCandidates.size()) << c.glow;

        for (size_t i = 0; i < c.count; ++i)
        {
            const auto& light = p.glowCandidates[i];
            // The first gap has no inset and the second has 4, so the lights sit 4.2 and 8.2 below
            // the top edge.
            const auto m = (i == 0 ? 0.0 : 4.0) + 3 + 1.2;
            const auto w = 120 - 2 * m;
            expectVector ({ 60, m, i == 0 ? 13.0 : 30.5 }, light.centre, 1e-9, "glow centre");
            expectVector ({ 0, 1, 0 }, light.normal, 0, "glow normal");
            // Softness goes from a narrow light of 4 to half the free width. Here w is 111.6, so
            // 0.3 gives 51.8 x 0.3 + 4 = 19.54, and -1 is read as 0 and gives 4.
            EXPECT_NEAR ((w / 2 - 4) * juce::jlimit (0.0, 1.0, c.softness) + 4, light.sizeU, 1e-9);
            EXPECT_FALSE (light.main);

            // The glow's strength on the table point in front does not depend on where the light is.
            const auto strength = std::min (2.0, c.glow) * 0.5;
            // The power is set so that power times reference gives the wanted strength: a light
            // deeper in the box has a smaller reference and receives more power. A glow of 2.5
            // counts as 2 and gives 1.
            EXPECT_NEAR (strength, light.power * light.reference, 1e-9);
        }
    }
}

TEST (VeltraBoxSceneTest, AGlowGapGivesALightFromOneAndAHalfDeep)
{
    struct Case { double depth; bool light; };
    // Sixteenths are exact in binary, so 10 + 1.5 - 10 is exactly 1.5 and rounding cannot push the
    // middle row over the limit.
    const Case cases[] = { { 1.4375, false }, { 1.5, true }, { 1.5625, true } };

    for (const auto& c : cases)
    {
        auto scene = litScene();
        scene.tableGlow = 1.0;
        scene.glowGaps = { { 10.0, 10.0 + c.depth, 0.0 } };

        const auto pScene = held (prepare (box (120, 80, 3), scene));
        ASSERT_NE (nullptr, pScene);
        ASSERT_EQ (c.light ? 1u : 0u, pScene->glowCandidates.size()) << c.depth;

        // The light sits at half the depth of its gap; there is no candidate to read when the gap
        // was refused.
        if (c.light)
            EXPECT_NEAR (10.0 + c.depth / 2.0, pScene->glowCandidates[0].centre.z, 1e-9) << c.depth;
    }
}

TEST (VeltraBoxSceneTest, RoomAndInnerLightsFollowThePresetAndTheLights)
{
    struct Case { int bright, backdrop, from; bool lit; double distance; int count; double exposure; };
    // Distances of -2 and 5 lie outside the range 0..3. A ring of 16 lights appears only when the
    // box is lit from all round; the last row asks for that side too but has no lights on, and
    // gets a single one.
    const Case cases[] = {
        { 0, 0, 0, true, 0.3, 1, 1.2 },
        { 1, 0, 1, true, -2.0, 1, 0.91 },
        { 0, 1, 2, true, 5.0, 16, 1.2 },
        { 1, 1, 2, false, 0.3, 1, 0.86 },
    };

    for (const auto& c : cases)
    {
        auto scene = c.lit ? litScene() : VeltraBoxScene();
        scene.brightRoom = c.bright;
        scene.backdrop = c.backdrop;
        scene.lightFrom = c.from;
        scene.shadowDistance = c.distance;
        scene.angledView = 0;

        const auto pScene = held (prepare (box (146, 100, 2), scene));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        // The four presets are ordered by backdrop first and brightness second, so a bright
        // workbench room is number 3.
        const auto& preset = roomPreset (2 * c.backdrop + c.bright);
        EXPECT_EQ (c.count, p.innerLightCount);
        EXPECT_DOUBLE_EQ (c.exposure, p.exposure);
        expectVector (preset.wallColour, p.backdropColour, 0, "wall");
        expectVector (preset.skyColour * preset.sky, p.skyRadiance, 1e-15, "sky");

        // The lamp gives about pi x its strength at the target, from 850 scene units away.
        const auto& lamp = p.roomLight;
        const auto d = preset.direction.normalisedOr ({});
        // The lamp aims a tenth of the height below the middle, at half the depth, which is also
        // where the camera looks.
        const Vector target { (p.partsMinX + p.partsMaxX) / 2, (p.partsMinY + p.partsMaxY) / 2 + 0.1 * (p.partsMaxY - p.partsMinY),
                              p.partsMaxZ / 2 };
        expectVector (target + d * (850 * p.sceneUnit), lamp.centre, 1e-9, "lamp centre");
        expectVector (-d, lamp.normal, 1e-12, "lamp normal");
        // A square lamp: each half side is unit x size, so the area is four times its square.
        EXPECT_NEAR (4 * std::pow (p.sceneUnit * preset.size, 2), lamp.area, 1e-6);
        EXPECT_NEAR (0.0, lamp.halfU.dot (d), 1e-9);
        EXPECT_NEAR (0.0, lamp.halfV.dot (d), 1e-9);
        // Perpendicular half sides that also lie across the lamp's direction. A tilt would make
        // the true area differ from the stored one.
        EXPECT_NEAR (0.0, lamp.halfU.dot (lamp.halfV), 1e-9);
        EXPECT_NEAR (p.sceneUnit * preset.size, lamp.halfU.length(), 1e-9);
        const auto pi = juce::MathConstants<double>::pi;
        // Radiance x area / distance squared is the light that arrives at the target. The unit
        // enters the area and the distance alike, so box size does not change the brightness.
        EXPECT_NEAR (preset.lamp * pi, lamp.radiance.x * lamp.area / std::pow (850 * p.sceneUnit, 2), 1e-9);

        // Front view: the camera's slope is (0, -tan 9); the lights lean by off from it.
        const auto off = 0.05 + 0.31 * std::min (std::max (c.distance, 0.0), 3.0) * (c.distance < 0 ? 0 : 1);
        // Negative because the camera looks down from above and y points down.
        const auto cy = -std::tan (juce::degreesToRadians (9.0));

        for (int k = 0; k < c.count; ++k)
        {
            const auto& light = p.innerLights[(size_t) k];
            // Turned round, the normal points from the box to the light. Dividing by z gives
            // slopes that can be compared with the camera's.
            const auto dir = -light.normal;
            const auto slopeX = dir.x / dir.z, slopeY = dir.y / dir.z;
            double ex = 0, ey = cy;

            if (! c.lit)
            {
                // Without LEDs the light leans the way the room lamp stands. Dividing by the flat
                // length keeps the lean at exactly off, however steep the lamp is.
                const auto flat = std::hypot (preset.direction.x, preset.direction.y);
                ex += off * preset.direction.x / flat;
                ey += off * preset.direction.y / flat;
            }
            else if (c.from == 0)
                ey -= off;
            else if (c.from == 1)
                ey += off;
            else
            {
                // Sixteen steps of 22.5 degrees close the full circle around the camera's
                // direction.
                ex += off * std::cos (juce::degreesToRadians (22.5 * k));
                ey += off * std::sin (juce::degreesToRadians (22.5 * k));
            }

            EXPECT_NEAR (ex, slopeX, 1e-9) << k;
            EXPECT_NEAR (ey, slopeY, 1e-9) << k;
            EXPECT_NEAR (4 * std::pow (p.sceneUnit * preset.size, 2), light.area, 1e-6);
        }
    }
}

//==============================================================================
TEST (VeltraBoxSceneTest, CameraFramesTheBox)
{
    struct Case { double w, h; int pixels; int angled; double aspect; int width, height; };
    // In these rows the aspect equals 1.5 x w / h held to 0.8..1.6: 100 x 150 gives 1.0, while 200
    // x 100 would give 3 and stays at 1.6. The longer picture side takes the pixels asked for, so
    // 2400 at 1.6 is 1500 high.
    const Case cases[] = {
        { 200, 100, 2400, 0, 1.6, 2400, 1500 },
        { 40, 100, 2400, 0, 0.8, 1920, 2400 },
        { 100, 100, 840, 1, 1.5, 840, 560 },
        { 100, 150, 839, 1, 1.0, 839, 839 },
        { 100, 300, 100, 0, 0.8, 80, 100 },
    };

    for (const auto& c : cases)
    {
        VeltraBoxScene scene;
        scene.angledView = c.angled;
        const auto pScene = held (prepare ({ slab (0, rectangle (0, 0, c.w, c.h), 0, 10) }, scene, c.pixels));
        ASSERT_NE (nullptr, pScene);
        const auto& p = *pScene;
        const auto tan10 = 0.17632698070846498;
        // Half the vertical opening is fixed at 10 degrees and the width follows from the aspect,
        // so framing changes the distance and never the lens.
        EXPECT_NEAR (tan10, p.tanHalfHeight, 1e-15);
        EXPECT_NEAR (tan10 * c.aspect, p.tanHalfWidth, 1e-12) << c.w << " x " << c.h;
        EXPECT_EQ (c.width, p.imageWidth);
        EXPECT_EQ (c.height, p.imageHeight);

        EXPECT_NEAR (1.0, p.forward.length(), 1e-12);
        // Rays are built from these three axes, so they have to be unit length and at right
        // angles, or the picture would be skewed.
        EXPECT_NEAR (0.0, p.forward.dot (p.right), 1e-12);
        EXPECT_NEAR (0.0, p.forward.dot (p.up), 1e-12);
        EXPECT_GT (p.forward.y, 0.0);   // looking down
        EXPECT_LT (p.forward.z, 0.0);   // towards the box

        if (c.angled == 0)
        {
            // Compared exactly: in the front view the picture's horizontal is the x axis itself,
            // so the box's upright edges cannot lean.
            EXPECT_EQ (1.0, p.right.x);
            EXPECT_EQ (0.0, p.right.y);
            EXPECT_EQ (0.0, p.right.z);
            EXPECT_EQ (0.0, p.forward.x);
        }
        else
        {
            EXPECT_LT (p.eye.x, c.w / 2);   // the camera stands to the left
        }

        // The target is a tenth of the height below the middle, at half the depth.
        const Vector target { c.w / 2, c.h / 2 + 0.1 * c.h, 5.0 };
        // Steps back until the box takes up at most half the picture's width and 0.56 of its
        // height. For 200 x 100 the width decides: 200 / 0.8 = 250, over 2 x 0.1763, gives about
        // 709.
        const auto distance = std::max (c.w / (0.5 * c.aspect), c.h / 0.56) / (2 * tan10);
        expectVector (target, p.eye + p.forward * distance, 1e-9, "target");
        EXPECT_DOUBLE_EQ (5.0 * p.sceneUnit, p.aperture);
        // Focus lies on the middle of the box's near face at z 10, measured along the viewing
        // direction and not as the straight distance from the eye.
        EXPECT_NEAR ((Vector { c.w / 2, c.h / 2, 10.0 } - p.eye).dot (p.forward), p.focusDistance, 1e-9);
    }
}

//==============================================================================
namespace
{
    // A thickness above zero makes these solid pieces. Widths cycle through 1, 1.1 and 1.2 times
    // the size, so neighbours differ while every third piece is the same.
    std::vector<VeltraLeftoverPiece> offcuts (int count, double size, double thickness)
    {
        std::vector<VeltraLeftoverPiece> pieces;

        for (int i = 0; i < count; ++i)
            pieces.push_back (leftover (rectangle (0, 0, size * (1 + 0.1 * (i % 3)), size * 0.6), thickness));

        return pieces;
    }

    std::vector<VeltraLeftoverPiece> paperPieces (int count, double size)
    {
        std::vector<VeltraLeftoverPiece> pieces;

        for (int i = 0; i < count; ++i)
        {
            juce::Path outline;
            outline.addEllipse (0, 0, (float) size, (float) (size * 0.7));
            // Thickness 0 marks a piece as paper, and each gets another hue.
            pieces.push_back (leftover (outline, 0.0, juce::Colour (0xff3080c0).withRotatedHue (0.2f * (float) i)));
        }

        return pieces;
    }

    // Brings solid and paper leftovers together on the workbench, so both ways of placing pieces
    // depend on the seed at once.
    VeltraBoxScene dressedScene (int seed)
    {
        auto scene = litScene();
        scene.backdrop = 1;
        scene.seed = seed;
        scene.leftovers = offcuts (6, 30, 3);

        for (auto& paper : paperPieces (3, 40))
            scene.leftovers.push_back (paper);

        return scene;
    }
}

TEST (VeltraBoxSceneTest, DressingIsTheSameForTheSameSeedAndMovesWithAnother)
{
    const auto parts = box (146, 100, 2);
    const auto aScene = held (prepare (parts, dressedScene (0)));
    ASSERT_NE (nullptr, aScene);
    const auto& a = *aScene;
    const auto bScene = held (prepare (parts, dressedScene (0)));
    ASSERT_NE (nullptr, bScene);
    const auto& b = *bScene;
    const auto cScene = held (prepare (parts, dressedScene (1)));
    ASSERT_NE (nullptr, cScene);
    const auto& c = *cScene;

    ASSERT_FALSE (a.triangles.empty());
    // Two separate runs with seed 0 must agree in every triangle. A draw that depended on time,
    // addresses or threads would show here.
    EXPECT_EQ (triangleHash (a), triangleHash (b));
    EXPECT_NE (triangleHash (a), triangleHash (c));
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ (a.layers.size(), b.layers.size());

    for (size_t i = (size_t) a.firstPropLayer; i < a.layers.size(); ++i)
    {
        EXPECT_EQ (a.layers[i].translation.x, b.layers[i].translation.x);
        EXPECT_EQ (a.layers[i].translation.z, b.layers[i].translation.z);
    }

    // The last layer is one of the loose pieces, so another seed has to move it as well as the
    // mesh.
    EXPECT_NE (a.layers.back().translation.x, c.layers.back().translation.x);
}

TEST (VeltraBoxSceneTest, WorkbenchScalesWithTheBox)
{
    struct Case { double side; int shavings, chips; };
    // The counts follow the box's area as 72 a and 150 a, with a = (side / 146) squared held to
    // 0.6..4. A side of 60 would give 0.17 and is raised to 0.6, hence 43 and 90; 292 gives
    // exactly 4, and 600 stays there.
    const Case cases[] = { { 60, 43, 90 }, { 146, 72, 150 }, { 292, 288, 600 }, { 600, 288, 600 } };

    for (const auto& c : cases)
    {
        VeltraBoxScene scene;
        scene.backdrop = 1;
        std::vector<DressingSpot> spots;
        // The optional last argument collects every spot with its kind, since triangles alone do
        // not tell which piece they belong to.
        const auto prepared = prepareBox (box (c.side, c.side * 0.7, 1), scene, 240, 4, true, &spots);
        ASSERT_NE (nullptr, prepared);
        const auto& p = sceneOf (prepared);
        const auto shavings = std::count_if (spots.begin(), spots.end(), [] (auto& s) { return s.kind == DressingSpot::shaving; });
        const auto chips = std::count_if (spots.begin(), spots.end(), [] (auto& s) { return s.kind == DressingSpot::chip; });

        // A shaving or chip finds no spot only rarely: at most a few of them are left out.
        EXPECT_LE (shavings, c.shavings) << c.side;
        // Integer arithmetic rounds the lower limit down: of 43 shavings at least 38 must be
        // placed.
        EXPECT_GE (shavings, c.shavings * 9 / 10) << c.side;
        EXPECT_LE (chips, c.chips) << c.side;
        EXPECT_GE (chips, c.chips * 9 / 10) << c.side;
        // The scene has no leftovers, so neither paper nor its snippets may appear among the wood.
        EXPECT_TRUE (std::none_of (p.triangles.begin(), p.triangles.end(), [] (auto& t) { return t.paper; }));

        EXPECT_GT (p.backdropHalfWidth, 1.0);
        EXPECT_GT (p.backdropHeight, 1.0);
        // The backdrop is centred where the viewing axis meets its plane, so it stays behind the
        // picture when the camera stands to one side.
        EXPECT_NEAR (p.eye.x + (p.backdropZ - p.eye.z) / p.forward.z * p.forward.x, p.backdropCentreX, 1e-9);
    }

    // The shaving count is exactly round (72 a) when every one finds a place.
    EXPECT_EQ (43, (int) std::nearbyint (72 * 0.6));
}

TEST (VeltraBoxSceneTest, NothingLiesOnTheBoxOrAgainstTheBackWall)
{
    for (int seed = 0; seed < 4; ++seed)
    {
        auto scene = dressedScene (seed);

        // Twelve more pieces on top of the nine make the table crowded, which is when a bad spot
        // would most likely be accepted.
        for (auto& piece : offcuts (12, 20, 2))
            scene.leftovers.push_back (piece);

        std::vector<DressingSpot> spots;
        const auto prepared = prepareBox (box (146, 100, 3), scene, 240, 4, true, &spots);
        ASSERT_NE (nullptr, prepared);
        const auto& p = sceneOf (prepared);
        ASSERT_FALSE (spots.empty());
        std::set<int> kinds;

        for (const auto& s : spots)
        {
            kinds.insert (s.kind);
            // Thirty units of z stay free in front of the back wall, whatever the kind.
            EXPECT_GE (s.z, p.backdropZ + 30) << s.kind;
            const auto withinX = s.x > p.partsMinX - s.margin && s.x < p.partsMaxX + s.margin;
            const auto behindFront = s.z < p.partsMaxZ + s.margin;
            // Shavings and chips may also lie behind the box, if they clear it by their margin.
            // Larger pieces may not, so for them the whole strip behind the box is closed.
            const auto beside = s.kind == DressingSpot::shaving || s.kind == DressingSpot::chip ? s.z <= -s.margin : false;
            EXPECT_FALSE (withinX && behindFront && ! beside) << "kind " << s.kind << " at " << s.x << ", " << s.z;
        }

        // All five kinds must occur for each seed, or the rules above would go unchecked for one
        // of them.
        EXPECT_EQ (5u, kinds.size()) << seed;

        // Every triangle vertex stays off the box's own footprint.
        for (const auto& t : p.triangles)
            for (const auto& v : { t.vertex, t.vertex + t.edge1, t.vertex + t.edge2 })
                EXPECT_FALSE (v.x > p.partsMinX && v.x < p.partsMaxX && v.z > 0 && v.z < p.partsMaxZ);
    }
}

TEST (VeltraBoxSceneTest, OffcutsLieFlatAndStackAtMostThreeHigh)
{
    auto scene = litScene();
    // Enough large pieces to make stacking necessary: they do not all find room on the table
    // itself.
    scene.leftovers = offcuts (26, 70, 3);
    const auto prepared = prepare (box (146, 100, 2), scene, 1200);
    const auto& p = sceneOf (prepared);
    // The box's own layers come to 7 and stand first in the list, so the loose pieces start at
    // index 7.
    const auto boxLayers = 2 + 1 + 4;
    ASSERT_EQ (boxLayers, p.firstPropLayer);
    ASSERT_GT (p.layers.size(), (size_t) boxLayers + 3);

    std::set<int> levels;
    std::vector<std::pair<int, Vector>> placed;

    for (size_t i = (size_t) p.firstPropLayer; i < p.layers.size(); ++i)
    {
        const auto& layer = p.layers[i];
        EXPECT_EQ (1, layer.laidFlat);
        // A laid piece runs from 0 to its thickness in its own space; the rotation and translation
        // then put it on the table.
        EXPECT_DOUBLE_EQ (3.0, layer.back);
        EXPECT_DOUBLE_EQ (-1.0, layer.rotation[2][1]);
        // Works the level back from the height. The lowest piece floats 0.02 above the table and
        // each level adds the thickness of 3, so level 2 lies 6.02 above it.
        const auto level = (int) std::lround ((p.tableY - 0.02 - layer.translation.y) / 3.0);
        EXPECT_NEAR (p.tableY - 0.02 - level * 3.0, layer.translation.y, 1e-9);
        EXPECT_GE (level, 0);
        EXPECT_LE (level, 2);
        levels.insert (level);

        // The bounds of the props hold every one of them.
        EXPECT_LE (p.propBounds[1], layer.translation.y - 3.0 - 0.5 + 1e-9);
        EXPECT_DOUBLE_EQ (p.tableY + 0.5, p.propBounds[4]);

        const auto& panel = p.panels[(size_t) layer.panels[0]];
        EXPECT_DOUBLE_EQ (2 * 0.7 * p.sceneUnit, panel.cell);
        expectVector ({ 0, -1, 0 }, panel.normal, 0, "offcut panel normal");
        // The lit panel is the piece's upper face, one thickness above its underside; seen in a
        // world where up is -y, that is 3 less.
        EXPECT_NEAR (layer.translation.y - 3.0, panel.origin.y, 1e-9);
    }

    // All three heights have to occur, or the limit of two levels above the table would be
    // untested.
    EXPECT_EQ ((std::set<int> { 0, 1, 2 }), levels);
}

TEST (VeltraBoxSceneTest, PaperPiecesCurlWithMasksAndBringSnippets)
{
    auto scene = litScene();
    // Without leftovers and without the workbench there is nothing to build a mesh from.
    const auto noneScene = held (prepare (box (146, 100, 2), scene));
    ASSERT_NE (nullptr, noneScene);
    const auto& none = *noneScene;
    EXPECT_TRUE (none.triangles.empty());
    EXPECT_TRUE (none.meshMasks.empty());

    // Offcuts alone make no paper and no snippets.
    scene.leftovers = offcuts (4, 30, 3);
    // Solid pieces become layers and not triangles, so the mesh stays empty. The temporary record
    // lives until the end of this statement, which is long enough for the read.
    EXPECT_TRUE (sceneOf (prepare (box (146, 100, 2), scene)).triangles.empty());

    scene.leftovers = paperPieces (3, 40);
    // No outline at all: it has to be skipped without leaving a mask behind.
    scene.leftovers.push_back (leftover ({}, 0.0));
    scene.leftovers.push_back (leftover (rectangle (0, 0, 0.5, 0.9), 0.0));   // smaller than 1 mm: left out
    std::vector<DressingSpot> spots;
    const auto prepared = prepareBox (box (146, 100, 2), scene, 240, 4, false, &spots);
    const auto& p = sceneOf (prepared);

    const auto pieces = std::count_if (spots.begin(), spots.end(), [] (auto& s) { return s.kind == DressingSpot::paper; });
    const auto snippets = std::count_if (spots.begin(), spots.end(), [] (auto& s) { return s.kind == DressingSpot::snippet; });
    EXPECT_EQ (3, pieces);
    // One mask per piece that was placed; the two left out above must not add any.
    EXPECT_EQ ((size_t) pieces, p.meshMasks.size());
    EXPECT_GT (snippets, 0);
    EXPECT_LE (snippets, 140);

    for (const auto& mask : p.meshMasks)
    {
        // 1400 / 40 = 35 pixels per mm, kept at 10.
        EXPECT_EQ (400, mask.width);
        EXPECT_EQ (280, mask.height);
        // The middle of the ellipse is solid, while the corner at index 0 lies outside it and is
        // clear.
        EXPECT_EQ (255, mask.alpha[(size_t) 140 * 400 + 200]);
        EXPECT_EQ (0, mask.alpha[0]);
    }

    int masked = 0;

    for (const auto& t : p.triangles)
    {
        EXPECT_TRUE (t.paper);
        // Grain belongs to wood; on paper it stays at zero.
        EXPECT_EQ (0.0f, t.grain[0]);
        // A negative index means that the triangle has no mask and is solid over its whole area.
        masked += t.mask >= 0 ? 1 : 0;

        for (const auto& v : { t.vertex, t.vertex + t.edge1, t.vertex + t.edge2 })
            EXPECT_LE (v.y, p.tableY - 0.06 + 1e-9);
    }

    EXPECT_GT (masked, 0);
    // Curled pieces are cut out by their masks, and some triangles must be left that need none.
    EXPECT_GT ((int) p.triangles.size(), masked);
}

TEST (VeltraBoxSceneTest, TableSpotsKeepOffTheBoxAndTheBackWall)
{
    const auto prepared = prepare (box (146, 100, 2));
    const auto& p = sceneOf (prepared);
    // Passed by reference and advanced by every pick. Starting it anew inside the loop would give
    // the same spot for equal arguments.
    std::uint32_t state = 17;
    int found = 0;

    for (int i = 0; i < 400; ++i)
    {
        // Radii from 2 to 8, combined with two spreads and both values of the flag.
        const auto radius = 2.0 + (i % 7);
        const auto spot = pickTableSpot (radius, i % 2 == 0 ? 0.14 : 0.45, i % 3 == 0, state, p);

        // A pick may give up when it meets no free place, and its position must then not be used.
        if (! spot.found)
            continue;

        ++found;
        // The piece's radius and 16 of free room: a radius of 8 keeps the spot 24 away from the
        // box.
        const auto o = radius + 16;
        EXPECT_DOUBLE_EQ (p.tableY, spot.spot.y);
        EXPECT_GT (spot.spot.z, p.backdropZ + 30);
        // Unlike the larger leftovers, these spots may lie behind the box, so all four sides of
        // its footprint are tested.
        EXPECT_FALSE (spot.spot.x > p.partsMinX - o && spot.spot.x < p.partsMaxX + o && spot.spot.z > -o && spot.spot.z < p.partsMaxZ + o);
        EXPECT_GE (spot.pile, 0.0);
        EXPECT_LE (spot.pile, 1.0);
    }

    // At least three in four picks have to succeed, or the checks above would hold simply because
    // most were skipped.
    EXPECT_GT (found, 300);
}
