/*
 * Copies one rectangle of a picture into another, scaling it pixel by pixel. When both rectangles
 * have the same whole size, copyScaled hands over to blit; otherwise it maps each destination
 * pixel back into the source, as a range of pixels for the box average or as a point between
 * neighbours for the bilinear blend. windowOf and tapOf do this mapping for one axis, and
 * boxAverage and sampleAt combine a row result with a column result into one pixel word. Results
 * depend on float rounding, so the order and form of the arithmetic are part of what is being
 * fixed.
 */
#pragma once

// The scaled copy as it was written first, one destination pixel at a time on one thread:
// the reference the row-cached, vectorised copy must match bit for bit.

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ReferenceScaling
{
using namespace KvPixelMath;

    // The pixels one destination pixel covers along one axis. first and last are inclusive and
    // clipped to the picture, while count is taken before that clipping; the defaults describe an
    // empty range that loops skip.
    struct Window
    {
        std::int64_t count = 0;
        int first = 0, last = -1;
    };

    // Turns the range from start to end into whole pixels, counting each one it touches: 1.5 to
    // 3.25 in a size of 10 gives begin 1 and stop 4, so count 3, first 1 and last 3.
    inline Window windowOf (float start, float end, int size) noexcept
    {
        // Written as a negation so that a NaN on either side takes this branch too.
        if (! (end > start))
            end = start + 1.0f;
        if (end > (float) size)
            end = (float) size;

        Window w;
        const std::int64_t begin = truncate (start);
        const std::int64_t stop = truncate (std::ceil ((double) end));
        // Reached when start lies past the picture: with size 10 and start 12, end is cut to 10
        // and nothing is left.
        if (stop <= begin)
            return w;

        w.count = stop - begin;
        w.first = (int) std::max<std::int64_t> (begin, 0);
        w.last = (int) std::min<std::int64_t> (stop - 1, size - 1);
        return w;
    }

    inline std::uint32_t boxAverage (const KvImageRgbaBytes& source, const Window& rows, const Window& columns) noexcept
    {
        float sums[4] = {};
        // Float sums of bytes are exact up to 2^24, about 65,793 pixels of 255; beyond that the
        // result depends on the order of adding, so rows stay outside and columns inside.
        for (int r = rows.first; r <= rows.last; ++r)
            for (int c = columns.first; c <= columns.last; ++c)
                for (int k = 0; k < 4; ++k)
                    sums[k] += (float) source.rowPointer (r)[(size_t) c * 4 + (size_t) k];

        const auto count = rows.count * columns.count;
        // Multiplying by the rounded reciprocal can differ in the last bit from dividing, so it
        // must not be simplified. An empty window gives 0 and so a zero pixel.
        const float reciprocal = count > 0 ? 1.0f / (float) count : 0.0f;
        std::uint8_t out[4];
        for (int k = 0; k < 4; ++k)
            out[k] = (std::uint8_t) truncateClamped (sums[k] * reciprocal);
        return readWord (out);
    }

    struct Tap
    {
        int first = 0, second = 0;
        float weightFirst = 1.0f, weightSecond = 0.0f;
        bool valid = false;
    };

    inline Tap tapOf (float position, int size) noexcept
    {
        Tap tap;
        // The self-comparison is false for NaN alone, which must not reach the conversion to int
        // below.
        if (size <= 0 || ! (position == position))
            return tap;

        // Positions outside stick to the border pixel. With size 10, position 3.25 gives pixels 3
        // and 4 weighted 0.75 and 0.25, and position 12 becomes 9 with both taps on pixel 9.
        position = std::min (std::max (position, 0.0f), (float) (size - 1));
        tap.first = std::min (std::max ((int) position, 0), size - 1);
        tap.second = tap.first < size - 1 ? tap.first + 1 : tap.first;
        tap.weightSecond = position - (float) tap.first;
        tap.weightFirst = 1.0f - tap.weightSecond;
        tap.valid = true;
        return tap;
    }

    inline int blendByte (float a, float b, const Tap& tap) noexcept
    {
        // Two products and a sum, each rounded: never fused into one step.
        const volatile float first = a * tap.weightFirst;
        const volatile float second = b * tap.weightSecond;
        return clampByte ((int) (first + second));
    }

    // Blends along the row first and cuts each result to a whole byte before blending down.
    // Halfway between 12.5 and 13.5 this gives 12 and 13, then 12, where unrounded values would
    // give 13.
    inline std::uint32_t sampleAt (const KvImageRgbaBytes& source, const Tap& column, const Tap& row) noexcept
    {
        if (! (column.valid && row.valid))
            return 0;

        std::uint8_t result[4];
        for (int k = 0; k < 4; ++k)
        {
            const auto byteAt = [&] (int x, int y) { return (float) source.rowPointer (y)[(size_t) x * 4 + (size_t) k]; };
            const auto upper = (float) blendByte (byteAt (column.first, row.first), byteAt (column.second, row.first), column);
            const auto lower = (float) blendByte (byteAt (column.first, row.second), byteAt (column.second, row.second), column);
            result[k] = (std::uint8_t) blendByte (upper, lower, row);
        }
        return readWord (result);
    }

    /** The scaled copy of KvImageScaling::copyScaled for kinds 1 (bilinear) and 3 (box average). */
    inline void copyScaled (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                            const KvPixelRect& s, const KvPixelRect& d, int kind)
    {
        const auto sourceSpanX = truncate (s.right - s.left);
        const auto sourceSpanY = truncate (s.bottom - s.top);

        if (sourceSpanX == truncate (d.right - d.left) && sourceSpanY == truncate (d.bottom - d.top))
        {
            destination.blit (source, { s.left, s.top, s.left + (float) sourceSpanX, s.top + (float) sourceSpanY }, { d.left, d.top });
            return;
        }

        const int left = std::max (truncate (d.left), 0), top = std::max (truncate (d.top), 0);
        const int right = std::min (truncate (d.right), destination.getWidth() - 1);
        const int bottom = std::min (truncate (d.bottom), destination.getHeight() - 1);
        // Edges are inclusive, so 0 to 99 is 100 pixels. A zero span has to leave below, before it
        // becomes a divisor.
        const auto destinationSpanX = truncate (d.right - d.left + 1.0f);
        const auto destinationSpanY = truncate (d.bottom - d.top + 1.0f);
        if (right < left || bottom < top || destinationSpanX == 0 || destinationSpanY == 0
             || source.getWidth() <= 0 || source.getHeight() <= 0)
            return;

        const float rx = (float) truncate (s.right - s.left + 1.0f) / (float) destinationSpanX;
        const float ry = (float) truncate (s.bottom - s.top + 1.0f) / (float) destinationSpanY;

        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
            {
                // Offsets count from the unclipped d.left and d.top, so clipping does not shift
                // the picture. A window ends at the same expression the next one starts with,
                // leaving no gap: at a ratio of 2, column 10 covers source columns 20 and 21.
                const auto word = kind == 3
                    ? boxAverage (source, windowOf (s.top + ((float) y - d.top) * ry, s.top + ((float) (y + 1) - d.top) * ry, source.getHeight()),
                                  windowOf (s.left + ((float) x - d.left) * rx, s.left + ((float) (x + 1) - d.left) * rx, source.getWidth()))
                    : sampleAt (source, tapOf (s.left + ((float) x - d.left) * rx, source.getWidth()),
                                tapOf (s.top + ((float) y - d.top) * ry, source.getHeight()));
                writeWord (destination.rowPointer (y) + (size_t) x * 4, word);
            }
    }
}
