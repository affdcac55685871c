/*
 * Checks the pictures drawn for a craft export: the flat design, the print laid on its piece, the
 * product photo and the line art of an edge-lit panel. Most tests go through a scene, which
 * gathers what a style needs from the project and is then handed to the photo step along with a
 * design picture. The images are small synthetic ones, so sizes and single pixels can be worked
 * out by hand. Missing input is expected to give an invalid image rather than an error.
 */
#include "CraftTestProjects.h"

#include "export/VeltraCraftPictures.h"
#include "export/VeltraSvgExportOptions.h"
#include "render/VeltraAssemblyRender_EdgeLit.h"

#include <gtest/gtest.h>

namespace
{
    VeltraSvgExportOptions styled (int style)
    {
        VeltraSvgExportOptions o;
        o.style = style;
        return o;
    }

    // The image is created without clearing its memory, which is fine only because the next line
    // fills every pixel.
    juce::Image flat (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    // Despite the name, the orange block covers the left half of the top third only. Being uneven
    // in both directions, it shows up a picture that was flipped or turned.
    juce::Image halves (int w, int h)
    {
        auto image = flat (w, h, juce::Colours::navy);
        image.clear ({ 0, 0, w / 2, h / 3 }, juce::Colours::orange);
        return image;
    }
}

TEST (VeltraCraftPictures, TransferDesignPictureIsAt300DpiUpTo4000Pixels)
{
    struct Case { double w, h; int pw, ph; };
    // At 300 DPI 200 mm is 2362.2 pixels and 100 mm is 1181.1, both rounded up. 500 mm would need
    // 5906, so the long side is held to 4000 and the other follows in proportion: 300 / 500 x 4000
    // = 2400.
    const Case cases[] { { 200, 100, 2363, 1182 }, { 500, 300, 4000, 2400 } };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        project.addPlainSheet ("Sky");
        // The 64 is the size of the photo and must not shrink the design picture.
        const auto scene = makeCraftPictureScene (project, styled (VeltraSvgExportOptions::styleImageTransfer), 64);
        ASSERT_TRUE (scene.designPicture.isValid()) << c.w;
        EXPECT_EQ (scene.designPicture.getWidth(), c.pw) << c.w;
        EXPECT_EQ (scene.designPicture.getHeight(), c.ph) << c.w;
        // Outside the inset sheet nothing is painted, inside its colour is.
        EXPECT_EQ (scene.designPicture.getPixelAt (2, 2).getAlpha(), 0);
        EXPECT_EQ (scene.designPicture.getPixelAt (c.pw / 2, c.ph / 2).getAlpha(), 255);
    }

    // With no sheet there is nothing to draw, so the scene carries no design picture.
    ExportTestProject empty (200, 100);
    EXPECT_FALSE (makeCraftPictureScene (empty, styled (VeltraSvgExportOptions::styleImageTransfer), 64).designPicture.isValid());
}

TEST (VeltraCraftPictures, SeedAndGarmentFollowThePicture)
{
    using namespace VeltraCraftPictures;
    // A copy has its own pixel memory, so equal seeds show that the seed comes from the content
    // and not from the image object.
    const auto a = halves (90, 90);
    EXPECT_EQ (pictureSeed (a), pictureSeed (a.createCopy()));
    EXPECT_EQ (garmentColour (pictureSeed (a)), garmentColour (pictureSeed (a.createCopy())));
    EXPECT_NE (pictureSeed (a), pictureSeed (flat (90, 90, juce::Colours::navy)));

    // One flat colour must give one seed at whatever size, even 9 x 16, where the picture is
    // barely larger than the 64 samples taken.
    for (auto size : { 9, 50, 333 })
        EXPECT_EQ (pictureSeed (flat (size, size + 7, juce::Colours::teal)), pictureSeed (flat (20, 20, juce::Colours::teal))) << size;

    // FNV-1a over the 64 whole words of one colour.
    std::uint32_t h = 0x811c9dc5u;
    // The multiplication wraps at 32 bits, as the hash requires, and the colour goes in as one
    // ARGB word instead of byte by byte.
    for (int i = 0; i < 64; ++i)
        h = (h ^ 0xff008080u) * 16777619u;
    EXPECT_EQ (pictureSeed (flat (20, 20, juce::Colour (0xff008080))), h);
    // The two seeds have 5 and 12 above their low seven bits. Those bits are all zero in the first
    // and all set in the second, so the low bits must not affect the colour chosen.
    EXPECT_EQ (garmentColour (128u * 5u), juce::Colour (0xffb3262e));
    EXPECT_EQ (garmentColour (128u * 12u + 127u), juce::Colour (0xfff3f1ec));
}

TEST (VeltraCraftPictures, MirroredPrintIsTheMirrorOfThePlainOne)
{
    const auto design = halves (60, 30);
    juce::Path shape;
    // The ellipse is centred on the 100 x 50 page, so mirroring leaves the piece where it is and
    // only the design on it flips.
    shape.addEllipse (10, 5, 80, 40);
    juce::Path page;
    page.addRectangle (0, 0, 100, 50);

    const auto plain = printPicture (design, page, shape, false, 100, 50);
    const auto mirrored = printPicture (design, page, shape, true, 100, 50);
    ASSERT_TRUE (plain.isValid());
    // The size matches 240 pixels to the inch, rounded up: 944.9 becomes 945 and 472.4 becomes
    // 473.
    EXPECT_EQ (plain.getWidth(), 945);
    EXPECT_EQ (plain.getHeight(), 473);
    ASSERT_EQ (plain.getBounds(), mirrored.getBounds());

    const int w = plain.getWidth();
    for (int y = 5; y < plain.getHeight(); y += 37)
        for (int x = 3; x < w; x += 41)
            EXPECT_EQ (plain.getPixelAt (x, y).getARGB(), mirrored.getPixelAt (w - 1 - x, y).getARGB()) << x << ", " << y;

    // The picture reaches as far as the clip, the white piece no further than its shape.
    EXPECT_EQ (plain.getPixelAt (472, 236).getARGB(), juce::Colours::navy.getARGB());
    // Here the piece is also the clip, so the page corner, which the ellipse does not reach, must
    // stay transparent.
    const auto clipped = printPicture (design, shape, shape, false, 100, 50);
    EXPECT_EQ (clipped.getPixelAt (2, 2).getAlpha(), 0) << "outside the piece";
    // An empty design, an empty piece and a zero width are each enough to give no picture.
    EXPECT_FALSE (printPicture ({}, page, shape, false, 100, 50).isValid());
    EXPECT_FALSE (printPicture (design, page, {}, false, 100, 50).isValid());
    EXPECT_FALSE (printPicture (design, page, shape, false, 0, 50).isValid());
}

TEST (VeltraCraftPictures, PrintedStylesNeedTheDesignPictureTheSignDoesNot)
{
    ExportTestProject project (100, 150);
    CraftTest::addTwoSheets (project);

    // Style 7 is included although its scene holds a design picture of its own: the photo needs
    // the one passed in.
    for (int style : { 4, 5, 6, 7 })
        EXPECT_FALSE (craftPhoto (makeCraftPictureScene (project, styled (style), 64), {}).isValid()) << style;

    // The sign is drawn from the panel outlines, so it works without a picture. Its photo is 3 to
    // 2, hence 96 x 64.
    const auto sign = craftPhoto (makeCraftPictureScene (project, styled (VeltraSvgExportOptions::styleEdgeLit), 96), {});
    ASSERT_TRUE (sign.isValid());
    EXPECT_EQ (sign.getWidth(), 96);
    EXPECT_EQ (sign.getHeight(), 64);

    // A lightbox has no craft photo, even when a valid picture is supplied.
    EXPECT_FALSE (craftPhoto (makeCraftPictureScene (project, styled (VeltraSvgExportOptions::styleLightbox), 64), halves (10, 10)).isValid());

    const auto sticker = craftPhoto (makeCraftPictureScene (project, styled (VeltraSvgExportOptions::styleSticker), 64), halves (40, 60));
    ASSERT_TRUE (sticker.isValid());
    EXPECT_EQ (std::max (sticker.getWidth(), sticker.getHeight()), 64);
}

TEST (VeltraCraftPictures, EdgeLitSceneHasABaseOnlyWhenItIsCut)
{
    ExportTestProject project (100, 150);
    CraftTest::addTwoSheets (project);

    auto o = styled (VeltraSvgExportOptions::styleEdgeLit);
    // The requested picture size is held between 64 and 8192, so 20000 comes back as 8192 here and
    // 10 as 64 further down.
    const auto bare = makeCraftPictureScene (project, o, 20000);
    EXPECT_EQ (bare.pictureSize, 8192);
    EXPECT_EQ (bare.edgeLit.layers.size(), 2u);
    // A base length of zero is how the scene says that no base is cut, and the layout must then
    // leave it out.
    EXPECT_EQ (bare.edgeLit.baseLength, 0.0);
    EXPECT_FALSE (VeltraAssemblyRender::edgeLitLayout (bare.edgeLit, 200).hasBase);

    o.edgeLitBase = true;
    const auto based = makeCraftPictureScene (project, o, 10);
    EXPECT_EQ (based.pictureSize, 64);
    EXPECT_GT (based.edgeLit.baseLength, 0.0);
    EXPECT_GT (based.edgeLit.baseHeight, 0.0);
}

TEST (VeltraCraftPictures, LineArtIsTheOutlineStrokedWithTheEngraving)
{
    VeltraCraftLayer layer;
    layer.outline = ExportTest::rectangle (0, 0, 40, 20);

    // The stroke straddles the edge at x = 0. Points 0.2 inside and 0.3 outside are hit, 0.5
    // inside is not, and the middle stays open because the outline is not filled.
    const auto bare = edgeLitLineArt (layer);
    EXPECT_TRUE (bare.contains (0.2f, 10.0f));
    EXPECT_TRUE (bare.contains (-0.3f, 10.0f));
    EXPECT_FALSE (bare.contains (20.0f, 10.0f));
    EXPECT_FALSE (bare.contains (0.5f, 10.0f));

    // The engraving spans x 15 to 25 and y 5 to 15, so the point at 20, 10 that was open before is
    // now covered.
    layer.engraving = ExportTest::rectangle (15, 5, 10, 10);
    const auto engraved = edgeLitLineArt (layer);
    EXPECT_TRUE (engraved.contains (20.0f, 10.0f));
    EXPECT_TRUE (engraved.contains (0.2f, 10.0f));
}
