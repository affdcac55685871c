// Fuzz entry: stored bytes read as a layer's settings dictionary (either binary form of a
// property set), loaded into a design layer, saved again and, where the load asks for it,
// built. Nothing a file holds may crash the layer or leave it unable to save.

#include "VeltraFuzz.h"

#include "design/layer/VeltraEffect.h"
#include "foundation/KvPropertySet.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

int veltraFuzzDesignLayerSettings (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream input (data, size, false);
    KvPropertySet settings;
    settings.readFromStream (input);

    // A copy reads the settings with the copy's rules (fresh ids, no card fit).
    LayerIoOptions copy;
    copy.layerCopy = true;

    for (const auto& options : { LayerIoOptions(), copy })
    {
        VeltraEffect layer (VeltraEffect::kindVector);
        layer.loadSettings (settings, options);

        KvPropertySet saved;
        layer.saveSettings (saved, options);

        VeltraEffect again (VeltraEffect::kindBackground);
        again.loadSettings (saved, options);

        // A failed polygon operation is reported to the caller as an exception, by design.
        try
        {
            layer.rebuildDesignSheet();
            layer.sheetOutline();
        }
        catch (const std::runtime_error&)
        {
        }
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzDesignLayerSettings)
