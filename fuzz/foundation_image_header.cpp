// The header walk that sizes a picture before it is decoded: PNG, GIF and JPEG headers
// and a TIFF's first directory from files the user chose. The size it reports must be the
// decoder's, whenever the decoder gets as far as a picture.
#include "VeltraFuzz.h"

#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageFileLoading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int veltraFuzzFoundationImageHeader (const std::uint8_t* data, std::size_t size)
{
    using namespace KvImageDecoders;

    const juce::MemoryBlock bytes (data, size);
    int width = -1, height = -1;
    const bool known = readImageHeaderSize (bytes, width, height);

    juce::int64 declaredWidth = 0, declaredHeight = 0;
    if (known != declaredSize (data, size, declaredWidth, declaredHeight))
        std::abort();
    if (known && (width < 0 || height < 0 || width > 8193 || height > 8193))
        std::abort();

    // Only small claims are decoded, so the fuzzer spends its time on the walk.
    if (known && sniff (data, size) == Format::gif && declaredWidth * declaredHeight <= 1 << 16)
    {
        Decoded decoded;
        if (decodeGif (data, size, decoded)
             && (decoded.image->getWidth() != declaredWidth || decoded.image->getHeight() != declaredHeight))
            std::abort();
    }

    // A TIFF's directory is read wherever it points, as from a file.
    const KvImageDecoders::ReadAt readAt = [data, size] (std::uint64_t offset, void* into, std::size_t count) -> std::size_t
    {
        if (offset >= size)
            return 0;
        const auto available = std::min<std::size_t> (count, size - (std::size_t) offset);
        std::memcpy (into, data + offset, available);
        return available;
    };

    juce::int64 tiffWidth = 0, tiffHeight = 0;
    if (tiffDeclaredSize (readAt, tiffWidth, tiffHeight) && tiffWidth > 0 && tiffHeight > 0
         && tiffWidth * tiffHeight <= 1 << 16)
    {
        Decoded decoded;
        if (decodeTiff (data, size, decoded)
             && (decoded.image->getWidth() != tiffWidth || decoded.image->getHeight() != tiffHeight))
            std::abort();
    }
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationImageHeader)
