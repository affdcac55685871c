#pragma once

#include "foundation/KvPixelRect.h"

#include <algorithm>

/**
    An area of the document in pixels as four floats, as the placement tools join and
    grow it. The empty box has its minima far right and below its maxima, so that the
    first box joined to it replaces it.
*/
struct KvFloatBox
{
    float minX = emptyMin, minY = emptyMin, maxX = emptyMax, maxY = emptyMax;

    static constexpr float emptyMin = 50000.0f, emptyMax = -50000.0f;

    static KvFloatBox empty() noexcept                  { return {}; }
    static KvFloatBox zero() noexcept                   { return { 0.0f, 0.0f, 0.0f, 0.0f }; }

    static KvFloatBox of (const KvPixelRect& r) noexcept { return { r.left, r.top, r.right, r.bottom }; }

    /** The box spanned by two points, whichever way round. */
    static KvFloatBox spanning (float x0, float y0, float x1, float y1) noexcept
    {
        return { std::min (x0, x1), std::min (y0, y1), std::max (x0, x1), std::max (y0, y1) };
    }

    bool isEmpty() const noexcept
    {
        return minX == emptyMin && minY == emptyMin && maxX == emptyMax && maxY == emptyMax;
    }

    bool isZero() const noexcept        { return minX == 0.0f && minY == 0.0f && maxX == 0.0f && maxY == 0.0f; }

    /** Joins another box: an empty box becomes the other. */
    KvFloatBox& unite (const KvFloatBox& other) noexcept
    {
        if (isEmpty())
            return *this = other;

        minX = std::min (minX, other.minX);
        minY = std::min (minY, other.minY);
        maxX = std::max (maxX, other.maxX);
        maxY = std::max (maxY, other.maxY);
        return *this;
    }

    /** Widens every side by d; the empty box and the zero box stay as they are. */
    KvFloatBox& grow (float d) noexcept
    {
        if (! isEmpty() && ! isZero())
        {
            minX -= d;
            minY -= d;
            maxX += d;
            maxY += d;
        }

        return *this;
    }

    KvPixelRect toPixelRect() const noexcept    { return { minX, minY, maxX, maxY }; }

    bool operator== (const KvFloatBox& o) const noexcept
    {
        return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
    }
};
