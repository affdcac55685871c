/*
 * Finds the EXIF payload of a JPEG by stepping from marker to marker through its header, and
 * checks whether a payload can be written back. payloadOfFile gets the bytes and leaves the walk
 * to payloadOf; damaged, unreadable or EXIF-free input gives an empty payload.
 */
#include "platform/KvExifSegment.h"

#include "foundation/KvImageFileLoading.h"

#include <cstring>

namespace KvExifSegment
{
namespace
{
    constexpr std::uint8_t exifSignature[] = { 'E', 'x', 'i', 'f', 0, 0 };

    bool startsWithSignature (const std::uint8_t* bytes, size_t size)
    {
        return size >= sizeof (exifSignature) && std::memcmp (bytes, exifSignature, sizeof (exifSignature)) == 0;
    }
}

Payload payloadOf (const void* data, size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr || size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return {};

    size_t at = 2;
    // Four bytes hold the marker and its length, so both can be read below without passing the
    // end.
    while (at + 4 <= size)
    {
        if (bytes[at] != 0xff)
            return {};

        const auto marker = bytes[at + 1];

        // Fill bytes may stand before a marker.
        if (marker == 0xff)
        {
            ++at;
            continue;
        }

        // Markers without a length, then the end of the header: no EXIF after these.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            return {};
        if (marker == 0xda || marker == 0xd9)
            return {};

        // Big-endian, and it counts its own two bytes: a length of 16 means 14 payload bytes, with
        // the next marker 18 bytes after this one.
        const size_t length = ((size_t) bytes[at + 2] << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > size)
            return {};

        const auto* payload = bytes + at + 4;
        const auto payloadSize = length - 2;
        if (marker == 0xe1 && startsWithSignature (payload, payloadSize))
            return Payload (payload, payload + payloadSize);

        at += 2 + length;
    }

    return {};
}

Payload payloadOfFile (const juce::File& file)
{
    // Only regular files, and only their beginning: the segments stand before the pixels.
    juce::MemoryBlock whole;
    const auto result = readRegularFileBytes (file, maxHeaderBytes, whole);
    if (result == KvFileBytes::read)
        return payloadOf (whole.getData(), whole.getSize());
    if (result != KvFileBytes::tooLarge)
        return {};

    // A large regular file: its beginning is enough.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock head;
    // A segment cut off by this limit fails payloadOf's length check, so half a payload is not
    // returned.
    in.readIntoMemoryBlock (head, maxHeaderBytes);
    return payloadOf (head.getData(), head.getSize());
}

bool isWritablePayload (const Payload& payload)
{
    // An empty payload is refused too, being shorter than the signature.
    return payload.size() <= maxPayloadBytes && startsWithSignature (payload.data(), payload.size());
}
}
