/*
 * Implements the painting test layer and the helpers that build pictures, managers and registered
 * prototypes for the layer tests. The layer records what it sees while rendering and loading, and
 * tests read those public fields afterwards.
 */
#include "LayerTestSupport.h"

#include "layers/LayerRegistry.h"

void PaintTestLayer::render (LayerRenderContext& context)
{
    Layer::render (context);
    ++renderCount;
    // Counted afresh on each render, after the base class has run, so this layer's own work image
    // is included if it is in the manager's list.
    workImagesInStack = 0;

    if (auto* manager = getLayerManager())
        for (auto* layer : manager->getLayers())
            workImagesInStack += layer->getWorkImage() != nullptr ? 1 : 0;

    lastRect = context.rect;
    lastContext = context;

    if (workImage && context.composite != nullptr)
    {
        workImage->copyPixelsFrom (*context.composite);
        workImage->fillRect (paintsOwnArea ? ownArea : context.rect, colour);
    }
}

void PaintTestLayer::saveSettings (KvPropertySet& set, const LayerIoOptions& options) const
{
    Layer::saveSettings (set, options);
    // Widening from an unsigned value adds no sign bits, so 0xff0000ff is stored as "ff0000ff" and
    // loadSettings reads back the same word.
    set.setString ("paintColour", juce::String::toHexString ((juce::int64) colour));
}

void PaintTestLayer::loadSettings (const KvPropertySet& set, const LayerIoOptions& options)
{
    // Noted before the base class loads anything, so the fields show what was already connected
    // when loading began.
    callbackSeenOnLoad = getLayerCallback();
    managerSeenOnLoad = getLayerManager();
    lastLoadOptions = options;
    Layer::loadSettings (set, options);
    colour = (std::uint32_t) set.getValue ("paintColour", "ff0000ff").getHexValue64();
}

namespace LayerTest
{
    HeldImage makePicture (int width, int height, std::uint32_t word)
    {
        HeldImage picture (new KvImageRgbaBytes (width, height));
        picture->fill (word);
        return picture;
    }

    std::unique_ptr<LayerManager> makeManager (KvImageRgbaBytes& picture, LayerManagerCallback* callback)
    {
        auto manager = std::make_unique<LayerManager>();
        manager->setCallback (callback);

        auto source = std::make_unique<StaticImageLayer>();
        source->setSourceImage (&picture);
        manager->addLayer (source.release());
        return manager;
    }

    void registerTestLayers()
    {
        static bool registered = false;

        if (registered)
            return;

        // The flag outlives the call, so later tests can call this again without registering the
        // prototypes twice.
        registered = true;
        registerLayerPrototype (new PaintTestLayer());
        registerLayerPrototype (new KindTestSubLayer());
        registerLayerPrototype (new IndependentTestLayer());
    }
}
