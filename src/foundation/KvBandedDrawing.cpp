/*
 * Splits the drawing of one image into bands of rows that run in parallel. draw() locks the
 * image's pixels once, then gives each band a PixelsView over that same memory, wrapped in its own
 * Image and Graphics. Bands never overlap, so the threads need no lock among themselves. The views
 * refer to a BitmapData on draw()'s stack, so paint must not keep the Graphics or its image after
 * it returns.
 */
#include "foundation/KvBandedDrawing.h"

#include "foundation/KvParallelFor.h"

#include <cstring>

namespace
{
    /** Another image's pixels, borrowed for drawing: no copy and no change messages. */
    class PixelsView final : public juce::ImagePixelData
    {
    public:
        PixelsView (juce::Image::PixelFormat format, const juce::Image::BitmapData& pixels)
            : juce::ImagePixelData (format, pixels.width, pixels.height), bitmap (pixels)
        {
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (this)));
        }

        juce::ImagePixelData::Ptr clone() override
        {
            juce::Image copy (pixelFormat, width, height, false);
            const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
            // Copied row by row because the new image may have a different line stride.
            for (int y = 0; y < height; ++y)
                std::memcpy (target.getLinePointer (y), bitmap.getLinePointer (y), (size_t) width * (size_t) bitmap.pixelStride);
            return copy.getPixelData();
        }

        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

        void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y, juce::Image::BitmapData::ReadWriteMode) override
        {
            data.data = bitmap.getPixelPointer (x, y);
            // Bytes from pixel (x, y) to the end of the last line, matching the moved data
            // pointer.
            data.size = (size_t) (height - y) * (size_t) bitmap.lineStride - (size_t) x * (size_t) bitmap.pixelStride;
            data.pixelFormat = pixelFormat;
            data.lineStride = bitmap.lineStride;
            data.pixelStride = bitmap.pixelStride;
        }

    private:
        const juce::Image::BitmapData& bitmap;
    };
}

namespace KvBandedDrawing
{
void draw (juce::Image& image, juce::Rectangle<int> area, bool clearFirst,
           const std::function<void (juce::Graphics&, int top, int bottom)>& paint)
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty() || paint == nullptr)
        return;

    const auto rows = area.getHeight();
    const auto threads = parallelThreadCount (rows / minimumBandRows);
    // With 1080 rows and 8 threads this gives min (16, 1080 / 32 = 33) = 16 bands. Two bands per
    // thread let a thread that finishes early take another.
    const auto bands = threads <= 1 ? 1 : std::min (threads * 2, rows / minimumBandRows);

    // One view of the pixels for every band: the image's own listeners must not be told
    // from several threads at once.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    parallelFor (bands, [&] (int band)
    {
        // Each band ends where the next begins, so rounding leaves no gap: 100 rows in 3 bands
        // split at 0, 33, 66 and 100. The 64-bit product keeps rows * band from overflowing.
        const auto top = area.getY() + (int) ((std::int64_t) rows * band / bands);
        const auto bottom = area.getY() + (int) ((std::int64_t) rows * (band + 1) / bands);

        if (clearFirst)
            for (int y = top; y < bottom; ++y)
                std::memset (pixels.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * (size_t) pixels.pixelStride);

        juce::Image view (juce::ImagePixelData::Ptr (new PixelsView (image.getFormat(), pixels)));
        juce::Graphics g (view);
        // The view spans the whole image, so paint draws in image coordinates, not relative to the
        // band.
        g.reduceClipRegion (area.getX(), top, area.getWidth(), bottom - top);
        paint (g, top, bottom);
    });
}
}
