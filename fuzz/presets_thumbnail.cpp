// Preset pictures as the preset list decodes them: a picture file beside a preset, or the
// JPEG inside a "VER3" preset; and the stored favourites and the file-name order.
#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "presets/lists/PresetNameOrder.h"
#include "presets/lists/PresetThumbnailLoader.h"

int veltraFuzzPresetsThumbnail (const std::uint8_t* data, std::size_t size)
{
    // The same bytes as a preset without a sidecar, and as a sidecar of an empty preset.
    {
        juce::MemoryInputStream preset (data, size, false);
        const auto picture = PresetThumbnailLoader::decode (preset, (juce::int64) size, {});

        if (juce::jmax (picture.getWidth(), picture.getHeight()) > PresetThumbnailLoader::maxSide)
            std::abort();
    }
    {
        juce::MemoryInputStream empty (nullptr, 0, false);
        const auto picture = PresetThumbnailLoader::decode (empty, 0, juce::MemoryBlock (data, size));

        if (juce::jmax (picture.getWidth(), picture.getHeight()) > PresetThumbnailLoader::maxSide)
            std::abort();
    }

    // Favourites come from the settings file, which is read through the untrusted-text
    // decoder: the framework's own check lets overlong forms through.
    const auto text = stringFromUntrustedUtf8 (data, juce::jmin (size, (std::size_t) 65536));

    // Stored favourites read back the same once written.
    const auto names = PresetFavourites::parse (text);
    if (PresetFavourites::parse (PresetFavourites::join (names)) != names)
        std::abort();

    // The order is antisymmetric.
    const auto half = text.length() / 2;
    const auto a = text.substring (0, half), b = text.substring (half);
    const int ab = PresetNameOrder::compare (a, b), ba = PresetNameOrder::compare (b, a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPresetsThumbnail)
