// Preset files as users drop them into the preset folders: read as an effect preset and
// as a layer preset, and the picture the preset bar shows.
#include "VeltraFuzz.h"

#include "presets/PresetFile.h"

int veltraFuzzPresetsFile (const std::uint8_t* data, std::size_t size)
{
    for (const bool layerPreset : { false, true })
    {
        juce::MemoryInputStream in (data, size, false);
        const auto contents = PresetFile::read (in, (juce::int64) size, layerPreset);

        // A failed read hands back nothing to apply.
        if (! contents.wasRead() && const_cast<KvPropertySet&> (contents.set).getAllProperties().size() != 0)
            std::abort();
    }

    juce::MemoryInputStream in (data, size, false);
    const auto picture = PresetFile::readPicture (in, (juce::int64) size);

    if (picture.getSize() > size)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPresetsFile)
