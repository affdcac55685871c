#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class KvImageRgbaBytes;

/** Framework pixel data holding its own premultiplied copy of a KvImageRgbaBytes.
    Cloning converts the source image again, so a clone shows the source's current
    pixels rather than what was drawn into this copy. */
class ImageRGBAPixelData : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelData (const KvImageRgbaBytes& source);
    ~ImageRGBAPixelData() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

    /** Converts straight alpha, red, green, blue pixels to the framework's premultiplied
        blue, green, red, alpha bytes; input and output may be the same memory. */
    static void premultiply (const std::uint8_t* in, std::uint8_t* out, size_t numPixels) noexcept;

private:
    juce::HeapBlock<std::uint8_t> data;
    const KvImageRgbaBytes* source;

    JUCE_LEAK_DETECTOR (ImageRGBAPixelData)
};

/** Framework pixel data over a KvImageRgbaBytes whose buffer already holds framework
    pixels; it owns nothing and its clones share the same buffer. */
class ImageRGBAPixelDataNoCopy : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelDataNoCopy (KvImageRgbaBytes& image);
    ~ImageRGBAPixelDataNoCopy() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    KvImageRgbaBytes& image;

    JUCE_LEAK_DETECTOR (ImageRGBAPixelDataNoCopy)
};
