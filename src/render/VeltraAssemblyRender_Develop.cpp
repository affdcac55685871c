/*
 * Develops linear light into 8-bit pixels and holds the blur, noise, dither and sRGB helpers this
 * takes. develop averages the light down to a quarter of its size, sums three blurred copies of
 * that into a glow, then goes row by row: it mixes light and glow, applies exposure, vignette and
 * tone curve, and makes each byte through quantiseLinear. The shared state is two lookup tables,
 * each built once under a once_flag and not written again, so rows can run on several threads.
 */
#include "render/VeltraAssemblyRender_Develop.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VeltraAssemblyRender
{
namespace
{
    // The weights add up to 1, so an evenly lit area keeps its brightness in the glow. The radii
    // are shares of the quarter-size width: 400 columns give 1.6, 5.6 and 20, which round to 2, 6
    // and 20.
    constexpr double glowWeights[] = { 0.45, 0.33, 0.22 };
    constexpr double glowRadiusShares[] = { 0.004, 0.014, 0.05 };
    constexpr int blurRepeats = 3;

    // Divides the buffer's size instead of multiplying the sides, so large sides cannot overflow
    // the test. The sign checks come first because the division needs a positive width.
    bool holdsPixels (const std::vector<float>& image, int width, int height) noexcept
    {
        return width > 0 && height > 0
            && image.size() / 3 / (size_t) width >= (size_t) height;
    }

    float finiteOrZero (float v) noexcept     { return std::isfinite (v) ? v : 0.0f; }

    /** One row or column of one channel, from src to dst, a running sum over the window. */
    void blurLine (const float* src, float* dst, int count, std::ptrdiff_t stride, int radius, float scale) noexcept
    {
        auto at = [&] (int i) { return src[(std::ptrdiff_t) std::clamp (i, 0, count - 1) * stride]; };

        float sum = 0.0f;

        // The first window is centred on sample 0, with the edge sample repeated before it: radius
        // 1 over a, b, c starts as a + a + b. One step later c enters and one a leaves.
        for (int i = -radius; i <= radius; ++i)
            sum += at (i);

        for (int i = 0; i < count; ++i)
        {
            dst[(std::ptrdiff_t) i * stride] = scale * sum;
            sum += at (std::min (i + radius + 1, count - 1)) - at (std::max (i - radius, 0));
        }
    }

    /** Rounds halves to even, as the default floating-point environment does. */
    int roundHalfEven (double v) noexcept     { return (int) std::nearbyint (v); }

    std::uint32_t latticeWord (double floorValue) noexcept
    {
        // The lattice wraps at 2^32, so far coordinates reuse near ones instead of overflowing.
        const auto wrapped = std::fmod (floorValue, 4294967296.0);
        // fmod keeps the sign, so -1 becomes 4294967295, the word just before 0, and the lattice
        // runs on across zero.
        return (std::uint32_t) (std::int64_t) (wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
    }
}

void boxBlurRgb (std::vector<float>& image, int width, int height, int radius)
{
    if (radius < 1 || ! holdsPixels (image, width, height))
        return;

    // Rows go from image to scratch and columns from scratch back to image, because a running sum
    // still needs the old samples behind the one it writes.
    std::vector<float> scratch (image.size(), 0.0f);
    const auto scale = 1.0f / (float) (2 * radius + 1);
    const auto rowStride = (std::ptrdiff_t) width * 3;

    for (int y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c)
            blurLine (image.data() + y * rowStride + c, scratch.data() + y * rowStride + c, width, 3, radius, scale);

    // Columns run side by side, row after row, so the pass reads memory in order; each
    // column's sum still takes its samples in the order a single column would.
    auto row = [&] (int y) { return scratch.data() + (std::ptrdiff_t) std::clamp (y, 0, height - 1) * rowStride; };
    std::vector<float> sums ((size_t) rowStride, 0.0f);

    for (int i = -radius; i <= radius; ++i)
    {
        const auto* in = row (i);

        for (std::ptrdiff_t k = 0; k < rowStride; ++k)
            sums[(size_t) k] += in[k];
    }

    for (int y = 0; y < height; ++y)
    {
        auto* out = image.data() + y * rowStride;
        const auto* entering = row (std::min (y + radius + 1, height - 1));
        const auto* leaving = row (std::max (y - radius, 0));

        for (std::ptrdiff_t k = 0; k < rowStride; ++k)
        {
            out[k] = scale * sums[(size_t) k];
            sums[(size_t) k] += entering[k] - leaving[k];
        }
    }
}

double seamShade (double depth, double distance, double width) noexcept
{
    const auto exponent = -distance * distance / width;

    // exp (-40) is below 2^-57: for a depth of at most 1, 1 - depth * exp rounds to 1.
    if (exponent < -40.0 && depth >= 0.0 && depth <= 1.0)
        return 1.0;

    return 1.0 - depth * std::exp (exponent);
}

// Blends the hashes of the four lattice corners around the point. The weights 3f^2 - 2f^3 have no
// slope at 0 and 1, so neighbouring cells join without a crease; f = 0.25 gives 0.15625.
double valueNoise (double x, double y) noexcept
{
    if (! std::isfinite (x)) x = 0.0;
    if (! std::isfinite (y)) y = 0.0;

    const auto fi = std::floor (x), fj = std::floor (y);
    const auto fx = x - fi, fy = y - fj;
    const auto wx = fx * fx * (3.0 - 2.0 * fx);
    const auto wy = fy * fy * (3.0 - 2.0 * fy);

    const std::uint32_t a = latticeWord (fi) * 0x9E3779B1u;
    // Adding the multiplier once more equals multiplying the next index, modulo 2^32. Two
    // neighbouring cells therefore get the same word for a corner they share, even where the
    // lattice wraps.
    const std::uint32_t a1 = a + 0x9E3779B1u;
    const std::uint32_t b = latticeWord (fj) * 0x85EBCA77u + 0x165667B1u;
    const std::uint32_t b1 = b + 0x85EBCA77u;

    const auto c00 = hashUnit (a ^ b), c10 = hashUnit (a1 ^ b);
    const auto c01 = hashUnit (a ^ b1), c11 = hashUnit (a1 ^ b1);

    const auto top = c00 + (c10 - c00) * wx;
    const auto bottom = c01 + (c11 - c01) * wx;
    return top + (bottom - top) * wy;
}

const float* srgbToLinearTable()
{
    static float table[256];
    static std::once_flag built;

    std::call_once (built, []
    {
        for (int i = 0; i < 256; ++i)
        {
            const auto v = i / 255.0;
            table[i] = (float) (v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4));
        }
    });

    return table;
}

double encodeSrgb (double t) noexcept
{
    return t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow (t, 1.0 / 2.4) - 0.055;
}

double ditherUnit (int x, int y) noexcept
{
    const std::uint32_t rowSeed = 0x222DFC9Fu - (std::uint32_t) y * 1650789293u;
    const std::uint32_t columnSeed = 0x9E3779B1u - (std::uint32_t) x * 626627309u;
    return hashUnit (rowSeed ^ columnSeed);
}

std::uint8_t quantise (double s) noexcept
{
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    // Further on, 0.5 becomes 127.5 and rounds to the even 128.
    if (! (s >= 0.0))
        return 0;

    return (std::uint8_t) roundHalfEven (std::min (1.0, s) * 255.0);
}

namespace
{
    /**
        The sRGB curve sampled at 4096 steps from 0 to 1. Between samples above the fast
        start the linear blend lies within encodingError of the curve, which bounds how
        close to a rounding edge a byte may fall before the exact curve decides it.
    */
    constexpr int encodingSteps = 4096;
    constexpr double fastEncodingStart = 0.01;
    // The blend errs most where the curve bends most, at the low end: near 0.01 by about 3e-6. A
    // lower start or fewer steps raise that error, so this bound must be checked along with them.
    constexpr double encodingError = 4e-6;

    const double* encodingTable()
    {
        // Light of exactly 1 gives index 4096, and the blend then reads entry 4097 as well, hence
        // the size.
        static double table[encodingSteps + 2];
        static std::once_flag built;

        std::call_once (built, []
        {
            for (int i = 0; i <= encodingSteps + 1; ++i)
                table[i] = encodeSrgb (std::min (1.0, i / (double) encodingSteps));
        });

        return table;
    }
}

std::uint8_t quantiseLinear (double linear, double dither) noexcept
{
    if (linear >= fastEncodingStart && linear <= 1.0)
    {
        static const double* table = encodingTable();
        const auto position = linear * encodingSteps;
        const auto i = (int) position;
        const auto s = table[i] + (table[i + 1] - table[i]) * (position - i) + dither;
        const auto scaled = s * 255.0;
        // This is about 0.001 of a byte step. A scaled value of 100.3 lies 0.2 from the edge at
        // 100.5 and becomes 100 at once; 100.5005 is too close and goes to the exact curve.
        const auto margin = encodingError * 255.0;

        if (s > 1.0 + encodingError)
            return 255;

        // Far enough from a rounding edge and from the top that the exact curve gives the same byte.
        if (s < 1.0 - encodingError && std::abs (scaled - std::floor (scaled) - 0.5) > margin)
            return (std::uint8_t) (int) std::floor (scaled + 0.5);
    }

    return quantise (encodeSrgb (linear) + dither);
}

juce::Image develop (const std::vector<float>& light, int width, int height, double exposure)
{
    if (! holdsPixels (light, width, height))
        return {};

    const int width4 = std::max (1, width / 4), height4 = std::max (1, height / 4);
    std::vector<float> small ((size_t) width4 * (size_t) height4 * 3, 0.0f);

    for (int q = 0; q < height4; ++q)
        for (int p = 0; p < width4; ++p)
            for (int c = 0; c < 3; ++c)
            {
                float sum = 0.0f;

                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                    {
                        // The clamp matters for pictures under 4 pixels wide or high, where a
                        // block reaches past the edge.
                        const auto row = std::min (4 * q + i, height - 1), column = std::min (4 * p + j, width - 1);
                        // A single NaN would stay in blurLine's running sum and spoil the rest of
                        // its line, so it is dropped before the blur.
                        sum += finiteOrZero (light[((size_t) row * (size_t) width + (size_t) column) * 3 + (size_t) c]);
                    }

                small[((size_t) q * (size_t) width4 + (size_t) p) * 3 + (size_t) c] = 0.0625f * sum;
            }

    std::vector<float> glow (small.size(), 0.0f);

    for (int k = 0; k < 3; ++k)
    {
        auto copy = small;
        const auto radius = std::max (1, roundHalfEven (glowRadiusShares[k] * width4));

        // Three box passes in a row come close to a bell-shaped blur, without the square look of
        // one box.
        for (int repeat = 0; repeat < blurRepeats; ++repeat)
            boxBlurRgb (copy, width4, height4, radius);

        const auto weight = (float) glowWeights[k];

        for (size_t i = 0; i < glow.size(); ++i)
            glow[i] += weight * copy[i];
    }

    juce::Image result (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    // Staying just below the last index keeps the right and lower neighbours inside the glow
    // image. With a single column or row the limit is 0, and the clamped neighbour index repeats
    // that one.
    const auto glowLimitX = std::max (0.0, width4 - 1.001), glowLimitY = std::max (0.0, height4 - 1.001);

    parallelFor (height, [&] (int y)
    {
        // Maps pixel centres onto the quarter-size grid: row 6 lands at 1.125, an eighth of the
        // way from glow row 1 to row 2.
        auto gy = (y + 0.5) * 0.25 - 0.5;
        gy = gy < 0 ? 0.0 : std::min (gy, glowLimitY);
        const auto iy = (int) gy;
        const auto fy = gy - iy;
        const auto iy1 = std::min (iy + 1, height4 - 1);
        const auto v = (y + 0.5) * 2.0 / height - 1.0;

        for (int x = 0; x < width; ++x)
        {
            auto gx = (x + 0.5) * 0.25 - 0.5;
            gx = gx < 0 ? 0.0 : std::min (gx, glowLimitX);
            const auto ix = (int) gx;
            const auto fx = gx - ix;
            const auto ix1 = std::min (ix + 1, width4 - 1);

            const auto u = (x + 0.5) * 2.0 / width - 1.0;
            // The middle keeps nearly full light, the sides about 0.87 and the corners about 0.71.
            const auto vignette = 1.0 - 0.16 * (0.8 * u * u + v * v);
            // The offset spans 0.8 of a byte step either way, which breaks up bands in smooth
            // gradients. All three channels share it.
            const auto dither = (ditherUnit (x, y) - 0.5) * 1.6 / 255.0;

            auto glowAt = [&] (int gxi, int gyi, int c)
            {
                return (double) glow[((size_t) gyi * (size_t) width4 + (size_t) gxi) * 3 + (size_t) c];
            };

            std::uint8_t bytes[3];

            for (int c = 0; c < 3; ++c)
            {
                const auto upper = glowAt (ix, iy, c) + (glowAt (ix1, iy, c) - glowAt (ix, iy, c)) * fx;
                const auto lower = glowAt (ix, iy1, c) + (glowAt (ix1, iy1, c) - glowAt (ix, iy1, c)) * fx;
                const auto glowValue = upper + (lower - upper) * fy;
                const auto sample = (double) finiteOrZero (light[((size_t) y * (size_t) width + (size_t) x) * 3 + (size_t) c]);

                const auto value = (0.9 * sample + 0.1 * glowValue) * exposure * vignette;
                // A value of 0.18 gives about 0.27 and 1 gives about 0.80. The curve passes 1 near
                // 7.2, so the clamp below cuts brighter light to white.
                auto t = value * (2.51 * value + 0.03) / (value * (2.43 * value + 0.59) + 0.14);
                // The finite test has to come first, since clamp would hand a NaN on.
                t = std::isfinite (t) ? std::clamp (t, 0.0, 1.0) : 0.0;

                bytes[c] = quantiseLinear (t, dither);
            }

            reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y))->setARGB (255, bytes[0], bytes[1], bytes[2]);
        }
    });

    return result;
}
}
