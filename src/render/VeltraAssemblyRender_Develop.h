#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace VeltraAssemblyRender
{
    /**
        Turns a linear RGB light buffer (width x height x 3 floats, rows top to bottom)
        into an opaque 8-bit RGB picture the way a camera would: a soft glow around bright
        areas, exposure, a gentle vignette, a filmic tone curve, sRGB encoding and a fixed
        dither. Values that are not finite count as no light. Gives a null image when the
        size is empty or the buffer is too short for it.
    */
    juce::Image develop (const std::vector<float>& light, int width, int height, double exposure);

    /**
        Blurs an RGB float image of that layout in place with a box of 2 x radius + 1
        pixels, along rows and then along columns, repeating the edge pixels. Does nothing
        when the buffer does not hold width x height pixels or radius is below 1.
    */
    void boxBlurRgb (std::vector<float>& image, int width, int height, int radius);

    /** The renderer's integer hash: stateless, so any thread gets the same numbers. */
    constexpr std::uint32_t hash32 (std::uint32_t x) noexcept
    {
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        x *= 0x297A2D39u;
        x ^= x >> 15;
        return x;
    }

    /** The hash of x as a number in [0, 1) with 24 significant bits. */
    constexpr double hashUnit (std::uint32_t x) noexcept
    {
        return (double) (hash32 (x) >> 8) * (1.0 / 16777216.0);
    }

    /** The base-2 radical inverse of k: its 32 bits reversed, as a number in [0, 1). */
    constexpr double radicalInverse (std::uint32_t k) noexcept
    {
        k = (k << 16) | (k >> 16);
        k = ((k & 0x00ff00ffu) << 8) | ((k & 0xff00ff00u) >> 8);
        k = ((k & 0x0f0f0f0fu) << 4) | ((k & 0xf0f0f0f0u) >> 4);
        k = ((k & 0x33333333u) << 2) | ((k & 0xccccccccu) >> 2);
        k = ((k & 0x55555555u) << 1) | ((k & 0xaaaaaaaau) >> 1);
        return (double) k * (1.0 / 4294967296.0);
    }

    /**
        The cosine and sine of the angle of a share of a whole turn. A sampler whose angles
        are a per-sample share plus a per-pixel share adds two turns by the angle sum, so the
        cosines and sines are worked out per sample table and per pixel, not per sample.
    */
    struct UnitTurn
    {
        UnitTurn() noexcept = default;

        explicit UnitTurn (double share) noexcept
            : c (std::cos (6.283185307179586 * share)), s (std::sin (6.283185307179586 * share)) {}

        UnitTurn plus (const UnitTurn& other) const noexcept
        {
            UnitTurn sum;
            sum.c = c * other.c - s * other.s;
            sum.s = s * other.c + c * other.s;
            return sum;
        }

        double c = 1.0, s = 0.0;
    };

    /**
        1 - depth * exp (-distance^2 / width), the darkening of a seam between planks; exactly
        1 without the exp once the seam's share is below half a unit in the last place of 1.
    */
    double seamShade (double depth, double distance, double width) noexcept;

    /** Smooth value noise on the integer lattice, in [0, 1). */
    double valueNoise (double x, double y) noexcept;

    /** 256 floats that decode an sRGB byte to linear light; built once per process. */
    const float* srgbToLinearTable();

    /** Linear light in 0 ... 1 to the sRGB curve. */
    double encodeSrgb (double linear) noexcept;

    /** The fixed dither value in [0, 1) of pixel (x, y): a pattern, the same on every run. */
    double ditherUnit (int x, int y) noexcept;

    /** An encoded value plus its dither as a byte, rounding halves to even; NaN gives 0. */
    std::uint8_t quantise (double encodedPlusDither) noexcept;

    /**
        quantise (encodeSrgb (linear) + dither) for linear light in 0 ... 1, the same byte
        for every input, without a power function for nearly all of them.
    */
    std::uint8_t quantiseLinear (double linear, double dither) noexcept;
}
