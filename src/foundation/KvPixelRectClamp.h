#pragma once

#include "foundation/KvPixelRect.h"

#include <juce_graphics/juce_graphics.h>

/** Turns caller rectangles into integer pixel ranges that lie inside the buffers,
    so that no kernel reads or writes outside them whatever it is given. */
namespace KvPixelRectClamp
{
    /** An inclusive integer range of columns and rows, with the offset that maps
        destination to source coordinates where two images take part. */
    struct Span
    {
        int left = 0, top = 0, right = -1, bottom = -1;
        int offsetX = 0, offsetY = 0;

        bool isEmpty() const noexcept       { return right < left || bottom < top; }
        bool coversWhole (int width, int height) const noexcept
        {
            return left == 0 && top == 0 && right == width - 1 && bottom == height - 1;
        }
    };

    /** True for the rectangles that stand for "no rectangle": the unset one and all zeros. */
    bool isNullRect (const KvPixelRect& rect) noexcept;

    /** The pixels visited for a rectangle clamped to a width x height image, a null
        rectangle (and none at all) meaning the whole image. */
    Span visitRange (const KvPixelRect& rect, int width, int height) noexcept;
    Span visitRange (const KvPixelRect* rect, int width, int height) noexcept;

    /** The pixels of a rectangle taken as it is (none meaning the whole image), cut to
        a width x height area. */
    Span clipRange (const KvPixelRect* rect, int width, int height) noexcept;

    /** The destination pixels a blit of the source rectangle to the position writes. */
    Span blitRange (const KvPixelRect& sourceRect, juce::Point<float> position,
                    int width, int height, int sourceWidth, int sourceHeight) noexcept;
}
