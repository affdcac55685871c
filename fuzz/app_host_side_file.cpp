// Entry of Photos side files for a fuzzing engine: the bytes are read as the side file of
// an earlier edit is taken up (a "VER2" preset through the preset reader and its limits),
// and the layers it holds replace a document's, then are written again.

#include "VeltraFuzz.h"

#include "support/FuzzLayerHost.h"

#include "app/VeltraStudioApp.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "presets/PresetFile.h"

#include <cstddef>
#include <cstdint>

int veltraFuzzAppHostSideFile (const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] { VeltraStudioApp::registerLayerClasses(); return true; }();
    juce::ignoreUnused (registered);

    juce::MemoryInputStream in (data, size, false);
    const auto contents = PresetFile::read (in, (juce::int64) size, false);

    if (! contents.wasRead())
        return 0;

    const auto canvas = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (64, 48));
    canvas->fill (0xff808080u);

    FuzzLayerHost host (canvas.get());
    const auto manager = host.makeManager();
    manager->loadDocument (contents.set, &host, LayerIoOptions(), false);

    KvPropertySet saved;
    manager->saveDocument (saved, LayerIoOptions());
    manager->removeAllLayers (false, true);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppHostSideFile)
