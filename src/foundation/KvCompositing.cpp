#include "foundation/KvCompositing.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvPixelRectClamp.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// The kernels' float steps never trap; saying so lets the compiler vectorise the loops
// that convert between floats and integers. Rounding stays IEEE, so no result changes.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC optimize ("no-trapping-math")
#endif

using namespace KvPixelMath;

namespace
{
    // Pixels travel as words (alpha in the low byte, then red, green, blue): loops over
    // words with no table lookups and no branches are what the compiler vectorises.
    // Buffers are allocated word-aligned and rows hold whole words.
    inline std::uint32_t* wordsOf (std::uint8_t* p) noexcept               { return reinterpret_cast<std::uint32_t*> (p); }
    inline const std::uint32_t* wordsOf (const std::uint8_t* p) noexcept   { return reinterpret_cast<const std::uint32_t*> (p); }

    inline int channel (std::uint32_t word, int c) noexcept       { return (int) ((word >> (8 * c)) & 255u); }

    /**
        The source-over step on one pixel word with the source's alpha sa and colour given
        by a word (its own alpha byte is not read). The new alpha never exceeds 255, and the
        weighted colours divided by it never exceed 255 by more than rounding: a plain
        conversion and a clamp truncate them. 1 / alpha rounded to single precision is the
        same whether divided in single or in double precision, for every alpha.
    */
    inline std::uint32_t sourceOver (std::uint32_t destination, int sa, std::uint32_t colour) noexcept
    {
        const int k = divide255 (channel (destination, 0) * (255 - sa));
        const int alpha = sa + k;
        const float inverse = 1.0f / (float) std::max (alpha, 1);
        std::uint32_t mixed = (std::uint32_t) alpha;

        for (int c = 1; c < 4; ++c)
        {
            const auto value = (int) ((float) (channel (colour, c) * sa + channel (destination, c) * k) * inverse);
            mixed |= (std::uint32_t) std::min (std::max (value, 0), 255) << (8 * c);
        }

        // Selected by masks made with shifts (all ones for sa 0, and for sa 255) rather than
        // comparisons, which the compiler keeps as branches: so the loops stay vectorisable.
        const auto clear = (std::uint32_t) ((sa - 1) >> 31);
        const auto opaque = (std::uint32_t) ((254 - sa) >> 31);
        return (destination & clear) | (((colour & 0xffffff00u) | 255u) & opaque) | (mixed & ~(clear | opaque));
    }

#if defined (__SSE2__)
    /**
        The source-over step on four pixel words at once, lane for lane the same operations
        as sourceOver: the products of bytes fit in 16 bits (so a 16-bit multiply of lanes
        whose high halves are zero gives them whole), 1 / alpha is an IEEE single division,
        and each weighted colour is one single-precision multiply, truncated and clamped.
    */
    inline __m128i sourceOverFour (__m128i destination, __m128i colour) noexcept
    {
        const auto lowByte = _mm_set1_epi32 (255);
        const auto sa = _mm_and_si128 (colour, lowByte);
        const auto k255 = _mm_mullo_epi16 (_mm_and_si128 (destination, lowByte), _mm_sub_epi32 (lowByte, sa));
        const auto rounded = _mm_add_epi32 (k255, _mm_set1_epi32 (128));
        const auto k = _mm_srli_epi32 (_mm_add_epi32 (rounded, _mm_srli_epi32 (rounded, 8)), 8);
        const auto alpha = _mm_add_epi32 (sa, k);
        const auto inverse = _mm_div_ps (_mm_set1_ps (1.0f), _mm_cvtepi32_ps (_mm_max_epi16 (alpha, _mm_set1_epi32 (1))));
        auto mixed = alpha;

        for (int c = 1; c < 4; ++c)
        {
            const auto sc = _mm_and_si128 (_mm_srli_epi32 (colour, 8 * c), lowByte);
            const auto dc = _mm_and_si128 (_mm_srli_epi32 (destination, 8 * c), lowByte);
            const auto weighted = _mm_add_epi32 (_mm_mullo_epi16 (sc, sa), _mm_mullo_epi16 (dc, k));
            const auto value = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (weighted), inverse));
            // The value is at least 0; the min of 16-bit lanes clamps it (its high half is 0).
            mixed = _mm_or_si128 (mixed, _mm_slli_epi32 (_mm_min_epi16 (value, lowByte), 8 * c));
        }

        const auto clear = _mm_cmpeq_epi32 (sa, _mm_setzero_si128());
        const auto opaque = _mm_cmpeq_epi32 (sa, lowByte);
        return _mm_or_si128 (_mm_or_si128 (_mm_and_si128 (destination, clear), _mm_and_si128 (_mm_or_si128 (colour, lowByte), opaque)),
                             _mm_andnot_si128 (_mm_or_si128 (clear, opaque), mixed));
    }
#endif

    // One row of each kernel. A destination and source may be the same picture: every word
    // is read before its own index is written, and no other index is touched.
    void compositeRow (std::uint32_t* __restrict p, const std::uint32_t* __restrict s, int count) noexcept
    {
        int x = 0;

       #if defined (__SSE2__)
        for (; x + 4 <= count; x += 4)
        {
            const auto colour = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + x));
            const auto alphas = _mm_and_si128 (colour, _mm_set1_epi32 (255));
            auto* target = reinterpret_cast<__m128i*> (p + x);

            // Runs of clear source pixels leave the destination alone; opaque ones replace it.
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (alphas, _mm_setzero_si128())) == 0xffff)
                continue;

            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (alphas, _mm_set1_epi32 (255))) == 0xffff)
                _mm_storeu_si128 (target, colour);
            else
                _mm_storeu_si128 (target, sourceOverFour (_mm_loadu_si128 (target), colour));
        }
       #endif

        for (; x < count; ++x)
            p[x] = sourceOver (p[x], channel (s[x], 0), s[x]);
    }

    void paintRow (std::uint32_t* __restrict p, const std::uint8_t* __restrict m, int count,
                   std::uint32_t colour, float colourAlpha) noexcept
    {
        // The product lies in [0, 255]: a plain conversion truncates it.
        for (int x = 0; x < count; ++x)
            p[x] = sourceOver (p[x], (int) (colourAlpha * (float) m[x]), colour);
    }

    void flattenRow (std::uint32_t* __restrict p, int count, std::uint32_t colour) noexcept
    {
        for (int x = 0; x < count; ++x)
            p[x] = sourceOver (colour, channel (p[x], 0), p[x]);
    }

    /** Runs rows (first, end) over the span's rows, split into bands over all cores. */
    template <typename Rows>
    void forEachRowBand (const KvPixelRectClamp::Span& span, Rows rows)
    {
        if (span.isEmpty())
            return;

        KvParallelFor::forEachBand (span.bottom - span.top + 1, span.right - span.left + 1, [&] (int first, int end)
        {
            rows (span.top + first, span.top + end);
        });
    }

    /** Calls visit (destination pixel, x, y) for every pixel of the span, rows split over all cores. */
    template <typename Visit>
    void forEachPixel (const KvPixelRectClamp::Span& span, KvImageRgbaBytes& destination, Visit visit)
    {
        forEachRowBand (span, [&] (int first, int end)
        {
            for (int y = first; y < end; ++y)
            {
                auto* p = destination.rowPointer (y) + (size_t) span.left * 4;

                for (int x = span.left; x <= span.right; ++x, p += 4)
                    visit (p, x, y);
            }
        });
    }
}

void compositeNormal (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source, const KvPixelRect* rect) noexcept
{
    const auto span = KvPixelRectClamp::clipRange (rect, std::min (destination.getWidth(), source.getWidth()),
                                                   std::min (destination.getHeight(), source.getHeight()));

    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        for (int y = first; y < end; ++y)
        {
            compositeRow (wordsOf (destination.rowPointer (y)) + span.left, wordsOf (source.rowPointer (y)) + span.left, count);
        }
    });
}

void compositePictureOver (KvImageRgbaBytes& destination, const KvPixelRect& rect, const KvImageRgbaBytes& picture,
                           int pictureX, int pictureY, double opacity) noexcept
{
    const auto o = opacity > 0.0 ? std::min (opacity, 1.0) : 0.0;

    KvPixelRectClamp::Span span;
    span.left = std::max ({ truncate (rect.left), pictureX, 0 });
    span.top = std::max ({ truncate (rect.top), pictureY, 0 });
    span.right = std::min ({ truncate (rect.right), pictureX + picture.getWidth() - 1, destination.getWidth() - 1 });
    span.bottom = std::min ({ truncate (rect.bottom), pictureY + picture.getHeight() - 1, destination.getHeight() - 1 });

    if (o <= 0.0 || span.isEmpty())
        return;

    // The scaled alpha of every source alpha, rounded once here rather than per pixel.
    std::uint8_t alphaOf[256];

    for (int a = 0; a < 256; ++a)
        alphaOf[a] = (std::uint8_t) (o < 1.0 ? (int) std::nearbyint (a * o) : a);

    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        for (int y = first; y < end; ++y)
        {
            auto* p = wordsOf (destination.rowPointer (y)) + span.left;
            const auto* s = wordsOf (picture.rowPointer (y - pictureY)) + (span.left - pictureX);

            for (int x = 0; x < count; ++x)
                p[x] = sourceOver (p[x], alphaOf[channel (s[x], 0)], s[x]);
        }
    });
}

void compositeMasked (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                      const KvImageAlphaByte& mask, const KvPixelRect* rect) noexcept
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

void paintThroughMask (KvImageRgbaBytes& destination, std::uint32_t colour,
                       const KvImageAlphaByte& mask, const KvPixelRect* rect) noexcept
{
    const float colourAlpha = (float) (colour & 255u) / 255.0f;
    const auto span = KvPixelRectClamp::clipRange (rect, std::min (destination.getWidth(), mask.getWidth()),
                                                   std::min (destination.getHeight(), mask.getHeight()));

    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        for (int y = first; y < end; ++y)
        {
            paintRow (wordsOf (destination.rowPointer (y)) + span.left, mask.rowPointer (y) + span.left, count, colour, colourAlpha);
        }
    });
}

void flattenOntoColour (KvImageRgbaBytes& image, std::uint32_t colour) noexcept
{
    const auto span = KvPixelRectClamp::clipRange (nullptr, image.getWidth(), image.getHeight());

    // The pixel goes over the colour: the same step with the roles swapped.
    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        for (int y = first; y < end; ++y)
        {
            flattenRow (wordsOf (image.rowPointer (y)) + span.left, count, colour);
        }
    });
}

void multiplyAlpha (KvImageRgbaBytes& destination, const KvImageRgbaBytes& other, const KvPixelRect* rect) noexcept
{
    auto span = KvPixelRectClamp::visitRange (rect, destination.getWidth(), destination.getHeight());
    span.right = std::min (span.right, other.getWidth() - 1);
    span.bottom = std::min (span.bottom, other.getHeight() - 1);

    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        for (int y = first; y < end; ++y)
        {
            auto* p = destination.rowPointer (y) + (size_t) span.left * 4;
            const auto* o = other.rowPointer (y) + (size_t) span.left * 4;

            for (int x = 0; x < count; ++x)
            {
                // The product lies in [0, 255]: a plain conversion truncates it.
                const float factor = (float) o[4 * x] / 255.0f;
                p[4 * x] = (std::uint8_t) clampByte ((int) ((float) p[4 * x] * factor));
            }
        }
    });
}
