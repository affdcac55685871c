/*
 * Checks the small helpers behind a rendered picture, then the whole step from a buffer of linear
 * light, three floats a pixel, to an 8-bit RGB image. The hash, noise, turn and sRGB helpers are
 * held to fixed numbers or to the plain formula they stand for, and the blur to a plain version
 * written here. The tests of develop work backwards: they read bytes from the finished image and,
 * for the falloff towards the corners, undo the sRGB encoding and the tone curve to get light
 * again.
 */
#include "render/VeltraAssemblyRender_Develop.h"

#include "render/RenderTestScenes.h"
#include "render/RenderThreadCap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace VeltraAssemblyRender;
using RenderTestScenes::rgbBytes;

namespace
{
    std::vector<float> uniformLight (int width, int height, float value)
    {
        return std::vector<float> ((size_t) width * (size_t) height * 3, value);
    }

    /** The light before the tone curve that gives the tone t, the curve solved backwards. */
    double untoned (double t)
    {
        // Undoes t = x(2.51x + 0.03) / (x(2.43x + 0.59) + 0.14), rearranged to ax² + bx + c = 0.
        // For t from 0 to 1, a is negative and c is not, so this sign of the root gives the answer
        // that is zero or more: t = 0 gives 0, and t = 1 gives a = -0.08, b = 0.56, c = 0.14 and a
        // light of about 7.24.
        const auto a = 2.43 * t - 2.51, b = 0.59 * t - 0.03, c = 0.14 * t;
        return (-b - std::sqrt (b * b - 4 * a * c)) / (2 * a);
    }

    double decodeSrgb (int byte)
    {
        const auto v = byte / 255.0;
        // The sRGB curve is straight below its knee: byte 10 is 0.0392 and takes the straight
        // part, byte 11 is 0.0431 and takes the power.
        return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    }
}

TEST (VeltraDevelopTest, HashAndNoiseMatchValuesWorkedByHand)
{
    // The unit is the top 24 bits of out over 2^24, not the full word over 2^32: 0xed3456 /
    // 16777216 is 0.92657983303, while the full word would give 0.92657983419.
    struct HashCase { std::uint32_t in, out; double unit; };
    const HashCase hashes[] = {
        { 0x00000000u, 0x00000000u, 0.0 },
        { 0x00000001u, 0xed345605u, 0.9265798330307007 },
        { 0x12345678u, 0xa9356e05u, 0.6609715223312378 },
        { 0xffffffffu, 0x25321d04u, 0.1452959179878235 },
    };

    for (const auto& c : hashes)
    {
        EXPECT_EQ (c.out, hash32 (c.in)) << c.in;
        EXPECT_DOUBLE_EQ (c.unit, hashUnit (c.in)) << c.in;
    }

    struct NoiseCase { double x, y, expected; };
    const NoiseCase noise[] = {
        { 0.0, 0.0, 0.3309313654899597 },
        { 0.5, 0.5, 0.6243806183338165 },
        { 1.25, -2.75, 0.6525728882988915 },
        { -3.5, 7.1, 0.5646320960521698 },
        { 100.3, -0.9, 0.6428080043392191 },
    };

    for (const auto& c : noise)
        EXPECT_NEAR (c.expected, valueNoise (c.x, c.y), 1e-12) << c.x << ", " << c.y;
}

TEST (VeltraDevelopTest, TurnsAddToTheCosineAndSineOfTheWrappedSum)
{
    // The samplers' angles: 2 pi times the fraction of a per-sample and a per-pixel share.
    struct Case { double sample, pixel; };
    const Case cases[] = {
        { 0.0, 0.0 }, { 0.0, 0.999999940395355 }, { 0.5, 0.5 }, { 0.75, 0.5 }, { 0.96875, 0.03125 },
        { 0.999999999767169, 0.999999940395355 }, { 0.1, 0.2 }, { 0.33, 0.71 },
    };

    for (const auto& c : cases)
    {
        const auto sum = UnitTurn (c.sample).plus (UnitTurn (c.pixel));
        // Whole turns are taken off before the reference angle is formed: 0.75 + 0.5 = 1.25 leaves
        // 0.25, a quarter turn with cosine 0 and sine 1.
        const auto share = c.sample + c.pixel - std::floor (c.sample + c.pixel);
        EXPECT_NEAR (sum.c, std::cos (6.283185307179586 * share), 1e-14) << c.sample << " + " << c.pixel;
        EXPECT_NEAR (sum.s, std::sin (6.283185307179586 * share), 1e-14) << c.sample << " + " << c.pixel;
    }

    // The turn of a share is worked out exactly as the angle itself would be.
    for (const auto share : { 0.0, 0.125, 0.3, 0.999 })
    {
        EXPECT_EQ (UnitTurn (share).c, std::cos (6.283185307179586 * share));
        EXPECT_EQ (UnitTurn (share).s, std::sin (6.283185307179586 * share));
    }

    const UnitTurn none;
    EXPECT_EQ (none.c, 1.0);
    EXPECT_EQ (none.s, 0.0);
}

TEST (VeltraDevelopTest, ValueNoiseStaysInTheUnitRangeAndIsContinuous)
{
    double lowest = 1.0, highest = 0.0;

    for (int i = 0; i < 20000; ++i)
    {
        const auto x = (i % 200) * 0.137 - 13.0, y = (i / 200) * 0.291 - 7.0;
        const auto v = valueNoise (x, y);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        ASSERT_GE (v, 0.0);
        ASSERT_LT (v, 1.0);

        // No jumps across lattice lines.
        EXPECT_NEAR (v, valueNoise (x + 1e-7, y + 1e-7), 1e-5);
    }

    // A noise stuck at 0.5 would pass the checks in the loop; this shows that the values really
    // use their range.
    EXPECT_LT (lowest, 0.1);
    EXPECT_GT (highest, 0.9);

    const double far[] = { 1e12, -1e15, 4294967296.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };

    for (const auto x : far)
    {
        const auto v = valueNoise (x, 3.25);
        // Written as comparisons that must hold, because both are false for not-a-number: a NaN
        // result fails here.
        EXPECT_TRUE (v >= 0.0 && v < 1.0) << x;
    }
}

TEST (VeltraDevelopTest, SrgbTableDecodesBytesToLinearLight)
{
    const auto* table = srgbToLinearTable();
    ASSERT_EQ (table, srgbToLinearTable());

    EXPECT_EQ (0.0f, table[0]);
    EXPECT_FLOAT_EQ (1.0f, table[255]);
    EXPECT_FLOAT_EQ ((float) (10 / 255.0 / 12.92), table[10]);         // below the knee: linear
    EXPECT_NEAR (std::pow ((128 / 255.0 + 0.055) / 1.055, 2.4), table[128], 1e-6);

    for (int i = 1; i < 256; ++i)
        EXPECT_LT (table[i - 1], table[i]);

    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (i, (int) std::lround (encodeSrgb (table[i]) * 255.0)) << i;
}

TEST (VeltraDevelopTest, QuickQuantisingGivesTheBytesOfTheExactCurve)
{
    // Every dither the pictures use, over a dense sweep of light, and exactly at the table's steps.
    const double dithers[] = { -0.8 / 255, -0.5 / 255, -0.123 / 255, 0.0, 0.3 / 255, 0.5 / 255, 0.8 / 255 };
    int differing = 0;

    for (const auto d : dithers)
    {
        for (int i = 0; i <= 400000; ++i)
        {
            const auto t = i / 400000.0;
            differing += quantiseLinear (t, d) != quantise (encodeSrgb (t) + d) ? 1 : 0;
        }

        for (int i = 0; i <= 4096; ++i)
            differing += quantiseLinear (i / 4096.0, d) != quantise (encodeSrgb (i / 4096.0) + d) ? 1 : 0;
    }

    EXPECT_EQ (0, differing);

    // Light exactly on a byte's rounding edge: the exact curve decides, halves to even.
    for (int b = 30; b < 255; ++b)
    {
        const auto edge = (b + 0.5) / 255.0;
        const auto linear = edge <= 0.04045 ? edge / 12.92 : std::pow ((edge + 0.055) / 1.055, 2.4);
        // For b = 127 the edge is 0.5 and the light about 0.2140; encoding it again lands within
        // rounding error of 127.5, so 127 or 128 may come out. The test asks for the same choice
        // from both routes, not for a particular byte.
        EXPECT_EQ (quantise (encodeSrgb (linear)), quantiseLinear (linear, 0.0)) << b;
    }

    // The dither is added after encoding, in fractions of a byte, and the result is clamped: 0 -
    // 0.8 stays at 0, while 255 - 0.8 = 254.2 rounds to 254.
    EXPECT_EQ (0, quantiseLinear (0.0, -0.8 / 255));
    EXPECT_EQ (255, quantiseLinear (1.0, 0.0));
    EXPECT_EQ (254, quantiseLinear (1.0, -0.8 / 255));
    EXPECT_EQ (0, quantiseLinear (std::nan (""), 0.0));
}

TEST (VeltraDevelopTest, BoxBlurAveragesItsWindowAndRepeatsTheEdge)
{
    struct Case { int impulseAt; std::vector<float> expected; };
    // Radius 1 averages three pixels, so an impulse of 3 leaves 1 in each. At x = 0 the window
    // reads pixels 0, 0 and 1, which gives (3 + 3 + 0) / 3 = 2.
    const Case cases[] = {
        { 2, { 0, 1, 1, 1, 0 } },
        { 0, { 2, 1, 0, 0, 0 } },      // the window at the edge sees the edge pixel twice
        { 4, { 0, 0, 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        std::vector<float> image (5 * 3, 0.0f);
        image[(size_t) c.impulseAt * 3 + 1] = 3.0f;

        boxBlurRgb (image, 5, 1, 1);

        for (int x = 0; x < 5; ++x)
        {
            EXPECT_FLOAT_EQ (c.expected[(size_t) x], image[(size_t) x * 3 + 1]) << c.impulseAt << " at " << x;
            EXPECT_EQ (0.0f, image[(size_t) x * 3]);
        }
    }

    // The vertical pass works along columns the same way.
    std::vector<float> column (5 * 3, 0.0f);
    column[2 * 3 + 2] = 3.0f;
    // With a width of 1 the horizontal pass averages a pixel with itself, so the spread comes from
    // the vertical pass alone.
    boxBlurRgb (column, 1, 5, 1);
    EXPECT_EQ ((std::vector<float> { 0, 0, 0,  0, 0, 1,  0, 0, 1,  0, 0, 1,  0, 0, 0 }), column);

    // A buffer too short for its size, or no radius, is left alone.
    std::vector<float> shortBuffer (3 * 3, 5.0f);
    boxBlurRgb (shortBuffer, 2, 2, 1);
    boxBlurRgb (shortBuffer, 3, 1, 0);
    EXPECT_EQ (std::vector<float> (9, 5.0f), shortBuffer);
}

TEST (VeltraDevelopTest, BoxBlurEqualsThePlainSlidingWindowBitForBit)
{
    // The sliding window written plainly: one line of one channel at a time.
    auto blurLine = [] (std::vector<float>& to, const std::vector<float>& from, int count, size_t first, size_t stride, int radius)
    {
        // Multiplying by the reciprocal rounds differently from dividing by the window length, so
        // the bitwise comparison needs this form.
        const auto scale = 1.0f / (float) (2 * radius + 1);
        auto at = [&] (int i) { return from[first + (size_t) std::clamp (i, 0, count - 1) * stride]; };
        float sum = 0.0f;

        for (int i = -radius; i <= radius; ++i)
            sum += at (i);

        for (int i = 0; i < count; ++i)
        {
            to[first + (size_t) i * stride] = scale * sum;
            // The window for i + 1 gains pixel i + radius + 1 and loses pixel i - radius. The
            // difference is taken first and then added; float addition is not associative, so
            // adding and subtracting in turn could end in other bits.
            sum += at (std::min (i + radius + 1, count - 1)) - at (std::max (i - radius, 0));
        }
    };

    struct Case { int width, height, radius; };
    // Some windows are longer than the line itself: radius 9 spans 19 pixels over a width of 5, so
    // both ends are clamped at once.
    const Case cases[] = { { 37, 23, 1 }, { 37, 23, 4 }, { 5, 40, 9 }, { 64, 1, 2 }, { 1, 64, 30 }, { 13, 11, 50 } };

    for (const auto& c : cases)
    {
        std::vector<float> image ((size_t) c.width * (size_t) c.height * 3);

        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (float) ((i * 2654435761u) % 10007) / 97.0f;

        auto expected = image;
        std::vector<float> scratch (image.size(), 0.0f);

        // Rows go into scratch and columns back into expected, because blurLine still reads pixels
        // behind the one it writes and cannot work in place.
        for (int y = 0; y < c.height; ++y)
            for (size_t ch = 0; ch < 3; ++ch)
                blurLine (scratch, expected, c.width, (size_t) y * (size_t) c.width * 3 + ch, 3, c.radius);

        for (int x = 0; x < c.width; ++x)
            for (size_t ch = 0; ch < 3; ++ch)
                blurLine (expected, scratch, c.height, (size_t) x * 3 + ch, (size_t) c.width * 3, c.radius);

        boxBlurRgb (image, c.width, c.height, c.radius);
        EXPECT_EQ (0, std::memcmp (expected.data(), image.data(), image.size() * sizeof (float)))
            << c.width << "x" << c.height << " radius " << c.radius;
    }
}

TEST (VeltraDevelopTest, BlackGivesDitherOnlyAndBrightSaturatesWithoutWrapping)
{
    struct Case { int width, height; float light; int lowest, highest; };
    const Case cases[] = {
        { 64, 48, 0.0f, 0, 1 },
        { 7, 7, 0.0f, 0, 1 },
        { 1, 1, 0.0f, 0, 1 },
        { 3, 5, 0.0f, 0, 1 },
        // Full white less the dither: 254 or 255, never wrapped round to dark.
        { 64, 48, 1e6f, 254, 255 },
        { 5, 2, 1e30f, 254, 255 },
        { 64, 48, std::numeric_limits<float>::quiet_NaN(), 0, 1 },       // no light, not undefined bytes
        { 6, 6, std::numeric_limits<float>::infinity(), 0, 1 },
    };

    for (const auto& c : cases)
    {
        const auto image = develop (uniformLight (c.width, c.height, c.light), c.width, c.height, 1.0);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (c.width, image.getWidth());
        EXPECT_EQ (c.height, image.getHeight());
        EXPECT_EQ (juce::Image::RGB, image.getFormat());

        for (const auto b : rgbBytes (image))
        {
            EXPECT_GE ((int) b, c.lowest) << c.width << "x" << c.height << " light " << c.light;
            EXPECT_LE ((int) b, c.highest) << c.width << "x" << c.height << " light " << c.light;
        }
    }

    // The dither reaches 1 somewhere in a black picture and most bright pixels are 255.
    const auto black = rgbBytes (develop (uniformLight (64, 48, 0.0f), 64, 48, 1.0));
    EXPECT_NE (black.end(), std::find (black.begin(), black.end(), (std::uint8_t) 1));
    const auto bright = rgbBytes (develop (uniformLight (64, 48, 1e6f), 64, 48, 1.0));
    EXPECT_GT (std::count (bright.begin(), bright.end(), (std::uint8_t) 255), (std::ptrdiff_t) bright.size() / 2);
}

TEST (VeltraDevelopTest, CornersTakeAboutSeventyOnePercentOfTheCentreLight)
{
    const int size = 64;
    const auto image = develop (uniformLight (size, size, 0.3f), size, size, 1.0);
    ASSERT_TRUE (image.isValid());

    // Undoes the encoding and the tone curve, so that corner and centre are compared as light; a
    // ratio of bytes would be bent by both.
    auto lightAt = [&] (int x, int y) { return untoned (decodeSrgb (image.getPixelAt (x, y).getGreen())); };

    const auto centre = lightAt (size / 2, size / 2);

    for (const auto& corner : { juce::Point<int> (0, 0), { size - 1, 0 }, { 0, size - 1 }, { size - 1, size - 1 } })
    {
        const auto u = (corner.x + 0.5) * 2.0 / size - 1.0, v = (corner.y + 0.5) * 2.0 / size - 1.0;
        // In a corner pixel u² and v² are both 0.969, so the falloff is 1 - 0.16 * 1.8 * 0.969 =
        // 0.721. The divisor is the falloff at the pixel beside the middle, almost 1.
        const auto vignette = (1 - 0.16 * (0.8 * u * u + v * v)) / (1 - 0.16 * (0.8 * 0.0002 + 0.0002));
        const auto ratio = lightAt (corner.x, corner.y) / centre;

        EXPECT_NEAR (0.71, ratio, 0.03);
        EXPECT_NEAR (vignette, ratio, 0.015);
    }
}

TEST (VeltraDevelopTest, SameBufferGivesSameBytesOnAnyThreadCount)
{
    // 61 rows do not divide evenly by 2, 4 or 8, so the threads cannot all get equal shares of
    // them.
    const int width = 97, height = 61;
    std::vector<float> light ((size_t) width * height * 3);

    for (size_t i = 0; i < light.size(); ++i)
        light[i] = (float) ((i * 7919) % 1000) / 300.0f;

    std::vector<std::uint8_t> reference;
    {
        RenderThreadCap cap (1);
        reference = rgbBytes (develop (light, width, height, 1.05));
    }

    for (const int threads : { 2, 4, 8 })
    {
        RenderThreadCap cap (threads);
        EXPECT_EQ (reference, rgbBytes (develop (light, width, height, 1.05))) << threads;
    }
}

TEST (VeltraDevelopTest, EmptySizesAndShortBuffersGiveNoPicture)
{
    struct Case { size_t values; int width, height; };
    const Case cases[] = {
        { 0, 0, 0 },
        { 30, 0, 10 },
        { 30, 10, -1 },
        { 29, 10, 1 },      // one value short
        { 12, 2, 2 },
    };

    for (const auto& c : cases)
    {
        const auto image = develop (std::vector<float> (c.values, 0.5f), c.width, c.height, 1.0);
        // Just the last case is whole, 2 * 2 * 3 = 12 values, and its count doubles as the mark of
        // the expected success.
        EXPECT_EQ (c.values == 12, image.isValid()) << c.values << " " << c.width << "x" << c.height;
    }
}
