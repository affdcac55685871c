/*
 * Presents KvImageRgbaBytes pictures as juce pixel data, so that juce images and the software
 * renderer can read and draw them. One class converts the source into its own buffer at
 * construction; the other passes the source's buffer through unconverted. Both answer bitmap
 * requests through fillBitmapData and report a change when write access or a drawing context is
 * asked for. Both keep only a pointer or reference to the source picture, which therefore has to
 * stay alive for as long as they may be cloned or, when shared, drawn.
 */
#include "foundation/ImageRGBAPixelData.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvParallelFor.h"

#include <cstring>

namespace
{
    void fillBitmapData (juce::Image::BitmapData& bitmap, std::uint8_t* start, int width, int height,
                         int x, int y, juce::ImagePixelData& owner, juce::Image::BitmapData::ReadWriteMode mode)
    {
        const auto lineStride = width * 4;
        // With width 10 and height 5, the pixel (3, 2) lies at 3 * 4 + 2 * 40 = 92 bytes, which
        // leaves a size of 200 - 92 = 108. Neither x nor y is checked here.
        const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
        bitmap.data = start + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = juce::Image::ARGB;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = 4;

        // The message goes out when write access is granted, before the caller has changed a
        // pixel.
        if (mode != juce::Image::BitmapData::readOnly)
            owner.sendDataChangeMessage();
    }
}

//==============================================================================
ImageRGBAPixelData::ImageRGBAPixelData (const KvImageRgbaBytes& sourceImage)
    : juce::ImagePixelData (juce::Image::ARGB, sourceImage.getWidth(), sourceImage.getHeight()),
      source (&sourceImage)
{
    const auto numPixels = (size_t) width * (size_t) std::max (height, 1);
    data.calloc (numPixels * 4);

    // Each pixel stands alone: a large picture converts in bands on every core.
    const auto* in = sourceImage.getPixels();
    auto* out = data.get();

    KvParallelFor::forEachBand (height, width, (std::int64_t) 1 << 16, [&] (int first, int end)
    {
        // Bands are whole rows, first included and end not, so no two threads write the same
        // bytes.
        const auto offset = (size_t) first * (size_t) width * 4;
        premultiply (in + offset, out + offset, (size_t) (end - first) * (size_t) width);
    });
}

ImageRGBAPixelData::~ImageRGBAPixelData() = default;

void ImageRGBAPixelData::premultiply (const std::uint8_t* in, std::uint8_t* out, size_t numPixels) noexcept
{
    // Whole pixel words, read and written once each, so the compiler vectorises the loop;
    // the same float steps per channel as byte by byte. In and out may be the same buffer.
    for (size_t i = 0; i < numPixels; ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, in + 4 * i, 4);

        // On a little-endian machine the first byte, alpha, is the low byte of the word, followed
        // by red, green and blue.
        const auto a = word & 255u;
        const float f = (float) a / 255.0f;
        const auto scaled = [f, word] (int shift) { return (std::uint32_t) ((float) ((word >> shift) & 255u) * f); };
        // Red and blue swap places and alpha moves to the top byte. Products are truncated: red
        // 200 at alpha 128 gives 200 * 128 / 255 = 100.39, stored as 100. Alpha 255 leaves the
        // colours as they are and alpha 0 clears them.
        const auto premultiplied = scaled (24) | (scaled (16) << 8) | (scaled (8) << 16) | (a << 24);
        std::memcpy (out + 4 * i, &premultiplied, 4);
    }
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelData::createLowLevelContext()
{
    sendDataChangeMessage();
    // The temporary Image takes a counted reference to this object, so the object must be on the
    // heap and owned by reference count.
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    return *new ImageRGBAPixelData (*source);
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                               juce::Image::BitmapData::ReadWriteMode mode)
{
    fillBitmapData (bitmap, data.get(), width, height, x, y, *this, mode);
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (KvImageRgbaBytes& imageToShare)
    : juce::ImagePixelData (juce::Image::ARGB, imageToShare.getWidth(), imageToShare.getHeight()),
      image (imageToShare)
{
}

ImageRGBAPixelDataNoCopy::~ImageRGBAPixelDataNoCopy() = default;

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataNoCopy::createLowLevelContext()
{
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    // Drawing into the clone therefore changes the original's pixels too.
    return *new ImageRGBAPixelDataNoCopy (image);
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelDataNoCopy::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelDataNoCopy::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                     juce::Image::BitmapData::ReadWriteMode mode)
{
    // The buffer is asked for on each call, but width and height date from construction, so the
    // shared picture must keep its size.
    fillBitmapData (bitmap, image.getPixels(), width, height, x, y, *this, mode);
}
