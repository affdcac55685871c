// Entry of JPEG headers for a fuzzing engine: the EXIF payload is looked for as a photo
// handed over by a host is read, and written into a new JPEG as the write-back does.

#include "VeltraFuzz.h"

#include "platform/KvExifSegment.h"
#include "platform/KvImageDestination.h"

#include <cstring>

int veltraFuzzPlatformExifSegment (const std::uint8_t* data, std::size_t size)
{
    const auto payload = KvExifSegment::payloadOf (data, size);

    if (payload.empty())
        return 0;

    // What is found lies inside the bytes and starts with the signature.
    if (payload.size() > size || payload.size() > KvExifSegment::maxPayloadBytes || payload.size() < 6
        || std::memcmp (payload.data(), "Exif\0\0", 6) != 0)
        std::abort();

    if (! KvExifSegment::isWritablePayload (payload))
        return 0;

    KvImageRgbaBytes picture (2, 2);
    picture.fill (0xff808080u);
    KvImageWriteProperties properties;
    properties.exifPayload = payload;
    juce::MemoryBlock jpeg;

    if (! KvImageDestination::encode (picture, properties, jpeg))
        std::abort();

    // The copy reads back as it was given.
    if (KvExifSegment::payloadOf (jpeg.getData(), jpeg.getSize()) != payload)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPlatformExifSegment)
