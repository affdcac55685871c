// Stored layer stacks: a binary property set loaded as a document and appended as a
// preset, with the test layers registered, then saved again.
#include "VeltraFuzz.h"

#include "layers/LayerTestSupport.h"

int veltraFuzzLayersDocument (const std::uint8_t* data, std::size_t size)
{
    LayerTest::registerTestLayers();

    KvPropertySet document;
    juce::MemoryInputStream in (data, size, false);
    document.readFromStream (in);

    auto picture = LayerTest::makePicture (8, 6, 0xff336699u);
    auto manager = LayerTest::makeManager (*picture);
    FakeLayerCallback callback;
    callback.working = picture.get();

    manager->loadDocument (document, &callback, LayerIoOptions(), false);
    manager->addLayersFromDocument (document, &callback, false);

    KvPropertySet saved;
    manager->saveDocument (saved, LayerIoOptions());
    manager->removeAllLayers (false, true);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLayersDocument)
