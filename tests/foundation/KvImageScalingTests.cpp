/*
 * Checks the scaling of four-byte pixel pictures and one-byte masks, with bilinear blending as
 * kind 1 and box averaging as kind 3. Small pictures are compared with values worked out by hand
 * or with the plain formulas in referenceSample and referenceBox, large ones with ReferenceScaling
 * under several thread counts and lane widths. Results must agree byte for byte, so a changed
 * rounding step fails. Right and bottom of a rectangle are the last pixels inside it: { 0, 0, 3, 0
 * } is four pixels wide for a picture copy, while a mask copy works with the span 3.
 */
#include "foundation/KvImageScaling.h"
#include "foundation/KvPixelMath.h"

#include "ReferenceScaling.h"
#include "support/ScopedPixelLanes.h"
#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

#include <random>

using KvPixelMath::makeWord;

namespace
{
    std::uint32_t grey (int v)      { return makeWord (v, v, v, v); }

    // Gives each channel its own progression, so mixed-up channels, rows or columns show. The
    // first value is not masked to a byte, so w has to stay at 256 or less.
    KvImageRgbaBytes makePattern (int w, int h)
    {
        KvImageRgbaBytes image (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel (x, y, makeWord (255 - x, (x * 37 + y * 11) & 255, (x * y) & 255, (y * 53) & 255));
        return image;
    }

    bool samePixels (const KvImageRgbaBytes& a, const KvImageRgbaBytes& b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
            && std::memcmp (a.getPixels(), b.getPixels(), a.getNumBytes()) == 0;
    }

    // The first row sets the width, so there must be at least one row, and a row longer than the
    // first would be written past its line.
    KvImageAlphaByte makeMask (std::initializer_list<std::initializer_list<int>> rows)
    {
        KvImageAlphaByte mask ((int) rows.begin()->size(), (int) rows.size());
        int y = 0;
        for (auto& row : rows)
        {
            int x = 0;
            for (auto v : row)
                mask.rowPointer (y)[x++] = (std::uint8_t) v;
            ++y;
        }
        return mask;
    }
}

// Both rectangles are 5 by 4 pixels, so pixels move by 3 columns and 5 rows without blending:
// target (5, 6) takes source (2, 1). Outside the rectangle the target keeps the zeros it started
// with.
TEST (KvImageScaling, EqualSizesCopyExactlyIncludingAlpha)
{
    const auto source = makePattern (9, 7);
    KvImageRgbaBytes target (12, 10);
    KvImageScaling::copyScaled (target, source, { 2, 1, 6, 4 }, { 5, 6, 9, 9 }, KvImageScaling::bilinear);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x >= 5 && x <= 9 && y >= 6 && y <= 9;
            EXPECT_EQ (target.getPixel (x, y), inside ? source.getPixel (x - 3, y - 5) : 0u) << x << "," << y;
        }
}

TEST (KvImageScaling, ScaledCopiesMatchWorkedExamples)
{
    struct Case
    {
        const char* what;
        std::vector<int> source;          // one grey byte per pixel
        int sourceWidth;
        KvPixelRect from, to;
        int targetWidth;
        int kind;
        std::vector<int> expected;        // grey bytes of the target row(s)
    };

    // The step through the source is source width over destination width. In the first case it is
    // 2 / 4, so column 1 reads position 0.5 and 15.5 becomes 15, while position 1.5 is held at the
    // last column. In the second, 43 / 4 = 10.75 becomes 10. Box columns left of the source count
    // as zeros, but those past the right edge leave the average, so 90 stays 90. In the last case
    // column 0 lies 2 from the uncut left edge and reads source column 1, which is 20.
    const Case cases[] = {
        { "bilinear doubling: positions 0, 0.5, 1, 1.5", { 10, 21 }, 2, { 0, 0, 1, 0 }, { 0, 0, 3, 0 }, 4, 1, { 10, 15, 21, 21 } },
        { "box halving truncates", { 10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11 }, 4,
          { 0, 0, 3, 3 }, { 0, 0, 1, 1 }, 2, 3, { 10, 11, 11, 11 } },
        { "box window left of the source counts zeros", { 200, 200 }, 2, { -2, 0, 1, 0 }, { 0, 0, 1, 0 }, 2, 3, { 0, 200 } },
        { "box window cut at the right edge", { 30, 60, 90 }, 3, { 0, 0, 3, 0 }, { 0, 0, 1, 0 }, 2, 3, { 45, 90 } },
        { "destination rectangle cut to the target", { 10, 20, 30, 40 }, 4, { 0, 0, 3, 0 }, { -2, 0, 5, 0 }, 2, 1, { 20, 25 } },
    };

    for (const auto& c : cases)
    {
        const int sourceHeight = (int) c.source.size() / c.sourceWidth;
        KvImageRgbaBytes source (c.sourceWidth, sourceHeight);
        for (size_t i = 0; i < c.source.size(); ++i)
            source.setPixel ((int) i % c.sourceWidth, (int) i / c.sourceWidth, grey (c.source[i]));

        const int targetHeight = (int) c.expected.size() / c.targetWidth;
        KvImageRgbaBytes target (c.targetWidth, targetHeight);
        KvImageScaling::copyScaled (target, source, c.from, c.to, c.kind);

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (target.getPixel ((int) i % c.targetWidth, (int) i / c.targetWidth), grey (c.expected[i])) << c.what << " pixel " << i;
    }
}

// Each blend drops its fraction at once: halfway between 0 and 101 is 50.5 and gives 50, where
// rounding up would give 51. Positions outside the picture read the nearest edge pixel, so (9, 9)
// gives 255.
TEST (KvImageScaling, SampleClampsAndTruncatesEachStep)
{
    KvImageRgbaBytes image (2, 2);
    image.setPixel (0, 0, grey (0));
    image.setPixel (1, 0, grey (101));
    image.setPixel (0, 1, grey (50));
    image.setPixel (1, 1, grey (255));

    struct Case { float x, y; int expected; };
    const Case cases[] = {
        { 0, 0, 0 }, { -5, -5, 0 }, { 9, 9, 255 }, { 0.5f, 0, 50 },
        { 0.5f, 0.5f, 101 },    // top 50, bottom 152: (50 + 152) / 2
        { 1, 0.5f, 178 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KvImageScaling::sample (image, c.x, c.y), grey (c.expected)) << c.x << "," << c.y;
}

// Each case shrinks one side and enlarges the other, so a choice made by height would fail: going
// from 100 to 50 columns picks box averaging although the rows grow from 50 to 200.
TEST (KvImageScaling, ResizeKindFourChoosesByTheWidth)
{
    struct Case { int width, height, chosenKind; };
    const Case cases[] = { { 50, 200, 3 }, { 200, 10, 1 } };

    for (const auto& c : cases)
    {
        const auto original = makePattern (100, 50);
        auto resized = original;
        resized.resize (c.width, c.height, KvImageScaling::boxWhenShrinking);

        KvImageRgbaBytes chosen (c.width, c.height), other (c.width, c.height);
        KvImageScaling::copyScaled (chosen, original, { 0, 0, 99, 49 }, { 0, 0, (float) c.width - 1, (float) c.height - 1 }, c.chosenKind);
        // 4 - chosenKind swaps 3 and 1. This picture has to differ, or matching the first would
        // not tell the kinds apart.
        KvImageScaling::copyScaled (other, original, { 0, 0, 99, 49 }, { 0, 0, (float) c.width - 1, (float) c.height - 1 }, 4 - c.chosenKind);

        EXPECT_TRUE (samePixels (resized, chosen)) << c.width << "x" << c.height;
        EXPECT_FALSE (samePixels (resized, other)) << c.width << "x" << c.height;
    }
}

// The picture already has the target height, so it is cropped without blending: (200 - 100) / 2 =
// 50 columns go on the left, and column x shows source column x + 50.
TEST (KvImageScaling, ResizeToFillCoversAndCropsTheMiddle)
{
    const auto original = makePattern (200, 100);
    auto filled = original;
    filled.resizeToFill ({ 0, 0, 99, 99 }, KvImageScaling::bilinear);

    ASSERT_EQ (filled.getWidth(), 100);
    ASSERT_EQ (filled.getHeight(), 100);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 3)
            EXPECT_EQ (filled.getPixel (x, y), original.getPixel (x + 50, y)) << x << "," << y;

    KvImageRgbaBytes empty;
    empty.resizeToFill ({ 0, 0, 9, 4 }, KvImageScaling::bilinear);
    EXPECT_EQ (empty.getWidth(), 10);
    EXPECT_EQ (empty.getHeight(), 5);
    EXPECT_EQ (empty.getPixel (3, 3), 0u);

    // A tall image into a wide target: full width, middle rows.
    auto tall = makePattern (50, 150);
    const auto tallOriginal = tall;
    tall.resizeToFill ({ 0, 0, 49, 49 }, KvImageScaling::boxAverage);
    EXPECT_EQ (tall.getPixel (10, 0), tallOriginal.getPixel (10, 50));
}

TEST (KvImageScaling, MaskScalingMatchesWorkedExamples)
{
    struct Case
    {
        const char* what;
        KvImageAlphaByte source;
        KvPixelRect from, to;
        int targetWidth, targetHeight, kind;
        std::vector<int> expected;
    };

    // Mask spans are right minus left without adding 1. In the second case the step is 3 / 2, so
    // column 1 reads position 1.5, halfway between 100 and 200, and column 2 reads position 3. In
    // the first, half of 255 is 127.5 and is cut to 127. Box halving has 4 / 2 = 2 columns to a
    // window, and 43 / 4 gives 10. Equal spans copy bytes with the right edge included, so 2 and 3
    // arrive and the third byte stays 0.
    const Case cases[] = {
        { "fixed-point bilinear at E = 128", makeMask ({ { 0, 255 } }), { 0, 0, 1, 0 }, { 0, 0, 2, 0 }, 3, 1, 1, { 0, 127, 255 } },
        { "spans without + 1", makeMask ({ { 0, 100, 200, 250 } }), { 0, 0, 3, 0 }, { 0, 0, 2, 0 }, 3, 1, 1, { 0, 150, 250 } },
        { "rectangles are truncated first", makeMask ({ { 0, 100, 200, 250 } }), { 0.9f, 0, 3.7f, 0 }, { 0, 0, 2.5f, 0 }, 3, 1, 1, { 0, 150, 250 } },
        { "box halving", makeMask ({ { 10, 11, 40, 40 }, { 11, 11, 40, 41 } }), { 0, 0, 4, 2 }, { 0, 0, 2, 1 }, 2, 1, 3, { 10, 40 } },
        { "equal spans blit", makeMask ({ { 1, 2, 3 } }), { 1, 0, 2, 0 }, { 0, 0, 1, 0 }, 3, 1, 1, { 2, 3, 0 } },
    };

    for (const auto& c : cases)
    {
        KvImageAlphaByte target (c.targetWidth, c.targetHeight);
        // The call writes the truncated corners back into the rectangles it is given, so it gets
        // copies: 0.9 comes back as 0 and 2.5 as 2.
        auto from = c.from;
        auto to = c.to;
        KvImageScaling::copyAlphaImageScaled (target, c.source, from, to, c.kind);
        EXPECT_EQ (from.left, std::trunc (c.from.left)) << c.what;
        EXPECT_EQ (to.right, std::trunc (c.to.right)) << c.what;

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (target.getByte ((int) i % c.targetWidth, (int) i / c.targetWidth), c.expected[i]) << c.what << " byte " << i;
    }
}

// The step comes from the full widths, 4 / 2, so column 1 reads source column 2, which is 80. The
// spans used by copyAlphaImageScaled, 3 / 1, would lead to column 3 and give 120.
TEST (KvImageScaling, ResizeAlphaImageMapsFullSizes)
{
    auto mask = makeMask ({ { 0, 40, 80, 120 }, { 10, 50, 90, 130 } });
    KvImageScaling::resizeAlphaImage (mask, 2, 1, KvImageScaling::bilinear);
    ASSERT_EQ (mask.getWidth(), 2);
    ASSERT_EQ (mask.getHeight(), 1);
    EXPECT_EQ (mask.getByte (0, 0), 0);
    EXPECT_EQ (mask.getByte (1, 0), 80) << "column 1 maps to source column 4 x 1 / 2";
}

TEST (KvImageScaling, OutOfRangeRectanglesStayInsideTheBuffers)
{
    struct Case { KvPixelRect from, to; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers rectangles far larger than the pictures, one column wide, reversed or holding NaN.
    // The reversed { 3, 1, 1, 2 } contains no pixel, so the whole target must keep its fill.
    const Case cases[] = {
        { { -50, -50, 200, 200 }, { 0, 0, 3, 2 } },
        { { 0, 0, 5, 4 }, { -100, -100, 100, 100 } },
        { { 3, 2, 100, 90 }, { 1, 1, 2, 2 } },
        { { -1e30f, 0, 1e30f, 4 }, { 0, 0, 3, 3 } },
        { { 0, 0, 5, 4 }, { 0.5f, 0, 0, 0 } },
        { { 0, 0, 5, 4 }, { 2, 2, 2, 9 } },
        { { nan, 0, 4, 4 }, { 0, 0, nan, 3 } },
        { { 0, 0, 5, 4 }, { 3, 1, 1, 2 } },
    };

    const auto source = makePattern (6, 5);
    const auto mask = makeMask ({ { 1, 2, 3, 4, 5, 6 }, { 7, 8, 9, 10, 11, 12 }, { 1, 1, 1, 1, 1, 1 } });

    for (const auto& c : cases)
        for (int kind : { 1, 3 })
        {
            KvImageRgbaBytes target (4, 3);
            // A fill other than zero tells an untouched pixel from one written as zero. The check
            // below truncates left and top because a left edge of 0.5 starts at column 0. A NaN
            // right edge fails its comparison for each x, so then the whole target must stay
            // unchanged.
            target.fill (0x01010101u);
            KvImageScaling::copyScaled (target, source, c.from, c.to, kind);

            // Pixels outside the destination rectangle keep their value.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    if (! ((float) x >= std::trunc (c.to.left) && (float) x <= c.to.right && (float) y >= std::trunc (c.to.top) && (float) y <= c.to.bottom))
                        EXPECT_EQ (target.getPixel (x, y), 0x01010101u) << kind << " at " << x << "," << y;

            KvImageAlphaByte maskTarget (4, 3);
            auto from = c.from;
            auto to = c.to;
            KvImageScaling::copyAlphaImageScaled (maskTarget, mask, from, to, kind);
            EXPECT_EQ (maskTarget.getWidth(), 4);
        }
}

namespace
{
    // The formulas written out pixel by pixel, as plainly as they read.
    int byteOf (const KvImageRgbaBytes& image, int x, int y, int k)
    {
        return (int) ((image.getPixel (x, y) >> (8 * k)) & 255);
    }

    int clamp255 (float v)     { return v <= 0 ? 0 : (v >= 255 ? 255 : (int) v); }

    // Holds the position inside the picture, blends the upper and lower pairs across, then blends
    // those two results downwards. Both are cut to whole numbers before the second blend. In the
    // last row or column the neighbour is the pixel itself, so nothing outside is read.
    std::uint32_t referenceSample (const KvImageRgbaBytes& s, float x, float y)
    {
        const int w = s.getWidth(), h = s.getHeight();
        x = std::min (std::max (x, 0.0f), (float) (w - 1));
        y = std::min (std::max (y, 0.0f), (float) (h - 1));
        const int y0 = std::min (std::max ((int) y, 0), h - 1), y1 = y0 < h - 1 ? y0 + 1 : y0;
        const int x0 = (int) x, x1 = x0 < w - 1 ? x0 + 1 : x0;
        const float fy = y - (float) y0, fx = x - (float) x0;
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
        {
            const float top = (float) clamp255 ((float) byteOf (s, x0, y0, k) * (1 - fx) + (float) byteOf (s, x1, y0, k) * fx);
            const float bottom = (float) clamp255 ((float) byteOf (s, x0, y1, k) * (1 - fx) + (float) byteOf (s, x1, y1, k) * fx);
            word |= (std::uint32_t) clamp255 (top * (1 - fy) + bottom * fy) << (8 * k);
        }
        return word;
    }

    // Averages whole pixels with equal weight: a window from 2.5 to 4.75 reads columns 2, 3 and 4.
    // An empty window is widened to one pixel. The end is cut to the picture, so pixels past the
    // right or bottom are not counted, while those left of or above it count as zeros. The window
    // has to start before the right and bottom edges, or count stays 0.
    std::uint32_t referenceBox (const KvImageRgbaBytes& s, float xa, float xb, float ya, float yb)
    {
        if (yb <= ya) yb = ya + 1;
        if (yb > (float) s.getHeight()) yb = (float) s.getHeight();
        if (xb <= xa) xb = xa + 1;
        if (xb > (float) s.getWidth()) xb = (float) s.getWidth();
        float sums[4] = {};
        int count = 0;
        for (int r = (int) ya; (float) r < yb; ++r)
            for (int c = (int) xa; (float) c < xb; ++c)
            {
                ++count;
                for (int k = 0; k < 4; ++k)
                    sums[k] += (float) byteOf (s, c, r, k);     // outside reads as 0
            }
        std::uint32_t word = 0;
        // Multiplying by the reciprocal can land on the other side of a whole number than dividing
        // would, and the cast would then give a different byte.
        for (int k = 0; k < 4; ++k)
            word |= (std::uint32_t) (int) (sums[k] * (1.0f / (float) count)) << (8 * k);
        return word;
    }
}

TEST (KvImageScaling, ScaledCopiesMatchTheFormulasPixelForPixel)
{
    struct Case { KvPixelRect from, to; };
    const Case cases[] = {
        { { 0, 0, 12, 9 }, { 0, 0, 30, 21 } },           // enlarge
        { { 0, 0, 12, 9 }, { 0, 0, 4, 3 } },             // shrink
        { { 2.5f, 1.25f, 9.75f, 8 }, { 1, 2, 17, 12 } }, // fractional source
        { { -3, -2, 14, 11 }, { 0, 0, 6, 5 } },          // window starting outside
        { { 0, 0, 12, 9 }, { -4.5f, -3, 25, 18.5f } },   // destination cut
    };

    const auto source = makePattern (13, 10);
    for (const auto& c : cases)
        for (int kind : { 1, 3 })
        {
            KvImageRgbaBytes target (20, 15);
            KvImageScaling::copyScaled (target, source, c.from, c.to, kind);

            // Sizes are cut to whole numbers before dividing. From 2.5 to 9.75 the width is 8.25,
            // so 8, and over columns 1 to 17 the ratio is 8 / 17.
            const float rx = (float) (int) (c.from.right - c.from.left + 1) / (float) (int) (c.to.right - c.to.left + 1);
            const float ry = (float) (int) (c.from.bottom - c.from.top + 1) / (float) (int) (c.to.bottom - c.to.top + 1);
            for (int y = std::max ((int) c.to.top, 0); y <= std::min ((int) c.to.bottom, 14); ++y)
                for (int x = std::max ((int) c.to.left, 0); x <= std::min ((int) c.to.right, 19); ++x)
                {
                    // Positions count from the uncut corner, so with a left edge of -4.5 column 0
                    // reads 4.5 x 13 / 30 = 1.95. A window's end uses the same expression as the
                    // next one's start, with x + 1 for x, so neighbours meet exactly in float
                    // arithmetic too.
                    const auto expected = kind == 1
                        ? referenceSample (source, c.from.left + ((float) x - c.to.left) * rx, c.from.top + ((float) y - c.to.top) * ry)
                        : referenceBox (source, c.from.left + ((float) x - c.to.left) * rx, c.from.left + ((float) (x + 1) - c.to.left) * rx,
                                        c.from.top + ((float) y - c.to.top) * ry, c.from.top + ((float) (y + 1) - c.to.top) * ry);
                    ASSERT_EQ (target.getPixel (x, y), expected) << "kind " << kind << " at " << x << "," << y;
                }
        }
}

TEST (KvImageScaling, LargeScaledCopiesMatchTheOnePixelCopyOnAnyThreadCount)
{
    // Pictures large enough to be split into bands, odd sizes, exact halves and doubles
    // (where rows repeat and weights are whole), rectangles reaching past either picture,
    // and box windows too large for whole-number sums.
    struct Case { int sourceWidth, sourceHeight, width, height; KvPixelRect from, to; };
    // The 600 by 500 case averages 300 x 500 = 150000 pixels into one. Their sum can reach
    // 38250000, beyond 2^24 = 16777216, where a float no longer holds each whole number and the
    // order of adding matters.
    const Case cases[] = {
        { 97, 61, 251, 171, { 0, 0, 96, 60 }, { 0, 0, 250, 170 } },
        { 100, 60, 200, 120, { 0, 0, 99, 59 }, { 0, 0, 199, 119 } },
        { 333, 201, 129, 77, { 0, 0, 332, 200 }, { 0, 0, 128, 76 } },
        { 400, 240, 200, 120, { 0, 0, 399, 239 }, { 0, 0, 199, 119 } },
        { 150, 90, 301, 203, { 2.5f, 1.25f, 140.75f, 88 }, { -3.5f, 2, 310, 190.5f } },
        { 180, 120, 67, 45, { -7, -3, 190, 125 }, { 1, 0, 65, 50 } },
        { 600, 500, 3, 2, { 0, 0, 599, 499 }, { 0, 0, 1, 0 } },
        { 60, 400, 5, 1, { 0, 0, 59, 399 }, { 0, 0, 4, 0 } },
    };

    VeltraTest::ScopedThreadLimit threadLimit;
    VeltraTest::ScopedPixelLanes lanes;

    for (const auto& c : cases)
    {
        std::mt19937 random ((unsigned) (c.sourceWidth * 7 + c.width));
        KvImageRgbaBytes source (c.sourceWidth, c.sourceHeight);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x)
                source.setPixel (x, y, (std::uint32_t) random());

        for (int kind : { 1, 3 })
        {
            KvImageRgbaBytes expected (c.width, c.height);
            // Both pictures start from the same fill because some rectangles leave pixels alone: {
            // 0, 0, 1, 0 } writes two of the six pixels in a 3 by 2 target, and the other four
            // must match as well.
            expected.fill (0x5a5a5a5au);
            ReferenceScaling::copyScaled (expected, source, c.from, c.to, kind);

            for (const auto wide : VeltraTest::laneWidths)
                for (int threads : { 1, 2, 8 })
                {
                    lanes.set (wide);
                    threadLimit.set (threads);
                    KvImageRgbaBytes target (c.width, c.height);
                    target.fill (0x5a5a5a5au);
                    KvImageScaling::copyScaled (target, source, c.from, c.to, kind);
                    EXPECT_TRUE (samePixels (expected, target)) << c.sourceWidth << " x " << c.sourceHeight << " to " << c.width << " x " << c.height
                                                                << ", kind " << kind << ", " << threads << " threads, wide " << wide;
                }
        }
    }
}

TEST (KvImageScaling, DestinationsLargerThanTheCachesGiveTheSameBytes)
{
    // Destinations this large are written past the caches by the wide loops; the narrow
    // loops, compared with the one-pixel copy above, write them the ordinary way.
    struct Case { int sourceWidth, sourceHeight, width, height; KvPixelRect from, to; };
    // The first target takes 2900 x 2900 x 4 = 33640000 bytes. In the second, rows start 12 bytes
    // in and end one column before the last, so a write running over either edge shows.
    const Case cases[] = {
        { 1450, 1450, 2900, 2900, { 0, 0, 1449, 1449 }, { 0, 0, 2899, 2899 } },
        { 1001, 1203, 2903, 2899, { 1.5f, 0, 999, 1200.5f }, { 3, 1, 2901.5f, 2898 } },
    };

    VeltraTest::ScopedThreadLimit threadLimit;
    VeltraTest::ScopedPixelLanes lanes;

    for (const auto& c : cases)
    {
        std::mt19937 random ((unsigned) c.width);
        KvImageRgbaBytes source (c.sourceWidth, c.sourceHeight);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x)
                source.setPixel (x, y, (std::uint32_t) random());

        KvImageRgbaBytes expected (c.width, c.height);
        // Set anew for each case, since the inner loop leaves the wide loops switched on.
        lanes.set (false);
        KvImageScaling::copyScaled (expected, source, c.from, c.to, KvImageScaling::bilinear);

        for (int threads : { 1, 8 })
        {
            lanes.set (true);
            threadLimit.set (threads);
            KvImageRgbaBytes target (c.width, c.height);
            KvImageScaling::copyScaled (target, source, c.from, c.to, KvImageScaling::bilinear);
            EXPECT_TRUE (samePixels (expected, target)) << c.width << " x " << c.height << ", " << threads << " threads";
        }
    }
}
