#pragma once

#include "foundation/KvPixelRect.h"
#include "foundation/KvSmartPtr.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** An 8-bit mask, one byte a pixel (0 transparent to 255 opaque), rows without gaps. */
class KvImageAlphaByte : public KvSmartPtr
{
public:
    KvImageAlphaByte();
    KvImageAlphaByte (int width, int height);
    KvImageAlphaByte (const KvImageAlphaByte& other);
    ~KvImageAlphaByte() override;

    KvImageAlphaByte& operator= (const KvImageAlphaByte&) = delete;

    std::uint8_t* rowPointer (int y) const noexcept     { return data + (size_t) y * (size_t) width; }
    std::uint8_t* getData() const noexcept              { return data; }
    int getWidth() const noexcept                       { return width; }
    int getHeight() const noexcept                      { return height; }
    size_t getNumBytes() const noexcept                 { return (size_t) width * (size_t) height; }

    /** The byte at (x, y), or 0 outside the mask. */
    std::uint8_t getByte (int x, int y) const noexcept;

    /** Sets the bytes of the rectangle, clamped to the mask. */
    void fillRect (const KvPixelRect& rect, std::uint8_t value) noexcept;

    /** Replaces the data by a new zeroed mask of the given size. */
    void reset (int newWidth, int newHeight);

    /** Takes over another mask's data and size, leaving it empty. */
    void takeDataFrom (KvImageAlphaByte& other) noexcept;

    bool save (juce::PropertySet& set, const juce::String& key) const override;

    /** A new mask from the compressed form stored under key + "_data", or null. */
    static KvImageAlphaByte* loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

private:
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;

    void allocate (int newWidth, int newHeight);

    JUCE_LEAK_DETECTOR (KvImageAlphaByte)
};

/** Every byte b inside the rectangle (the whole mask when none) becomes 255 - b. */
void invertMaskRegion (KvImageAlphaByte& mask, const KvPixelRect* rect) noexcept;

/** The one-byte-a-pixel counterpart of KvImageRgbaBytes::blit. */
void blitAlphaImage (KvImageAlphaByte& destination, const KvImageAlphaByte& source,
                     const KvPixelRect& sourceRect, juce::Point<float> position) noexcept;
