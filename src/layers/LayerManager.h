#pragma once

#include "foundation/KvPropertySet.h"
#include "layers/LayerIoOptions.h"
#include "layers/LayerRenderContext.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class KvImageRgbaBytes;
struct KvPixelRect;
class KvPropertyIndex;
class KvPropertySet;
class Layer;
class LayerCallback;
class LayerManagerCallback;
class StaticImageLayer;

/**
    The ordered layer stack of one document. Index 0 is the source image layer,
    the layers the user works with follow bottom to top; sub-layers belong to
    their top-level layer and are not in the list. The manager owns its layers.
*/
class LayerManager
{
public:
    /** Files never bring more layers than this, whatever they claim. */
    static constexpr int maxStoredLayers = 4096;

    /** Nor more sub-layers under one layer than this. */
    static constexpr int maxStoredSubLayers = 4096;

    LayerManager();
    virtual ~LayerManager();

    //==============================================================================
    virtual void notifySettingsApplied();
    virtual void notifySettingsAppliedToAll();
    virtual void beginImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);
    virtual void endImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);

    /** Puts a layer directly above the selection, or on top without one; takes ownership. */
    virtual void insertLayer (Layer* layer);

    virtual std::vector<Layer*> getLayers() const;

    /** Position of the layer in the list; the count when absent, 0 for null. */
    virtual int findLayer (const Layer* layer) const;

    virtual void selectLayer (Layer* layer, bool exclusive);
    virtual void deselectLayers (Layer* layer, bool allOthers);
    virtual Layer* getSelectedLayer() const;
    virtual int getSelectedLayerIndex() const;
    virtual std::vector<Layer*> getSelectedLayers() const;
    virtual Layer* getBackgroundLayer() const;
    virtual void moveBackgroundToBottom();
    virtual bool hasVisibleLayerAbove (Layer* layer);
    virtual void invalidateAll();

    /** Marks a layer's top-level layer and every layer above that depends on what is below. */
    virtual void invalidateFrom (Layer* layer, bool notify);

    /** Marks what depends on a layer; true when anything above it must be rendered. */
    virtual bool invalidateAbove (Layer* layer, bool notify);

    virtual void requestRender (const KvPixelRect* dirtyRect);
    virtual void setPendingRenderContext (const LayerRenderContext& context);

    /**
        Renders the stack over the source picture. Without detach the result stays
        owned by the layer that produced it; with detach the caller holds one
        reference to it and gives it back with release(). Null when the list is empty.
    */
    virtual KvImageRgbaBytes* render (const KvPixelRect* rect, bool requestFlag, bool detach);

    //==============================================================================
    /** Appends a layer on top; takes ownership. */
    void addLayer (Layer* layer);

    /** Inserts a layer directly above the one at index (-1 for the bottom); takes ownership. */
    void insertLayerAt (Layer* layer, int index);

    /** Inserts a layer directly below another; takes ownership only when the other is found. */
    bool insertLayerBefore (Layer* layer, const Layer* other);

    void deleteLayer (Layer* layer);
    void replaceFirstEffectLayer (Layer* layer, bool deleteOld);

    /** Takes a layer out of the list without deleting it; the caller owns it afterwards. */
    void detachLayer (Layer* layer);

    Layer* getFirstEffectLayer() const;
    void removeAllLayers (bool includeSource, bool deleteThem);
    bool selectSingleSelectedLayer();
    StaticImageLayer* getStaticImageLayer() const;

    //==============================================================================
    /** Writes the whole stack above the source image, in the file or undo form. */
    void saveDocument (KvPropertySet& target, const LayerIoOptions& options) const;

    /** Replaces every layer above the source image by the stored ones. */
    void loadDocument (const KvPropertySet& source, LayerCallback* callback,
                       const LayerIoOptions& options, bool requestRenderAfter);

    /** True when a layer or sub-layer dictionary of a stored document (the file form) is
        present but cannot be read whole: not XML, nested too deep, or more than the
        restore takes in. Checked before a document replaces the open one. */
    static bool hasDamagedDictionary (const KvPropertySet& source, const KvPropertySet::ReadLimits& limits = {});

    /** True when two stored documents in the undo form hold the same layer at a position
        (1 for the lowest above the source image): its class, settings and sub-layers. */
    static bool storesLayerAlike (const KvPropertySet& a, const KvPropertySet& b, int position);
    static bool storesLayerAlike (const KvPropertySet& a, int positionA, const KvPropertySet& b, int positionB);

    /** The positions (1 for the lowest above the source image) of the layers in the later of two
        stored documents in the undo form that a change between them altered or added; empty when
        it only removed layers or changed none. */
    static std::vector<int> changedLayerPositions (const KvPropertySet& before, const KvPropertySet& after);

    /** Writes the selected layers in the preset form. */
    void saveSelectedLayers (KvPropertySet& target, bool presetFile) const;

    /** Appends the layers of a preset; false when the layer limit would be exceeded. */
    bool addLayersFromDocument (const KvPropertySet& source, LayerCallback* callback, bool requestRenderAfter);

    /** Reads one sub-layer into a parent; null when the entry is missing or unusable. */
    Layer* loadSubLayer (const KvPropertySet& source, const juce::String& suffix,
                         Layer* parent, const LayerIoOptions& options);

    //==============================================================================
    bool isFullSize() const noexcept { return fullSize; }
    void setFullSize (bool shouldRenderFullSize) noexcept { fullSize = shouldRenderFullSize; }

    LayerManagerCallback* getCallback() const noexcept { return callback; }
    void setCallback (LayerManagerCallback* newCallback) noexcept { callback = newCallback; }

    int getNumLayers() const noexcept { return (int) layers.size(); }

private:
    std::unique_ptr<LayerRenderContext> pendingContext;
    bool fullSize = false;
    std::vector<std::unique_ptr<Layer>> layers;
    LayerManagerCallback* callback = nullptr;

    /** The list owns each layer once; adding a listed layer again is refused. */
    bool isListed (const Layer* layer) const;
    std::unique_ptr<Layer> eraseAt (int index);
    void deleteAt (int index);
    void writeLayerEntry (KvPropertySet& target, const Layer& layer, const juce::String& index,
                          const LayerIoOptions& options, bool nestedDictionary) const;
    // The readers look entries up through one index of the stored set: the framework's
    // lookups walk the whole set, once per entry read.
    std::unique_ptr<Layer> makeStoredLayer (const KvPropertyIndex& entries, const juce::String& index,
                                            LayerCallback* layerCallback);
    Layer* loadSubLayer (const KvPropertyIndex& entries, const juce::String& suffix,
                         Layer* parent, const LayerIoOptions& options);
    void loadSubLayers (const KvPropertyIndex& entries, const juce::String& index, Layer& parent,
                        const LayerIoOptions& options, int& attemptsLeft, int selectedSub, Layer** chosen);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerManager)
};
