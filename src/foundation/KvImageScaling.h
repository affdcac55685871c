#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"

#include <cstdint>

/** Scaled copies between pixel buffers. Every channel, alpha included, is resampled on
    its own. Kinds: 1 bilinear, 3 box average; resize also takes 4 (box when the width
    shrinks, else bilinear). Callers often pass 2 x quality + 1. */
namespace KvImageScaling
{
    enum Kind
    {
        bilinear = 1,
        boxAverage = 3,
        boxWhenShrinking = 4
    };

    /** The bilinear sample at a real position, clamped into the image; every step truncates. */
    std::uint32_t sample (const KvImageRgbaBytes& source, float x, float y) noexcept;

    /** Draws the source rectangle into the destination rectangle. The left and top edges
        line up; destination pixels outside the destination (and outside its rectangle)
        keep their values. */
    void copyScaled (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                     const KvPixelRect& sourceRect, const KvPixelRect& destinationRect, int kind);

    /** The mask counterpart of copyScaled, in 8.8 fixed point for bilinear. Truncates the
        values of both rectangles to whole numbers in place first. */
    void copyAlphaImageScaled (KvImageAlphaByte& destination, const KvImageAlphaByte& source,
                               KvPixelRect& sourceRect, KvPixelRect& destinationRect, int kind);

    /** Replaces the mask's data by a scaled copy of the given size. */
    void resizeAlphaImage (KvImageAlphaByte& mask, int width, int height, int kind);
}
