#include "foundation/KvImageScaling.h"
#include "foundation/KvPixelMath.h"

#include <algorithm>
#include <cmath>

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
            std::int64_t count = 0;
            int first = 0, last = -1;     // the visited indices inside [0, size)
        };

        Window windowOf (float start, float end, int size) noexcept
        {
            if (! (end > start))
                end = start + 1.0f;
            if (end > (float) size)
                end = (float) size;

            Window w;
            const std::int64_t begin = truncate (start);
            const std::int64_t stop = truncate (std::ceil ((double) end));     // first index not below end
            if (stop <= begin)
                return w;

            w.count = stop - begin;
            w.first = (int) std::max<std::int64_t> (begin, 0);
            w.last = (int) std::min<std::int64_t> (stop - 1, size - 1);
            return w;
        }

        /** The destination pixels a rectangle covers, cut to the destination. */
        struct Range { int left, top, right, bottom; bool isEmpty() const noexcept { return right < left || bottom < top; } };

        Range destinationRange (const KvPixelRect& d, int width, int height) noexcept
        {
            return { std::max (truncate (d.left), 0), std::max (truncate (d.top), 0),
                     std::min (truncate (d.right), width - 1), std::min (truncate (d.bottom), height - 1) };
        }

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

            const auto count = rows.count * columns.count;
            const float reciprocal = count > 0 ? 1.0f / (float) count : 0.0f;
            for (int k = 0; k < channels; ++k)
                out[k] = (std::uint8_t) truncateClamped (sums[k] * reciprocal);
        }
    }

    //==============================================================================
    std::uint32_t sample (const KvImageRgbaBytes& source, float x, float y) noexcept
    {
        const auto w = source.getWidth();
        const auto h = source.getHeight();
        if (w <= 0 || h <= 0 || ! (x == x) || ! (y == y))
            return 0;

        x = std::min (std::max (x, 0.0f), (float) (w - 1));
        y = std::min (std::max (y, 0.0f), (float) (h - 1));

        const int y0 = std::min (std::max ((int) y, 0), h - 1);
        const float fy = y - (float) y0;
        const int y1 = y0 < h - 1 ? y0 + 1 : y0;
        const int x0 = (int) x;
        const float fx = x - (float) x0;
        const int x1 = x0 < w - 1 ? x0 + 1 : x0;

        const auto* p00 = source.rowPointer (y0) + (size_t) x0 * 4;
        const auto* p10 = source.rowPointer (y0) + (size_t) x1 * 4;
        const auto* p01 = source.rowPointer (y1) + (size_t) x0 * 4;
        const auto* p11 = source.rowPointer (y1) + (size_t) x1 * 4;

        std::uint8_t result[4];
        for (int k = 0; k < 4; ++k)
        {
            const float top = (float) truncateClamped ((float) p00[k] * (1.0f - fx) + (float) p10[k] * fx);
            const float bottom = (float) truncateClamped ((float) p01[k] * (1.0f - fx) + (float) p11[k] * fx);
            result[k] = (std::uint8_t) truncateClamped (top * (1.0f - fy) + bottom * fy);
        }

        return readWord (result);
    }

    void copyScaled (KvImageRgbaBytes& destination, const KvImageRgbaBytes& source,
                     const KvPixelRect& s, const KvPixelRect& d, int kind) noexcept
    {
        const auto sourceSpanX = truncate (s.right - s.left);
        const auto sourceSpanY = truncate (s.bottom - s.top);

        if (sourceSpanX == truncate (d.right - d.left) && sourceSpanY == truncate (d.bottom - d.top))
        {
            destination.blit (source, { s.left, s.top, s.left + (float) sourceSpanX, s.top + (float) sourceSpanY }, { d.left, d.top });
            return;
        }

        const auto range = destinationRange (d, destination.getWidth(), destination.getHeight());
        const auto destinationSpanX = truncate (d.right - d.left + 1.0f);
        const auto destinationSpanY = truncate (d.bottom - d.top + 1.0f);
        if (range.isEmpty() || destinationSpanX == 0 || destinationSpanY == 0
             || source.getWidth() <= 0 || source.getHeight() <= 0)
            return;

        const float rx = (float) truncate (s.right - s.left + 1.0f) / (float) destinationSpanX;
        const float ry = (float) truncate (s.bottom - s.top + 1.0f) / (float) destinationSpanY;

        for (int y = range.top; y <= range.bottom; ++y)
        {
            auto* out = destination.rowPointer (y) + (size_t) range.left * 4;

            if (kind == boxAverage)
            {
                const auto rows = windowOf (s.top + ((float) y - d.top) * ry,
                                            s.top + ((float) (y + 1) - d.top) * ry, source.getHeight());

                for (int x = range.left; x <= range.right; ++x, out += 4)
                {
                    const auto columns = windowOf (s.left + ((float) x - d.left) * rx,
                                                   s.left + ((float) (x + 1) - d.left) * rx, source.getWidth());
                    boxAverageInto<4> (out, rows, columns, [&] (int r) { return source.rowPointer (r); });
                }
            }
            else
            {
                const float sy = s.top + ((float) y - d.top) * ry;
                for (int x = range.left; x <= range.right; ++x, out += 4)
                    writeWord (out, sample (source, s.left + ((float) x - d.left) * rx, sy));
            }
        }
    }

    //==============================================================================
    void copyAlphaImageScaled (KvImageAlphaByte& destination, const KvImageAlphaByte& source,
                               KvPixelRect& s, KvPixelRect& d, int kind) noexcept
    {
        for (auto* v : { &s.left, &s.top, &s.right, &s.bottom, &d.left, &d.top, &d.right, &d.bottom })
            *v = std::trunc (*v);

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

        for (int y = range.top; y <= range.bottom; ++y)
        {
            auto* out = destination.rowPointer (y) + range.left;

            if (box)
            {
                const auto rows = windowOf (s.top + sourceSpanY * ((float) y - d.top) * ky,
                                            s.top + sourceSpanY * ((float) (y + 1) - d.top) * ky, sh);

                for (int x = range.left; x <= range.right; ++x, ++out)
                {
                    const auto columns = windowOf (s.left + sourceSpanX * ((float) x - d.left) * kx,
                                                   s.left + sourceSpanX * ((float) (x + 1) - d.left) * kx, sw);
                    boxAverageInto<1> (out, rows, columns, [&] (int r) { return source.rowPointer (r); });
                }
                continue;
            }

            const float sy = sourceSpanY * ((float) y - d.top) * ky + s.top;
            const int y0 = std::min (std::max (truncate (sy), 0), sh - 1);
            const int y1 = y0 < sh - 1 ? y0 + 1 : y0;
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

                const auto top = ((row0[x0] * (256 - e) + row0[x1] * e + 127) >> 8) & 255;
                const auto bottom = ((row1[x0] * (256 - e) + row1[x1] * e + 127) >> 8) & 255;
                *out = (std::uint8_t) ((top * (256 - f) + bottom * f + 127) >> 8);
            }
        }
    }

    void resizeAlphaImage (KvImageAlphaByte& mask, int width, int height, int kind)
    {
        KvImageAlphaByte resized (width, height);
        KvPixelRect from { 0.0f, 0.0f, (float) mask.getWidth(), (float) mask.getHeight() };
        KvPixelRect to { 0.0f, 0.0f, (float) width, (float) height };
        copyAlphaImageScaled (resized, mask, from, to, kind);
        mask.takeDataFrom (resized);
    }
}

//==============================================================================
void KvImageRgbaBytes::resize (int newWidth, int newHeight, int kind)
{
    if (kind == KvImageScaling::boxWhenShrinking)
        kind = newWidth < width ? KvImageScaling::boxAverage : KvImageScaling::bilinear;

    KvImageRgbaBytes resized (newWidth, newHeight);
    KvImageScaling::copyScaled (resized, *this, KvPixelRect::wholeImage (width, height),
                                KvPixelRect::wholeImage (newWidth, newHeight), kind);
    takePixelsFrom (resized);
}

void KvImageRgbaBytes::resizeToFill (const KvPixelRect& target, int kind)
{
    const auto targetWidth = KvPixelMath::truncate (target.right - target.left + 1.0f);
    const auto targetHeight = KvPixelMath::truncate (target.bottom - target.top + 1.0f);

    KvImageRgbaBytes filled (targetWidth, targetHeight);

    if (width > 0 && height > 0)
    {
        const double aspect = (double) width / (double) height;
        double coverWidth = targetWidth, coverHeight = targetWidth / aspect;
        if (targetWidth / aspect < targetHeight)
        {
            coverWidth = targetHeight * aspect;
            coverHeight = targetHeight;
        }

        const double left = target.left - (coverWidth - targetWidth) / 2.0;
        const double top = target.top - (coverHeight - targetHeight) / 2.0;
        const KvPixelRect placement { (float) left, (float) top, (float) (coverWidth + left - 1.0), (float) (coverHeight + top - 1.0) };

        KvImageScaling::copyScaled (filled, *this, KvPixelRect::wholeImage (width, height), placement, kind);
    }

    takePixelsFrom (filled);
}
