// Picture files as the application opens them: the first byte picks the file name's
// extension (which chooses camera raw or the decoders by content), the rest are the file's
// bytes, read through the loader with its size cap and colour profile conversion.

#include "VeltraFuzz.h"

#include "foundation/KvImageFileLoading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzFoundationImageOpen (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    static const char* const extensions[] = { ".png", ".jpg", ".tif", ".psd", ".nef", ".CR2", ".jpeg", ".txt" };
    juce::TemporaryFile file (extensions[data[0] % 8]);

    if (! file.getFile().replaceWithData (data + 1, size - 1) && size > 1)
        return 0;

    file.getFile().create();

    KvImageFileInfo info;
    const auto image = loadImageFileRgba (file.getFile(), &info);

    // A picture that came back is whole, and densities stay usable numbers.
    if (image && (image->getWidth() < 0 || image->getHeight() < 0
                  || (image->getWidth() > 0 && image->getPixels() == nullptr)))
        std::abort();

    if (! (info.ppiX > 0.0 && info.ppiY > 0.0 && std::isfinite (info.ppiX) && std::isfinite (info.ppiY)))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationImageOpen)
