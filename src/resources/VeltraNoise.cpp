/*
 * Hashes whole-number grid corners to repeatable values and blends between them; fractal sums
 * finer and weaker layers of that noise.
 */
#include "VeltraNoise.h"

#include <cmath>
#include <cstdint>

namespace VeltraNoise
{
    namespace
    {
        float hashToUnit (int x, int y, int seed)
        {
            // Unsigned arithmetic wraps on overflow, so negative coordinates and seeds are fine
            // too.
            auto h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + (std::uint32_t) seed * 982451653u;
            h = (h ^ (h >> 13)) * 1274126177u;
            h ^= h >> 16;
            // 24 bits fit a float exactly, which keeps the result below 1.
            return (float) (h & 0xffffff) / (float) 0x1000000;
        }

        float smooth (float t)                      { return t * t * (3.0f - 2.0f * t); }
        float mix (float a, float b, float t)       { return a + (b - a) * t; }
    }

    float value (float x, float y, int seed)
    {
        // floor, not a plain cast, keeps cells continuous below zero.
        const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const auto fx = smooth (x - (float) x0), fy = smooth (y - (float) y0);
        const auto top = mix (hashToUnit (x0, y0, seed), hashToUnit (x0 + 1, y0, seed), fx);
        const auto bottom = mix (hashToUnit (x0, y0 + 1, seed), hashToUnit (x0 + 1, y0 + 1, seed), fx);
        return mix (top, bottom, fy);
    }

    float fractal (float x, float y, int seed)
    {
        float sum = 0.0f, amplitude = 0.5f;
        for (int octave = 0; octave < 4; ++octave)
        {
            sum += value (x, y, seed + octave * 17) * amplitude;
            x *= 2.0f;
            y *= 2.0f;
            amplitude *= 0.5f;
        }
        // The amplitudes 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375.
        return sum / 0.9375f;
    }
}
