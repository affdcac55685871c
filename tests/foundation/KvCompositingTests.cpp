/*
 * Pins down the pixel arithmetic and the bounds handling of the compositing functions. Most tests
 * run a table of one-pixel pictures against results worked out by hand; the others sweep ranges of
 * alpha or check which pixels of a larger picture change. makeWord takes alpha, red, green and
 * blue, and the colours are not multiplied by alpha. Results are compared exactly, so even a
 * change of rounding fails.
 */
#include "foundation/KvCompositing.h"
#include "foundation/KvPixelMath.h"

#include <gtest/gtest.h>

using KvPixelMath::makeWord;

namespace
{
    KvImageRgbaBytes onePixel (std::uint32_t word)
    {
        KvImageRgbaBytes image (1, 1);
        image.setPixel (0, 0, word);
        return image;
    }

    KvImageAlphaByte oneByte (int value)
    {
        KvImageAlphaByte mask (1, 1);
        mask.rowPointer (0)[0] = (std::uint8_t) value;
        return mask;
    }

    const std::uint32_t opaqueWhite = makeWord (255, 255, 255, 255);
}

TEST (KvCompositing, NormalCompositeMatchesWorkedPixels)
{
    struct Case { const char* what; std::uint32_t destination, source, expected; };
    // Half over half: the destination keeps 128 * 127 / 255, rounded to 64, so alpha is 128 + 64 =
    // 192 and red is 200 * 64 / 192 = 66.7, cut to 66. With alpha 41 the colour 1 becomes 0 and 2
    // becomes 1, because multiplying by the single-precision reciprocal of 41 lands just below the
    // whole number and the fraction is dropped.
    const Case cases[] = {
        { "transparent source leaves the pixel", makeWord (90, 1, 2, 3), makeWord (0, 200, 200, 200), makeWord (90, 1, 2, 3) },
        { "opaque source replaces it", makeWord (90, 1, 2, 3), makeWord (255, 10, 20, 30), makeWord (255, 10, 20, 30) },
        { "half black over white", opaqueWhite, makeWord (128, 0, 0, 0), makeWord (255, 127, 127, 127) },
        { "over transparent keeps the source alpha", makeWord (0, 0, 0, 0), makeWord (41, 1, 2, 200), makeWord (41, 0, 1, 200) },
        { "half over half", makeWord (128, 200, 100, 0), makeWord (128, 0, 100, 200), makeWord (192, 66, 100, 133) },
    };

    for (const auto& c : cases)
    {
        auto destination = onePixel (c.destination);
        compositeNormal (destination, onePixel (c.source));
        EXPECT_EQ (destination.getPixel (0, 0), c.expected) << c.what;
    }
}

TEST (KvCompositing, MaskedCompositeMatchesWorkedPixels)
{
    struct Case { const char* what; std::uint32_t destination, source; int mask; std::uint32_t expected; };
    // The mask scales the source alpha before blending. A product of 254 * 1 is below 255 and
    // counts as nothing. Mask 128 with an opaque source gives alpha 128, so over opaque black 200
    // becomes 200 * 128 / 255 = 100.4, cut to 100, while over a transparent pixel the colour stays
    // whole and only alpha drops to 128.
    const Case cases[] = {
        { "mask 0 changes nothing", makeWord (77, 1, 2, 3), makeWord (255, 200, 200, 200), 0, makeWord (77, 1, 2, 3) },
        { "mask times alpha below 255 changes nothing", makeWord (77, 1, 2, 3), makeWord (254, 200, 200, 200), 1, makeWord (77, 1, 2, 3) },
        { "full mask copies an opaque source", makeWord (77, 1, 2, 3), makeWord (255, 10, 20, 30), 255, makeWord (255, 10, 20, 30) },
        { "half mask over opaque black", makeWord (255, 0, 0, 0), makeWord (255, 200, 100, 50), 128, makeWord (255, 100, 50, 25) },
        { "half mask over transparent", makeWord (0, 0, 0, 0), makeWord (255, 200, 100, 50), 128, makeWord (128, 200, 100, 50) },
    };

    for (const auto& c : cases)
    {
        auto destination = onePixel (c.destination);
        compositeMasked (destination, onePixel (c.source), oneByte (c.mask));
        EXPECT_EQ (destination.getPixel (0, 0), c.expected) << c.what;
    }
}

TEST (KvCompositing, PaintThroughMaskScalesTheColourAlpha)
{
    struct Case { const char* what; std::uint32_t destination, colour; int mask; std::uint32_t expected; };
    // Colour alpha and mask are interchangeable here: 128 through 255 and 255 through 128 both
    // leave 255 * 127 / 255 = 127 of the white. Alpha 1 through mask 200 gives a product of 200,
    // below 255, so the pixel is untouched.
    const Case cases[] = {
        { "mask 0 leaves the pixel", makeWord (9, 9, 9, 9), makeWord (255, 1, 2, 3), 0, makeWord (9, 9, 9, 9) },
        { "opaque colour, full mask", makeWord (9, 9, 9, 9), makeWord (255, 1, 2, 3), 255, makeWord (255, 1, 2, 3) },
        { "half alpha black over white", opaqueWhite, makeWord (128, 0, 0, 0), 255, makeWord (255, 127, 127, 127) },
        { "opaque black through a half mask", opaqueWhite, makeWord (255, 0, 0, 0), 128, makeWord (255, 127, 127, 127) },
        { "a faint colour through a faint mask vanishes", opaqueWhite, makeWord (1, 0, 0, 0), 200, opaqueWhite },
    };

    for (const auto& c : cases)
    {
        auto destination = onePixel (c.destination);
        paintThroughMask (destination, c.colour, oneByte (c.mask));
        EXPECT_EQ (destination.getPixel (0, 0), c.expected) << c.what;
    }
}

TEST (KvCompositing, FlattenOntoColourPutsTheColourBehind)
{
    struct Case { std::uint32_t pixel, colour, expected; };
    // The colour behind need not be opaque: a fully transparent pixel takes it over with its own
    // alpha, as with alpha 100 in the last case.
    const Case cases[] = {
        { makeWord (0, 50, 60, 70), opaqueWhite, opaqueWhite },
        { makeWord (128, 0, 0, 0), opaqueWhite, makeWord (255, 127, 127, 127) },
        { makeWord (255, 5, 6, 7), opaqueWhite, makeWord (255, 5, 6, 7) },
        { makeWord (0, 50, 60, 70), makeWord (100, 1, 2, 3), makeWord (100, 1, 2, 3) },
    };

    for (const auto& c : cases)
    {
        auto image = onePixel (c.pixel);
        flattenOntoColour (image, c.colour);
        EXPECT_EQ (image.getPixel (0, 0), c.expected);
    }

    KvImageRgbaBytes ramp (256, 1);
    for (int a = 0; a < 256; ++a)
        ramp.setPixel (a, 0, makeWord (a, 255 - a, a, 17));
    // Over an opaque colour the alpha must come out as exactly 255 for each of the 256 pixel
    // alphas; a rounding slip in the sum of the two shares would show as 254. The test reads alpha
    // from the lowest byte of the word.
    flattenOntoColour (ramp, makeWord (255, 30, 60, 90));
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ (ramp.getPixel (a, 0) & 255u, 255u) << "alpha " << a;
}

TEST (KvCompositing, MultiplyAlphaScalesByTheOtherAlpha)
{
    struct Case { int alpha, otherAlpha, expected; };
    // The product is divided by 255: 200 * 128 / 255 = 100.4 gives 100, and 255 * 1 / 255 gives 1.
    // The colours stay as they are, and the 99s of the other picture play no part.
    const Case cases[] = { { 200, 255, 200 }, { 200, 0, 0 }, { 200, 128, 100 }, { 255, 1, 1 } };

    for (const auto& c : cases)
    {
        auto image = onePixel (makeWord (c.alpha, 10, 20, 30));
        multiplyAlpha (image, onePixel (makeWord (c.otherAlpha, 99, 99, 99)));
        EXPECT_EQ (image.getPixel (0, 0), makeWord (c.expected, 10, 20, 30)) << c.alpha << " x " << c.otherAlpha;
    }
}

TEST (KvCompositing, RectanglesAndSmallerPicturesNeverReachOutside)
{
    struct Counts { int normal, masked, painted, multiplied; };
    // Rectangles include their far edges, so { 0, 0, 4, 3 } is 5 x 4 = 20 pixels. The 3 x 2 mask
    // under a rectangle starting at 1, 1 leaves columns 1 to 2 of row 1, which is 2 pixels, while
    // the unmasked functions reach 4 x 3 = 12. For { 7, 0, 9, 3 }, multiplyAlpha ends on column 4
    // with 4 rows, hence 4.
    struct Case { const char* what; KvPixelRect rect; int sourceWidth, sourceHeight, maskWidth, maskHeight; Counts expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The destination is 5 x 4. Compositing takes its rectangle as given and cuts it to
    // the pictures; multiplyAlpha clamps it first, so a null one means everything and
    // one outside collapses onto the nearest edge.
    const Case cases[] = {
        { "whole rectangle", { 0, 0, 4, 3 }, 5, 4, 5, 4, { 20, 20, 20, 20 } },
        { "rectangle past every edge", { -10, -10, 100, 100 }, 5, 4, 5, 4, { 20, 20, 20, 20 } },
        { "all zeros", { 0, 0, 0, 0 }, 5, 4, 5, 4, { 1, 1, 1, 20 } },
        { "smaller source", { -10, -10, 100, 100 }, 2, 3, 5, 4, { 6, 6, 20, 6 } },
        { "smaller mask", { 1, 1, 100, 100 }, 5, 4, 3, 2, { 12, 2, 2, 12 } },
        { "rectangle outside", { 7, 0, 9, 3 }, 5, 4, 5, 4, { 0, 0, 0, 4 } },
        { "not a number", { nan, 0, 3, 3 }, 5, 4, 5, 4, { 0, 0, 0, 0 } },
        { "huge values", { -1e30f, -1e30f, 1e30f, 1e30f }, 5, 4, 5, 4, { 20, 20, 20, 20 } },
    };

    auto countChanged = [] (const KvImageRgbaBytes& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixel (x, y) != opaqueWhite ? 1 : 0;
        return n;
    };

    auto white = []
    {
        KvImageRgbaBytes image (5, 4);
        image.fill (opaqueWhite);
        return image;
    };

    for (const auto& c : cases)
    {
        KvImageRgbaBytes source (c.sourceWidth, c.sourceHeight);
        source.fill (makeWord (255, 1, 2, 3));
        KvImageAlphaByte mask (c.maskWidth, c.maskHeight);
        // The far edges are inclusive, hence width - 1 and height - 1: a 3 x 2 mask is filled with
        // { 0, 0, 2, 1 }.
        mask.fillRect ({ 0, 0, (float) c.maskWidth - 1, (float) c.maskHeight - 1 }, 255);
        // Nothing is filled in: the multiplied counts rely on a new picture not being opaque, so
        // that a reached white pixel loses alpha and counts as changed.
        const KvImageRgbaBytes transparent (c.sourceWidth, c.sourceHeight);

        auto normal = white();
        compositeNormal (normal, source, &c.rect);
        EXPECT_EQ (countChanged (normal), c.expected.normal) << c.what;

        auto masked = white();
        compositeMasked (masked, source, mask, &c.rect);
        EXPECT_EQ (countChanged (masked), c.expected.masked) << c.what;

        auto painted = white();
        paintThroughMask (painted, makeWord (255, 1, 2, 3), mask, &c.rect);
        EXPECT_EQ (countChanged (painted), c.expected.painted) << c.what;

        auto multiplied = white();
        multiplyAlpha (multiplied, transparent, &c.rect);
        EXPECT_EQ (countChanged (multiplied), c.expected.multiplied) << c.what;
    }
}

TEST (KvCompositing, NormalCompositeMatchesTheFormulaForEveryPairOfAlphas)
{
    // The source-over step written out, for every source and destination alpha.
    auto reference = [] (int ba, int b, int sa, int s)
    {
        // Division by 255 with rounding, done with shifts: 16256 gives (16384 + 64) >> 8 = 64,
        // where the exact quotient is 63.75.
        const auto r255 = [] (int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
        const int k = r255 (ba * (255 - sa));
        // The reciprocal is taken in double, narrowed to float, and the product is then truncated.
        // Exact comparison depends on these steps: a direct integer division would give other
        // values for some alphas.
        const float inverse = (float) (1.0 / (double) (sa + k));
        return std::make_pair (sa + k, (int) ((float) (s * sa + b * k) * inverse));
    };

    KvImageRgbaBytes destination (256, 255), source (256, 255);
    // Column is the destination alpha and row the source alpha less one. Source alphas 0 and 255
    // are left to the worked pixels above; starting at 1 also keeps sa + k above zero, so the
    // reciprocal exists.
    for (int ba = 0; ba < 256; ++ba)
        for (int sa = 1; sa < 255; ++sa)
        {
            // Red and blue take the extremes in opposite directions, while green varies with the
            // alpha: ba = 100 gives 700 & 255 = 188.
            destination.setPixel (ba, sa - 1, makeWord (ba, 255, (ba * 7) & 255, 0));
            source.setPixel (ba, sa - 1, makeWord (sa, 0, (sa * 13) & 255, 255));
        }

    compositeNormal (destination, source);

    for (int ba = 0; ba < 256; ++ba)
        for (int sa = 1; sa < 255; ++sa)
        {
            // The resulting alpha depends on the two alphas alone, so the one returned with red
            // serves for the whole pixel.
            const auto red = reference (ba, 255, sa, 0);
            const auto green = reference (ba, (ba * 7) & 255, sa, (sa * 13) & 255);
            const auto blue = reference (ba, 0, sa, 255);
            ASSERT_EQ (destination.getPixel (ba, sa - 1), makeWord (red.first, red.second, green.second, blue.second)) << ba << " under " << sa;
        }
}

TEST (KvCompositing, PictureOverWeighsByAlphaAndOpacity)
{
    struct Case { const char* what; std::uint32_t target, picture; double opacity; std::uint32_t expected; };

    // Opacity scales the picture's alpha first, and 255 * 0.5 = 127.5 rounds up to 128, so an
    // opaque picture at half opacity gives the same pixel as one with alpha 128. Opacity 7.0 gives
    // what 1.0 gives.
    const Case cases[] = {
        { "half alpha over transparent keeps alpha and colour", 0u, makeWord (128, 10, 200, 30), 1.0, makeWord (128, 10, 200, 30) },
        { "half alpha over opaque weighs 128 : 127", makeWord (255, 0, 0, 255), makeWord (128, 255, 0, 0), 1.0, makeWord (255, 128, 0, 127) },
        { "opacity 0.5 rounds 127.5 to 128", makeWord (255, 0, 0, 255), makeWord (255, 255, 0, 0), 0.5, makeWord (255, 128, 0, 127) },
        { "opaque replaces", makeWord (77, 1, 2, 3), makeWord (255, 9, 8, 7), 1.0, makeWord (255, 9, 8, 7) },
        { "clear leaves", makeWord (77, 1, 2, 3), makeWord (0, 9, 8, 7), 1.0, makeWord (77, 1, 2, 3) },
        { "opacity 0 leaves", makeWord (77, 1, 2, 3), makeWord (255, 9, 8, 7), 0.0, makeWord (77, 1, 2, 3) },
        { "opacity above 1 counts as 1", makeWord (255, 0, 0, 255), makeWord (128, 255, 0, 0), 7.0, makeWord (255, 128, 0, 127) },
    };

    for (const auto& c : cases)
    {
        auto target = onePixel (c.target);
        compositePictureOver (target, { 0, 0, 0, 0 }, onePixel (c.picture), 0, 0, c.opacity);
        EXPECT_EQ (target.getPixel (0, 0), c.expected) << c.what;
    }
}

TEST (KvCompositing, PictureOverStaysInsideThePictureTheTargetAndTheRectangle)
{
    const auto red = makeWord (255, 255, 0, 0);
    KvImageRgbaBytes picture (3, 3);
    picture.fill (red);

    // Placed at (8, -1) on a 10 x 10 target, drawn within columns 0..8 only.
    KvImageRgbaBytes target (10, 10);
    target.fill (opaqueWhite);
    // The picture would cover columns 8 to 10 and rows -1 to 1. The target removes column 10 and
    // row -1, and the right edge 8.9 counts as column 8, so only (8, 0) and (8, 1) turn red.
    compositePictureOver (target, { 0.0f, 0.0f, 8.9f, 9.0f }, picture, 8, -1, 1.0);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (target.getPixel (x, y), (x == 8 && y <= 1) ? red : opaqueWhite) << x << "," << y;
}
