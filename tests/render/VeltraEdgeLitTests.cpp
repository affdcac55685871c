/*
 * Checks how a scene of lit panels is laid out and photographed, how a panel's path becomes
 * coverage values, and how a garment is drawn around a print. The layout tests read positions,
 * scales and brightness from edgeLitLayout directly. The picture tests use the layout to find the
 * pixels to look at in the result of edgeLitPhoto, so both calls must be given a matching scene
 * and the same size.
 */
#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_EdgeLit.h"
#include "render/VeltraPropSilhouette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VeltraAssemblyRender;

namespace
{
    juce::Path rect (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    // Each panel is the same rectangle over the middle 60 percent of the outline, (40, 20) to
    // (160, 80) at the default size, so panels differ by their place in the stack alone. Zero
    // panels leaves the outline but no layers.
    VeltraEdgeLitScene signOf (int panels, double w = 200, double h = 100)
    {
        VeltraEdgeLitScene scene;
        scene.outline = rect (0, 0, (float) w, (float) h);
        for (int i = 0; i < panels; ++i)
            scene.layers.push_back (rect ((float) (0.2 * w), (float) (0.2 * h), (float) (0.6 * w), (float) (0.6 * h)));
        return scene;
    }

    float luminance (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getPerceivedBrightness();
    }
}

TEST (VeltraEdgeLit, PictureSizeIsClampedAndTwoThirdsTall)
{
    struct Case { int size, width, height; };
    // The width is clamped first, and the height is two thirds of it, rounded to the nearest
    // pixel: 100 gives 66.67 and so 67, and 8192 gives 5461.33 and so 5461.
    const Case cases[] { { 100, 100, 67 }, { 3000, 3000, 2000 }, { 8192, 8192, 5461 }, { 20000, 8192, 5461 },
                         { 64, 64, 43 }, { 63, 64, 43 }, { 0, 64, 43 } };

    for (const auto& c : cases)
    {
        const auto layout = edgeLitLayout (signOf (1), c.size);
        EXPECT_EQ (layout.width, c.width) << c.size;
        EXPECT_EQ (layout.height, c.height) << c.size;
    }

    const auto photo = edgeLitPhoto (signOf (2), 100);
    ASSERT_TRUE (photo.isValid());
    EXPECT_EQ (photo.getWidth(), 100);
    EXPECT_EQ (photo.getHeight(), 67);
}

TEST (VeltraEdgeLit, RearPanelsAreDimmerSmallerAndRaised)
{
    const auto one = edgeLitLayout (signOf (1), 1200);
    ASSERT_EQ (one.panels.size(), 1u);
    EXPECT_DOUBLE_EQ (one.panels[0].brightness, 1.0);
    EXPECT_DOUBLE_EQ (one.panels[0].scale, one.m);
    // The outline's bottom centre stands at the centre of the panels' foot.
    const auto foot = juce::Point<float> (100.0f, 100.0f).transformedBy (one.panels[0].transform);
    EXPECT_NEAR (foot.x, one.cx, 1e-3);
    EXPECT_NEAR (foot.y, one.yB, 1e-3);

    const auto four = edgeLitLayout (signOf (4), 1200);
    ASSERT_EQ (four.panels.size(), 4u);
    // Panel 0 stands at the back and panel 3 in front. 0.512 is 0.8 cubed, which fits a loss of
    // one fifth for each of the three panels ahead of it.
    EXPECT_NEAR (four.panels[0].brightness, 0.512, 1e-12);
    EXPECT_NEAR (four.panels[0].scale / four.m, 1.0 - 0.036, 1e-12);
    EXPECT_DOUBLE_EQ (four.panels[3].brightness, 1.0);
    const auto rearFoot = juce::Point<float> (100.0f, 100.0f).transformedBy (four.panels[0].transform);
    EXPECT_NEAR (rearFoot.x - four.cx, 2.52 * four.m, 1e-2);
    EXPECT_NEAR (rearFoot.y - four.yB, -7.35 * four.m, 1e-2);
}

TEST (VeltraEdgeLit, StandOrBaseSize)
{
    struct Case { double w, h, baseLength, baseHeight; double E, F; };
    // Without a given base, the expected E is 0.86 of the width and F is 0.16 of the height up to
    // 40: 0.16 * 200 = 32, but 0.16 * 300 = 48 gives 40. A given base counts when both its length
    // and its height are set, so 160 by 0 falls back to 172 and 16.
    const Case cases[] {
        { 200, 100, 0, 0, 172, 16 },
        { 200, 300, 0, 0, 172, 40 },
        { 200, 200, 0, 0, 172, 32 },
        { 200, 100, 160, 17, 160, 17 },
        { 200, 100, 160, 0, 172, 16 },
    };

    for (const auto& c : cases)
    {
        auto scene = signOf (2, c.w, c.h);
        scene.baseLength = c.baseLength;
        scene.baseHeight = c.baseHeight;
        const auto layout = edgeLitLayout (scene, 300);
        EXPECT_NEAR (layout.E, c.E, 1e-9) << c.w << " x " << c.h;
        EXPECT_NEAR (layout.F, c.F, 1e-9) << c.w << " x " << c.h;
    }
}

TEST (VeltraEdgeLit, NothingToShowGivesNoPicture)
{
    EXPECT_FALSE (edgeLitPhoto (signOf (0), 100).isValid());

    auto flat = signOf (2);
    flat.outline = rect (0, 0, 100, 0);
    EXPECT_FALSE (edgeLitPhoto (flat, 100).isValid());

    auto empty = signOf (2);
    empty.outline.clear();
    EXPECT_FALSE (edgeLitPhoto (empty, 100).isValid());
}

TEST (VeltraEdgeLit, PanelsGlowAboveADarkRoom)
{
    const auto photo = edgeLitPhoto (signOf (2), 200);
    ASSERT_TRUE (photo.isValid());
    const auto layout = edgeLitLayout (signOf (2), 200);
    // Panel 1 is the front one of the two; the middle of its outline, (100, 50), is carried into
    // the picture to find a pixel on the lit panel.
    const auto centre = juce::Point<float> (100.0f, 50.0f).transformedBy (layout.panels[1].transform);

    EXPECT_GT (luminance (photo, (int) centre.x, (int) centre.y), 0.3f);
    EXPECT_LT (luminance (photo, 2, 2), 0.15f);
    EXPECT_LT (luminance (photo, 2, photo.getHeight() - 2), 0.15f);
}

TEST (VeltraEdgeLit, ABaseWithoutTextureShowsTheFlatWood)
{
    auto bare = signOf (1);
    bare.baseLength = 180;
    bare.baseHeight = 20;
    bare.ledColour = juce::Colour (0xff000000);

    auto textured = bare;
    juce::Image wood (juce::Image::RGB, 1, 1, false);
    wood.setPixelAt (0, 0, juce::Colour ((juce::uint8) 196, (juce::uint8) 170, (juce::uint8) 139));
    textured.baseTexture = wood;

    const auto a = edgeLitPhoto (bare, 200), b = edgeLitPhoto (textured, 200);
    const auto layout = edgeLitLayout (bare, 200);
    const int x = (int) layout.cx + 20, y = (int) std::ceil ((layout.yB + layout.yT) / 2);

    const auto ca = a.getPixelAt (x, y), cb = b.getPixelAt (x, y);
    EXPECT_NEAR (ca.getRed(), cb.getRed(), 3);
    EXPECT_NEAR (ca.getGreen(), cb.getGreen(), 3);
    EXPECT_NEAR (ca.getBlue(), cb.getBlue(), 3);
    // Two black or grey pictures would agree as well; this shows that the warm wood is really
    // there.
    EXPECT_GT (ca.getRed(), ca.getBlue());
}

TEST (VeltraEdgeLit, CoverageFillsThePathAndStrokesTheRim)
{
    std::vector<float> coverage;
    const auto area = panelCoverage (coverage, 40, 30, rect (10, 10, 20, 10), {}, CoverageMode::fill, 1.0);
    ASSERT_EQ (coverage.size(), 40u * 30u);
    // Values lie row by row, so 15 * 40 + 20 is pixel (20, 15), in the middle of the rectangle.
    EXPECT_FLOAT_EQ (coverage[15 * 40 + 20], 1.0f);
    EXPECT_FLOAT_EQ (coverage[5 * 40 + 5], 0.0f);
    EXPECT_TRUE (area.contains (juce::Rectangle<int> (10, 10, 20, 10)));

    // The buffer is used again, so the middle pixel, 1 after the fill, has to go back to 0.
    panelCoverage (coverage, 40, 30, rect (10, 10, 20, 10), {}, CoverageMode::rim, 10.0);
    EXPECT_FLOAT_EQ (coverage[15 * 40 + 20], 0.0f);
    EXPECT_GT (coverage[10 * 40 + 20], 0.9f);

    const auto outside = panelCoverage (coverage, 40, 30, rect (100, 100, 5, 5), {}, CoverageMode::fill, 1.0);
    EXPECT_TRUE (outside.isEmpty());
}

TEST (VeltraPropSilhouette, GarmentFollowsThePrint)
{
    juce::Image print (juce::Image::ARGB, 46, 62, false);
    print.clear (print.getBounds(), juce::Colours::red);

    const auto prop = drawPropSilhouette (print, juce::Colours::blue, 46, 62);
    const auto b = prop.outline.getBounds();
    EXPECT_NEAR (b.getWidth(), 116.0, 1e-3);
    EXPECT_NEAR (b.getHeight(), 125.0, 1e-3);
    EXPECT_TRUE (prop.engraving.isEmpty());

    const auto& fabric = prop.fill.image;
    ASSERT_EQ (fabric.getWidth(), 696);
    ASSERT_EQ (fabric.getHeight(), 750);

    struct Case { double x, y; bool printed; };
    // The print of 46 by 62 is centred at x = 58 and covers 35 to 81 across and 24 to 86 down; the
    // points lie one millimetre inside or outside its edges. They are scaled by the fabric's 6
    // pixels to the millimetre, 696 / 116.
    const Case cases[] { { 36, 25, true }, { 80, 85, true }, { 34, 50, false }, { 82, 50, false },
                         { 58, 23, false }, { 58, 87, false } };
    for (const auto& c : cases)
    {
        const auto colour = fabric.getPixelAt ((int) (c.x * 6), (int) (c.y * 6));
        EXPECT_EQ (colour.getRed() > 200, c.printed) << c.x << ", " << c.y;
        EXPECT_EQ (colour.getBlue() > 200, ! c.printed) << c.x << ", " << c.y;
    }

    // The fill maps fabric pixels back onto millimetres.
    const auto mm = juce::Point<float> (696.0f, 750.0f).transformedBy (prop.fill.transform);
    EXPECT_NEAR (mm.x, 116.0f, 1e-3);
    EXPECT_NEAR (mm.y, 125.0f, 1e-3);
}

TEST (VeltraPropSilhouette, UnitAndFabricEdgeCases)
{
    // 0.1 / 0.46 is about 0.22, so the unit is raised to 1, and not-a-number ends there too.
    EXPECT_DOUBLE_EQ (VeltraPropSilhouette::unitFor (0.1, 0.1), 1.0);
    EXPECT_NEAR (VeltraPropSilhouette::unitFor (300, 100), 300 / 0.46, 1e-9);
    EXPECT_DOUBLE_EQ (VeltraPropSilhouette::unitFor (std::nan (""), 0.0), 1.0);

    // The colour has an alpha of 0, yet the fabric must come out opaque with its red of 0x33 kept.
    const auto clear = drawPropSilhouette ({}, juce::Colour (0x00336699), 0.1, 0.1);
    ASSERT_TRUE (clear.fill.image.isValid());
    EXPECT_GE (clear.fill.image.getWidth(), 1);
    const auto middle = clear.fill.image.getPixelAt (clear.fill.image.getWidth() / 2, clear.fill.image.getHeight() - 1);
    EXPECT_EQ (middle.getAlpha(), 255);
    EXPECT_EQ (middle.getRed(), 0x33);

    // The seam is darker than the fabric beside it.
    const auto big = drawPropSilhouette ({}, juce::Colour (0xff808080), 46, 62);
    const auto seam = big.fill.image.getPixelAt ((int) (58 * 6), (int) (9.5 * 6));
    EXPECT_LT (seam.getRed(), 0x80);
}
