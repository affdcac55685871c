/*
 * Draws a single-channel mask through a transform into a single-channel picture. drawScaled hands
 * other formats and turned, mirrored or near one-to-one transforms to the framework's own drawing;
 * a plain stretch goes through SeparableFill, one for each band of rows. There the band's edge
 * table drives the fill: setEdgeTableYPos prepares a picture row, and the pixel and span handlers
 * then sample along that row and blend. stepSpan supplies the sample positions for both axes.
 */
#include "foundation/KvMaskScaling.h"

#include "foundation/KvBandedDrawing.h"
#include "foundation/KvParallelFor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    /** The framework's sample positions along a span of count pixels from picture column
        (or row) start, in 1/256 of a mask pixel: its own stepping, so they round alike. */
    void stepSpan (const juce::AffineTransform& inverse, int start, int count, bool columns, int* positions)
    {
        // Pixel centres in, and the half-pixel shift back to the sample's corner out.
        auto x1 = columns ? (float) start + 0.5f : 0.5f;
        // The other coordinate is fixed at 0.5: without shear it has no effect on the one that is
        // read back.
        auto y1 = columns ? 0.5f : (float) start + 0.5f;
        auto x2 = x1, y2 = y1;
        (columns ? x2 : y2) += (float) count;
        inverse.transformPoints (x1, y1, x2, y2);

        const auto n1 = (int) ((columns ? x1 : y1) * 256.0f);
        const auto n2 = (int) ((columns ? x2 : y2) * 256.0f);

        // Spreads the distance over the pixels in whole numbers, carrying the remainder. A
        // distance of 10 over 4 pixels gives step 2 and remainder 2, so the offsets are 0, 2, 5
        // and 7. count must not be zero.
        auto step = (n2 - n1) / count;
        auto remainder = (n2 - n1) % count;
        auto modulo = remainder;
        auto n = n1 - 128;

        // A zero or negative remainder is made positive by lowering step by one, so the loop only
        // ever has to add a carried unit. A distance of 8 over 4 becomes step 1 with a carry at
        // each pixel, still 2 apiece.
        if (modulo <= 0)
        {
            modulo += count;
            remainder += count;
            --step;
        }

        modulo -= count;

        for (int i = 0; i < count; ++i)
        {
            positions[i] = n;
            modulo += remainder;
            n += step;

            if (modulo > 0)
            {
                modulo -= count;
                ++n;
            }
        }
    }

    /** The framework's blends of a mask value over a picture's value, with and without a level. */
    juce::uint8 blendOver (juce::uint8 below, std::uint32_t value) noexcept
    {
        // For values up to 255 the sum cannot pass 255: 128 over 255 gives 127 + 128.
        return (juce::uint8) (((below * (0x100u - value)) >> 8) + value);
    }

    juce::uint8 blendOver (juce::uint8 below, std::uint32_t value, std::uint32_t level) noexcept
    {
        // Adding one lets level 255 keep the value unchanged; 256, passed for fully covered
        // pixels, does too, as 257 x 255 >> 8 is 255.
        return blendOver (below, ((level + 1) * value) >> 8);
    }

    /**
        The framework's fill of an edge table with a stretched mask, its sampling done in two
        passes: each mask column is weighed once between its two rows for a picture row, and a
        pixel then weighs two of those sums. The whole numbers are the framework's.
    */
    class SeparableFill
    {
    public:
        SeparableFill (const juce::Image::BitmapData& sourceToUse, const juce::Image::BitmapData& targetToUse,
                       const juce::AffineTransform& inverseToUse)
            : source (sourceToUse), target (targetToUse), inverse (inverseToUse),
              maxX (source.width - 1), maxY (source.height - 1), weighed ((size_t) source.width)
        {
        }

        void setEdgeTableYPos (int y) noexcept
        {
            int hiResY = 0;
            stepSpan (inverse, y, 1, false, &hiResY);
            const auto loY = hiResY >> 8;
            fy = (std::uint32_t) (hiResY & 255);
            // The last row counts as outside because it has no row below to weigh against; there,
            // and beyond the edges, the nearest row is used alone.
            insideY = juce::isPositiveAndBelow (loY, maxY);
            row0 = source.getLinePointer (insideY ? loY : (loY < 0 ? 0 : std::min (loY, maxY)));
            row1 = insideY ? source.getLinePointer (loY + 1) : row0;
            line = target.getLinePointer (y);

            // The sums stay 256 times too large, keeping the fraction for the second pass: 100 and
            // 200 at fy 64 give 32000, which is 125 x 256.
            if (insideY)
                for (int c = 0; c <= maxX; ++c)
                    weighed[(size_t) c] = (256u - fy) * row0[c] + fy * row1[c];
        }

        void handleEdgeTablePixel (int x, int level) noexcept
        {
            line[x] = blendOver (line[x], sampleAt (x), (std::uint32_t) level);
        }

        void handleEdgeTablePixelFull (int x) noexcept
        {
            line[x] = blendOver (line[x], sampleAt (x), 256u);
        }

        void handleEdgeTableLine (int x, int width, int level) noexcept
        {
            sampleSpan (x, width);

            // Levels 254 and 255 both count as full cover.
            for (int i = 0; i < width; ++i)
                line[x + i] = level < 0xfe ? blendOver (line[x + i], values[(size_t) i], (std::uint32_t) level)
                                           : blendOver (line[x + i], values[(size_t) i]);
        }

        void handleEdgeTableLineFull (int x, int width) noexcept
        {
            handleEdgeTableLine (x, width, 255);
        }

        void handleEdgeTableRectangle (int x, int y, int width, int height, int level) noexcept
        {
            while (--height >= 0)
            {
                setEdgeTableYPos (y++);
                handleEdgeTableLine (x, width, level);
            }
        }

        void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept
        {
            handleEdgeTableRectangle (x, y, width, height, 255);
        }

    private:
        std::uint32_t sampleAt (int x)
        {
            sampleSpan (x, 1);
            return values[0];
        }

        void sampleSpan (int x, int count)
        {
            // The scratch buffers only grow, so a fill settles at its longest span.
            if (positions.size() < (size_t) count)
            {
                positions.resize ((size_t) count);
                values.resize ((size_t) count);
            }

            stepSpan (inverse, x, count, true, positions.data());

            for (int i = 0; i < count; ++i)
            {
                const auto loX = positions[(size_t) i] >> 8;
                const auto fx = (std::uint32_t) (positions[(size_t) i] & 255);

                if (juce::isPositiveAndBelow (loX, maxX))
                {
                    // The two weighings together scale by 65536, so 256 x 128 is the half that
                    // rounds to nearest; on a single row the scale is 256 and the half is 128.
                    values[(size_t) i] = insideY ? (256u * 128u + (256u - fx) * weighed[(size_t) loX] + fx * weighed[(size_t) loX + 1]) >> 16
                                                 : (128u + (256u - fx) * row0[loX] + fx * row0[loX + 1]) >> 8;
                }
                else
                {
                    // Without a right-hand neighbour, or left of the mask, the edge column repeats
                    // and only the rows are weighed.
                    const auto column = loX < 0 ? 0 : std::min (loX, maxX);
                    values[(size_t) i] = insideY ? (128u + (256u - fy) * row0[column] + fy * row1[column]) >> 8
                                                 : row0[column];
                }
            }
        }

        // Held by reference, so both must outlive the fill.
        const juce::Image::BitmapData& source;
        const juce::Image::BitmapData& target;
        const juce::AffineTransform inverse;
        const int maxX, maxY;
        std::vector<std::uint32_t> weighed;
        std::vector<int> positions;
        std::vector<std::uint32_t> values;
        std::uint32_t fy = 0;
        bool insideY = false;
        const juce::uint8* row0 = nullptr;
        const juce::uint8* row1 = nullptr;
        juce::uint8* line = nullptr;
    };

    bool takesSeparablePath (const juce::Image& target, const juce::Image& mask, const juce::AffineTransform& t)
    {
        if (target.getFormat() != juce::Image::SingleChannel || mask.getFormat() != juce::Image::SingleChannel)
            return false;

        // Near one to one the framework blits instead of resampling.
        return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f
            && ! (std::abs (t.mat00 - 1.0f) < 0.01f && std::abs (t.mat11 - 1.0f) < 0.01f);
    }
}

namespace KvMaskScaling
{
void drawScaled (juce::Image& target, const juce::Image& mask, const juce::AffineTransform& maskToTarget)
{
    const auto width = target.getWidth(), height = target.getHeight();

    if (width <= 0 || height <= 0)
        return;

    if (! takesSeparablePath (target, mask, maskToTarget))
    {
        KvBandedDrawing::draw (target, target.getBounds(), true, [&] (juce::Graphics& g, int, int)
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (mask, maskToTarget);
        });
        return;
    }

    const auto inverse = maskToTarget.inverted();
    const juce::Image::BitmapData source (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);

    juce::Path outline;
    outline.addRectangle (mask.getBounds());

    KvParallelFor::forEachBand (height, width, [&] (int first, int end)
    {
        // The blend reads the pixel already there, so the band's rows are cleared before filling.
        for (int y = first; y < end; ++y)
            std::memset (pixels.getLinePointer (y), 0, (size_t) width * (size_t) pixels.pixelStride);

        // The band's coverage as the framework finds it when a drawing is clipped to the band.
        juce::EdgeTable covered (juce::RectangleList<int> (juce::Rectangle<int> (0, first, width, end - first)));
        // Pixels that the mask's transformed outline covers only partly get a lower level here,
        // and pixels outside it stay zero.
        covered.clipToEdgeTable (juce::EdgeTable (covered.getMaximumBounds(), outline, maskToTarget));

        // Each band needs its own fill because the row state and scratch buffers change as it
        // runs; source and pixels are shared.
        SeparableFill fill (source, pixels, inverse);
        covered.iterate (fill);
    });
}
}
