/*
 * Checks how the picture of a sheet's surface is made from a VeltraDesign: its size in pixels, the
 * seeded relief, the wood texture that is turned, scaled, tiled and tinted, and the final fill.
 * The tests also follow the caching, as finished pictures are kept in the design with a key naming
 * their inputs, and relief can be found again by another design. Comparing two juce::Image objects
 * with == asks whether they share the same pixel data, so those checks prove reuse and not just
 * equal looks. The last tests load wood by name from a temporary resource pack and save designs
 * whose wood is missing.
 */
#include "design/VeltraSheetSurface.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A texture whose every pixel differs from its neighbours, so turns and tiles show. */
    juce::Image gradientTexture (int width, int height)
    {
        // The pixels need no clearing, because the loop below writes every one of them.
        juce::Image image (juce::Image::ARGB, width, height, false);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 % 256), (juce::uint8) (y * 5 % 256), (juce::uint8) ((x + y) % 256)));

        return image;
    }

    // The texture is left blank, since only its size matters for raster sizes and keys. Tests that
    // look at pixels put a gradient in its place.
    VeltraDesign woodDesign (double widthMM, double heightMM, int textureWidth, int textureHeight)
    {
        VeltraDesign design;
        design.widthMM = widthMM;
        design.heightMM = heightMM;
        design.woodName = "test_wood";
        design.woodImage = juce::Image (juce::Image::ARGB, textureWidth, textureHeight, true);
        design.useWood = true;
        return design;
    }

    juce::MemoryBlock pngBytes (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** Serves a pack holding one wood texture while it lives. */
    struct ScopedWoodPack
    {
        ScopedWoodPack (const juce::String& name, const juce::Image& texture)
        {
            KvResourcePackWriter writer;
            writer.addItem ("WoodTextures", name + ".png", pngBytes (texture));
            juce::MemoryOutputStream out;
            EXPECT_TRUE (writer.writeTo (out));
            // Shared with the stream source below, because the streams read these bytes without
            // copying them. The block lives as long as the source is installed.
            auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
            setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
            // The index is read through the source, so the source has to be set first, here and in
            // the destructor.
            loadResourcePackIndex();
        }

        ~ScopedWoodPack()
        {
            setResourcePackStreamSource (nullptr);
            loadResourcePackIndex();
        }
    };

    // The deviation is the square root of the mean square minus the squared mean: for the values 0
    // and 2 that is sqrt(2 - 1) = 1. The image must hold one byte per pixel and must not be empty,
    // or the division gives no number.
    double channelMean (const juce::Image& relief, double& deviation)
    {
        double sum = 0.0, squares = 0.0;
        const juce::Image::BitmapData data (relief, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
            {
                const double v = *data.getPixelPointer (x, y);
                sum += v;
                squares += v * v;
            }

        const auto n = (double) data.width * data.height;
        const auto mean = sum / n;
        deviation = std::sqrt (squares / n - mean * mean);
        return mean;
    }
}

TEST (SheetSurface, SizesFollowThePitchAndThePixelLimit)
{
    struct Case
    {
        const char* what;
        double widthMM, heightMM;
        int textureWidth, textureHeight;    // 0: no wood
        float strength;
        bool horizontal;
        VeltraSurfaceSize expected;
    };

    // At 0.0975 mm per pixel, A4 wood would be about 3046 x 2154, or 6.56 million pixels. A scale
    // of 0.781 brings it to 2378 x 1682, just under the limit, and shrinks the 1000 x 2000 texture
    // equally, to 781 x 1562. Plain A4 at 0.15 mm gives 1980 x 1400, below the limit as it is.
    const Case cases[] = {
        { "A4 wood is limited to 4 million pixels", 297, 210, 1000, 2000, 0.5f, false, { 2378, 1682, 781, 1562 } },
        { "A4 plain with relief stays at 0.15 mm", 297, 210, 0, 0, 0.5f, false, { 1980, 1400, 0, 0 } },
        { "small wood keeps the texture's pixels", 100, 100, 1000, 2000, 0.0f, false, { 1026, 1026, 1000, 2000 } },
        { "horizontal grain swaps the texture", 100, 100, 1000, 2000, 0.0f, true, { 1026, 1026, 2000, 1000 } },
        { "plain without relief has no surface", 297, 210, 0, 0, 0.0f, false, { 1, 1, 0, 0 } },
        { "sizes below 0.001 mm count as 0.001 mm", 0.0, -5.0, 0, 0, 1.0f, false, { 1, 1, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        VeltraDesign design;
        design.widthMM = c.widthMM;
        design.heightMM = c.heightMM;
        design.surfaceStrength = c.strength;
        design.grainHorizontal = c.horizontal;

        // The design is new for each case, so a texture width of 0 leaves it without wood.
        if (c.textureWidth > 0)
        {
            design.woodImage = juce::Image (juce::Image::ARGB, c.textureWidth, c.textureHeight, true);
            design.useWood = true;
        }

        const auto size = surfaceRasterSize (design);
        EXPECT_EQ (size.width, c.expected.width) << c.what;
        EXPECT_EQ (size.height, c.expected.height) << c.what;
        EXPECT_EQ (size.textureWidth, c.expected.textureWidth) << c.what;
        EXPECT_EQ (size.textureHeight, c.expected.textureHeight) << c.what;
    }
}

TEST (SheetSurface, KeysNameEveryInputOfThePicture)
{
    auto design = woodDesign (297, 210, 1000, 2000);
    design.tintStrength = 0.25f;
    design.surfaceStrength = 0.5f;
    design.surfaceSeed = 7;
    // In order: wood in use, material colour, tint, relief strength, seed, size in pixels, size in
    // millimetres, texture size and grain direction. An input that is left out would let an
    // outdated picture pass as current.
    EXPECT_EQ (sheetSurfaceKey (design), "1:ffad824e:0.25:0.5:7:2378x1682:297.000000x210.000000:781x1562:v");

    // The smaller sheet stays below the pixel limit, so the texture keeps its full size, with its
    // sides swapped by the grain.
    design.widthMM = design.heightMM = 100.0;
    design.grainHorizontal = true;
    EXPECT_TRUE (sheetSurfaceKey (design).endsWith (":2000x1000:h"));

    // Without wood the tint does not count.
    design.useWood = false;
    EXPECT_TRUE (sheetSurfaceKey (design).startsWith ("0:ffad824e:0:0.5:7:")) << sheetSurfaceKey (design);

    // Names the seed and the sizes but neither strength nor colour, so a change to those can reuse
    // the relief.
    EXPECT_EQ (sheetReliefKey (design, 20, 10), "VeltraRelief/v2/7/20x10/100.000000x100.000000");
}

TEST (SheetSurface, ReliefTableLightensAndDarkensAroundTheMiddle)
{
    for (int v = 0; v < 256; ++v)
    {
        // 128 is neutral. At full strength a relief of 255 moves the value 100 to about 150, 0.325
        // of the way to white, and a relief of 0 takes it to about 67. The tolerance of 0.5 allows
        // for rounding.
        EXPECT_EQ (reliefAdjusted (v, 128, 1.0), v) << v;
        EXPECT_NEAR (reliefAdjusted (v, 255, 1.0), v + (255 - v) * 0.325, 0.5) << v;
        EXPECT_NEAR (reliefAdjusted (v, 0, 1.0), v * 0.67244, 0.5) << v;
        EXPECT_EQ (reliefAdjusted (v, 0, 0.0), v) << v;
    }
}

TEST (SheetSurface, ReliefIsSeededNormalisedAndCached)
{
    VeltraDesign design;
    design.widthMM = 60.0;
    design.heightMM = 40.0;
    design.surfaceStrength = 1.0f;
    design.surfaceSeed = 11;

    const auto size = surfaceRasterSize (design);
    const auto relief = sheetReliefImage (design, size.width, size.height);
    ASSERT_TRUE (relief.isValid());
    EXPECT_EQ (relief.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (relief.getWidth(), 400);
    EXPECT_EQ (relief.getHeight(), 267);

    double deviation = 0.0;
    // Whatever the seed produces is brought to a mean near 128, the neutral value, so the relief
    // does not make the sheet lighter or darker as a whole.
    EXPECT_NEAR (channelMean (relief, deviation), 128.0, 1.0);
    EXPECT_NEAR (deviation, 36.7, 1.5);

    // Asked again: the same picture, from the design's cache.
    EXPECT_TRUE (sheetReliefImage (design, size.width, size.height) == relief);

    // Another design with the same seed and size finds it in the process-wide cache.
    VeltraDesign twin = design;
    // The copy brings the first design's cached pictures along. Without this call the check would
    // never reach the process-wide cache.
    twin.clearSurfaceCache();
    EXPECT_TRUE (sheetReliefImage (twin, size.width, size.height) == relief);

    // Another seed: another relief.
    auto other = design;
    other.clearSurfaceCache();
    other.surfaceSeed = 12;
    const auto changed = sheetReliefImage (other, size.width, size.height);
    int differing = 0;

    // A sample of every seventh pixel in both directions, 2262 points, is enough to tell two
    // reliefs apart.
    for (int y = 0; y < size.height; y += 7)
        for (int x = 0; x < size.width; x += 7)
            differing += changed.getPixelAt (x, y).getAlpha() != relief.getPixelAt (x, y).getAlpha() ? 1 : 0;

    EXPECT_GT (differing, 100);
}

TEST (SheetSurface, APlainSheetIsItsColourThroughTheRelief)
{
    VeltraDesign design;
    design.widthMM = 30.0;
    design.heightMM = 20.0;
    design.surfaceStrength = 1.0f;
    // The three channels differ, so swapping them would show in the checks below.
    design.colour = juce::Colour (0xff804020);

    const auto surface = sheetSurfaceImage (design);
    ASSERT_TRUE (surface.isValid());
    EXPECT_EQ (surface.getWidth(), 200);
    // Left in the design by the call above, so it can only be read afterwards.
    const auto relief = design.reliefImage;
    ASSERT_TRUE (relief.isValid());

    for (int y = 0; y < surface.getHeight(); y += 13)
    {
        for (int x = 0; x < surface.getWidth(); x += 11)
        {
            const int j = relief.getPixelAt (x, y).getAlpha();
            const auto p = surface.getPixelAt (x, y);
            ASSERT_EQ (p.getAlpha(), 255);
            ASSERT_EQ (p.getRed(), reliefAdjusted (0x80, j, 1.0)) << x << "," << y;
            ASSERT_EQ (p.getGreen(), reliefAdjusted (0x40, j, 1.0));
            ASSERT_EQ (p.getBlue(), reliefAdjusted (0x20, j, 1.0));
        }
    }

    // Nothing changed: the same picture.
    EXPECT_TRUE (sheetSurfaceImage (design) == surface);

    // Without wood and relief the sheet is a plain colour fill.
    design.surfaceStrength = 0.0f;
    // A null image is the expected answer here, not a failure. The fill then carries the colour
    // itself.
    EXPECT_TRUE (sheetSurfaceImage (design).isNull());
    EXPECT_EQ (renderSheetSurface (design, {}).colour, design.colour);
}

TEST (SheetSurface, WoodIsTiledAndTintedTowardsTheMaterialColour)
{
    auto design = woodDesign (20, 10, 64, 32);
    design.woodImage = gradientTexture (64, 32);
    design.tintStrength = 0.0f;

    // 20 x 10 mm at 0.0975 mm: 205 x 103 pixels, the 64 x 32 texture repeated.
    const auto plain = sheetSurfaceImage (design);
    ASSERT_TRUE (plain.isValid());
    EXPECT_EQ (plain.getWidth(), 205);
    EXPECT_EQ (plain.getHeight(), 103);

    // The points include ones past the first tile and the sheet's last pixel, (204, 102), which
    // must show texture pixel (12, 6).
    for (auto [x, y] : { std::pair<int, int> { 0, 0 }, { 70, 5 }, { 130, 40 }, { 204, 102 } })
        EXPECT_EQ (plain.getPixelAt (x, y).getARGB(), design.woodImage.getPixelAt (x % 64, y % 32).getARGB()) << x << "," << y;

    // Full tint: the material colour scaled by each pixel's brightness against the mean.
    design.tintStrength = 1.0f;
    design.colour = juce::Colour (0xff6080a0);
    const auto tinted = sheetSurfaceImage (design);
    EXPECT_FALSE (tinted == plain);
    const auto mean = woodMeanBrightness (design, design.woodImage);

    for (auto [x, y] : { std::pair<int, int> { 3, 4 }, { 70, 5 }, { 130, 40 } })
    {
        const auto source = design.woodImage.getPixelAt (x % 64, y % 32);
        // Brightness is the plain sum of the three channels, the same unit as the mean, so a pixel
        // of mean brightness takes exactly the material colour.
        const auto k = source.getRed() + source.getGreen() + source.getBlue();
        const auto p = tinted.getPixelAt (x, y);
        // A pixel twice as bright as the mean would give 192, 256 and 320; the last two are held
        // at 255.
        EXPECT_NEAR (p.getRed(), std::min (255.0, k / mean * 0x60), 1.0);
        EXPECT_NEAR (p.getGreen(), std::min (255.0, k / mean * 0x80), 1.0);
        EXPECT_NEAR (p.getBlue(), std::min (255.0, k / mean * 0xa0), 1.0);
    }
}

TEST (SheetSurface, OnlyTheSeedChangingRebuildsReliefAndKeyButNotTheTile)
{
    auto design = woodDesign (297, 210, 100, 200);
    design.woodImage = gradientTexture (100, 200);
    design.surfaceStrength = 0.5f;
    design.surfaceSeed = 1;

    ASSERT_TRUE (sheetSurfaceImage (design).isValid());
    // These copies share the pixel data and keep it alive, so the comparisons below can tell a
    // kept picture from one made again.
    const auto tile = design.tileImage;
    const auto relief = design.reliefImage;
    const auto key = design.surfaceKey;
    ASSERT_TRUE (tile.isValid());
    EXPECT_EQ (tile.getWidth(), 78);
    // The 100 x 200 texture is scaled by the same 0.781 as the sheet, which gives 78 x 156.
    EXPECT_EQ (tile.getHeight(), 156);

    design.surfaceSeed = 2;
    ASSERT_TRUE (sheetSurfaceImage (design).isValid());
    EXPECT_TRUE (design.tileImage == tile);
    EXPECT_FALSE (design.reliefImage == relief);
    EXPECT_NE (design.surfaceKey, key);
}

TEST (SheetSurface, ResamplingTapsWrapAroundAndSumToOne)
{
    // Enlarging 2 -> 4: the first output reaches back across the edge to the last pixel.
    const auto up = resampleTaps (2, 4, 4);
    // One entry more than there are outputs: the taps of output i run from first[i] up to, but not
    // including, first[i + 1].
    ASSERT_EQ (up.first.size(), 5u);
    EXPECT_EQ (up.index[0], 1);
    // The centre of output 0 falls at 0.5 * 2 / 4 - 0.5 = -0.25, a quarter of the way from pixel 0
    // towards pixel -1, which wraps around to pixel 1.
    EXPECT_FLOAT_EQ (up.weight[0], 0.25f);
    EXPECT_EQ (up.index[1], 0);
    EXPECT_FLOAT_EQ (up.weight[1], 0.75f);

    struct Case { int n, m; };

    // Shrinking and enlarging, by whole and by uneven factors, and a size that stays the same.
    // Weights that did not add up to one would lighten or darken the wood.
    for (auto c : { Case { 4, 2 }, Case { 3, 7 }, Case { 1000, 781 }, Case { 7, 3 }, Case { 5, 5 } })
    {
        const auto taps = resampleTaps (c.n, c.m, c.m);

        for (int i = 0; i < c.m; ++i)
        {
            double sum = 0.0;

            for (int t = taps.first[(size_t) i]; t < taps.first[(size_t) i + 1]; ++t)
            {
                EXPECT_GE (taps.index[(size_t) t], 0);
                EXPECT_LT (taps.index[(size_t) t], c.n);
                sum += taps.weight[(size_t) t];
            }

            EXPECT_NEAR (sum, 1.0, 1e-5) << c.n << " -> " << c.m << " output " << i;
        }
    }

    // An even texture stays even through any scaling.
    VeltraDesign design;
    juce::Image flat (juce::Image::ARGB, 10, 6, false);
    flat.clear (flat.getBounds(), juce::Colour (0xff336699));
    // Asks for a 7 x 13 tile on a 5 x 20 raster. The width is cut to 5, as no more of the tile can
    // be seen, while the height stays at 13 and repeats.
    const auto scaled = tiledResample (design, flat, 7, 13, 5, 20);
    ASSERT_EQ (scaled.getWidth(), 5);
    ASSERT_EQ (scaled.getHeight(), 13);
    EXPECT_EQ (scaled.getPixelAt (4, 12).getARGB(), 0xff336699u);

    // The same request again comes from the tile cache; one of the texture's own size is the texture.
    EXPECT_TRUE (tiledResample (design, flat, 7, 13, 5, 20) == scaled);
    EXPECT_TRUE (tiledResample (design, flat, 10, 6, 3, 3) == flat);
}

TEST (SheetSurface, HorizontalGrainTurnsTheTextureClockwise)
{
    VeltraDesign design;
    design.grainHorizontal = true;
    const auto texture = gradientTexture (5, 3);
    const auto turned = grainRotatedWood (design, texture);
    ASSERT_EQ (turned.getWidth(), 3);
    ASSERT_EQ (turned.getHeight(), 5);

    // The top left pixel of the turned picture comes from the bottom left of the texture: (0, 0)
    // reads (0, 2).
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (turned.getPixelAt (x, y).getARGB(), texture.getPixelAt (y, 2 - x).getARGB());

    EXPECT_TRUE (grainRotatedWood (design, texture) == turned);

    design.grainHorizontal = false;
    EXPECT_TRUE (grainRotatedWood (design, texture) == texture);
    // Without a texture the mean is half of the largest channel sum, 765, so dividing by it stays
    // possible.
    EXPECT_DOUBLE_EQ (woodMeanBrightness (design, {}), 382.5);
}

TEST (SheetSurface, PaperFlipsMirrorTheFill)
{
    VeltraDesign design;
    design.widthMM = 4.0;
    design.heightMM = 2.0;
    // 4 x 2 mm at 0.0975 mm per pixel is 41 x 21 pixels, so one copy of the texture covers the
    // sheet and no seam disturbs the comparison.
    design.woodImage = gradientTexture (41, 21);
    design.useWood = true;

    // Reads the design by reference, so the flip set between the two calls takes effect.
    auto paint = [&design]
    {
        juce::Image target (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (target);
        juce::Path sheet;
        sheet.addRectangle (0.0f, 0.0f, 4.0f, 2.0f);
        fillSheetSurface (design, g, sheet, juce::AffineTransform::scale (10.0f));
        return target;
    };

    const auto straight = paint();
    design.paperFlipX = true;
    const auto mirrored = paint();

    // Compare column brightness far from both edges: x in one is 39 - x in the other.
    int matching = 0;
    // Red rises by 7 per texture column, so a tolerance of 12 allows for a shift of less than two
    // columns.
    for (int x = 5; x < 35; ++x)
        matching += std::abs (straight.getPixelAt (x, 10).getRed() - mirrored.getPixelAt (39 - x, 10).getRed()) <= 12 ? 1 : 0;

    // Without a flip only columns 19 and 20, next to the middle, would be expected to match.
    EXPECT_GE (matching, 25);
}

TEST (SheetSurface, WoodLoadsByNameFromThePackAndTheCache)
{
    VeltraDesign design;
    design.woodName = "kept";
    design.useWood = true;
    const auto earlier = juce::Image (juce::Image::ARGB, 2, 2, true);
    design.woodImage = earlier;

    // An empty name switches wood off and touches nothing else.
    EXPECT_TRUE (loadSheetWood (design, {}));
    EXPECT_FALSE (design.useWood);
    EXPECT_EQ (design.woodName, "kept");
    EXPECT_TRUE (design.woodImage == earlier);

    // A name nobody holds leaves the design as it was.
    EXPECT_FALSE (loadSheetWood (design, "no_such_wood_anywhere"));
    EXPECT_EQ (design.woodName, "kept");
    EXPECT_TRUE (design.woodImage == earlier);

    {
        // The pack lives only inside this block, so the load that follows it cannot be served from
        // there.
        ScopedWoodPack pack ("surface_test_wood", gradientTexture (8, 6));
        EXPECT_TRUE (loadSheetWood (design, "surface_test_wood"));
        EXPECT_TRUE (design.useWood);
        EXPECT_EQ (design.woodName, "surface_test_wood");
        EXPECT_EQ (design.woodImage.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (design.woodImage.getWidth(), 8);
    }

    // The pack is gone, but the framework's cache still holds the texture under its key.
    VeltraDesign again;
    EXPECT_TRUE (loadSheetWood (again, "surface_test_wood"));
    // The same pixel data, not a second copy read from somewhere.
    EXPECT_TRUE (again.woodImage == design.woodImage);
}

TEST (SheetSurface, ADesignWhoseWoodCannotBeLoadedKeepsTheNameThroughLoadAndSave)
{
    VeltraDesign design;
    design.woodName = "renamed_wood_texture";
    design.useWood = true;
    KvPropertySet set;
    design.saveToPropertySet (set);

    VeltraDesign loaded;
    // The loader is passed in as a function. It fails here because no pack holds that name, and
    // the load has to cope with that.
    loaded.loadFromPropertySet (set, loadSheetWood);
    EXPECT_EQ (loaded.woodName, "renamed_wood_texture");
    EXPECT_FALSE (loaded.useWood);
    EXPECT_TRUE (loaded.woodImage.isNull());

    KvPropertySet saved;
    loaded.saveToPropertySet (saved);
    EXPECT_EQ (saved.getValue ("DesignWood"), "renamed_wood_texture");
    // Wood is off in the loaded design but is saved as on, so saving while the texture is missing
    // does not lose the choice. The default given is the opposite of the expected value, so a key
    // that was not written fails the check.
    EXPECT_TRUE (saved.getBoolValue ("DesignUseWood", false));

    // A sheet saved with wood switched off stays off while its texture is missing.
    VeltraDesign plain;
    plain.woodName = "renamed_wood_texture";
    KvPropertySet plainSet;
    plain.saveToPropertySet (plainSet);
    VeltraDesign plainLoaded;
    plainLoaded.loadFromPropertySet (plainSet, loadSheetWood);
    KvPropertySet plainSaved;
    plainLoaded.saveToPropertySet (plainSaved);
    // Here too the default is the opposite, so the stored value must really be there and be false.
    EXPECT_FALSE (plainSaved.getBoolValue ("DesignUseWood", true));

    // When the texture is there again, the re-saved design has its wood in use again.
    ScopedWoodPack pack ("renamed_wood_texture", gradientTexture (4, 4));
    VeltraDesign restored;
    // Loads the set written while the texture was missing, not the first one, so it proves that
    // the whole round trip kept the wood.
    restored.loadFromPropertySet (saved, loadSheetWood);
    EXPECT_TRUE (restored.useWood);
    EXPECT_TRUE (restored.woodImage.isValid());
    EXPECT_FALSE (restored.woodAwaited);
}
