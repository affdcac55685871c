/*
 * Renders the layer stack at full size while the document view shows a frozen copy of its picture,
 * then puts layers and view back at preview scale. The work runs as begin, renderStack, end,
 * either directly or through an activity window whose run() calls the same renderStack. All steps
 * share one FullResolutionRenderState, which holds the pictures, the busy flag and the full-size
 * result. A failure in renderStack is held back until end has restored that state, and only then
 * reaches the caller.
 */
#include "layers/view/RenderHiResActivityThread.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "layers/view/GenericAppDocument.h"

FullResolutionRenderState::~FullResolutionRenderState()
{
    keepFullResolutionResult (nullptr);
}

// Takes over the caller's reference without adding one, and releases the result held before.
// Passing null just drops the held result, as the destructor does.
void FullResolutionRenderState::keepFullResolutionResult (KvImageRgbaBytes* result)
{
    // Storing the same pointer again must not release it, or the state would keep a picture whose
    // reference it has given up.
    if (fullResolutionResult != nullptr && fullResolutionResult != result)
        fullResolutionResult->release();
    fullResolutionResult = result;
}

//==============================================================================
RenderHiResActivityThread::RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs)
    : ThreadedActivityWindow (message, stopTimeoutMs)
{
}

void RenderHiResActivityThread::run()
{
    if (layerManager == nullptr || component == nullptr)
        return;

    VeltraFullResolutionRender::renderStack (*layerManager, *component, rerenderPreview);
}

//==============================================================================
namespace VeltraFullResolutionRender
{
void renderStack (LayerManager& layerManager, FullResolutionRenderState& component, bool rerenderPreview)
{
    auto* source = layerManager.getStaticImageLayer();
    try
    {
        // If render throws, nothing is stored and the earlier full-size result stays in place.
        component.keepFullResolutionResult (layerManager.render (nullptr, false, true));
    }
    catch (...)
    {
        // The layers must return to the preview scale whatever happened.
        layerManager.endImageSwap (component.workingImage, source != nullptr ? source->getSourceImage() : nullptr);
        throw;
    }
    layerManager.endImageSwap (component.workingImage, source != nullptr ? source->getSourceImage() : nullptr);

    if (rerenderPreview)
    {
        layerManager.setFullSize (false);
        if (source != nullptr)
            source->setSourceImage (component.workingImage);
        component.previewResult = layerManager.render (nullptr, false, false);
    }
}

// The longer side of the source picture divided by 1024: 4096 x 3000 gives 4.0, and 512 x 400
// gives 0.5, so small pictures go below 1. Without an open document, layers or a source picture it
// is 1.
float renderScale (const LayerManager* layerManager, bool documentOpen)
{
    if (! documentOpen || layerManager == nullptr)
        return 1.0f;

    const auto* source = layerManager->getStaticImageLayer();
    const auto* picture = source != nullptr ? source->getSourceImage() : nullptr;
    if (picture == nullptr)
        return 1.0f;

    return (float) juce::jmax (picture->getWidth(), picture->getHeight()) / 1024.0f;
}

// Returns with began false, having changed nothing, when the layers, their static image layer or
// the canvas image is missing; end then has nothing to undo.
FullSizeSwap begin (FullResolutionRenderState& state)
{
    FullSizeSwap swap;
    auto* layers = state.layerManager;
    auto* view = state.view;
    auto* source = layers != nullptr ? layers->getStaticImageLayer() : nullptr;
    if (layers == nullptr || source == nullptr || state.canvasImage == nullptr)
        return swap;

    swap.began = true;
    state.renderBusy = true;
    if (view != nullptr)
    {
        view->suppressToolPaint = true;
        view->repaint();
    }

    // The view shows a copy while the layers change their sources under it.
    if (view != nullptr && view->getDocumentImage() != nullptr)
    {
        // The view does not own its picture, so the swap keeps this clone for end to release.
        swap.frozen = view->getDocumentImage()->clone();
        view->setDocumentImage (swap.frozen);
    }

    layers->setFullSize (true);
    source->setSourceImage (state.canvasImage);
    layers->beginImageSwap (state.workingImage, state.canvasImage);
    return swap;
}

KvImageRgbaBytes* end (FullResolutionRenderState& state, const FullSizeSwap& swap, std::exception_ptr failure,
                       bool rerenderPreview)
{
    if (! swap.began)
        return state.fullResolutionResult;

    auto* layers = state.layerManager;
    auto* view = state.view;
    auto* source = layers->getStaticImageLayer();

    // After a successful run with rerenderPreview, renderStack has already made the preview, so
    // this is skipped.
    if (failure != nullptr || ! rerenderPreview)
    {
        // The full-size pass replaced the layers' pictures, so the old preview is gone:
        // go back to the working picture and composite the preview here.
        layers->setFullSize (false);
        if (source != nullptr)
            source->setSourceImage (state.workingImage);
        try
        {
            state.previewResult = layers->render (nullptr, false, false);
        }
        catch (...)
        {
            // Swallowed so that the steps below still run; the view is then given a null picture.
            state.previewResult = nullptr;
        }
    }

    if (view != nullptr)
    {
        view->suppressToolPaint = false;
        view->setDocumentImage (state.previewResult);
        view->repaint();
    }
    // Only now, with the view pointed at another picture, can the clone go.
    if (swap.frozen != nullptr)
        swap.frozen->release();

    // Cleared before the rethrow, so a failed render does not leave the state busy.
    state.renderBusy = false;

    if (failure != nullptr)
        std::rethrow_exception (failure);
    return state.fullResolutionResult;
}

KvImageRgbaBytes* render (FullResolutionRenderState& state, bool rerenderPreview, bool withActivityWindow)
{
    const auto swap = begin (state);
    if (! swap.began)
        return state.fullResolutionResult;

    std::exception_ptr failure;
    if (! withActivityWindow)
    {
        try
        {
            renderStack (*state.layerManager, state, rerenderPreview);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }
    else
    {
        RenderHiResActivityThread task ("Rendering...", stopTimeoutMs);
        task.layerManager = state.layerManager;
        task.component = &state;
        task.rerenderPreview = rerenderPreview;
        task.setStatusMessage ("Saving...");
        try
        {
            task.runThread (5);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }

    return end (state, swap, failure, rerenderPreview);
}
}
