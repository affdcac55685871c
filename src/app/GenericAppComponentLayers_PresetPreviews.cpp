/*
 * Draws the pictures of the preset list in the background, from a copy of the working image and an
 * instance of the first effect layer. A timer starts the work, or comes back after 500 ms while
 * another render is pending. The running thread is held in presetPreviewThread, and a new start
 * ends the previous thread before gathering fresh inputs.
 */
#include "app/GenericAppComponentLayers.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "presets/RenderPresetImagePreviewsThread.h"
#include "presets/lists/PresetImageList.h"

namespace
{
    constexpr int presetPreviewRetryMs = 500;
}

void GenericAppComponentLayers::startPresetPreviewRendering()
{
    // Comes before the checks, so an outdated run ends even when no new one can start.
    stopPresetPreviewRendering();

    auto* list = presetPreviewList();
    auto* working = workingImage();
    auto* effect = getLayerManager().getFirstEffectLayer();

    if (list == nullptr || working == nullptr || effect == nullptr)
        return;

    RenderPresetImagePreviewsThread::Inputs inputs;
    // The thread gets its own pixels, so later edits to the working image don't reach it.
    inputs.workingImage = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (*working));
    inputs.effectLayerPrototype = effect->createInstance();
    inputs.presetPaths = list->getPresetPaths();

    for (const auto& entry : list->getRenderedPictures())
        inputs.cachedPaths.add (entry.presetPath);

    // Capturing this relies on the component owning the thread, whose destructor waits for it.
    inputs.delivery = [this] (const juce::String& path, KvImageRgbaBytes* picture)
    {
        presetPreviewRendered (path, picture);
    };
    inputs.deliveryFinished = [this]
    {
        if (auto* bar = getPresetBar())
            bar->repaint();
    };

    presetPreviewThread = std::make_unique<RenderPresetImagePreviewsThread> (std::move (inputs));
    presetPreviewThread->startThread();
}

void GenericAppComponentLayers::stopPresetPreviewRendering()
{
    // The destructor asks the thread to stop and waits for the preset in progress.
    presetPreviewThread.reset();
}

void GenericAppComponentLayers::presetPreviewRendered (const juce::String& presetPath, KvImageRgbaBytes* picture)
{
    // The list is looked up again for each picture, since it may be gone by delivery.
    if (auto* list = presetPreviewList())
        list->setRenderedPicture (presetPath, picture);
}

void GenericAppComponentLayers::presetPreviewTimerFired()
{
    if (! rendersPresetPreviews() || presetPreviewList() == nullptr)
        return;

    // The previews wait for a busy render instead of being dropped.
    if (isRenderPending())
        startTimer (presetPreviewTimer, presetPreviewRetryMs);
    else
        startPresetPreviewRendering();
}
