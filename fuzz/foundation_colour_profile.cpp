// Colour profiles from any bytes, as a picture file may embed: the bytes are the profile,
// applied to a small picture in both directions. Alpha never changes.

#include "VeltraFuzz.h"

#include "foundation/KvColourProfiles.h"
#include "foundation/KvImageRgbaBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzFoundationColourProfile (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock profile (data, size);

    // Alpha first in each pixel's bytes: 16, 32 ... 128, with colours of every kind.
    KvImageRgbaBytes image (4, 2);
    for (int i = 0; i < 8; ++i)
    {
        auto* pixel = image.rowPointer (i / 4) + (i % 4) * 4;
        pixel[0] = (std::uint8_t) ((i + 1) * 16);
        pixel[1] = (std::uint8_t) (i * 37);
        pixel[2] = (std::uint8_t) (255 - i * 29);
        pixel[3] = (std::uint8_t) (i * 90);
    }

    KvColourProfiles::convertToSrgb (image, profile);
    KvColourProfiles::convertFromSrgb (image, profile);

    for (int i = 0; i < 8; ++i)
        if (image.rowPointer (i / 4)[(i % 4) * 4] != (i + 1) * 16)
            std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationColourProfile)
