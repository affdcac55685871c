#pragma once

#include "foundation/KvPixelRect.h"
#include "foundation/KvSmartPtr.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class KvImageAlphaByte;

/** An RGBA picture: four bytes a pixel in the order alpha, red, green, blue, straight
    (not premultiplied) alpha, rows top to bottom without gaps.

    Single pixels travel as pixel words: the four bytes read little-endian,
    alpha | red << 8 | green << 16 | blue << 24.
*/
class KvImageRgbaBytes : public KvSmartPtr
{
public:
    /** The stored forms keep sizes as signed 16-bit values. */
    static constexpr int maxStoredSide = 32767;

    KvImageRgbaBytes();
    KvImageRgbaBytes (int width, int height);
    KvImageRgbaBytes (const KvImageRgbaBytes& other);
    explicit KvImageRgbaBytes (const juce::Image& image);
    ~KvImageRgbaBytes() override;

    KvImageRgbaBytes& operator= (const KvImageRgbaBytes&) = delete;

    /** A new heap copy with one reference, the caller's. */
    KvImageRgbaBytes* clone() const;

    //==============================================================================
    std::uint8_t* rowPointer (int y) const noexcept      { return pixels + (size_t) y * (size_t) width * 4; }
    std::uint8_t* getPixels() const noexcept             { return pixels; }
    int getWidth() const noexcept                        { return width; }
    int getHeight() const noexcept                       { return height; }
    size_t getNumBytes() const noexcept                  { return (size_t) width * (size_t) height * 4; }
    bool hasOwnPixels() const noexcept                   { return ownsPixels; }

    /** The pixel word at (x, y), or 0 outside the image. */
    std::uint32_t getPixel (int x, int y) const noexcept;
    void setPixel (int x, int y, std::uint32_t word) noexcept;
    juce::Rectangle<float> getBounds() const noexcept;

    //==============================================================================
    void clear() noexcept;
    void fill (std::uint32_t word) noexcept;
    void fillRect (const KvPixelRect& rect, std::uint32_t word) noexcept;

    /** Grey copy of a mask over the region both images cover. */
    void copyFromAlpha (const KvImageAlphaByte& mask) noexcept;

    /** Copies the region both images cover; the rest of this image is kept. */
    void copyPixelsFrom (const KvImageRgbaBytes& other) noexcept;

    /** Converts one area of a picture into the same area of this one, as the constructor
        converts the whole (a clear pixel becomes 0). */
    void copyFromImage (const juce::Image& image, juce::Rectangle<int> area) noexcept;

    /** Copies the source rectangle so that its top-left corner lands at the position,
        clipped to this image and to the source. */
    void blit (const KvImageRgbaBytes& source, const KvPixelRect& sourceRect, juce::Point<float> position) noexcept;

    /** Replaces the pixels by a new zeroed buffer of the given size. */
    void reset (int newWidth, int newHeight);

    /** Replaces the pixels by a scaled copy of the given size (kinds of KvImageScaling). */
    void resize (int newWidth, int newHeight, int kind);

    /** Replaces the pixels by the image scaled to cover the target's size, centred and
        cropped to it. */
    void resizeToFill (const KvPixelRect& target, int kind);

    /** Takes over another image's buffer and size, leaving it empty. */
    void takePixelsFrom (KvImageRgbaBytes& other) noexcept;

    //==============================================================================
    /** A framework image holding a premultiplied copy; null for an empty image. */
    juce::Image toImage() const;

    /** Converts this buffer in place to the framework's premultiplied layout and returns
        an image sharing it. This object must outlive the image and its clones, and
        its pixels are framework pixels from then on. */
    juce::Image toImageNoCopy();

    /** Writes the rectangle (whole image when null) into the same place of an ARGB image,
        premultiplying. */
    void writeToImage (juce::Image& image, const KvPixelRect* rect, bool notify) const;

    /** Reads the rectangle (whole image when null) of an ARGB image into the same place,
        un-premultiplying. The buffer takes the image's size first when they differ. */
    void readFromImage (const juce::Image& image, const KvPixelRect* rect);

    //==============================================================================
    bool save (juce::PropertySet& set, const juce::String& key) const override;

    /** A new image from the compressed form stored under key + "_data", or null. */
    static KvImageRgbaBytes* loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    /** The file that holds a cache file of the given name, in the application's support
        folder (which is not created here). */
    static juce::File cacheFileFor (const juce::String& name);

    bool saveCacheFile (const juce::String& name) const;
    bool loadCacheFile (const juce::String& name, bool deleteAfterRead);
    static bool deleteCacheFile (const juce::String& name);

    bool saveCacheFile (const juce::File& file) const;
    /** False, leaving this image empty, when the file is missing or its length is not the
        one its stored sizes give. */
    bool loadCacheFile (const juce::File& file, bool deleteAfterRead);

private:
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool ownsPixels = false;

    void allocate (int newWidth, int newHeight);
    void freePixels() noexcept;
    void copyRowFromImage (const juce::Image::BitmapData& data, juce::Image::PixelFormat format,
                           int y, int left, int right) noexcept;

    JUCE_LEAK_DETECTOR (KvImageRgbaBytes)
};

/** The next value in [0, 1) of the process-wide random generator. */
float randomFloat();
