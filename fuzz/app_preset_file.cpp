// Entry of preset files for a fuzzing engine: the bytes are read as a preset's "VER3"
// container and its layers are appended to a document with the product's own layer
// kinds, as applying a preset does, then written again.

#include "VeltraFuzz.h"

#include "support/FuzzLayerHost.h"

#include "app/VeltraStudioApp.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/ProjectContainer.h"

#include <cstddef>
#include <cstdint>

int veltraFuzzAppPresetFile (const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] { VeltraStudioApp::registerLayerClasses(); return true; }();
    juce::ignoreUnused (registered);

    static const juce::TemporaryFile file (".vxpreset");

    if (! file.getFile().replaceWithData (data, size) && size > 0)
        return 0;

    KvPropertySet payload;

    if (ProjectContainer::readPayload (file.getFile(), payload) == ProjectContainer::ReadResult::notAContainer)
        return 0;

    const auto canvas = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (64, 48));
    canvas->fill (0xff808080u);

    FuzzLayerHost host (canvas.get());
    const auto manager = host.makeManager();
    manager->addLayersFromDocument (payload, &host, false);

    KvPropertySet saved;
    manager->saveSelectedLayers (saved, true);
    manager->removeAllLayers (false, true);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppPresetFile)
