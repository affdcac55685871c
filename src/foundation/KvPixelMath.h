#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Small arithmetic shared by the pixel kernels. */
namespace KvPixelMath
{
    /** Rounded division by 255 for 0 <= x <= 65025. */
    inline int divide255 (int x) noexcept        { return (x + 128 + ((x + 128) >> 8)) >> 8; }

    inline int clampByte (int v) noexcept        { return v <= 0 ? 0 : (v >= 255 ? 255 : v); }

    /** Truncation toward zero that cannot overflow: callers pass caller-supplied
        floats (rectangles, positions), and an out-of-range float-to-int cast is undefined. */
    inline int truncate (double v) noexcept
    {
        if (! (v == v))
            return 0;
        if (v >= 2147483647.0)
            return 2147483647;
        if (v <= -2147483648.0)
            return -2147483647 - 1;
        return (int) v;
    }

    inline int truncateClamped (double v) noexcept     { return clampByte (truncate (v)); }

    inline std::uint32_t readWord (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    inline void writeWord (std::uint8_t* p, std::uint32_t word) noexcept
    {
        p[0] = (std::uint8_t) word;
        p[1] = (std::uint8_t) (word >> 8);
        p[2] = (std::uint8_t) (word >> 16);
        p[3] = (std::uint8_t) (word >> 24);
    }

    /** A pixel word from its channels (memory order alpha, red, green, blue). */
    constexpr std::uint32_t makeWord (int a, int r, int g, int b) noexcept
    {
        return (std::uint32_t) (a & 255) | ((std::uint32_t) (r & 255) << 8)
             | ((std::uint32_t) (g & 255) << 16) | ((std::uint32_t) (b & 255) << 24);
    }
}
