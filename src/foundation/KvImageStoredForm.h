#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** The compressed form in which pictures live inside property sets: under key + "_data",
    the memory-block text of a zlib stream (level 9) holding a swap flag byte, the width
    and height as signed 16-bit little-endian values, then the pixel bytes. */
namespace KvImageStoredForm
{
    /** The name of the one entry that holds a picture stored under the key. */
    juce::String entryName (const juce::String& key);

    /** Writes the form; false, storing nothing, when a side does not fit in 16 bits. */
    bool write (juce::PropertySet& set, const juce::String& key,
                int width, int height, const std::uint8_t* bytes, size_t numBytes);

    struct FreeBytes
    {
        void operator() (std::uint8_t* p) const noexcept    { std::free (p); }
    };

    struct Content
    {
        int width = 0;
        int height = 0;
        std::unique_ptr<std::uint8_t[], FreeBytes> bytes;     // width x height x bytesPerPixel, zero where the data ran out, calloc-owned
    };

    /** How many times its size deflated data can grow when inflated. */
    constexpr size_t maxDeflateRatio = 1032;

    /** Reads the form. False when the entry is missing or empty, the text is malformed,
        a stored side is negative, or the picture is larger than the stream could hold
        (maxDeflateRatio times its compressed size). A short stream is accepted otherwise:
        the rest stays zero. When
        the swap flag is set, every group of four bytes comes back reversed (for RGBA
        pixels, alpha, red, green, blue again). */
    bool read (const juce::PropertySet& set, const juce::String& key, int bytesPerPixel, Content& content);

    /** The sides the form stored under the key claims, read from its first bytes without
        allocating the picture; none when the entry is missing or does not start as the
        form does. */
    struct Sides
    {
        int width = 0;
        int height = 0;
    };

    std::optional<Sides> readSize (const juce::PropertySet& set, const juce::String& key);

    /** Writes width and height as signed 16-bit little-endian values. */
    bool writeSize (juce::OutputStream& out, int width, int height);

    /** Reads a side as stored: 0 when two bytes are not there. */
    int readSide (juce::InputStream& in);

    /** Reads up to numBytes into a zeroed buffer; what the stream does not hold stays zero.
        Returns the number of bytes read. */
    size_t readPixels (juce::InputStream& in, std::uint8_t* bytes, size_t numBytes);
}
