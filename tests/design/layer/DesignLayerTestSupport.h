#pragma once

#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <map>
#include <memory>

/** Stands in for the main component: document picture, canvas size, undo store and counters. */
struct FakeDesignCallback : public LayerCallback
{
    KvImageRgbaBytes* workingImage() override { return working.get(); }
    void cacheUndo() override
    {
        ++undoRequests;
        lastUndoAt = juce::Time::getMillisecondCounter();
    }

    juce::Point<double> canvasSizeMM() override { return canvasMM; }
    void markProjectChanged() override { ++projectChanges; }

    bool storeUndoImageAsset (const juce::String& id, const KvImageRgbaBytes& image) override
    {
        if (assets.find (id) == assets.end())
            assets[id] = KvRetained<KvImageRgbaBytes>::adopt (image.clone());

        return true;
    }

    const KvImageRgbaBytes* undoImageAsset (const juce::String& id) override
    {
        auto found = assets.find (id);
        return found != assets.end() ? found->second.get() : nullptr;
    }

    /** Gives the document a picture of that size (or none for 0 x 0). */
    void setDocumentSize (int width, int height);

    KvRetained<KvImageRgbaBytes> working;
    juce::Point<double> canvasMM { 297.0, 210.0 };
    std::map<juce::String, KvRetained<KvImageRgbaBytes>> assets;
    int undoRequests = 0;
    juce::uint32 lastUndoAt = 0;
    int projectChanges = 0;
};

namespace DesignLayerTest
{
    /** Registers the design layer's prototypes in the process-wide registry once. */
    void registerLayerClasses();

    /** A manager holding only its source image layer, without a picture. */
    std::unique_ptr<LayerManager> makeManager();

    /** Every key and value of a set, for comparing two saves. */
    juce::StringPairArray entriesOf (const KvPropertySet& set);

    /** The layer's settings as saved with the options. */
    KvPropertySet savedSettings (const Layer& layer, const LayerIoOptions& options = {});

    /** A closed rectangle path. */
    juce::Path rectangle (float x, float y, float w, float h);

    /** A Design layer on a document holding a design with the given number of shape items,
        built with its real sheet. */
    std::unique_ptr<VeltraEffect> makeDesignLayer (FakeDesignCallback& callback, int itemCount);

    /** A design of 297 x 210 mm with shape items in a row. */
    VeltraDesign makeDesign (int itemCount);
}
