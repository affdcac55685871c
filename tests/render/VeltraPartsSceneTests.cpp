/*
 * Checks the path from a list of parts to a rendered picture. prepareParts drops unusable parts
 * and builds a scene with camera, light and one layer per remaining part; trace renders that
 * scene, and shadePartsRay gives the colour of a single ray. Tracing also writes the tints and the
 * bounce light into the scene, so tests that shade single rays against a layer trace first.
 * Several tests change the prepared scene, or build one by hand, to reach cases that prepareParts
 * does not produce.
 */
#include "render/VeltraAssemblyRender.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_FlatLay.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "render/RenderTestScenes.h"
#include "render/RenderThreadCap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VeltraAssemblyRender;
using RenderTestScenes::rgbBytes;
using Vector = VeltraRenderVector;
using RenderTestScenes::part;
using RenderTestScenes::rectangle;

namespace
{
    const juce::FillType oak { juce::Colour (0xffc89b6a) };

    // Gives the byte expected for a linear value without any dither, which is why comparisons with
    // traced pixels allow a difference of 1.
    int encodedByte (double linear)
    {
        return (int) std::lround (encodeSrgb (std::clamp (linear, 0.0, 1.0)) * 255.0);
    }
}

TEST (VeltraPartsSceneTest, NothingUsableGivesNoScene)
{
    struct Case { const char* what; std::vector<VeltraAssemblyPart> parts; };
    const Case cases[] = {
        { "no parts", {} },
        { "empty outline", { part (0, {}, oak, 0, 3) } },
        { "front equals back", { part (0, rectangle (0, 0, 10, 10), oak, 3, 3) } },
        { "front above back", { part (0, rectangle (0, 0, 10, 10), oak, 4, 3) } },
        { "not a number", { part (0, rectangle (0, 0, 10, 10), oak, std::nan (""), 3) } },
        { "only a line", { part (0, rectangle (0, 0, 10, 0), oak, 0, 3) } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nullptr, prepareParts (c.parts, 2400, 4)) << c.what;

    // A depth beyond any real box still gives a scene of a defined size.
    const auto deep = prepareParts ({ part (0, rectangle (0, 0, 10, 10), oak, 0, 1e300) }, 600, 1);
    ASSERT_NE (nullptr, deep);
    EXPECT_EQ (600, std::max (deep->imageWidth, deep->imageHeight));
    EXPECT_GT (std::min (deep->imageWidth, deep->imageHeight), 0);

    // One usable part among unusable ones is enough.
    const std::vector<VeltraAssemblyPart> mixed { part (0, {}, oak, 0, 3), part (0, rectangle (0, 0, 10, 10), oak, 0, 3) };
    // Unusable parts are left out instead of leaving empty layers, so a layer's index can differ
    // from its part's index: layer 0 here comes from the second part.
    const auto scene = prepareParts (mixed, 2400, 4);
    ASSERT_NE (nullptr, scene);
    EXPECT_EQ (1u, scene->layers.size());
}

TEST (VeltraPartsSceneTest, PictureSizeSamplesResolutionAndAspectFollowTheLayout)
{
    // A height of 0 means that only a nearly square picture is expected, not an exact height.
    struct Case { double w, h; int size, samples; int width, height, samplesPerAxis; double pixelsPerMM; };
    // Size is kept within 64 to 8192 and samples within 1 to 8. Raster resolution is 0.62 x size /
    // longer side, kept within 2 to 14: 0.62 x 2400 / 300 = 4.96 passes unchanged, while 0.62 x
    // 2400 / 2000 = 0.744 becomes 2. The aspect stays within 0.8 to 1.6, so the size goes to the
    // longer side and the other follows: 2400 / 1.6 = 1500, 2400 x 0.8 = 1920.
    const Case cases[] = {
        // Square layouts come out a little wider than tall: the shadow falls further along x.
        { 100, 100, 10, 4, 64, 0, 4, 2 },                   // size 10 gives 64 (and 0.62 x 64 / 100 is below 2)
        { 100, 100, 64, 4, 64, 0, 4, 2 },
        { 100, 100, 8192, 4, 8192, 0, 4, 14 },
        { 100, 100, 10000, 4, 8192, 0, 4, 14 },             // 10000 gives 8192
        { 100, 100, 2400, 0, 2400, 0, 1, 14 },              // samples 0 give 1
        { 100, 100, 2400, 1, 2400, 0, 1, 14 },
        { 100, 100, 2400, 8, 2400, 0, 8, 14 },
        { 100, 100, 2400, 20, 2400, 0, 8, 14 },             // 20 give 8
        { 100, 50, 2400, 4, 2400, 1500, 4, 14 },               // 0.62 x 2400 / 100 = 14.88 is limited to 14
        { 2000, 100, 2400, 4, 2400, 1500, 4, 2 },           // wide: aspect 1.6
        { 100, 2000, 2400, 4, 1920, 2400, 4, 2 },           // tall: aspect 0.8
        { 300, 300, 2400, 4, 2400, 0, 4, 0.62 * 2400 / 300 },
    };

    for (const auto& c : cases)
    {
        const auto scene = prepareParts ({ part (0, rectangle (0, 0, c.w, c.h), oak, 0, 3) }, c.size, c.samples);
        ASSERT_NE (nullptr, scene);

        EXPECT_EQ (c.width, scene->imageWidth) << c.w << "x" << c.h << " at " << c.size;

        if (c.height > 0)
            EXPECT_EQ (c.height, scene->imageHeight) << c.w << "x" << c.h;
        else
            EXPECT_GT (scene->imageHeight, 0.98 * scene->imageWidth) << c.w << "x" << c.h;

        EXPECT_EQ (c.samplesPerAxis, scene->samplesPerAxis);
        EXPECT_NEAR (c.pixelsPerMM, scene->layers[0].raster->pixelsPerUnit, 1e-9);
    }
}

TEST (VeltraPartsSceneTest, SceneHoldsLightCameraAndLayersOfTheParts)
{
    const auto scene = prepareParts ({ part (0, rectangle (10, 20, 100, 60), oak, 0, 3) }, 600, 2);
    ASSERT_NE (nullptr, scene);

    EXPECT_FALSE (scene->perspective);
    EXPECT_EQ (srgbToLinearTable(), scene->srgbToLinear);
    EXPECT_NEAR (1.0, scene->lightDirection.length(), 1e-12);
    EXPECT_NEAR (0.0, scene->lightDirection.dot (scene->lightAxisU), 1e-12);
    EXPECT_NEAR (0.0, scene->lightAxisU.dot (scene->lightAxisV), 1e-12);
    EXPECT_NEAR (0.42 * 0.6, scene->floorBounceColour.x, 1e-12);
    EXPECT_EQ (50.0, scene->occlusionRange);                            // half the larger side, at least 30
    // The bounce light and the layer's tint are still zero at this stage, because trace fills them
    // in.
    EXPECT_EQ (0.0, scene->bounceColour.length());
    // The camera looks straight down at the table, so the eye must be above the layer's upper face
    // at 3.
    EXPECT_EQ (-1.0, scene->forward.z);
    EXPECT_GT (scene->eye.z, 3.0);

    // The eye stands over the layout's centre; the shadow tips and their mirrors widen the view evenly.
    EXPECT_NEAR (60.0, scene->eye.x, 1e-9);
    EXPECT_NEAR (50.0, scene->eye.y, 1e-9);
    EXPECT_NEAR (0.0, scene->viewCentreX, 1e-9);
    EXPECT_NEAR (0.0, scene->viewCentreY, 1e-9);

    const auto& layer = scene->layers[0];
    // Front is the height of the face nearer the table and back that of the face nearer the
    // camera, so back is the larger of the two.
    EXPECT_EQ (0.0, layer.front);
    EXPECT_EQ (3.0, layer.back);
    // A layer's extent is that of its raster, which is a whole number of pixels, and so need not
    // match the outline's bounds exactly.
    EXPECT_DOUBLE_EQ (layer.raster->originX, layer.x0);
    EXPECT_DOUBLE_EQ (layer.raster->originY + layer.raster->height / layer.raster->pixelsPerUnit, layer.y1);
    EXPECT_FALSE (layer.hasEdge);
    EXPECT_EQ (nullptr, layer.edgeRaster);
    EXPECT_EQ (0.0, layer.tint.length());
    EXPECT_EQ (-1, layer.panels[0]);
}

TEST (VeltraPartsSceneTest, EqualPartsShareARasterAndWallsGetEdgeStrips)
{
    // The spacers match in outline, fill and kind and differ only in depth, which does not stop
    // them from sharing. They need not be neighbours either: index 3 shares with 0 and 1 across
    // another part.
    const auto spacer = RenderTestScenes::withOpenings (rectangle (0, 0, 120, 90), rectangle (6, 6, 108, 78));
    std::vector<VeltraAssemblyPart> parts {
        part (0, spacer, oak, 0, 3),
        part (0, spacer, oak, 6, 9),
        part (0, rectangle (0, 0, 120, 90), oak, 3, 6),
        part (0, spacer, oak, 12, 15),
        part (1, spacer, oak, 15, 18),                           // differs only in kind
        part (1, rectangle (-3, 0, 3, 300), oak, 0, 40),         // a 3 x 300 mm wall from 0 to 40
    };

    const auto scene = prepareParts (parts, 600, 1);
    ASSERT_NE (nullptr, scene);
    ASSERT_EQ (6u, scene->layers.size());

    const auto& l = scene->layers;
    EXPECT_EQ (l[0].raster, l[1].raster);
    EXPECT_EQ (l[0].raster, l[3].raster);
    EXPECT_NE (l[0].raster, l[2].raster);
    EXPECT_NE (l[0].raster, l[4].raster);
    // One raster serves the three spacers; the full sheet, the spacer of kind 1 and the wall have
    // one each.
    EXPECT_EQ (4u, distinctRasters (l).size());

    const auto& wall = l[5];
    ASSERT_NE (nullptr, wall.edgeRaster);
    EXPECT_TRUE (wall.hasEdge);
    EXPECT_FALSE (wall.edgeAlongX);
    // The strip starts at the wall's lowest coordinate along its long axis. That is y = 0 here,
    // not the wall's x of -3.
    EXPECT_EQ (0.0, wall.edgeStart);
    const auto e = wall.edgeRaster->pixelsPerUnit;
    // The strip spans the wall's length by its depth, 300 by 40. Its size is a whole number of
    // pixels, so it may be off by up to one pixel, 1 / e mm.
    EXPECT_NEAR (300.0, wall.edgeRaster->width / e, 1.0 / e);
    EXPECT_NEAR (40.0, wall.edgeRaster->height / e, 1.0 / e);

    EXPECT_TRUE (l[4].hasEdge);
    EXPECT_TRUE (l[4].edgeAlongX);          // 120 wide, 90 tall
    EXPECT_EQ (0.0, l[4].edgeStart);
    EXPECT_FALSE (l[0].hasEdge);
}

TEST (VeltraPartsSceneTest, EmptyOrDeferredScenesGiveNoPicture)
{
    EXPECT_FALSE (trace (nullptr).isValid());

    // The two deferred scenes are set and removed in turn, so that each is shown to block the
    // picture alone as well as together. Once both are gone, the same scene traces normally.
    auto box = prepareParts ({ part (0, rectangle (0, 0, 10, 10), oak, 0, 3) }, 64, 1);
    box->boxScene = std::make_unique<Photographer>();
    EXPECT_FALSE (trace (box).isValid());

    box->flatLayScene = std::make_unique<FlatLay>();
    EXPECT_FALSE (trace (box).isValid());

    box->boxScene = nullptr;
    EXPECT_FALSE (trace (box).isValid());

    box->flatLayScene = nullptr;
    const auto picture = trace (box);
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (juce::Image::RGB, picture.getFormat());
    EXPECT_EQ (64, picture.getWidth());
}

TEST (VeltraPartsSceneTest, RaysThatMissEverythingShowTheSkyTimesTheVignette)
{
    // Built by hand without layers, so that each ray meets only sky or table.
    auto scene = std::make_shared<Prepared>();
    scene->skyColour = { 0.328, 0.36, 0.4 };
    scene->perspective = true;
    scene->imageWidth = 24;
    scene->imageHeight = 16;
    scene->samplesPerAxis = 2;
    scene->halfWidth = 0.8;
    scene->halfHeight = 0.5;

    // Standing on the table, looking level: the upper half sees the sky, the lower half the table.
    scene->eye = { 0, 0, 5 };
    scene->forward = { 1, 0, 0 };
    // Right is forward x up: looking along +x with z up, it points to -y.
    scene->right = { 0, -1, 0 };
    scene->up = { 0, 0, 1 };
    scene->lightDirection = { 0, 0, 1 };
    scene->lightColour = { 0.8, 0.8, 0.8 };
    scene->floorColour = { 0.6, 0.59, 0.57 };
    scene->floorBounceColour = { 0.25, 0.25, 0.24 };

    const auto picture = trace (scene);
    ASSERT_TRUE (picture.isValid());

    for (int y = 0; y < scene->imageHeight / 2; ++y)
        for (int x = 0; x < scene->imageWidth; ++x)
        {
            // u and v run from -1 to 1 across the picture and are taken at the pixel's centre, so
            // all its samples share one vignette factor. At pixel (0, 0), u = -0.958 and v =
            // -0.938, giving 1 - 0.07 x 1.797 = 0.874. The factor applies to linear light, before
            // encoding.
            const auto u = (x + 0.5) * 2.0 / 24 - 1.0, v = (y + 0.5) * 2.0 / 16 - 1.0;
            const auto vignette = 1.0 - 0.07 * (u * u + v * v);
            const auto pixel = picture.getPixelAt (x, y);

            EXPECT_NEAR (encodedByte (0.328 * vignette), pixel.getRed(), 1) << x << "," << y;
            EXPECT_NEAR (encodedByte (0.36 * vignette), pixel.getGreen(), 1) << x << "," << y;
            EXPECT_NEAR (encodedByte (0.4 * vignette), pixel.getBlue(), 1) << x << "," << y;
        }

    // Below the horizon, the table lit from straight above: far brighter than the sky.
    for (int y = scene->imageHeight / 2 + 1; y < scene->imageHeight; ++y)
        for (int x = 0; x < scene->imageWidth; ++x)
            EXPECT_GT (picture.getPixelAt (x, y).getRed(), encodedByte (0.5)) << x << "," << y;
}

TEST (VeltraPartsSceneTest, TableUnderALayerLosesTheKeyLightButKeepsAmbientLight)
{
    auto scene = prepareParts ({ part (0, rectangle (0, 0, 40, 40), oak, 10, 13) }, 64, 1);
    ASSERT_NE (nullptr, scene);
    trace (scene);      // sets the tints and the bounce light

    const double samples[4] = { 0.3, 0.6, 0.4, 0.2 };
    const Vector down { 0, 0, -1 };

    // From just under the sheet: the table below is in its shadow.
    const auto shaded = shadePartsRay (*scene, { 20, 20, 5 }, down, samples);
    // The open point is 160 mm beyond the sheet's edge on both axes. It uses the same four sample
    // numbers, so the random choices do not differ between the two rays.
    const auto open = shadePartsRay (*scene, { 200, 200, 5 }, down, samples);

    EXPECT_GT (shaded.x, 0.0);                       // ambient light still arrives
    EXPECT_LT (shaded.x, 0.5 * open.x);              // but the key light does not

    // The same point without the layer is lit like open table.
    auto bare = prepareParts ({ part (0, rectangle (0, 0, 40, 40), oak, 10, 13) }, 64, 1);
    bare->layers.clear();
    const auto unshaded = shadePartsRay (*bare, { 20, 20, 5 }, down, samples);
    EXPECT_GT (unshaded.x, 2.0 * shaded.x);
}

TEST (VeltraPartsSceneTest, DegenerateLightAndSampleCountsStayDefined)
{
    const std::vector<VeltraAssemblyPart> parts { part (0, rectangle (0, 0, 20, 20), oak, 0, 3) };

    // Zero samples per axis trace as one.
    auto zero = prepareParts (parts, 64, 1);
    // prepareParts raises a count of 0 to 1, so the field is set directly to test how trace itself
    // handles zero.
    zero->samplesPerAxis = 0;
    auto one = prepareParts (parts, 64, 1);
    EXPECT_EQ (rgbBytes (trace (one)), rgbBytes (trace (zero)));

    // A table colour that is not a number gives black table pixels, never undefined bytes; the part is unchanged.
    auto broken = prepareParts (parts, 64, 1);
    // Converting a NaN to an integer is undefined in C++, so the trace has to catch it before it
    // writes bytes. Infinity must also end up as 0, not as full brightness. The floor's bounce
    // colour is left alone, so light reflected onto the part keeps its normal value.
    broken->floorColour = { std::numeric_limits<double>::quiet_NaN(), 0.5, std::numeric_limits<double>::infinity() };
    const auto picture = trace (broken), reference = trace (one);
    ASSERT_TRUE (picture.isValid());

    ASSERT_EQ (reference.getBounds(), picture.getBounds());
    const auto last = picture.getHeight() - 1;

    // The two opposite corners show the table, while the pixel near the centre compared below
    // shows the part.
    for (const auto corner : { picture.getPixelAt (0, 0), picture.getPixelAt (63, last) })
    {
        EXPECT_EQ (0, corner.getRed());
        EXPECT_GT (corner.getGreen(), 0);       // that channel is still a number
        EXPECT_EQ (0, corner.getBlue());
    }

    EXPECT_EQ (reference.getPixelAt (32, last / 2), picture.getPixelAt (32, last / 2));
}

TEST (VeltraPartsSceneTest, AssembledBoxIsTheSamePictureOnEveryRunAndThreadCount)
{
    for (const int samples : { 1, 2 })
    {
        auto scene = prepareParts (RenderTestScenes::threeSheetBox(), 64, samples);
        ASSERT_NE (nullptr, scene);
        EXPECT_EQ (12u, scene->layers.size());
        EXPECT_EQ (10u, distinctRasters (scene->layers).size());      // three spacers, one raster

        std::vector<std::uint8_t> reference;
        {
            // The cap lives only inside this block, so the second trace below runs without it.
            RenderThreadCap cap (1);
            reference = rgbBytes (trace (scene));
        }

        ASSERT_FALSE (reference.empty());
        // Tracing writes into the scene, so a second run also shows that the tints and bounce
        // light are set afresh and do not add up.
        EXPECT_EQ (reference, rgbBytes (trace (scene))) << "traced twice";

        for (const int threads : { 2, 4, 8 })
        {
            RenderThreadCap cap (threads);
            EXPECT_EQ (reference, rgbBytes (trace (scene))) << threads << " threads, " << samples << " samples";
        }

        // A fresh scene from the same parts gives the same bytes too.
        EXPECT_EQ (reference, rgbBytes (trace (prepareParts (RenderTestScenes::threeSheetBox(), 64, samples))));

        // Something was drawn: the box differs from the bare table in the corner.
        const auto picture = trace (scene);
        EXPECT_NE (picture.getPixelAt (1, 1), picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2));
    }
}

TEST (VeltraPartsSceneTest, WallsShowTheirStripOnLongSidesAndCutEdgesAtTheirEnds)
{
    // A red wall 100 mm long along x whose side strip is blue, so the two looks tell apart.
    auto scene = prepareParts ({ part (1, rectangle (0, 0, 100, 4), juce::FillType (juce::Colours::red), 0, 20) }, 64, 1);
    ASSERT_NE (nullptr, scene);
    auto& wall = scene->layers[0];
    ASSERT_TRUE (wall.hasEdge && wall.edgeAlongX);
    // The strip made by prepareParts has the wall's own red, so it is swapped for one of the same
    // 100 by 20 extent before tracing.
    wall.edgeRaster = makeFillRaster (juce::FillType (juce::Colours::blue), 100, 20, 2);
    // Without a trace the tint would still be zero and the top face would have no colour to show.
    trace (scene);

    const double samples[4] = { 0.5, 0.5, 0.5, 0.5 };

    struct Case { const char* what; Vector origin, direction; bool showsStrip; };
    // Each ray is aimed at the middle of a face: the side rays meet the wall at half its height of
    // 20, and the end-on rays at half its thickness, y = 2.
    const Case cases[] = {
        { "long side from -y", { 50, -20, 10 }, { 0, 1, 0 }, true },
        { "long side from +y", { 50, 30, 10 }, { 0, -1, 0 }, true },
        { "end-on from -x", { -20, 2, 10 }, { 1, 0, 0 }, false },
        { "end-on from +x", { 130, 2, 10 }, { -1, 0, 0 }, false },
        { "top face", { 50, 2, 40 }, { 0, 0, -1 }, false },       // an edge layer's top shows its tint
    };

    for (const auto& c : cases)
    {
        const auto colour = shadePartsRay (*scene, c.origin, c.direction, samples);
        EXPECT_GT (colour.x + colour.z, 0.0) << c.what;
        // Lighting changes the brightness, so only the stronger channel is compared: blue for the
        // strip, red for the wall's own colour.
        EXPECT_EQ (c.showsStrip, colour.z > colour.x) << c.what;
    }
}

TEST (VeltraPartsSceneTest, EachPixelIsItsSamplesShadedOneByOne)
{
    // The trace adds each pixel's angles to a table of the samples'; shading every sample
    // from its own angles must give the same pixel, to within a rounding flip of the byte.
    auto scene = prepareParts (RenderTestScenes::threeSheetBox(), 48, 3);
    ASSERT_NE (nullptr, scene);
    // This must come before the single rays below, so that they see the same tints and bounce
    // light as the picture.
    const auto picture = trace (scene);
    ASSERT_TRUE (picture.isValid());

    const auto width = scene->imageWidth, height = scene->imageHeight, n = scene->samplesPerAxis, count = n * n;
    const auto fraction = [] (double v) { return v - std::floor (v); };
    int checked = 0;

    for (int y = 0; y < height; y += 5)
        for (int x = 0; x < width; x += 3)
        {
            // These constants and the order of the steps repeat the trace's own random numbers; a
            // change to its hashing or sample pattern has to be made here as well.
            const auto h = hash32 ((std::uint32_t) x * 0x9E3779B1u ^ (0x165667B1u + (std::uint32_t) y * 0x85EBCA77u));
            // The top 24 bits divided by 2^24 stay below 1, so (j + r0) / count stays inside
            // stratum j and below 1.
            const auto r0 = (double) (h >> 8) * (1.0 / 16777216.0);
            const std::uint32_t key = h * 0x9E3779B1u;
            const auto r1 = hashUnit (key ^ 0x9C423228u), r2 = hashUnit (key ^ 0x222DFC9Fu), r3 = hashUnit (key ^ 0xA819C716u);
            Vector sum;

            for (int j = 0; j < count; ++j)
            {
                // Pairs each sample with a different stratum for its second pair of numbers. 7 and
                // 9 share no factor, so each stratum comes up once: j = 0 to 8 gives 3, 1, 8, 6,
                // 4, 2, 0, 7, 5.
                const auto i = (3 + 7 * j) % count;
                // Adding a per-pixel offset and keeping the fraction shifts the radical inverse
                // sequence round the unit interval, so neighbouring pixels do not repeat one
                // pattern.
                const double samples[4] = { (j + r0) / count, fraction (radicalInverse ((std::uint32_t) j) + r1),
                                            (i + r2) / count, fraction (radicalInverse ((std::uint32_t) i) + r3) };
                // Sample j sits at the centre of its cell in an n x n grid, with j % n as column
                // and j / n as row: for n = 3, j = 4 is column 1, row 1, the middle of the pixel.
                const auto planeX = ((x + ((j % n) + 0.5) / n) * 2.0 / width - 1.0) * scene->halfWidth + scene->viewCentreX;
                const auto planeY = ((y + ((j / n) + 0.5) / n) * 2.0 / height - 1.0) * scene->halfHeight + scene->viewCentreY;
                // The view is not in perspective, so the origin moves over the image plane while
                // the direction stays the same. The up term is subtracted because picture rows
                // count downwards.
                sum += shadePartsRay (*scene, scene->eye + scene->right * planeX - scene->up * planeY, scene->forward, samples);
            }

            const auto u = (x + 0.5) * 2.0 / width - 1.0, v = (y + 0.5) * 2.0 / height - 1.0;
            const auto value = sum * ((1.0 - 0.07 * (u * u + v * v)) / count);
            // The dither is centred on zero and scaled to one byte step, so it shifts the rounding
            // without brightening the picture.
            const auto dither = (ditherUnit (x, y) - 0.5) / 255.0;
            const auto pixel = picture.getPixelAt (x, y);
            const double channels[3] = { value.x, value.y, value.z };
            const int bytes[3] = { pixel.getRed(), pixel.getGreen(), pixel.getBlue() };

            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR (bytes[c], quantiseLinear (std::clamp (channels[c], 0.0, 1.0), dither), 1) << x << "," << y << " channel " << c;

            ++checked;
        }

    // Makes sure the loops really compared pixels, since a picture with no rows or columns would
    // otherwise pass.
    EXPECT_GT (checked, 50);
}
