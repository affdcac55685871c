#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelRectClamp.h"

#include <cstdint>

// Straight-alpha compositing of KvImageRgbaBytes pictures. Destination, source and mask
// are indexed at the same (x, y); a rectangle (none meaning the whole picture) is cut to
// the area that every picture taking part covers, so no call reads or writes outside.

/** Draws the source over the destination. */
void compositeNormal (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source, const KvPixelRect* rect = nullptr) noexcept;

/** Draws the source over the destination through a mask. */
void compositeMasked (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                      const KvImageAlphaByte& mask, const KvPixelRect* rect = nullptr) noexcept;

/** Paints one colour (a pixel word) over the destination, its alpha scaled by the mask. */
void paintThroughMask (KvImageRgbaBytes& destination, std::uint32_t colour,
                       const KvImageAlphaByte& mask, const KvPixelRect* rect = nullptr) noexcept;

/** Puts the colour behind every pixel; with an opaque colour the picture becomes opaque. */
void flattenOntoColour (KvImageRgbaBytes& image, std::uint32_t colour) noexcept;

/** Multiplies the destination's alpha by the other picture's alpha. */
void multiplyAlpha (KvImageRgbaBytes& destination, const KvImageRgbaBytes& other, const KvPixelRect* rect = nullptr) noexcept;

/** Draws a picture over the destination with its top-left pixel at (pictureX, pictureY),
    its alpha first scaled by the opacity (clamped to 0..1, rounded to nearest), within the
    rectangle (left and top truncated, right and bottom inclusive). */
void compositePictureOver (KvImageRgbaBytes& destination, const KvPixelRect& rect, const KvImageRgbaBytes& picture,
                           int pictureX, int pictureY, double opacity) noexcept;

/** The destination pixels compositePictureOver visits for a picture of the given size at
    (pictureX, pictureY) on a destination of the given size. */
KvPixelRectClamp::Span compositePictureSpan (const KvPixelRect& rect, int pictureX, int pictureY, int pictureWidth,
                                             int pictureHeight, int destinationWidth, int destinationHeight) noexcept;
