#include "foundation/KvCompositing.h"
#include "foundation/KvPixelLanes.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvPixelRectClamp.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cstring>
#include <vector>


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

    // The vector helpers below are always inlined, so how a vector is passed never matters.
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi"
   #endif

    /**
        Pixel words in lanes of N: 16-byte vectors on every x86-64 processor, 32-byte ones
        where the processor has them. The same source is built for each.
    */
    template <int N>
    struct Lanes
    {
        typedef std::uint32_t Words __attribute__ ((vector_size (4 * N)));
        typedef std::uint16_t Halves __attribute__ ((vector_size (4 * N)));
        typedef std::int32_t Ints __attribute__ ((vector_size (4 * N)));
        typedef float Floats __attribute__ ((vector_size (4 * N)));
        static constexpr int count = N;
    };

    /**
        The source-over step on N pixel words at once, lane for lane the same operations as
        sourceOver: the products of bytes fit in 16 bits (so a 16-bit multiply of lanes whose
        high halves are zero gives them whole), 1 / alpha is an IEEE single division, and each
        weighted colour is one single-precision multiply, truncated and clamped.
    */
    template <typename L>
    __attribute__ ((always_inline)) inline typename L::Words sourceOverLanes (typename L::Words destination, typename L::Words colour) noexcept
    {
        using Words = typename L::Words;
        using Halves = typename L::Halves;
        using Ints = typename L::Ints;
        using Floats = typename L::Floats;

        const Words sa = colour & 255u;
        const auto rounded = (Words) ((Halves) (destination & 255u) * (Halves) (255u - sa)) + 128u;
        const Words k = (rounded + (rounded >> 8)) >> 8;
        const Words alpha = sa + k;
        const Floats inverse = 1.0f / __builtin_convertvector ((Ints) (alpha + ((Words) (alpha == 0u) & 1u)), Floats);
        Words mixed = alpha;

        for (int c = 1; c < 4; ++c)
        {
            const Words sc = (colour >> (8 * c)) & 255u;
            const Words dc = (destination >> (8 * c)) & 255u;
            const auto weighted = (Ints) ((Words) ((Halves) sc * (Halves) sa) + (Words) ((Halves) dc * (Halves) k));
            const Ints value = __builtin_convertvector (__builtin_convertvector (weighted, Floats) * inverse, Ints);
            mixed |= (Words) (value > 255 ? 255 : value) << (8 * c);
        }

        const auto clear = (Words) (sa == 0u);
        const auto opaque = (Words) (sa == 255u);
        return (destination & clear) | ((colour | 255u) & opaque) | (mixed & ~(clear | opaque));
    }

    /** Whether every lane is zero, tested 64 bits at a time. */
    template <typename L>
    __attribute__ ((always_inline)) inline bool allZero (typename L::Words words) noexcept
    {
        std::uint64_t halves[L::count / 2];
        std::memcpy (halves, &words, sizeof halves);
        std::uint64_t any = 0;

        for (const auto h : halves)
            any |= h;

        return any == 0;
    }

    template <typename L>
    __attribute__ ((always_inline)) inline void compositeRowLanes (std::uint32_t* __restrict p, const std::uint32_t* __restrict s, int count) noexcept
    {
        constexpr int n = L::count;
        int x = 0;

        for (; x + n <= count; x += n)
        {
            typename L::Words destination, colour;
            std::memcpy (&colour, s + x, sizeof colour);

            // Runs of clear source pixels leave the destination alone; opaque ones replace it.
            if (allZero<L> (colour & 255u))
                continue;

            if (allZero<L> (~colour & 255u))
            {
                std::memcpy (p + x, &colour, sizeof colour);
                continue;
            }

            std::memcpy (&destination, p + x, sizeof destination);
            destination = sourceOverLanes<L> (destination, colour);
            std::memcpy (p + x, &destination, sizeof destination);
        }

        for (; x < count; ++x)
            p[x] = sourceOver (p[x], channel (s[x], 0), s[x]);
    }

   #if defined (__x86_64__) && defined (__GNUC__)
    __attribute__ ((target ("avx2"))) void compositeRowWide (std::uint32_t* __restrict p, const std::uint32_t* __restrict s, int count) noexcept
    {
        compositeRowLanes<Lanes<8>> (p, s, count);
    }
   #endif

    // One row of each kernel. A destination and source may be the same picture: every word
    // is read before its own index is written, and no other index is touched.
    void compositeRow (std::uint32_t* __restrict p, const std::uint32_t* __restrict s, int count) noexcept
    {
       #if defined (__x86_64__) && defined (__GNUC__)
        if (KvPixelLanes::useWide())
            return compositeRowWide (p, s, count);
       #endif

        compositeRowLanes<Lanes<4>> (p, s, count);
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

KvPixelRectClamp::Span compositePictureSpan (const KvPixelRect& rect, int pictureX, int pictureY, int pictureWidth,
                                             int pictureHeight, int destinationWidth, int destinationHeight) noexcept
{
    KvPixelRectClamp::Span span;
    span.left = std::max ({ truncate (rect.left), pictureX, 0 });
    span.top = std::max ({ truncate (rect.top), pictureY, 0 });
    span.right = std::min ({ truncate (rect.right), pictureX + pictureWidth - 1, destinationWidth - 1 });
    span.bottom = std::min ({ truncate (rect.bottom), pictureY + pictureHeight - 1, destinationHeight - 1 });
    return span;
}

void compositePictureOver (KvImageRgbaBytes& destination, const KvPixelRect& rect, const KvImageRgbaBytes& picture,
                           int pictureX, int pictureY, double opacity) noexcept
{
    const auto o = opacity > 0.0 ? std::min (opacity, 1.0) : 0.0;

    const auto span = compositePictureSpan (rect, pictureX, pictureY, picture.getWidth(), picture.getHeight(),
                                            destination.getWidth(), destination.getHeight());

    if (o <= 0.0 || span.isEmpty())
        return;

    // The scaled alpha of every source alpha, rounded once here rather than per pixel.
    std::uint8_t alphaOf[256];

    for (int a = 0; a < 256; ++a)
        alphaOf[a] = (std::uint8_t) (o < 1.0 ? (int) std::nearbyint (a * o) : a);

    forEachRowBand (span, [&] (int first, int end)
    {
        const auto count = span.right - span.left + 1;

        // A faded picture's row takes its scaled alphas first, so every row goes through
        // the same vector kernel as a plain composite.
        std::vector<std::uint32_t> faded (o < 1.0 ? (size_t) count : 0);

        for (int y = first; y < end; ++y)
        {
            auto* p = wordsOf (destination.rowPointer (y)) + span.left;
            const auto* s = wordsOf (picture.rowPointer (y - pictureY)) + (span.left - pictureX);

            if (! faded.empty())
            {
                for (int x = 0; x < count; ++x)
                    faded[(size_t) x] = (s[x] & 0xffffff00u) | alphaOf[channel (s[x], 0)];

                s = faded.data();
            }

            compositeRow (p, s, count);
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
