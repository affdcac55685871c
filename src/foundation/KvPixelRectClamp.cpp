/*
 * Turns float rectangles, whose right and bottom edges are inclusive, into integer spans that
 * loops can walk directly. visitRange clamps the rectangle while it is still float and then
 * converts it, whereas clipRange converts first and cuts the integers afterwards. blitRange also
 * intersects with a second image and returns the offset between the two. Where nothing is left,
 * right lies below left or bottom below top, so a loop over the span does not run.
 */
#include "foundation/KvPixelRectClamp.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvUtilities.h"

#include <algorithm>

namespace KvPixelRectClamp
{
    namespace
    {
        constexpr float unsetLow = -50000.0f;
        constexpr float unsetHigh = 50000.0f;
        bool hasNaN (float a, float b, float c, float d) noexcept
        {
            // NaN is the one value that differs from itself.
            return ! (a == a && b == b && c == c && d == d);
        }

        // Loops run from the truncated left while x <= right: the last index is the floor.
        Span spanOf (double left, double top, double right, double bottom) noexcept
        {
            Span span;
            span.left = KvPixelMath::truncate (left);
            span.top = KvPixelMath::truncate (top);
            // The floor differs from truncation only below zero: a right edge of -0.5 becomes -1
            // and stays left of column 0.
            span.right = KvPixelMath::truncate (std::floor (right));
            span.bottom = KvPixelMath::truncate (std::floor (bottom));
            return span;
        }

        Span wholeImage (int width, int height) noexcept
        {
            Span span;
            if (width > 0 && height > 0)
            {
                span.right = width - 1;
                span.bottom = height - 1;
            }
            return span;
        }
    }

    bool isNullRect (const KvPixelRect& r) noexcept
    {
        const bool unset = r.left == unsetHigh && r.top == unsetHigh && r.right == unsetLow && r.bottom == unsetLow;
        // Edges being inclusive, all zeros would otherwise mean the single pixel (0, 0).
        const bool zero = r.left == 0.0f && r.top == 0.0f && r.right == 0.0f && r.bottom == 0.0f;
        return unset || zero;
    }

    Span visitRange (const KvPixelRect& r, int width, int height) noexcept
    {
        if (width <= 0 || height <= 0 || hasNaN (r.left, r.top, r.right, r.bottom))
            return {};
        auto clamped = r;
        clampRectToBounds (clamped, KvPixelRect::wholeImage (width, height));
        return spanOf (clamped.left, clamped.top, clamped.right, clamped.bottom);
    }

    Span visitRange (const KvPixelRect* rect, int width, int height) noexcept
    {
        return rect != nullptr ? visitRange (*rect, width, height) : wholeImage (width, height);
    }

    Span clipRange (const KvPixelRect* rect, int width, int height) noexcept
    {
        if (rect == nullptr)
            return wholeImage (width, height);
        if (width <= 0 || height <= 0 || hasNaN (rect->left, rect->top, rect->right, rect->bottom))
            return {};

        auto span = spanOf (rect->left, rect->top, rect->right, rect->bottom);
        // With width 100, edges -3.5 and 120.2 end as 0 and 99; edges 150 and 160 end as 150 and
        // 99, which is empty.
        span.left = std::max (span.left, 0);
        span.top = std::max (span.top, 0);
        span.right = std::min (span.right, width - 1);
        span.bottom = std::min (span.bottom, height - 1);
        return span;
    }

    Span blitRange (const KvPixelRect& s, juce::Point<float> position,
                    int width, int height, int sourceWidth, int sourceHeight) noexcept
    {
        using KvPixelMath::truncate;

        // Kept in 64 bits so that sums such as ox + sourceWidth cannot overflow.
        const std::int64_t dx = truncate (position.x);
        const std::int64_t dy = truncate (position.y);
        // Destination minus offset gives the source coordinate. With position 10, source columns 4
        // to 9 and large enough images, ox is 6, left is 10 and right is 15, so columns 10 to 15
        // read 4 to 9.
        const std::int64_t ox = truncate ((double) ((float) dx - s.left));
        const std::int64_t oy = truncate ((double) ((float) dy - s.top));

        const auto left   = std::max ({ dx, (std::int64_t) 0, ox });
        const auto right  = std::min ({ (std::int64_t) truncate ((double) ((float) ox + s.right)), (std::int64_t) width - 1, ox + sourceWidth - 1 });
        const auto top    = std::max ({ dy, (std::int64_t) 0, oy });
        const auto bottom = std::min ({ (std::int64_t) truncate ((double) ((float) oy + s.bottom)), (std::int64_t) height - 1, oy + sourceHeight - 1 });

        Span span;
        if (left > right || top > bottom)
            return span;

        span.left = (int) left;
        span.right = (int) right;
        span.top = (int) top;
        span.bottom = (int) bottom;
        span.offsetX = (int) ox;
        span.offsetY = (int) oy;
        return span;
    }
}
