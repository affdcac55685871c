// Picture files the user opens: the first byte says whether the rest goes to the camera
// raw decoder (as for a .nef or .cr2 name) or to the decoders chosen by content, then any
// embedded colour profile is applied as the loader does.
#include "VeltraFuzz.h"

#include "foundation/KvColourProfiles.h"
#include "foundation/KvImageDecoders.h"

int veltraFuzzFoundationImageFile (const std::uint8_t* data, std::size_t size)
{
    using namespace KvImageDecoders;
    if (size < 1)
        return 0;

    const bool cameraRaw = (data[0] & 1) != 0;
    const auto* bytes = data + 1;
    const auto length = size - 1;

    Decoded decoded;
    bool ok = false;
    try
    {
        if (cameraRaw)
            ok = decodeRaw (bytes, length, decoded);
        else
            switch (sniff (bytes, length))
            {
                case Format::png:   ok = decodePng (bytes, length, decoded); break;
                case Format::jpeg:  ok = decodeJpeg (bytes, length, decoded); break;
                case Format::tiff:  ok = decodeTiff (bytes, length, decoded); break;
                case Format::psd:   ok = decodePsd (bytes, length, decoded); break;
                case Format::gif:   ok = decodeGif (bytes, length, decoded); break;
                default:            break;
            }
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }

    if (ok && decoded.image && ! decoded.iccProfile.isEmpty())
        KvColourProfiles::convertToSrgb (*decoded.image, decoded.iccProfile);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationImageFile)
