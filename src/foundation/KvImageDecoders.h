#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/** The picture decoders behind loadImageFileRgba. Each reads bytes from a file the user
    chose, so each checks the declared size before it allocates and fails on anything
    it cannot make sense of; none throws. */
namespace KvImageDecoders
{
    /** A decoded picture with what the file said about it. */
    struct Decoded
    {
        KvRetained<KvImageRgbaBytes> image;
        juce::MemoryBlock iccProfile;       // empty when none is embedded
        double ppiX = 0.0, ppiY = 0.0;      // 0 when the file does not say
    };

    /** The most pixels a decoded picture may have: 1 GiB of pixel bytes. */
    constexpr juce::int64 maxPixels = (juce::int64) 1 << 28;

    /** True when a picture of the declared size may be allocated. */
    bool sizeAllowed (juce::int64 width, juce::int64 height) noexcept;

    /** Gives the result a zeroed picture of the size; false when it may not or cannot. */
    bool allocate (Decoded& result, int width, int height);

    enum class Format { unknown, png, jpeg, gif, tiff, psd };

    /** The format by the file's first bytes, whatever its name says. */
    Format sniff (const void* data, size_t size) noexcept;

    /** The pixel size a PNG, GIF or JPEG declares, read from its header without decoding:
        a GIF's first image descriptor, a JPEG's first frame header. False for any other
        format, or when the walk to the size runs past the bytes or meets a scan first. */
    bool declaredSize (const void* data, size_t size, juce::int64& width, juce::int64& height) noexcept;

    /** Fills into with up to count bytes from offset; answers how many it gave. */
    using ReadAt = std::function<size_t (std::uint64_t offset, void* into, size_t count)>;

    /** The pixel size the first directory of a classic TIFF declares, read through read
        without decoding, wherever in the file the directory lies. False for any other
        format, a directory past the bytes, or a width or height that is missing or is
        not one short or long number. */
    bool tiffDeclaredSize (const ReadAt& read, juce::int64& width, juce::int64& height);

    bool decodePng (const void* data, size_t size, Decoded& result);
    bool decodeJpeg (const void* data, size_t size, Decoded& result);
    bool decodeTiff (const void* data, size_t size, Decoded& result);

    /** The first frame of a GIF at the size of its first image descriptor, with its
        transparent colour. Decoded by giflib: the framework's reader indexes outside its
        tables on damaged data. */
    bool decodeGif (const void* data, size_t size, Decoded& result);
    bool decodePsd (const void* data, size_t size, Decoded& result);

    /** The TIFF library prints to stderr by default; our callers report failures themselves. */
    void silenceTiffMessages();

    /** Camera raw (NEF, CR2) developed with the camera's white balance into sRGB. */
    bool decodeRaw (const void* data, size_t size, Decoded& result);
}
