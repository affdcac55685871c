#pragma once

#include "layers/LayerCallback.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Stands in for the main component while a fuzz target loads stored layers: layers ask it
    for their controls' containers and for the document's pictures. */
struct FuzzLayerHost : public LayerHost,
                       public LayerCallback
{
    explicit FuzzLayerHost (KvImageRgbaBytes* canvasToUse) : canvas (canvasToUse)   { LayerHost::setCurrent (this); }
    ~FuzzLayerHost() override                                                        { LayerHost::setCurrent (nullptr); }

    std::unique_ptr<juce::Component> createControlsContainer() override     { return std::make_unique<juce::Component>(); }
    std::unique_ptr<juce::Component> createTab (int, bool) override         { return std::make_unique<juce::Component>(); }
    void updateTab (juce::Component&) override {}
    LayerItem* createLayerItem (Layer&, bool) override                      { return nullptr; }

    KvImageRgbaBytes* workingImage() override   { return canvas; }
    KvImageRgbaBytes* canvasImage() override    { return canvas; }

    /** A manager over a source layer showing the canvas, as the main component keeps. */
    std::unique_ptr<LayerManager> makeManager()
    {
        auto manager = std::make_unique<LayerManager>();
        auto source = std::make_unique<StaticImageLayer>();
        source->setSourceImage (canvas);
        manager->addLayer (source.release());
        return manager;
    }

    KvImageRgbaBytes* canvas = nullptr;
};
