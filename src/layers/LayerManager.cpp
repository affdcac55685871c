/*
 * Owns the layer stack as a list from bottom to top: position 0 is the source picture and the
 * layers from position 1 up are drawn over it. Edits insert, move or remove layers; invalidateFrom
 * and invalidateAbove mark what became stale and can ask the callback for a new picture. render
 * then walks the list upwards, handing each drawn layer the composite of those below. Sub-layers
 * are not in the list, so their top-level parent's position stands for them. Position lookups go
 * through findLayer, which answers the list's size for a layer that isn't held.
 */
#include "layers/LayerManager.h"

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvUtilities.h"
#include "layers/Layer.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayer.h"

#include <algorithm>

namespace
{
    // The layer must not be null. A layer without a parent is its own top level.
    Layer* topLevelOf (Layer* layer)
    {
        while (layer->getParent() != nullptr)
            layer = layer->getParent();

        return layer;
    }

    template <typename Visit>
    void forEachDescendant (Layer& layer, Visit& visit)
    {
        for (auto* sub : layer.getSubLayers())
        {
            visit (sub);
            forEachDescendant (*sub, visit);
        }
    }

    /** Each top-level layer, then its sub-layers, depth first. */
    template <typename Visit>
    void forEachWithSubLayers (const std::vector<std::unique_ptr<Layer>>& layers, Visit&& visit)
    {
        for (auto& layer : layers)
        {
            visit (layer.get());
            forEachDescendant (*layer, visit);
        }
    }
}

LayerManager::LayerManager() = default;

LayerManager::~LayerManager()
{
    // Destroys the layers from the bottom up. The list keeps its length with null slots until
    // clear, so nothing a layer's destructor calls may walk it.
    for (auto& layer : layers)
        layer.reset();

    layers.clear();
    pendingContext.reset();
}

//==============================================================================
void LayerManager::notifySettingsApplied()
{
    for (auto& layer : layers)
        layer->settingsApplied();
}

void LayerManager::notifySettingsAppliedToAll()
{
    for (auto& layer : layers)
        layer->settingsAppliedToAll();
}

void LayerManager::beginImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    // Each layer gets both calls before the next layer gets its first one.
    for (auto& layer : layers)
    {
        layer->imageSwapStarted (oldImage, newImage);
        layer->enterImageSwap (oldImage, newImage);
    }
}

void LayerManager::endImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    for (auto& layer : layers)
    {
        layer->imageSwapEnded (oldImage, newImage);
        layer->leaveImageSwap (oldImage, newImage);
    }
}

void LayerManager::insertLayer (Layer* layer)
{
    if (layer == nullptr || isListed (layer))
        return;

    layer->setLayerManager (this);

    auto* selection = getSelectedLayer();

    if (selection == nullptr)
    {
        addLayer (layer);
        return;
    }

    // A selected sub-layer counts as its top-level parent: with it inside layer 2 of four, the new
    // layer lands at position 3.
    const auto index = findLayer (topLevelOf (selection));
    layers.insert (layers.begin() + std::min (index + 1, getNumLayers()), std::unique_ptr<Layer> (layer));
}

std::vector<Layer*> LayerManager::getLayers() const
{
    std::vector<Layer*> result;

    for (auto& layer : layers)
        result.push_back (layer.get());

    return result;
}

// Null answers 0, the same as the source layer, and an unlisted layer answers the layer count.
// Callers must therefore test for null themselves and compare the result with the count before
// indexing.
int LayerManager::findLayer (const Layer* layer) const
{
    if (layer == nullptr)
        return 0;

    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].get() == layer)
            return (int) i;

    return getNumLayers();
}

// Reaches sub-layers too. An exclusive call with null clears the whole selection, while a
// non-exclusive one leaves other selected layers alone. The callback is told even if no flag
// changed.
void LayerManager::selectLayer (Layer* layer, bool exclusive)
{
    forEachWithSubLayers (layers, [&] (Layer* each)
    {
        if (exclusive)
            each->setSelected (each == layer);
        else if (each == layer)
            each->setSelected (true);
    });

    if (callback != nullptr)
        callback->selectionChanged();
}

// With allOthers the given layer is the one left untouched, and null clears all top-level layers;
// otherwise it is the one deselected. Unlike selectLayer, this doesn't tell the callback.
void LayerManager::deselectLayers (Layer* layer, bool allOthers)
{
    if (! allOthers)
    {
        if (layer != nullptr)
            layer->setSelected (false);

        return;
    }

    for (auto& each : layers)
        if (each.get() != layer)
            each->setSelected (false);
}

// With several selected, the lowest wins, and a parent comes before its own sub-layers.
Layer* LayerManager::getSelectedLayer() const
{
    Layer* found = nullptr;

    forEachWithSubLayers (layers, [&] (Layer* each)
    {
        if (found == nullptr && each->isSelected())
            found = each;
    });

    return found;
}

// Answers 0 both when nothing is selected and when the source layer is, so the result alone can't
// tell the two apart.
int LayerManager::getSelectedLayerIndex() const
{
    auto* selection = getSelectedLayer();

    if (selection == nullptr)
        return 0;

    const auto index = findLayer (topLevelOf (selection));
    return index < getNumLayers() ? index : 0;
}

// Lists top-level layers only, from the bottom up; a selected sub-layer doesn't appear.
std::vector<Layer*> LayerManager::getSelectedLayers() const
{
    std::vector<Layer*> result;

    for (auto& layer : layers)
        if (layer->isSelected())
            result.push_back (layer.get());

    return result;
}

// The search starts at 1, so the source layer is never returned.
Layer* LayerManager::getBackgroundLayer() const
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isBackground())
            return layers[i].get();

    return nullptr;
}

void LayerManager::moveBackgroundToBottom()
{
    if (layers.size() < 2 || layers[1]->isBackground())
        return;

    auto* background = getBackgroundLayer();

    if (background == nullptr)
        return;

    // Position 1 was ruled out above, so the background comes from 2 or higher: source, A, B,
    // background becomes source, background, A, B.
    auto owned = eraseAt (findLayer (background));
    owned->setLayerManager (this);
    layers.insert (layers.begin() + 1, std::move (owned));
}

// The layer's own visibility doesn't count. A sub-layer is judged from its parent's position.
bool LayerManager::hasVisibleLayerAbove (Layer* layer)
{
    if (layer == nullptr)
        return false;

    layer->setLayerManager (this);

    auto* anchor = layer->getParent() != nullptr ? layer->getParent() : layer;
    const auto index = findLayer (anchor);

    for (int i = index + 1; i < getNumLayers(); ++i)
        if (layers[(size_t) i]->isVisible())
            return true;

    return false;
}

void LayerManager::invalidateAll()
{
    for (auto& layer : layers)
        layer->setNeedsRender (true);
}

// Marks the top-level layer and those above it that use the composite below. With source, A, B, C
// where B doesn't depend on what is below, a change in A marks A and C but not B.
void LayerManager::invalidateFrom (Layer* layer, bool notify)
{
    if (layer == nullptr)
        return;

    auto* top = topLevelOf (layer);
    const auto from = findLayer (top);

    for (int i = getNumLayers() - 1; i >= from; --i)
    {
        auto* each = layers[(size_t) i].get();

        if (each == top || each->dependsOnLayersBelow())
            each->setNeedsRender (true);
    }

    // Covers a layer that isn't in the list, for which the loop above runs zero times.
    top->setNeedsRender (true);

    if (notify)
        requestRender (nullptr);
}

// Leaves the layer itself unmarked and tells whether anything above needs rendering. A sub-layer
// is drawn as part of its parent, so there the parent is marked as well and the answer is true.
bool LayerManager::invalidateAbove (Layer* layer, bool notify)
{
    if (layer == nullptr)
        return false;

    if (layer->getParent() != nullptr)
    {
        invalidateFrom (topLevelOf (layer), notify);
        return true;
    }

    bool anythingAbove = false;
    const auto from = findLayer (layer);

    for (int i = getNumLayers() - 1; i > from; --i)
    {
        auto* each = layers[(size_t) i].get();

        if (each->dependsOnLayersBelow())
        {
            each->setNeedsRender (true);
            anythingAbove = true;
        }
        else
        {
            // An independent layer isn't marked here, but one that is already stale still makes
            // the answer true.
            anythingAbove = anythingAbove || each->needsRender();
        }
    }

    if (notify)
        requestRender (nullptr);

    return anythingAbove;
}

void LayerManager::requestRender (const KvPixelRect* dirtyRect)
{
    if (callback != nullptr)
        callback->renderRequested (true, dirtyRect);
}

// Copies the context for the next render only; a second call before that render replaces the
// first.
void LayerManager::setPendingRenderContext (const LayerRenderContext& context)
{
    pendingContext = std::make_unique<LayerRenderContext> (context);
}

// Returns null for an empty stack. Without detach the picture still belongs to the layers and the
// caller must not release it; with detach the caller receives an image of its own.
KvImageRgbaBytes* LayerManager::render (const KvPixelRect* rect, bool requestFlag, bool detach)
{
    if (layers.empty())
        return nullptr;

    LayerRenderContext context;
    context.scale = callback != nullptr ? callback->renderScale() : 1.0f;
    context.fullSize = fullSize;
    context.requestFlag = requestFlag;

    // The pending context replaces the scale, size and request flags set above, but its rectangle
    // and composite can still be overwritten below.
    if (pendingContext != nullptr)
    {
        context = *pendingContext;
        pendingContext.reset();
    }

    auto* source = layers.front().get();

    // Without a rectangle the source picture is fetched first, because its size bounds the area to
    // render.
    if (rect != nullptr)
    {
        context.rect = *rect;
    }
    else if (auto* picture = source->getRenderedImage (context))
    {
        context.rect = unsetPixelRect;
        clampRectToBounds (context.rect, KvPixelRect::wholeImage (picture->getWidth(), picture->getHeight()));
    }

    auto* sourcePicture = source->getRenderedImage (context);
    context.composite = sourcePicture;

    const auto count = getNumLayers();
    const auto keepOnlyTwoImages = count > 2 && context.fullSize;
    int last = 0;

    for (int i = 1; i < count; ++i)
    {
        auto* layer = layers[(size_t) i].get();
        const auto rendered = layer->isVisible() || layer->rendersWhenHidden();

        if (rendered)
        {
            context.composite = layer->getRenderedImage (context);
            last = i;
        }

        // A full-size render keeps only the two most recent intermediate images.
        if (keepOnlyTwoImages && i >= 2 && rendered && layer->getWorkImage() != nullptr)
        {
            // With four drawn layers, step 2 drops layer 1's image and step 3 drops layer 2's. The
            // comparison with the composite spares an image that the current layer passed on as
            // its own result, since the next layer still reads it.
            auto* below = layers[(size_t) i - 1].get();

            if (below->getWorkImage() != nullptr && below->getWorkImage() != context.composite)
                below->releaseWorkImage();
        }
    }

    if (! detach)
        return context.composite;

    // The image can be handed over only if the last drawn layer holds it as its work image;
    // otherwise the caller gets a clone and the holder keeps its picture.
    if (last > 0 && layers[(size_t) last]->getWorkImage() != nullptr
        && layers[(size_t) last]->getWorkImage() == context.composite)
    {
        auto taken = layers[(size_t) last]->takeWorkImage();
        // Adds the caller's reference, as the one held by taken ends with this scope.
        taken->retain();
        return taken.get();
    }

    return context.composite != nullptr ? context.composite->clone() : nullptr;
}

//==============================================================================
void LayerManager::addLayer (Layer* layer)
{
    if (layer == nullptr || isListed (layer))
        return;

    layer->setLayerManager (this);
    layers.emplace_back (layer);
}

void LayerManager::insertLayerAt (Layer* layer, int index)
{
    if (layer == nullptr || isListed (layer))
        return;

    layer->setLayerManager (this);
    // The index names the layer to insert above: with three layers, -1 gives position 0, 1 gives
    // 2, and 10 is held to 3.
    const auto position = juce::jlimit (0, getNumLayers(), index + 1);
    layers.insert (layers.begin() + position, std::unique_ptr<Layer> (layer));
}

// Ownership passes to the list only when this returns true; on false the caller still owns the
// layer.
bool LayerManager::insertLayerBefore (Layer* layer, const Layer* other)
{
    if (layer == nullptr || isListed (layer))
        return false;

    layer->setLayerManager (this);
    const auto index = findLayer (other);

    // The null test is needed because findLayer answers 0 for null, which would look like the
    // source layer.
    if (other == nullptr || index >= getNumLayers())
        return false;

    layers.insert (layers.begin() + index, std::unique_ptr<Layer> (layer));
    return true;
}

bool LayerManager::isListed (const Layer* layer) const
{
    return layer != nullptr && findLayer (layer) < getNumLayers();
}

std::unique_ptr<Layer> LayerManager::eraseAt (int index)
{
    auto owned = std::move (layers[(size_t) index]);
    layers.erase (layers.begin() + index);
    return owned;
}

// The index must be valid. Layers above are marked before the erase, while the position can still
// be looked up, and again afterwards, when index holds the layer that stood just above.
void LayerManager::deleteAt (int index)
{
    invalidateFrom (layers[(size_t) index].get(), false);
    eraseAt (index).reset();

    for (int i = getNumLayers() - 1; i >= index; --i)
        if (layers[(size_t) i]->dependsOnLayersBelow())
            layers[(size_t) i]->setNeedsRender (true);
}

void LayerManager::deleteLayer (Layer* layer)
{
    const auto index = findLayer (layer);

    if (layer == nullptr || index >= getNumLayers())
        return;

    deleteAt (index);
}

void LayerManager::replaceFirstEffectLayer (Layer* layer, bool deleteOld)
{
    if (layers.size() >= 2)
    {
        // Without deleteOld, ownership of the old layer goes back to whoever holds a pointer to
        // it.
        if (deleteOld)
            deleteAt (1);
        else
            eraseAt (1).release();
    }

    if (layer == nullptr)
        return;

    addLayer (layer);
    layer->setNeedsRender (true);
}

void LayerManager::detachLayer (Layer* layer)
{
    const auto index = findLayer (layer);

    if (layer == nullptr || index >= getNumLayers())
        return;

    // Releasing first leaves a null slot, so the erase doesn't delete the layer, which now belongs
    // to the caller.
    layers[(size_t) index].release();
    layers.erase (layers.begin() + index);
}

Layer* LayerManager::getFirstEffectLayer() const
{
    return layers.size() < 2 ? nullptr : layers[1].get();
}

void LayerManager::removeAllLayers (bool includeSource, bool deleteThem)
{
    if (includeSource && deleteThem)
    {
        while (! layers.empty())
            deleteAt (0);
    }
    else if (includeSource)
    {
        // Ownership has to be given up before clear, which would otherwise delete the layers.
        for (auto& layer : layers)
            layer.release();

        layers.clear();
    }
    else
    {
        while (layers.size() > 1)
        {
            // Removes from the top down to the source. Each layer leaves the list before it is
            // destroyed, so the list never shows a half-destroyed one.
            auto owned = std::move (layers.back());
            layers.pop_back();

            if (! deleteThem)
                owned.release();
        }
    }
}

// Changes no selection: it applies the settings of the one selected layer and requests a render.
// Sub-layers count, so a parent selected together with its sub-layer makes two and the answer is
// false.
bool LayerManager::selectSingleSelectedLayer()
{
    Layer* single = nullptr;
    int selectedCount = 0;

    forEachWithSubLayers (layers, [&] (Layer* each)
    {
        if (each->isSelected())
        {
            single = each;
            ++selectedCount;
        }
    });

    if (selectedCount != 1)
        return false;

    single->settingsApplied();
    invalidateFrom (single, true);
    return true;
}

StaticImageLayer* LayerManager::getStaticImageLayer() const
{
    // Null as well when the bottom layer is of another class.
    return layers.empty() ? nullptr : dynamic_cast<StaticImageLayer*> (layers.front().get());
}
