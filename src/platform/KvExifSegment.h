#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    The EXIF of a JPEG: the payload of its APP1 segment that starts with "Exif" and two
    zero bytes, as the file holds it. A picture written back to its host carries the
    payload of the photo it came from (KvImageWriteProperties::exifPayload).

    The bytes come from outside: the walk over the marker segments stops at the first
    segment that does not fit, and a damaged chain gives no EXIF.
*/
namespace KvExifSegment
{
    /** A payload's bytes (a plain vector: copies of empty ones are always safe). */
    using Payload = std::vector<std::uint8_t>;

    /** The most a segment's payload can hold (its 16-bit length counts itself). */
    constexpr size_t maxPayloadBytes = 65533;

    /** How far into a file the segments are looked for. */
    constexpr juce::int64 maxHeaderBytes = 4 * 1024 * 1024;

    /** The EXIF payload of JPEG bytes, "Exif\0\0" included; empty when there is none. */
    Payload payloadOf (const void* data, size_t size);

    /** The EXIF payload of a JPEG file's first maxHeaderBytes; empty when there is none. */
    Payload payloadOfFile (const juce::File& file);

    /** Whether a payload may be written as an APP1 segment. */
    bool isWritablePayload (const Payload& payload);
}
