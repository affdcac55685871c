#pragma once

// The compositing kernels as they were written first, one pixel at a time on one thread:
// the reference the row-parallel, vectorised kernels must match bit for bit.

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvPixelRectClamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ReferenceCompositing
{
using namespace KvPixelMath;


    /** 1 / alpha for every possible new alpha, computed in double and rounded to single
        precision as the step below needs it: one lookup instead of a division a pixel. */
    inline const float* inverseAlphas() noexcept
    {
        static const auto table = []
        {
            std::array<float, 256> inverses {};
            for (int a = 1; a < 256; ++a)
                inverses[(size_t) a] = (float) (1.0 / (double) a);
            return inverses;
        }();
        return table.data();
    }

    /** The source-over step on one pixel (alpha, red, green, blue bytes), with the
        source's alpha and colour bytes given apart. */
    inline void sourceOver (std::uint8_t* p, int sa, const std::uint8_t* s) noexcept
    {
        if (sa == 0)
            return;

        if (sa == 255)
        {
            p[0] = 255;
            p[1] = s[0];
            p[2] = s[1];
            p[3] = s[2];
            return;
        }

        // The new alpha never exceeds 255, and the weighted colours divided by it never
        // exceed 255 by more than rounding: a plain conversion and a clamp truncate them.
        const int k = divide255 (p[0] * (255 - sa));
        const int alpha = sa + k;
        const float inverse = inverseAlphas()[alpha];
        p[0] = (std::uint8_t) alpha;
        for (int c = 1; c < 4; ++c)
            p[c] = (std::uint8_t) clampByte ((int) ((float) (s[c - 1] * sa + p[c] * k) * inverse));
    }

    template <typename Visit>
    inline void forEachPixel (const KvPixelRectClamp::Span& span, KvImageRgbaBytes& destination, Visit visit) noexcept
    {
        for (int y = span.top; y <= span.bottom; ++y)
        {
            auto* p = destination.rowPointer (y) + (size_t) span.left * 4;
            for (int x = span.left; x <= span.right; ++x, p += 4)
                visit (p, x, y);
        }
    }

inline void compositeNormal (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source, const KvPixelRect* rect = nullptr) noexcept
{
    const auto span = KvPixelRectClamp::clipRange (rect, std::min (destination.getWidth(), source.getWidth()),
                                                   std::min (destination.getHeight(), source.getHeight()));

    forEachPixel (span, destination, [&] (std::uint8_t* p, int x, int y)
    {
        const auto* s = source.rowPointer (y) + (size_t) x * 4;
        sourceOver (p, s[0], s + 1);
    });
}

inline void compositeMasked (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                      const KvImageAlphaByte& mask, const KvPixelRect* rect = nullptr) noexcept
{
    const auto span = KvPixelRectClamp::clipRange (rect, std::min ({ destination.getWidth(), source.getWidth(), mask.getWidth() }),
                                                   std::min ({ destination.getHeight(), source.getHeight(), mask.getHeight() }));

    forEachPixel (span, destination, [&] (std::uint8_t* p, int x, int y)
    {
        const auto* s = source.rowPointer (y) + (size_t) x * 4;
        int m = mask.rowPointer (y)[x] * s[0];
        if (m <= 254)
            return;

        m /= 255;
        const int ba = p[0];
        const double a = (double) ((255 - ba) * m) / 255.0 + ba;
        const double inverse = 1.0 / a;
        for (int c = 1; c < 4; ++c)
            p[c] = (std::uint8_t) truncateClamped (((a - m) * p[c] + m * s[c]) * inverse + 0.5);
        p[0] = (std::uint8_t) truncateClamped (a);
    });
}

inline void paintThroughMask (KvImageRgbaBytes& destination, std::uint32_t colour,
                       const KvImageAlphaByte& mask, const KvPixelRect* rect = nullptr) noexcept
{
    std::uint8_t c[4];
    writeWord (c, colour);
    const float colourAlpha = (float) c[0] / 255.0f;

    const auto span = KvPixelRectClamp::clipRange (rect, std::min (destination.getWidth(), mask.getWidth()),
                                                   std::min (destination.getHeight(), mask.getHeight()));

    forEachPixel (span, destination, [&] (std::uint8_t* p, int x, int y)
    {
        const int f = truncate (colourAlpha * (float) mask.rowPointer (y)[x]);
        sourceOver (p, f, c + 1);
    });
}

inline void flattenOntoColour (KvImageRgbaBytes& image, std::uint32_t colour) noexcept
{
    const auto span = KvPixelRectClamp::clipRange (nullptr, image.getWidth(), image.getHeight());

    // The pixel goes over the colour: the same step with the roles swapped.
    forEachPixel (span, image, [colour] (std::uint8_t* p, int, int)
    {
        std::uint8_t below[4];
        writeWord (below, colour);
        sourceOver (below, p[0], p + 1);
        std::memcpy (p, below, 4);
    });
}

inline void multiplyAlpha (KvImageRgbaBytes& destination, const KvImageRgbaBytes& other, const KvPixelRect* rect = nullptr) noexcept
{
    auto span = KvPixelRectClamp::visitRange (rect, destination.getWidth(), destination.getHeight());
    span.right = std::min (span.right, other.getWidth() - 1);
    span.bottom = std::min (span.bottom, other.getHeight() - 1);

    forEachPixel (span, destination, [&] (std::uint8_t* p, int x, int y)
    {
        const float factor = (float) other.rowPointer (y)[(size_t) x * 4] / 255.0f;
        p[0] = (std::uint8_t) truncateClamped ((float) p[0] * factor);
    });
}

/** A picture placed at (pictureX, pictureY) over the destination, its alphas scaled by the
    opacity, within the rectangle (left and top truncated, right and bottom inclusive). */
inline void compositePictureOver (KvImageRgbaBytes& destination, const KvPixelRect& rect, const KvImageRgbaBytes& picture,
                                  int pictureX, int pictureY, double opacity) noexcept
{
    const auto o = opacity > 0.0 ? std::min (opacity, 1.0) : 0.0;

    if (o <= 0.0)
        return;

    const int left = std::max ({ (int) rect.left, pictureX, 0 });
    const int top = std::max ({ (int) rect.top, pictureY, 0 });
    const int right = std::min ({ (int) rect.right, pictureX + picture.getWidth() - 1, destination.getWidth() - 1 });
    const int bottom = std::min ({ (int) rect.bottom, pictureY + picture.getHeight() - 1, destination.getHeight() - 1 });

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            auto* p = destination.rowPointer (y) + (size_t) x * 4;
            const auto* s = picture.rowPointer (y - pictureY) + (size_t) (x - pictureX) * 4;
            sourceOver (p, o < 1.0 ? (int) std::nearbyint (s[0] * o) : s[0], s + 1);
        }
}
}
