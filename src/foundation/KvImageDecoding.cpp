#include "foundation/KvImageDecoding.h"

#include "foundation/KvImageDecoders.h"

namespace
{
    /** The framework's premultiplied ARGB, rounded to nearest so colours of faint pixels
        survive the way back. */
    juce::Image toFrameworkImage (const KvImageRgbaBytes& pixels)
    {
        juce::Image image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), false);
        juce::Image::BitmapData target (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.getHeight(); ++y)
        {
            const auto* source = pixels.rowPointer (y);
            auto* row = target.getLinePointer (y);
            for (int x = 0; x < pixels.getWidth(); ++x, source += 4)
            {
                const unsigned alpha = source[0];
                auto premultiplied = [alpha] (unsigned c) { return (std::uint8_t) ((c * alpha + 127) / 255); };
                auto* pixel = row + x * target.pixelStride;
                pixel[0] = premultiplied (source[3]);   // blue, green, red, alpha in memory
                pixel[1] = premultiplied (source[2]);
                pixel[2] = premultiplied (source[1]);
                pixel[3] = (std::uint8_t) alpha;
            }
        }
        return image;
    }
}

namespace KvImageDecoding
{
static_assert (maxSide == KvImageRgbaBytes::maxStoredSide && maxPixels == KvImageDecoders::maxPixels,
               "one set of limits for every picture decoded");

juce::Image imageFromUntrustedBytes (const void* data, size_t numBytes)
{
    using namespace KvImageDecoders;
    if (data == nullptr || numBytes == 0)
        return {};

    Decoded decoded;
    bool ok = false;
    try
    {
        switch (sniff (data, numBytes))
        {
            case Format::png:   ok = decodePng (data, numBytes, decoded); break;
            case Format::jpeg:  ok = decodeJpeg (data, numBytes, decoded); break;
            default:            break;
        }
        return ok && decoded.image ? toFrameworkImage (*decoded.image) : juce::Image();
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
}
