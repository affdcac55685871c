/*
 * Keeps the project's canvas, layer stack and undo history in step. Taking a snapshot gathers the
 * layers, the selection, the project settings, the canvas size and the picture keys into one
 * property set; undo and redo step through the stored sets and restore the canvas first, then the
 * layers on top of it. Edits not yet recorded are flagged on the layers or on the component, and
 * both directions record them before they move. Canvas pictures are kept in the undo store under a
 * key, so a size change can be reversed without resampling. Designs loaded with a pending card fit
 * are fitted to the page shape just before a snapshot is written.
 */
#include "app/VeltraStudioAppComponent.h"

#include "design/fit/VeltraPresetFit.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageScaling.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/SubLayer.h"
#include "layers/view/RenderHiResActivityThread.h"
#include "presets/bar/PresetManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Authored aspects this close (|ln(a / A)|) are fitted together. */
    constexpr double sameCardAspect = 0.0001;

    LayerIoOptions undoForm()
    {
        LayerIoOptions options;
        options.undoSnapshot = true;
        return options;
    }

    // Walks depth first, so a layer comes before its sublayers. Sublayers are searched even when
    // their parent is not a VeltraEffect itself.
    void collectDesignLayers (Layer& layer, bool withSubLayers, std::vector<VeltraEffect*>& found)
    {
        if (auto* effect = dynamic_cast<VeltraEffect*> (&layer))
            found.push_back (effect);

        if (withSubLayers)
            for (auto* sub : layer.getSubLayers())
                collectDesignLayers (*sub, true, found);
    }
}

std::vector<VeltraEffect*> VeltraStudioAppComponent::designLayers (bool withSubLayers) const
{
    std::vector<VeltraEffect*> found;
    const auto layers = layerManager->getLayers();

    // Position 0 is left out, as it is in keepUnchangedDrawings(). An empty stack gives an empty
    // list.
    for (size_t i = 1; i < layers.size(); ++i)
        collectDesignLayers (*layers[i], withSubLayers, found);

    return found;
}

juce::Point<double> VeltraStudioAppComponent::canvasSizeMM()
{
    if (! canvas)
        return {};

    return { document.widthMM, document.heightMM };
}

juce::String VeltraStudioAppComponent::describeDocumentSize (const VeltraDocument& doc)
{
    // Sizes are held in millimetres and converted only for display: 254 mm reads as 10.00 in.
    const auto scale = doc.displayUnitIsInches ? 1.0 / 25.4 : 1.0;
    return juce::String (doc.widthMM * scale, 2) + " x " + juce::String (doc.heightMM * scale, 2)
         + (doc.displayUnitIsInches ? " in" : " mm");
}

//==============================================================================
void VeltraStudioAppComponent::setUpDocument (bool resetLayers)
{
    GenericAppComponent::setUpDocument (resetLayers);
    renderRequested (false, nullptr);

    // A new picture: no thumbnail of the old one stays picked.
    if (auto* bar = getPresetManager())
        bar->clearPresetList();

    checkForNews();
}

void VeltraStudioAppComponent::addDefaultLayer()
{
    // A new document starts with the user's default layers when there are any.
    if (! applyStartupLayerSettings())
        applyDefaultLayer();
}

void VeltraStudioAppComponent::updateCanvasLabel()
{
    if (! canvas)
    {
        canvasLabel = "Canvas Size";
        showCanvasLabel();
        return;
    }

    canvasLabel = "Canvas: " + describeDocumentSize (document);

    // A page without a size would divide by zero here, so the resolution is then left as it was. A
    // canvas 3000 pixels wide on a 254 mm page gives 3000 * 25.4 / 254 = 300 pixels per inch.
    if (document.widthMM > 0.0 && document.heightMM > 0.0)
        setPixelsPerInch ((float) (canvas->getWidth() * 25.4 / document.widthMM),
                          (float) (canvas->getHeight() * 25.4 / document.heightMM));

    showCanvasLabel();
}

// Remakes what is derived from the canvas after it was replaced. With a property set the layers
// are reloaded from it; with null the caller must load them itself, as restoreSnapshot() does
// after restoreKeptCanvas().
void VeltraStudioAppComponent::rebuildAroundCanvas (const KvPropertySet* layers)
{
    setCurrentTool (nullptr);

    for (auto* layer : layerManager->getLayers())
        layer->deleteMainUI();

    // Both pictures belong to the old canvas. They are dropped, and the comparison cache is
    // written in its empty state, before a new working image is made.
    working = {};
    comparison = {};
    writeComparisonCache();

    working = makeWorkingImage (*canvas);
    rebuildSourceLayer (false);

    if (layers != nullptr)
        layerManager->loadDocument (*layers, this, undoForm(), false);

    renderRequested (false, nullptr);
}

void VeltraStudioAppComponent::applyCanvasSize (float width, float height)
{
    stopPresetPreviewRendering();
    const auto w = (int) width, h = (int) height;

    // The casts above cut off the fraction, so a width of 0.9 becomes 0 and is refused. A refused
    // size leaves canvas and layers untouched, though the preset preview has already been stopped.
    if (! canvas || w < 1 || h < 1 || w > KvImageRgbaBytes::maxStoredSide || h > KvImageRgbaBytes::maxStoredSide)
        return;

    // The layers are saved while they still stand on the old canvas; rebuildAroundCanvas() loads
    // them back from this set.
    KvPropertySet layers;
    layerManager->saveDocument (layers, undoForm());

    // Resampling back would blur the picture: undo restores the one kept here instead.
    undoStore.storeAsset (getCanvasAssetKey(), *canvas);

    // The resize works on a clone, so the picture just handed to the undo store keeps its original
    // pixels.
    auto resized = KvRetained<KvImageRgbaBytes>::adopt (canvas->clone());
    resized->resize (w, h, KvImageScaling::bilinear);
    replaceCanvas (std::move (resized));

    rebuildAroundCanvas (&layers);
    updateCanvasLabel();
}

// Puts back the canvas stored under the key, pixel for pixel. When the store has none it returns
// false with nothing changed, and restoreSnapshot() falls back to resizing. The layers are not
// reloaded here.
bool VeltraStudioAppComponent::restoreKeptCanvas (const juce::String& key)
{
    const auto* kept = undoStore.findAsset (key);

    if (kept == nullptr)
        return false;

    // Keep the one being left, so that redo comes back to it exactly as well.
    undoStore.storeAsset (getCanvasAssetKey(), *canvas);

    // A clone goes on screen and the stored picture stays in the store. The key changes only now,
    // because the picture being left had to be stored under its own key first.
    canvas = KvRetained<KvImageRgbaBytes>::adopt (kept->clone());
    setCanvasAssetKey (key);
    rebuildAroundCanvas (nullptr);
    return true;
}

//==============================================================================
std::vector<std::vector<int>> VeltraStudioAppComponent::groupByAspect (const std::vector<double>& aspects)
{
    // Returns groups of indices into the given list, in order of their first member. For { 1.5,
    // 0.7, 1.50001 } the logarithm of 1.50001 / 1.5 is about 0.000007, within the limit, so the
    // result is { 0, 2 } and { 1 }.
    std::vector<std::vector<int>> groups;
    std::vector<int> remaining;

    for (int i = 0; i < (int) aspects.size(); ++i)
        remaining.push_back (i);

    while (! remaining.empty())
    {
        const auto first = aspects[(size_t) remaining.front()];
        std::vector<int> group, rest;

        // Members are compared with the first of the group, not with each other. The first always
        // matches itself, as ln 1 is 0, so each round shortens the list and the loop ends. This
        // needs aspects that are finite and above zero; a zero would give 0 / 0, match nothing and
        // repeat forever.
        for (auto index : remaining)
            (std::abs (std::log (aspects[(size_t) index] / first)) <= sameCardAspect ? group : rest).push_back (index);

        groups.push_back (std::move (group));
        remaining = std::move (rest);
    }

    return groups;
}

// Refits designs from the card shape they were authored for to the shape of this page. Layers with
// the same authored aspect are fitted as one group, so they keep their places relative to each
// other. Without a page size it returns before any request is cleared, which leaves the fits
// pending for a later call.
void VeltraStudioAppComponent::fitLoadedDesignsToCard()
{
    if (! (document.widthMM > 0.0 && document.heightMM > 0.0))
        return;

    std::vector<VeltraEffect*> pending;
    std::vector<double> aspects;

    for (auto* effect : designLayers (false))
    {
        const auto aspect = effect->getPendingCardFit();

        // Only finite aspects above zero go on, which is what groupByAspect() relies on.
        if (aspect != 0.0 && std::isfinite (aspect) && aspect > 0.0)
        {
            pending.push_back (effect);
            aspects.push_back (aspect);
        }

        // Cleared for rejected aspects too, and before the fit is tried, so a later snapshot does
        // not fit the same layer again.
        effect->clearPendingCardFit();
    }

    const auto target = document.widthMM / document.heightMM;

    for (const auto& group : groupByAspect (aspects))
    {
        const auto authored = aspects[(size_t) group.front()];
        std::vector<VeltraEffect*> backgrounds, others;

        for (auto index : group)
            (pending[(size_t) index]->isBackground() ? backgrounds : others).push_back (pending[(size_t) index]);

        // The cards reference these lists, so they are sized once and never grow.
        std::vector<VeltraDesign> designs;
        std::vector<VeltraSheetResult> results;
        designs.reserve (others.size());
        results.reserve (others.size());
        std::vector<FitCard> cards;

        for (auto* layer : others)
        {
            // The fit works on copies of the designs, which reach their layers only at the end of
            // the block. An exception before that leaves these layers with the designs they had.
            designs.push_back (layer->designFromLayer());
            results.push_back (layer->getSheetResult());
            cards.push_back (FitCard::forDesign (designs.back(), &results.back()));
        }

        try
        {
            // The last Background layer of the group chooses the kind: centre when its cutouts
            // pass the card coverage test, analyse otherwise. A group without a Background is
            // analysed.
            auto kind = (int) VeltraPresetFit::analyse;

            if (! backgrounds.empty())
            {
                auto items = backgrounds.back()->getCutoutItems();
                kind = VeltraPresetFit::cardCoverage (FitCard::forBackground (items, authored))
                           ? (int) VeltraPresetFit::centre : (int) VeltraPresetFit::analyse;
            }

            // The fit answers with the kind it really used. The backgrounds are given that kind
            // rather than the requested one, so they follow the same choice as the designs above
            // them.
            const auto used = VeltraPresetFit::fit (cards, kind, authored, target);

            // Every Background layer of the group is fitted, not only the one that chose the kind.
            for (auto* background : backgrounds)
            {
                std::vector<FitCard> card { FitCard::forBackground (background->getCutoutItems(), authored) };
                VeltraPresetFit::fit (card, used, authored, target);
                background->markOutlineStale();
                background->setNeedsRender (true);
            }

            for (size_t i = 0; i < others.size(); ++i)
                others[i]->setDesign (designs[i]);
        }
        catch (const std::exception&)
        {
            // An item whose outline cannot be measured leaves its group as authored;
            // the save or snapshot that asked for the fit goes on.
        }
    }
}

//==============================================================================
bool VeltraStudioAppComponent::consumePendingChanges()
{
    // Reading the flag also resets it, so a snapshot postponed by cacheUndoAfterPicture() is
    // reported once.
    auto any = std::exchange (undoAfterPicture, false);

    // The call stands left of the ||. The other way round, the first true would skip the remaining
    // layers, and their changes would stay pending and be recorded again later.
    for (auto* effect : designLayers (true))
        any = effect->consumePendingChange() || any;

    return any;
}

void VeltraStudioAppComponent::cacheUndo()
{
    // A snapshot taken while the stack renders at full size would read half-swapped layers.
    if (! canvas || ! working || (fullResolutionState != nullptr && fullResolutionState->renderBusy))
        return;

    // The fit comes first so that the snapshot stores the fitted designs. Pending changes are then
    // consumed and their answer ignored, because this snapshot already contains them.
    fitLoadedDesignsToCard();
    consumePendingChanges();

    KvPropertySet snapshot;
    layerManager->saveDocument (snapshot, undoForm());
    writeSelectedLayers (snapshot);
    writeProjectSettings (document, snapshot);
    // restoreSnapshot() compares these with the canvas of the moment to see whether a resize is
    // needed.
    snapshot.setInt ("VeltraPreviewWidth", canvas->getWidth());
    snapshot.setInt ("VeltraPreviewHeight", canvas->getHeight());

    juce::StringArray assets;

    // Lists the id of each picture a design layer holds, sublayers included, once however many
    // layers share it.
    for (auto* effect : designLayers (true))
        if (effect->getSourceImageBytes() != nullptr && effect->getSourceAssetId().isNotEmpty())
            assets.addIfNotAlreadyThere (effect->getSourceAssetId());

    snapshot.setString (KvUndo::assetListKey, assets.joinIntoString ("\n"));
    snapshot.setString (KvUndo::canvasAssetKey, getCanvasAssetKey());

    undoStore.push (snapshot);
    undoStore.releaseUnusedAssets();
    setFreshProject (false);
}

void VeltraStudioAppComponent::cacheUndoAfterPicture()
{
    // The snapshot of a large sheet takes a while: the user sees the edit first.
    if (! renderPending)
    {
        cacheUndo();
        return;
    }

    // The flag is picked up by consumePendingChanges(), so an undo, a redo or a flush that comes
    // before the picture still records this edit.
    undoAfterPicture = true;
    markProjectChanged();
}

namespace
{
    /** Hands each restored layer that both snapshots store alike what its predecessor at the
        same position drew; answers how many took it. */
    int keepUnchangedDrawings (LayerManager& stack, const KvPropertySet& shown, const KvPropertySet& restored,
                               const std::vector<VeltraEffect::KeptDrawing>& drawings)
    {
        // A snapshot's LayerCount leaves out position 0, hence the + 1: a count of 3 needs 4
        // layers in the stack. A missing count reads as -1 and so matches no filled stack.
        const auto layers = stack.getLayers();

        // Positions pair up only when both stacks hold every layer their snapshot stores.
        if (drawings.size() != (size_t) (shown.getIntValue ("LayerCount", -1) + 1)
            || layers.size() != (size_t) (restored.getIntValue ("LayerCount", -1) + 1))
            return 0;

        int kept = 0;

        for (size_t i = 1; i < std::min (layers.size(), drawings.size()); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]); effect != nullptr && drawings[i].caches != nullptr
                                                                       && LayerManager::storesLayerAlike (shown, restored, (int) i))
            {
                effect->adoptDrawing (drawings[i]);
                ++kept;
            }

        return kept;
    }

    /** The snapshot of the project as it stands, or an empty one when the store has none. */
    KvPropertySet shownSnapshot (const KvUndo& store)
    {
        // The position is checked against both ends, because a store without snapshots has no
        // valid one to read.
        const auto position = store.getCurrentPosition();
        return position >= 0 && position <= store.getLastPosition() ? store.getSnapshot (position) : KvPropertySet();
    }
}

// A visible design editor takes the step first. Otherwise the project goes back one snapshot,
// after the running preview and the current tool have been stopped.
void VeltraStudioAppComponent::undo()
{
    if (stepDesignEditorHistory (-1))
        return;

    stopPresetPreviewRendering();
    setCurrentTool (nullptr);

    // An edit still waiting for its timer is recorded first, so undo returns to before it.
    if (consumePendingChanges())
        cacheUndo();

    // Read after the pending edit was recorded and before the step, so it describes the layers as
    // they are on screen. restoreSnapshot() needs it to tell which layers the step changes.
    const auto shown = shownSnapshot (undoStore);

    if (const auto* snapshot = undoStore.stepBack())
        restoreSnapshot (KvPropertySet (*snapshot), &shown);
}

void VeltraStudioAppComponent::redo()
{
    if (stepDesignEditorHistory (1))
        return;

    stopPresetPreviewRendering();
    setCurrentTool (nullptr);

    if (consumePendingChanges())
        cacheUndo();

    const auto shown = shownSnapshot (undoStore);

    if (const auto* snapshot = undoStore.stepForward())
        restoreSnapshot (KvPropertySet (*snapshot), &shown);
}

// Brings back settings, canvas, layers and selection, in that order. An empty snapshot is ignored.
// When the set for the state being left is given, unchanged layers take over their old drawings
// and the changed ones become selected.
void VeltraStudioAppComponent::restoreSnapshot (const KvPropertySet& snapshot, const KvPropertySet* shown)
{
    if (! canvas || (const_cast<KvPropertySet&> (snapshot).getAllProperties().size() == 0 && snapshot.getPropertySetNames().isEmpty()))
        return;

    setCurrentTool (nullptr);
    document = readProjectSettings (snapshot, canvas->getWidth(), canvas->getHeight());

    // A snapshot without these values falls back to the present canvas size and so asks for no
    // resize.
    const auto width = snapshot.getIntValue ("VeltraPreviewWidth", canvas->getWidth());
    const auto height = snapshot.getIntValue ("VeltraPreviewHeight", canvas->getHeight());
    const auto keptKey = snapshot.getValue (KvUndo::canvasAssetKey);

    // The stored picture is preferred because it is exact. Only when it is not used and the size
    // still differs is the canvas resampled.
    const auto restoredExactly = keptKey.isNotEmpty() && keptKey != getCanvasAssetKey() && restoreKeptCanvas (keptKey);

    if (! restoredExactly && (width != canvas->getWidth() || height != canvas->getHeight()))
        applyCanvasSize ((float) width, (float) height);

    // What the layers have drawn outlives them, for the new layers that are stored alike.
    std::vector<VeltraEffect::KeptDrawing> drawings;

    // Must run before loadDocument() replaces the layers. Other kinds of layer add an empty entry,
    // so that an index in this list remains a position in the stack.
    if (shown != nullptr)
        for (auto* layer : layerManager->getLayers())
        {
            auto* effect = dynamic_cast<VeltraEffect*> (layer);
            drawings.push_back (effect != nullptr ? effect->keepDrawing() : VeltraEffect::KeptDrawing());
        }

    layerManager->loadDocument (snapshot, this, undoForm(), false);

    if (shown != nullptr)
        keptDrawings += keepUnchangedDrawings (*layerManager, *shown, snapshot, drawings);

    // The stored selection is set first; selectChangedLayers() then replaces it only if the step
    // changed layers that still exist.
    restoreSelectedLayers (snapshot);

    if (shown != nullptr)
        selectChangedLayers (*shown, snapshot);

    updateCanvasLabel();
    setFreshProject (false);
    renderRequested (false, nullptr);
}

void VeltraStudioAppComponent::selectChangedLayers (const KvPropertySet& shown, const KvPropertySet& restored)
{
    // The user sees what the step took back or brought again; a step that changed no layer
    // (or only removed some) keeps the selection it stored.
    const auto positions = LayerManager::changedLayerPositions (shown, restored);
    const auto layers = layerManager->getLayers();

    // Only the last position is compared with the stack size, which relies on the positions being
    // in ascending order.
    if (positions.empty() || positions.back() >= (int) layers.size())
        return;

    layerManager->selectLayer (nullptr, true);

    for (auto position : positions)
        layerManager->selectLayer (layers[(size_t) position], false);

    showSelectedLayerControls();
}

// Besides recording pending edits, this writes the present selection into the current snapshot in
// place. A change of selection alone is thus kept without adding an undo step.
void VeltraStudioAppComponent::flushPendingEditsToUndo()
{
    if (consumePendingChanges())
        cacheUndo();

    const auto position = undoStore.getCurrentPosition();

    if (position >= 0 && position <= undoStore.getLastPosition())
        writeSelectedLayers (undoStore.getSnapshot (position));
}
