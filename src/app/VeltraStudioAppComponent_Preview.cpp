#include "app/VeltraStudioAppComponent.h"

#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/RenderHiResActivityThread.h"
#include "widgets/panels/KvActivityContainer.h"

#include <cmath>

void VeltraStudioAppComponent::PreviewUpdater::handleAsyncUpdate()
{
    owner.refreshPreviewNow();
}

void VeltraStudioAppComponent::renderRequested (bool flag, const KvPixelRect* rect)
{
    requestPreviewRefresh (flag, rect);
}

void VeltraStudioAppComponent::requestPreviewRefresh (bool, const KvPixelRect* rect)
{
    if (workingImage() == nullptr)
        return;

    {
        const juce::ScopedLock lock (requestLock);
        const bool queuedAhead = std::exchange (refreshQueuedAhead, false);

        if (rect == nullptr)
            fullRefreshPending = true;
        else if (previewUpdater.isUpdatePending() && ! queuedAhead && ! isNullRect (dirtyRect))
            dirtyRect = { juce::jmin (dirtyRect.left, rect->left), juce::jmin (dirtyRect.top, rect->top),
                          juce::jmax (dirtyRect.right, rect->right), juce::jmax (dirtyRect.bottom, rect->bottom) };
        else
            dirtyRect = *rect;

        renderPending = true;
    }

    previewUpdater.triggerAsyncUpdate();
}

void VeltraStudioAppComponent::pictureChangeComing()
{
    const juce::ScopedLock lock (requestLock);

    // The queue's order is its place: a repaint queued meanwhile waits behind the refresh.
    if (workingImage() != nullptr && ! previewUpdater.isUpdatePending())
    {
        refreshQueuedAhead = true;
        previewUpdater.triggerAsyncUpdate();
    }
}

KvPixelRect VeltraStudioAppComponent::getDirtyRect() const
{
    const juce::ScopedLock lock (requestLock);
    return dirtyRect;
}

void VeltraStudioAppComponent::rebuildSheetOf (VeltraEffect& layer)
{
    layer.rebuildDesignSheet();
}

void VeltraStudioAppComponent::rebuildMarkedSheets()
{
    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
    {
        auto* effect = dynamic_cast<VeltraEffect*> (layers[i]);

        if (effect == nullptr)
            continue;

        try
        {
            rebuildSheetOf (*effect);
        }
        catch (const std::exception& failure)
        {
            // The layer keeps the sheet it had; the others still refresh. Said once per layer,
            // since the layer stays marked and every refresh tries again.
            if (! reportedSheetFailures.contains (effect->getArtworkId()))
            {
                reportedSheetFailures.add (effect->getArtworkId());
                getDialogs().showWarning ("Design Sheet",
                                          "The sheet of the layer \"" + effect->getDisplayName()
                                              + "\" could not be built, so it shows its last sheet. " + failure.what());
            }
        }
    }
}

void VeltraStudioAppComponent::refreshPreviewNow()
{
    {
        // Queued ahead of a change that asked for no picture after all.
        const juce::ScopedLock lock (requestLock);

        if (std::exchange (refreshQueuedAhead, false) && ! renderPending)
            return;
    }

    // The preview composites without an activity indicator, so a request to skip one ends here.
    takeSkipRenderIndicator();

    bool full = false;
    KvPixelRect rect;

    {
        const juce::ScopedLock lock (requestLock);
        full = std::exchange (fullRefreshPending, false);
        rect = dirtyRect;
    }

    if (auto* preview = workingImage(); preview != nullptr && layerManager->getNumLayers() > 0)
    {
        fitLoadedDesignsToCard();
        rebuildMarkedSheets();
        layerManager->setFullSize (false);

        rect = { std::floor (rect.left), std::floor (rect.top), std::ceil (rect.right), std::ceil (rect.bottom) };
        const auto bounds = KvPixelRect::wholeImage (preview->getWidth(), preview->getHeight());
        clampRectToBounds (rect, bounds);

        auto* result = layerManager->render (full ? nullptr : &rect, false, false);
        lastCompositedRect = full ? bounds : rect;
        ++refreshCount;

        if (auto* view = getDocumentView(); view != nullptr && result != nullptr)
        {
            // The view never owns its picture: this component keeps the one it shows alive.
            if (full || view->getDocumentImage() != result)
            {
                auto keep = KvRetained<KvImageRgbaBytes>::share (result);
                view->setDocumentImage (result);
                shownImage = std::move (keep);
            }
            else
            {
                view->updateDocumentRegion (rect);
            }
        }
    }

    renderPending = false;

    if (auto* overlay = getActivityOverlay())
    {
        exitModalComponent (overlay);
        hideActivity();
    }

    renderComplete();

    if (undoAfterPicture)
    {
        // The picture reaches the screen before the snapshot of the edit that made it.
        if (auto* view = getDocumentView())
            if (auto* peer = view->getPeer())
                peer->performAnyPendingRepaintsNow();

        cacheUndo();
    }
}

void VeltraStudioAppComponent::setDocumentImage (KvImageRgbaBytes* image)
{
    GenericAppComponent::setDocumentImage (image);
    shownImage = {};
}

//==============================================================================
KvRetained<KvImageRgbaBytes> VeltraStudioAppComponent::renderFullSize()
{
    if (! prepareFullSizeRender())
        return {};

    // A window needs a component on screen to be modal over; off screen the same work runs here.
    return finishFullSizeRender ([this] { return VeltraFullResolutionRender::render (*fullResolutionState, true, isShowing()); });
}

bool VeltraStudioAppComponent::prepareFullSizeRender()
{
    if (canvasImage() == nullptr || workingImage() == nullptr)
        return false;

    // Edits still waiting for their snapshot go into the history before the stack is swapped.
    flushPendingEditsToUndo();
    previewUpdater.cancelPendingUpdate();
    fitLoadedDesignsToCard();
    rebuildMarkedSheets();

    auto& state = *fullResolutionState;
    state.layerManager = layerManager.get();
    state.view = getDocumentView();
    state.canvasImage = canvasImage();
    state.workingImage = workingImage();
    return true;
}

KvRetained<KvImageRgbaBytes> VeltraStudioAppComponent::finishFullSizeRender (const std::function<KvImageRgbaBytes*()>& render)
{
    auto& state = *fullResolutionState;
    KvImageRgbaBytes* result = nullptr;
    try
    {
        result = render();
    }
    catch (const std::exception& failure)
    {
        state.keepFullResolutionResult (nullptr);
        getDialogs().showWarning ("Rendering", juce::String ("The picture could not be rendered at full size. ") + failure.what());
        return {};
    }

    // The preview the render left in the view is the layers'; keep it alive while shown.
    if (state.view != nullptr && state.view->getDocumentImage() == state.previewResult && state.previewResult != nullptr)
        shownImage = KvRetained<KvImageRgbaBytes>::share (state.previewResult);

    // The caller takes the result over, so a large picture is not held after the save.
    auto taken = KvRetained<KvImageRgbaBytes>::adopt (result);
    state.fullResolutionResult = nullptr;

    if (! taken || taken->getWidth() != canvasImage()->getWidth() || taken->getHeight() != canvasImage()->getHeight())
        return KvRetained<KvImageRgbaBytes>::adopt (canvasImage()->clone());

    return taken;
}
