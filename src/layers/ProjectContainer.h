#pragma once

#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class KvImageRgbaBytes;
class KvPropertySet;

/**
    The "VER3" file that holds a project (and a preset): a 12-byte header of magic,
    thumbnail offset and thumbnail length, a property-set payload, and a 400 x 400 JPEG
    thumbnail running to the end of the file. All integers are 32-bit little-endian.
*/
namespace ProjectContainer
{
    /** "VER3" read as a little-endian 32-bit integer. */
    constexpr std::uint32_t magic = 0x33524556;
    constexpr int headerSize = 12;
    constexpr int thumbnailSide = 400;
    constexpr int thumbnailQuality = 85;
    constexpr int thumbnailDensity = 72;
    /** The buffer of the stream that writes payload and thumbnail. */
    constexpr int writeBufferSize = 16 * 1024;

    struct Header
    {
        std::uint32_t magic = 0;
        std::int32_t thumbnailOffset = 0;
        std::int32_t thumbnailLength = 0;
    };

    /** The header at the stream's position; a field the stream cannot supply reads as 0. */
    Header readHeader (juce::InputStream& input);

    /** The header of a file; all zero when it cannot be read. */
    Header readHeader (const juce::File& file);

    /** True when the header points at a thumbnail that ends exactly at the end of the file. */
    bool isWellFormed (const Header& header, juce::int64 fileSize) noexcept;

    /** The two forms of the payload: the set's plain binary form, or "CPRP" and zlib. */
    enum class PayloadForm
    {
        plain,
        compressed
    };

    /** Writes a whole container at the start of a fresh file: header, the payload, the
        thumbnail, then the patched header. False when anything failed. */
    bool write (const juce::File& file, const KvPropertySet& payload, const juce::MemoryBlock& thumbnailJpeg,
                PayloadForm form = PayloadForm::plain);

    enum class ReadResult
    {
        notAContainer,  // missing, unreadable or not "VER3"
        complete,
        damaged         // read as far as it went
    };

    /** Merges the payload of a container (either binary form) into the set. */
    ReadResult readPayload (const juce::File& file, KvPropertySet& payload);

    //==============================================================================
    /** The 400 x 400 picture of a render: scaled to cover the square, centred and cut
        equally at both ends of the longer side, over opaque grey (127). */
    KvRetained<KvImageRgbaBytes> makeThumbnailPicture (const KvImageRgbaBytes& render);

    /** The thumbnail as JPEG bytes (quality 85, 72 pixels per inch); empty on failure. */
    juce::MemoryBlock encodeThumbnail (const KvImageRgbaBytes& picture);
}
