/*
 * Scales four-byte and one-byte images from a source rectangle onto a destination rectangle,
 * either averaging the box of source pixels behind each destination pixel or blending its two
 * nearest columns and rows. Copies that keep their size go to a plain blit; otherwise the
 * destination rectangle is cut to the image and each remaining pixel is mapped back to the source,
 * measured from the uncut rectangle's corner. Rows run in parallel bands, so scratch buffers
 * belong to one band and shared mappings are only read there. The wide, SSE2 and scalar loops
 * repeat the same arithmetic so that they give the same bytes. The resizing methods scale into a
 * new image and then take over its pixels, because the old ones are read until the end.
 */
#include "foundation/KvImageScaling.h"
#include "foundation/KvPixelLanes.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined (__x86_64__)
 #include <immintrin.h>
#endif

using namespace KvPixelMath;

namespace KvImageScaling
{
    namespace
    {
        /** One axis of a box window: start and end as mapped, giving the indices
            trunc(start), trunc(start) + 1, ... below end. Indices outside the image
            still count, adding nothing, so only the inside part is visited. */
        struct Window
        {
            // Divisor of the average, so it includes indices before 0: a window from -2 to 1.5
            // counts 4 (-2, -1, 0 and 1) but visits just 0 and 1, which pulls the average toward
            // zero at the image's edge.
            std::int64_t count = 0;
            // Both ends are included. The default of 0 to -1 makes loops over the window run zero
            // times.
            int first = 0, last = -1;     // the visited indices inside [0, size)
        };

        // Turns a mapped span into whole pixels. A pixel touched by a fraction counts in full, so
        // 2.5 to 5.5 gives 2, 3, 4 and 5 with a count of 4, and neighbouring windows can share a
        // pixel.
        Window windowOf (float start, float end, int size) noexcept
        {
            // An empty or reversed span becomes one unit long, so the destination pixel still
            // reads something. The negated comparison also catches a NaN edge, which a plain end
            // <= start would let through.
            if (! (end > start))
                end = start + 1.0f;
            // Cutting the end here keeps indices at or past size out of the count, unlike those
            // before 0. A start at or past size then leaves stop no greater than begin, and the
            // empty window with a count of 0 is returned.
            if (end > (float) size)
                end = (float) size;

            Window w;
            const std::int64_t begin = truncate (start);
            const std::int64_t stop = truncate (std::ceil ((double) end));     // first index not below end
            if (stop <= begin)
                return w;

            w.count = stop - begin;
            // A window wholly before the image keeps its count but gets a last below first: -3 to
            // -1 gives count 2, first 0 and last -2, so it averages to zero.
            w.first = (int) std::max<std::int64_t> (begin, 0);
            w.last = (int) std::min<std::int64_t> (stop - 1, size - 1);
            return w;
        }

        /** The destination pixels a rectangle covers, cut to the destination. */
        struct Range { int left, top, right, bottom; bool isEmpty() const noexcept { return right < left || bottom < top; } };

        // Both edges of the result are inclusive: a rectangle from 0 to 9 covers ten columns, and
        // a right edge equal to the width is cut to the last column. A rectangle from -5 to -2
        // gives left 0 and right -2, which isEmpty reports.
        Range destinationRange (const KvPixelRect& d, int width, int height) noexcept
        {
            return { std::max (truncate (d.left), 0), std::max (truncate (d.top), 0),
                     std::min (truncate (d.right), width - 1), std::min (truncate (d.bottom), height - 1) };
        }

        /** Calls rows (first, end) for bands of the range's rows, split over all cores. */
        template <typename Rows>
        void forEachRowBand (const Range& range, Rows rows, std::int64_t bandPixels = KvParallelFor::defaultBandPixels)
        {
            // The band helper counts rows from 0, so range.top is added back before rows is
            // called. Bands can run at the same time: the callback may write its own destination
            // rows but must not change anything the bands share.
            KvParallelFor::forEachBand (range.bottom - range.top + 1, range.right - range.left + 1,
                                        bandPixels, [&] (int first, int end)
            {
                rows (range.top + first, range.top + end);
            });
        }

        /** Calls row (y) for every row of the range, the rows split into bands over all cores. */
        template <typename Row>
        void forEachRow (const Range& range, Row row)
        {
            forEachRowBand (range, [&] (int first, int end)
            {
                for (int y = first; y < end; ++y)
                    row (y);
            });
        }

        // Averages one destination pixel straight from the source. The sums are single precision,
        // so beyond 2^24 they are rounded as they grow. copyScaled falls back to this for windows
        // too large for boxAverageRow, and copyAlphaImageScaled uses it with one channel; rowOf
        // hides which image type the rows come from.
        template <int channels, typename RowOf>
        void boxAverageInto (std::uint8_t* out, const Window& rows, const Window& columns, RowOf rowOf) noexcept
        {
            float sums[channels] = {};
            for (int r = rows.first; r <= rows.last; ++r)
            {
                const auto* p = rowOf (r) + (size_t) columns.first * channels;
                for (int c = columns.first; c <= columns.last; ++c, p += channels)
                    for (int k = 0; k < channels; ++k)
                        sums[k] += (float) p[k];
            }

            // Both counts include indices before the image, though the loop above added nothing
            // for them.
            const auto count = rows.count * columns.count;
            // A count of 0 gives a zero pixel instead of a division by zero. The fraction is cut
            // off, not rounded: 10, 20, 30 and 41 sum to 101, times 0.25 is 25.25, stored as 25.
            const float reciprocal = count > 0 ? 1.0f / (float) count : 0.0f;
            for (int k = 0; k < channels; ++k)
                out[k] = (std::uint8_t) truncateClamped (sums[k] * reciprocal);
        }
    }

    namespace
    {
        /** Windows of at most this many pixels sum to less than 2^24 in every channel, so
            their single-precision sums are exact whatever the order of adding: whole-number
            sums give the same bytes. */
        /** Destinations of this many bytes or more are written past the caches. */
        constexpr std::int64_t streamingBytes = std::int64_t (32) << 20;

        // 2^24 / 255 is 65793 in whole numbers, and one less gives 65792. That many pixels of 255
        // sum to 16776960, just below 16777216, up to which a float holds every whole number.
        constexpr std::int64_t exactCells = (1 << 24) / 255 - 1;

        /** Sums width bytes of the rows window's source rows from a column on, byte by byte. */
        __attribute__ ((always_inline)) inline void sumColumns (std::uint32_t* __restrict sums, const KvImageRgbaBytes& source,
                                                               const Window& rows, int firstColumn, size_t width) noexcept
        {
            // The sums must be set even with no row to visit, because the buffer still holds those
            // of the previous destination row.
            if (rows.last < rows.first)
            {
                std::fill (sums, sums + width, 0u);
                return;
            }

            // The first row is stored rather than added, which replaces the old sums without a
            // separate clearing pass. Width counts bytes, four to a column, so each channel of
            // each column has its own sum.
            const auto* first = source.rowPointer (rows.first) + (size_t) firstColumn * 4;
            for (size_t i = 0; i < width; ++i)
                sums[i] = first[i];

            for (int r = rows.first + 1; r <= rows.last; ++r)
            {
                const std::uint8_t* __restrict p = source.rowPointer (r) + (size_t) firstColumn * 4;
                for (size_t i = 0; i < width; ++i)
                    sums[i] += p[i];
            }
        }

#if defined (__x86_64__) && defined (__GNUC__)
        // The same loops as sumColumns, inlined here so the compiler may use AVX2 for them. Call
        // it only after useWide has said yes, since a processor without AVX2 can't run it.
        __attribute__ ((target ("avx2"))) void sumColumnsWide (std::uint32_t* __restrict sums, const KvImageRgbaBytes& source,
                                                              const Window& rows, int firstColumn, size_t width) noexcept
        {
            sumColumns (sums, source, rows, firstColumn, width);
        }
#endif

        /** The box average of a row of destination pixels: each source column summed down the
            rows window once, then the columns of each window added across. Windows must hold
            at most exactCells pixels. */
        void boxAverageRow (std::uint8_t* out, const Window& rows, const std::vector<Window>& columns,
                            const KvImageRgbaBytes& source, int firstColumn, int lastColumn,
                            std::vector<std::uint32_t>& columnSums)
        {
            // If no window visits a column, firstColumn is still INT_MAX and lastColumn -1. The
            // difference fits an int, is negative and becomes a width of 0, so nothing is summed
            // and the pixels come out zero.
            const auto width = (size_t) std::max (0, lastColumn - firstColumn + 1) * 4;
            columnSums.resize (width);
            auto* sums = columnSums.data();

            if (width > 0)
            {
               #if defined (__x86_64__) && defined (__GNUC__)
                if (KvPixelLanes::useWide())
                    sumColumnsWide (sums, source, rows, firstColumn, width);
                else
               #endif
                    sumColumns (sums, source, rows, firstColumn, width);
            }

            // Counts are never negative, so -1 makes the first window set the reciprocal. It is
            // then kept for as long as the following windows have the same count, saving a
            // division for each.
            std::int64_t lastCount = -1;
            float reciprocal = 0.0f;

            for (const auto& window : columns)
            {
                const auto count = rows.count * window.count;
                if (count != lastCount)
                {
                    reciprocal = count > 0 ? 1.0f / (float) count : 0.0f;
                    lastCount = count;
                }

#if defined (__SSE2__)
                // Each of the four lanes sums one channel, so one addition takes in a whole source
                // column of the window.
                auto total = _mm_setzero_si128();
                for (int c = window.first; c <= window.last; ++c)
                    total = _mm_add_epi32 (total, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sums + (size_t) (c - firstColumn) * 4)));

                // The total is below 2^24, so the conversion to float is exact. Multiplying by the
                // reciprocal, as boxAverageInto does, keeps both paths on the same bytes; a true
                // division could round differently. The packs that follow clamp to 0 to 255.
                const auto whole = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (total), _mm_set1_ps (reciprocal)));
                const auto words = _mm_packs_epi32 (whole, whole);
                writeWord (out, (std::uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words)));
#else
                std::uint32_t total[4] = {};
                for (int c = window.first; c <= window.last; ++c)
                    for (int k = 0; k < 4; ++k)
                        total[k] += sums[(size_t) (c - firstColumn) * 4 + (size_t) k];

                for (int k = 0; k < 4; ++k)
                    out[k] = (std::uint8_t) truncateClamped ((float) total[k] * reciprocal);
#endif
                out += 4;
            }
        }
    }

    //==============================================================================
    namespace
    {
        /** Where a bilinear sample reads along one axis: the two neighbours and the weights
            of each. Columns and rows map independently, so a scaled copy works these out
            once per column and once per row instead of once per pixel. */
        struct Tap
        {
            int first = 0, second = 0;
            float weightFirst = 1.0f, weightSecond = 0.0f;
            // Stays false for a NaN position or an axis without pixels. The indices are then both
            // 0 without meaning anything, so check this before reading through them.
            bool valid = false;
        };

        // Maps a position to its neighbours, clamping it to the image first. With a size of 10,
        // position 2.25 gives pixels 2 and 3 with weights 0.75 and 0.25, position -3 gives pixel 0
        // with weight 1, and position 12 gives pixel 9 with weight 1.
        Tap tapOf (float position, int size) noexcept
        {
            Tap tap;
            // NaN is the one value that differs from itself. It would pass through the clamp below
            // unchanged, and converting it to int is undefined.
            if (size <= 0 || ! (position == position))
                return tap;

            position = std::min (std::max (position, 0.0f), (float) (size - 1));
            // Clamped again as an int because (float) (size - 1) can round up once it exceeds
            // 2^24, which would put the index past the end.
            tap.first = std::min (std::max ((int) position, 0), size - 1);
            // The last pixel is its own second neighbour, so nothing beyond the row is read.
            // ColumnTaps relies on this to tell real pairs from the edge.
            tap.second = tap.first < size - 1 ? tap.first + 1 : tap.first;
            tap.weightSecond = position - (float) tap.first;
            tap.weightFirst = 1.0f - tap.weightSecond;
            tap.valid = true;
            return tap;
        }

        // Bytes blended with weights that sum to one stay inside [0, 255.x]: a plain
        // conversion and a clamp truncate them exactly.
        inline int blendByte (float a, float b, const Tap& tap) noexcept
        {
            return clampByte ((int) (a * tap.weightFirst + b * tap.weightSecond));
        }

#if defined (__SSE2__)
        // The four bytes of a pixel in four lanes. Each lane does the same single-precision
        // operations as the scalar code below, so the results are the same bit for bit.
        inline __m128 lanesOf (const std::uint8_t* p) noexcept
        {
            // Interleaving with zero twice widens each byte to 16 and then to 32 bits, as the
            // conversion to float needs.
            const auto zero = _mm_setzero_si128();
            const auto bytes = _mm_cvtsi32_si128 ((int) readWord (p));
            return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (bytes, zero), zero));
        }

        // Truncates each lane and clamps it to [0, 255] (by saturating packs); the bytes
        // land in the low 32 bits.
        inline __m128i truncatedBytes (__m128 a, __m128 b, __m128 weightA, __m128 weightB) noexcept
        {
            const auto whole = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (a, weightA), _mm_mul_ps (b, weightB)));
            const auto words = _mm_packs_epi32 (whole, whole);
            return _mm_packus_epi16 (words, words);
        }

        // Takes the bytes of a first blend back to float lanes for the second one. Going through
        // bytes is what drops the fraction between the two steps.
        inline __m128 bytesAsLanes (__m128i bytes) noexcept
        {
            const auto zero = _mm_setzero_si128();
            return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (bytes, zero), zero));
        }
#endif

        // Blends across in both rows, cuts each result to a byte, then blends down. The cut in
        // between matters: with all weights 0.5, 10 and 13 give 11, 20 and 21 give 20, and these
        // give 15, where unrounded steps would give 16. blendAcross and blendDown split the work
        // at this same point, so keep all three alike.
        inline std::uint32_t sampleAt (const KvImageRgbaBytes& source, const Tap& column, const Tap& row) noexcept
        {
            // An unusable position on either axis gives four zero bytes, and the source isn't
            // touched.
            if (! (column.valid && row.valid))
                return 0;

            const auto* top = source.rowPointer (row.first);
            const auto* bottom = source.rowPointer (row.second);
            const auto* p00 = top + (size_t) column.first * 4;
            const auto* p10 = top + (size_t) column.second * 4;
            const auto* p01 = bottom + (size_t) column.first * 4;
            const auto* p11 = bottom + (size_t) column.second * 4;

#if defined (__SSE2__)
            const auto columnFirst = _mm_set1_ps (column.weightFirst);
            const auto columnSecond = _mm_set1_ps (column.weightSecond);
            const auto upper = bytesAsLanes (truncatedBytes (lanesOf (p00), lanesOf (p10), columnFirst, columnSecond));
            const auto lower = bytesAsLanes (truncatedBytes (lanesOf (p01), lanesOf (p11), columnFirst, columnSecond));
            const auto result = truncatedBytes (upper, lower, _mm_set1_ps (row.weightFirst), _mm_set1_ps (row.weightSecond));
            return (std::uint32_t) _mm_cvtsi128_si32 (result);
#else
            std::uint8_t result[4];
            for (int k = 0; k < 4; ++k)
            {
                const auto upper = (float) blendByte ((float) p00[k], (float) p10[k], column);
                const auto lower = (float) blendByte ((float) p01[k], (float) p11[k], column);
                result[k] = (std::uint8_t) blendByte (upper, lower, row);
            }

            return readWord (result);
#endif
        }
    }

    namespace
    {
        /** Every column's tap, also laid out field by field for loops over many columns. */
        struct ColumnTaps
        {
            // Takes the taps over and copies their fields into separate arrays, so that
            // blendAcrossWide can load eight weights with one instruction. The arrays stay in
            // step: entry i of each belongs to column i.
            explicit ColumnTaps (std::vector<Tap> taps) : all (std::move (taps))
            {
                for (const auto& tap : all)
                {
                    // At this point firsts.size() is the index of the current column, so the count
                    // grows only while every earlier column was a pair too. With a source four
                    // wide, columns at 0, 1.5, 3 and 3 give 2: the third already has pixel 3 as
                    // both neighbours.
                    if (tap.second == tap.first + 1 && leadingPairs == firsts.size())
                        ++leadingPairs;

                    firsts.push_back (tap.first);
                    seconds.push_back (tap.second);
                    weightsFirst.push_back (tap.weightFirst);
                    weightsSecond.push_back (tap.weightSecond);
                }
            }

            std::vector<Tap> all;
            std::vector<int> firsts, seconds;
            std::vector<float> weightsFirst, weightsSecond;
            size_t leadingPairs = 0;    // the first columns whose two neighbours lie side by side
        };

#if defined (__x86_64__) && defined (__GNUC__)
        /** blendAcross's loop on eight columns at a time, each channel with the same
            single-precision steps; returns how many columns it did. It covers the leading
            columns whose neighbours lie side by side, fetching each pair as one 8-byte word. */
        __attribute__ ((target ("avx2"))) size_t blendAcrossWide (std::uint8_t* out, const std::uint8_t* row, const ColumnTaps& columns) noexcept
        {
            const auto lowByte = _mm256_set1_epi32 (255);
            const auto halves = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
            // An 8-byte fetch at a row's last pixel would read four bytes past it, so the loop
            // must stay within the leading pairs.
            const auto count = columns.leadingPairs;
            size_t x = 0;

            for (; x + 8 <= count; x += 8)
            {
                // Pairs of columns 0-3 and 4-7, each split into its left and right pixels.
                const auto* firsts = columns.firsts.data() + x;
                // Fetches the pairs of columns c and c + 1 into 16 bytes: left, right, left,
                // right, one 32-bit pixel each.
                const auto twoPairs = [row, firsts] (int c)
                {
                    const auto left = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (row + (size_t) firsts[c] * 4));
                    return _mm_castpd_si128 (_mm_loadh_pd (_mm_castsi128_pd (left), reinterpret_cast<const double*> (row + (size_t) firsts[c + 1] * 4)));
                };
                // The two 16-byte halves hold columns 0 and 1, then 2 and 3. The permute takes the
                // even places before the odd ones, which leaves the left pixels of columns 0 to 3
                // in the lower half and their right pixels in the upper.
                const auto low = _mm256_permutevar8x32_epi32 (_mm256_inserti128_si256 (_mm256_castsi128_si256 (twoPairs (0)), twoPairs (2), 1), halves);
                const auto high = _mm256_permutevar8x32_epi32 (_mm256_inserti128_si256 (_mm256_castsi128_si256 (twoPairs (4)), twoPairs (6), 1), halves);
                // Selector 0x20 joins the lower halves into the left pixels of columns 0 to 7, and
                // 0x31 below joins the upper halves into the right pixels.
                const auto first = _mm256_permute2x128_si256 (low, high, 0x20);
                const auto second = _mm256_permute2x128_si256 (low, high, 0x31);
                const auto weightFirst = _mm256_loadu_ps (columns.weightsFirst.data() + x);
                const auto weightSecond = _mm256_loadu_ps (columns.weightsSecond.data() + x);
                auto result = _mm256_setzero_si256();

                for (int c = 0; c < 4; ++c)
                {
                    // Shifting by 8 * c and masking isolates one channel of all eight pixels. The
                    // blended value is shifted back by the same amount, so the channel order is
                    // kept whatever it is.
                    const auto a = _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (first, 8 * c), lowByte));
                    const auto b = _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (second, 8 * c), lowByte));
                    const auto value = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (a, weightFirst), _mm256_mul_ps (b, weightSecond)));
                    // The limit of 255 keeps a channel from spilling into the next one. No lower
                    // limit is needed, as neither bytes nor weights are negative.
                    result = _mm256_or_si256 (result, _mm256_slli_epi32 (_mm256_min_epi32 (value, lowByte), 8 * c));
                }

                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + 4 * x), result);
            }

            return x;
        }
#endif

        /** The horizontal step of sampleAt for every column: source row blended between each
            column's two neighbours, one byte a channel, exactly as sampleAt rounds it. */
        void blendAcross (std::uint8_t* out, const std::uint8_t* row, const ColumnTaps& taps) noexcept
        {
            size_t done = 0;
#if defined (__x86_64__) && defined (__GNUC__)
            if (KvPixelLanes::useWide())
                done = blendAcrossWide (out, row, taps);
#endif
            // The wide loop did a whole number of eights, or nothing; the loop below starts at the
            // column where it stopped, so a row's last columns and those at the source's edge are
            // done there.
            out += 4 * done;

            for (auto column = taps.all.begin() + (std::ptrdiff_t) done; column != taps.all.end(); ++column)
            {
                const auto* p0 = row + (size_t) column->first * 4;
                const auto* p1 = row + (size_t) column->second * 4;
#if defined (__SSE2__)
                const auto bytes = truncatedBytes (lanesOf (p0), lanesOf (p1), _mm_set1_ps (column->weightFirst), _mm_set1_ps (column->weightSecond));
                writeWord (out, (std::uint32_t) _mm_cvtsi128_si32 (bytes));
#else
                for (int k = 0; k < 4; ++k)
                    out[k] = (std::uint8_t) blendByte ((float) p0[k], (float) p1[k], *column);
#endif
                out += 4;
            }
        }

#if defined (__x86_64__) && defined (__GNUC__)
        /** blendDown's loop on 32 bytes at a time, with the same single-precision steps;
            returns how many bytes it did. */
        __attribute__ ((target ("avx2"))) size_t blendDownWide (std::uint8_t* __restrict out, const std::uint8_t* __restrict upper,
                                                               const std::uint8_t* __restrict lower, size_t count, const Tap& row,
                                                               bool stream) noexcept
        {
            const auto weightFirst = _mm256_set1_ps (row.weightFirst);
            const auto weightSecond = _mm256_set1_ps (row.weightSecond);
            // After the packs, the lower half holds the first four bytes of each group of eight
            // and the upper half the last four. Taking 0, 4, 1, 5 and so on puts each group
            // together again.
            const auto inOrder = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);
            size_t i = 0;

            for (; i + 32 <= count; i += 32)
            {
                __m256i whole[4];

                for (int g = 0; g < 4; ++g)
                {
                    const auto a = _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (upper + i + 8 * (size_t) g))));
                    const auto b = _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (lower + i + 8 * (size_t) g))));
                    whole[g] = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (a, weightFirst), _mm256_mul_ps (b, weightSecond)));
                }

                // The packs work within each 16-byte half; the permute puts the groups back in order.
                const auto packed = _mm256_packus_epi16 (_mm256_packs_epi32 (whole[0], whole[1]), _mm256_packs_epi32 (whole[2], whole[3]));
                const auto bytes = _mm256_permutevar8x32_epi32 (packed, inOrder);

                // The streaming store faults on an address that isn't a multiple of 32. blendDown
                // brings out to such an address first, and steps of 32 keep it there.
                if (stream)
                    _mm256_stream_si256 (reinterpret_cast<__m256i*> (out + i), bytes);
                else
                    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), bytes);
            }

            return i;
        }

        /** Copies 32 bytes at a time past the caches to a 32-byte aligned destination;
            returns how many bytes it did. */
        __attribute__ ((target ("avx2"))) size_t streamCopyWide (std::uint8_t* __restrict out, const std::uint8_t* __restrict from, size_t count) noexcept
        {
            size_t i = 0;
            for (; i + 32 <= count; i += 32)
                _mm256_stream_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from + i)));
            return i;
        }

#endif

        /** The vertical step of sampleAt on a whole row of bytes blended across. With stream,
            the wide loops write past the caches: for destinations far larger than them, whose
            lines would only be read in to be overwritten. */
        void blendDown (std::uint8_t* __restrict out, const std::uint8_t* __restrict upper,
                        const std::uint8_t* __restrict lower, size_t count, const Tap& row, bool stream) noexcept
        {
            // A weight of exactly one and zero gives the upper bytes back unchanged.
            const bool copy = row.weightSecond == 0.0f && row.weightFirst == 1.0f;
            // Counts the bytes finished so far. Each stage below starts at i and leaves the rest
            // to the next, so the order from widest to single bytes matters.
            size_t i = 0;

#if defined (__x86_64__) && defined (__GNUC__)
            if (KvPixelLanes::useWide())
            {
                if (stream)
                {
                    // Bytes up to the next 32-byte boundary: an address 12 past one leaves 20, and
                    // the outer remainder turns the 32 of an aligned address into 0. A row shorter
                    // than that is finished here.
                    const auto head = std::min (count, (size_t) ((32 - reinterpret_cast<std::uintptr_t> (out) % 32) % 32));
                    for (; i < head; ++i)
                        out[i] = copy ? upper[i] : (std::uint8_t) blendByte ((float) upper[i], (float) lower[i], row);
                }

                // An unchanged row that isn't streamed adds 0 here and is left whole to memcpy
                // below. A streamed one leaves memcpy the last bytes, fewer than 32.
                i += copy ? (stream ? streamCopyWide (out + i, upper + i, count - i) : 0)
                          : blendDownWide (out + i, upper + i, lower + i, count - i, row, stream);
            }
#endif
            if (copy)
            {
                std::memcpy (out + i, upper + i, count - i);
                return;
            }

#if defined (__SSE2__)
            // Also picks up 16 of the bytes left by the wide loop, if there are that many; the
            // single-byte loop at the end does the final 15 or fewer.
            const auto zero = _mm_setzero_si128();
            const auto weightFirst = _mm_set1_ps (row.weightFirst);
            const auto weightSecond = _mm_set1_ps (row.weightSecond);

            for (; i + 16 <= count; i += 16)
            {
                const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + i));
                const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + i));
                const __m128i aWords[2] = { _mm_unpacklo_epi8 (a, zero), _mm_unpackhi_epi8 (a, zero) };
                const __m128i bWords[2] = { _mm_unpacklo_epi8 (b, zero), _mm_unpackhi_epi8 (b, zero) };
                __m128i whole[4];

                for (int h = 0; h < 4; ++h)
                {
                    // Even h takes the lower four values of a group of eight and odd h the upper
                    // four, so whole[0] to whole[3] are in byte order and the packs need no
                    // permute.
                    const auto aLanes = _mm_cvtepi32_ps ((h & 1) == 0 ? _mm_unpacklo_epi16 (aWords[h / 2], zero) : _mm_unpackhi_epi16 (aWords[h / 2], zero));
                    const auto bLanes = _mm_cvtepi32_ps ((h & 1) == 0 ? _mm_unpacklo_epi16 (bWords[h / 2], zero) : _mm_unpackhi_epi16 (bWords[h / 2], zero));
                    whole[h] = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (aLanes, weightFirst), _mm_mul_ps (bLanes, weightSecond)));
                }

                const auto packed = _mm_packus_epi16 (_mm_packs_epi32 (whole[0], whole[1]), _mm_packs_epi32 (whole[2], whole[3]));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), packed);
            }
#endif
            for (; i < count; ++i)
                out[i] = (std::uint8_t) blendByte ((float) upper[i], (float) lower[i], row);
        }

        /** Two source rows blended across, kept while the destination rows that need them pass. */
        class BlendedRows
        {
        public:
            // Keeps references, so the source and the column taps must outlive this object. Since
            // row changes the slots, each band needs an object of its own.
            BlendedRows (const KvImageRgbaBytes& sourceToUse, const ColumnTaps& columnsToUse)
                : source (sourceToUse), columns (columnsToUse)
            {
                for (auto& b : bytes)
                    b.resize (columns.all.size() * 4);
            }

            /** Source row r blended across, without dropping row keep if it is held. */
            const std::uint8_t* row (int r, int keep)
            {
                // Enlarging makes this pay: at four destination rows to a source row, rows 0 to 3
                // all read source rows 0 and 1, and row 4 needs only source row 2 blended anew.
                for (int slot = 0; slot < 2; ++slot)
                    if (rows[slot] == r)
                        return bytes[slot].data();

                // The other slot is overwritten, so a pointer returned earlier stays good only
                // while its row is the one to keep. With rows 0 and 1 held, asking for 2 and
                // keeping 1 replaces row 0.
                const int slot = rows[0] == keep ? 1 : 0;
                blendAcross (bytes[slot].data(), source.rowPointer (r), columns);
                rows[slot] = r;
                return bytes[slot].data();
            }

        private:
            const KvImageRgbaBytes& source;
            const ColumnTaps& columns;
            std::vector<std::uint8_t> bytes[2];
            // No tap has an index of -1, so an unfilled slot is never taken for a held row.
            int rows[2] = { -1, -1 };
        };
    }

    // Positions are pixel indices, so whole numbers give a pixel unchanged. Outside the image they
    // clamp to its edge, while a NaN or an empty source gives 0.
    std::uint32_t sample (const KvImageRgbaBytes& source, float x, float y) noexcept
    {
        return sampleAt (source, tapOf (x, source.getWidth()), tapOf (y, source.getHeight()));
    }

    // Draws the part of the source inside s onto d, both with inclusive right and bottom edges.
    // Pixels outside d or outside the destination are left alone.
    void copyScaled (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                     const KvPixelRect& s, const KvPixelRect& d, int kind)
    {
        const auto sourceSpanX = truncate (s.right - s.left);
        const auto sourceSpanY = truncate (s.bottom - s.top);

        // Equal whole spans need no resampling, so kind plays no part. The source rectangle's far
        // edges are rebuilt from the whole spans, dropping any fraction in its size.
        if (sourceSpanX == truncate (d.right - d.left) && sourceSpanY == truncate (d.bottom - d.top))
        {
            destination.blit (source, { s.left, s.top, s.left + (float) sourceSpanX, s.top + (float) sourceSpanY }, { d.left, d.top });
            return;
        }

        const auto range = destinationRange (d, destination.getWidth(), destination.getHeight());
        // The added 1 counts the inclusive last pixel: edges 0 and 49 span 50 pixels. A span of 0
        // has to return below, before the ratios divide by it.
        const auto destinationSpanX = truncate (d.right - d.left + 1.0f);
        const auto destinationSpanY = truncate (d.bottom - d.top + 1.0f);
        if (range.isEmpty() || destinationSpanX == 0 || destinationSpanY == 0
             || source.getWidth() <= 0 || source.getHeight() <= 0)
            return;

        // Source pixels for each destination pixel. With 100 source columns onto 50, rx is 2:
        // destination column 3 averages source columns 6 and 7, or samples at 6.0, as positions
        // map from the pixel's left edge and not its centre.
        const float rx = (float) truncate (s.right - s.left + 1.0f) / (float) destinationSpanX;
        const float ry = (float) truncate (s.bottom - s.top + 1.0f) / (float) destinationSpanY;
        const auto columnCount = (size_t) (range.right - range.left + 1);

        // Any other kind goes on to the bilinear part, which is why resize settles
        // boxWhenShrinking before it calls.
        if (kind == boxAverage)
        {
            std::vector<Window> columns (columnCount);
            // Subtracting d.left rather than range.left keeps the scale anchored to the whole
            // rectangle: with d.left at -10, column 0 maps to ten steps into the source.
            for (int x = range.left; x <= range.right; ++x)
                columns[(size_t) (x - range.left)] = windowOf (s.left + ((float) x - d.left) * rx,
                                                               s.left + ((float) (x + 1) - d.left) * rx, source.getWidth());

            // The source columns some window visits, and the most any window visits.
            int firstColumn = INT_MAX, lastColumn = -1, widestWindow = 0;
            for (const auto& window : columns)
                if (window.last >= window.first)
                {
                    firstColumn = std::min (firstColumn, window.first);
                    lastColumn = std::max (lastColumn, window.last);
                    widestWindow = std::max (widestWindow, window.last - window.first + 1);
                }

            forEachRowBand (range, [&] (int first, int end)
            {
                // Declared inside the band because bands may run together, and outside the row
                // loop so that its memory is reused from row to row.
                std::vector<std::uint32_t> columnSums;

                for (int y = first; y < end; ++y)
                {
                    const auto rows = windowOf (s.top + ((float) y - d.top) * ry,
                                                s.top + ((float) (y + 1) - d.top) * ry, source.getHeight());
                    auto* out = destination.rowPointer (y) + (size_t) range.left * 4;
                    const auto tallestWindow = std::max (0, rows.last - rows.first + 1);

                    // Decides by the widest window for the entire row. A box of 256 by 256 is
                    // 65536 pixels and uses whole-number column sums; 257 by 257 is 66049 and is
                    // summed pixel by pixel in floats. The product is 64-bit since two int sides
                    // could overflow.
                    if ((std::int64_t) tallestWindow * widestWindow <= exactCells)
                    {
                        boxAverageRow (out, rows, columns, source, firstColumn, lastColumn, columnSums);
                        continue;
                    }

                    for (const auto& window : columns)
                    {
                        boxAverageInto<4> (out, rows, window, [&] (int r) { return source.rowPointer (r); });
                        out += 4;
                    }
                }
            });
            return;
        }

        std::vector<Tap> columns (columnCount);
        for (int x = range.left; x <= range.right; ++x)
            columns[(size_t) (x - range.left)] = tapOf (s.left + ((float) x - d.left) * rx, source.getWidth());

        // blendAcross doesn't look at valid and would read pixel 0 for an unusable column. With
        // even one such column the taps stay empty, and the rows go through sampleAt, which writes
        // zero for it.
        const bool everyColumnValid = std::all_of (columns.begin(), columns.end(), [] (const Tap& t) { return t.valid; });
        const ColumnTaps taps (everyColumnValid ? columns : std::vector<Tap>());

        // Each band blends a source row across once for all the destination rows that read it.
        const bool stream = (std::int64_t) columnCount * (range.bottom - range.top + 1) * 4 >= streamingBytes;

        forEachRowBand (range, [&] (int first, int end)
        {
            BlendedRows blended (source, taps);

            for (int y = first; y < end; ++y)
            {
                const auto row = tapOf (s.top + ((float) y - d.top) * ry, source.getHeight());
                auto* out = destination.rowPointer (y) + (size_t) range.left * 4;

                if (row.valid && everyColumnValid)
                {
                    // Each call names the other row as the one to keep, so fetching the second
                    // can't overwrite what upper points to. On the source's last row both calls
                    // return the same buffer.
                    const auto* upper = blended.row (row.first, row.second);
                    blendDown (out, upper, blended.row (row.second, row.first), columnCount * 4, row, stream);
                    continue;
                }

                for (const auto& column : columns)
                {
                    writeWord (out, sampleAt (source, column, row));
                    out += 4;
                }
            }

#if defined (__SSE2__)
            if (stream)
                _mm_sfence();     // the streamed bytes are in memory before the band counts as done
#endif
        },
        4 * KvParallelFor::defaultBandPixels);     // taller bands: each blends its first source rows afresh
    }

    //==============================================================================
    void copyAlphaImageScaled (KvImageAlphaByte& destination, const KvImageAlphaByte& source,
                               KvPixelRect& s, KvPixelRect& d, int kind)
    {
        // Truncates the caller's own rectangles, which are passed by reference, so they come back
        // changed.
        for (auto* v : { &s.left, &s.top, &s.right, &s.bottom, &d.left, &d.top, &d.right, &d.bottom })
            *v = std::trunc (*v);

        // Spans here are right minus left, without the added 1 of copyScaled: a rectangle from 0
        // to the width spans the width.
        const float sourceSpanX = s.right - s.left;
        const float sourceSpanY = s.bottom - s.top;
        const float destinationSpanX = d.right - d.left;
        const float destinationSpanY = d.bottom - d.top;

        if (truncate (sourceSpanX) == truncate (destinationSpanX) && truncate (sourceSpanY) == truncate (destinationSpanY))
        {
            blitAlphaImage (destination, source, { s.left, s.top, s.left + sourceSpanX, s.top + sourceSpanY }, { d.left, d.top });
            return;
        }

        const auto range = destinationRange (d, destination.getWidth(), destination.getHeight());
        const auto sw = source.getWidth();
        const auto sh = source.getHeight();
        if (range.isEmpty() || sw <= 0 || sh <= 0)
            return;

        // Bilinear guards its spans with max (span, 1); the box average would divide a zero
        // span by zero, so there it maps like a span of one too.
        const bool box = kind == boxAverage;
        const float kx = box ? 1.0f / (destinationSpanX != 0.0f ? destinationSpanX : 1.0f) : 1.0f / std::max (destinationSpanX, 1.0f);
        const float ky = box ? 1.0f / (destinationSpanY != 0.0f ? destinationSpanY : 1.0f) : 1.0f / std::max (destinationSpanY, 1.0f);

        forEachRow (range, [&] (int y)
        {
            auto* out = destination.rowPointer (y) + range.left;

            if (box)
            {
                // The factors are multiplied from left to right, the span before the reciprocal.
                // Regrouping them can change the rounding and move a window edge across a whole
                // number, adding or dropping a source row.
                const auto rows = windowOf (s.top + sourceSpanY * ((float) y - d.top) * ky,
                                            s.top + sourceSpanY * ((float) (y + 1) - d.top) * ky, sh);

                for (int x = range.left; x <= range.right; ++x, ++out)
                {
                    // Worked out afresh for each pixel, and no sums are shared between neighbours,
                    // so the cost grows with the window's area.
                    const auto columns = windowOf (s.left + sourceSpanX * ((float) x - d.left) * kx,
                                                   s.left + sourceSpanX * ((float) (x + 1) - d.left) * kx, sw);
                    boxAverageInto<1> (out, rows, columns, [&] (int r) { return source.rowPointer (r); });
                }
                return;
            }

            const float sy = sourceSpanY * ((float) y - d.top) * ky + s.top;
            const int y0 = std::min (std::max (truncate (sy), 0), sh - 1);
            const int y1 = y0 < sh - 1 ? y0 + 1 : y0;
            // The weight of the lower row in 256ths: 0.25 becomes 64. On the last row y1 equals
            // y0, so the weights 256 - f and f act on the same value and f cancels out.
            const std::int64_t f = truncate ((sy - (float) y0) * 256.0f);
            const auto* row0 = source.rowPointer (y0);
            const auto* row1 = source.rowPointer (y1);

            for (int x = range.left; x <= range.right; ++x, ++out)
            {
                const float sx = sourceSpanX * ((float) x - d.left) * kx + s.left;
                const int whole = truncate (sx);
                // Columns are clamped like rows, so a rectangle reaching past the source
                // repeats its edge instead of reading outside it.
                const int x0 = std::min (std::max (whole, 0), sw - 1);
                const int x1 = x0 < sw - 1 ? x0 + 1 : x0;
                const std::int64_t e = truncate ((sx - std::trunc (sx)) * 256.0f);

                // Adding 127 before the shift rounds to nearest with halves going down, where
                // copyScaled cuts. For 10 and 13 with e at 128, 2944 + 127 shifted by 8 is 11;
                // with e at 129, 2947 + 127 gives 12. Each pair is brought back to a byte before
                // the vertical blend.
                const auto top = ((row0[x0] * (256 - e) + row0[x1] * e + 127) >> 8) & 255;
                const auto bottom = ((row1[x0] * (256 - e) + row1[x1] * e + 127) >> 8) & 255;
                *out = (std::uint8_t) ((top * (256 - f) + bottom * f + 127) >> 8);
            }
        });
    }

    // Replaces the mask by a scaled copy of itself. The right and bottom edges passed on equal the
    // sizes, which makes the spans come out right; destinationRange cuts them to the last column
    // and row.
    void resizeAlphaImage (KvImageAlphaByte& mask, int width, int height, int kind)
    {
        KvImageAlphaByte resized (width, height);
        // Named variables rather than temporaries, because copyAlphaImageScaled takes its
        // rectangles by non-const reference.
        KvPixelRect from { 0.0f, 0.0f, (float) mask.getWidth(), (float) mask.getHeight() };
        KvPixelRect to { 0.0f, 0.0f, (float) width, (float) height };
        copyAlphaImageScaled (resized, mask, from, to, kind);
        mask.takeDataFrom (resized);
    }
}

//==============================================================================
void KvImageRgbaBytes::resize (int newWidth, int newHeight, int kind)
{
    // The width alone decides: 200 by 100 to 100 by 400 is averaged although it grows taller, and
    // an unchanged width is blended.
    if (kind == KvImageScaling::boxWhenShrinking)
        kind = newWidth < width ? KvImageScaling::boxAverage : KvImageScaling::bilinear;

    KvImageRgbaBytes resized (newWidth, newHeight);
    KvImageScaling::copyScaled (resized, *this, KvPixelRect::wholeImage (width, height),
                                KvPixelRect::wholeImage (newWidth, newHeight), kind);
    // Done last, since copyScaled reads this image's pixels until it returns.
    takePixelsFrom (resized);
}

// Scales the image to cover the target's size, keeping its proportions and centring it, so what
// sticks out on one axis is cropped. The image ends up with the target's width and height.
void KvImageRgbaBytes::resizeToFill (const KvPixelRect& target, int kind)
{
    const auto targetWidth = KvPixelMath::truncate (target.right - target.left + 1.0f);
    const auto targetHeight = KvPixelMath::truncate (target.bottom - target.top + 1.0f);

    KvImageRgbaBytes filled (targetWidth, targetHeight);

    // An image without pixels has no aspect and would divide by zero, so scaling is skipped; the
    // image still takes on the new size.
    if (width > 0 && height > 0)
    {
        const double aspect = (double) width / (double) height;
        double coverWidth = targetWidth, coverHeight = targetWidth / aspect;
        // Fitting the width comes first; if that leaves the height short, the height is fitted
        // instead and the width overflows. A 400 by 200 image for a 100 by 100 target would be 100
        // by 50, so it becomes 200 by 100.
        if (targetWidth / aspect < targetHeight)
        {
            coverWidth = targetHeight * aspect;
            coverHeight = targetHeight;
        }

        // Half of the excess goes to each side. In that example, with the target at 0, left is -50
        // and the placement's inclusive right edge 149, so columns 0 to 99 show the middle and
        // copyScaled cuts away the rest.
        const double left = target.left - (coverWidth - targetWidth) / 2.0;
        const double top = target.top - (coverHeight - targetHeight) / 2.0;
        const KvPixelRect placement { (float) left, (float) top, (float) (coverWidth + left - 1.0), (float) (coverHeight + top - 1.0) };

        KvImageScaling::copyScaled (filled, *this, KvPixelRect::wholeImage (width, height), placement, kind);
    }

    takePixelsFrom (filled);
}
