// Entry of the project reader for a fuzzing engine: the bytes are read as a ".vxp" file
// the way Open Project reads one (container, payload, version, canvas, document size),
// and the layer stack it holds is loaded with the product's layer kinds. No main
// component is built, so the engine runs many inputs a second.

#include "VeltraFuzz.h"

#include "support/FuzzLayerHost.h"

#include "app/VeltraProjectReader.h"
#include "app/VeltraStudioApp.h"

#include <cstddef>
#include <cstdint>

int veltraFuzzAppProjectFile (const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] { VeltraStudioApp::registerLayerClasses(); return true; }();
    juce::ignoreUnused (registered);

    static const juce::TemporaryFile file (".vxp");

    if (! file.getFile().replaceWithData (data, size) && size > 0)
        return 0;

    VeltraProjectReader::Result read;

    if (VeltraProjectReader::read (file.getFile(), read) != VeltraProjectReader::Outcome::ready)
        return 0;

    FuzzLayerHost host (read.canvas.get());
    const auto manager = host.makeManager();
    manager->loadDocument (read.payload, &host, LayerIoOptions(), false);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppProjectFile)
