#pragma once

#include "widgets/activity/ThreadedActivityWindow.h"

#include <atomic>
#include <exception>

class GenericAppDocument;
class KvImageRgbaBytes;
class LayerManager;

/**
    What a full-resolution render reads and leaves behind in the main component: the
    stack, the document view, the canvas picture at full size and its preview-size
    working copy, and the two results. The main component owns one and hands it over.
*/
struct FullResolutionRenderState
{
    FullResolutionRenderState() = default;
    ~FullResolutionRenderState();

    LayerManager* layerManager = nullptr;
    GenericAppDocument* view = nullptr;
    KvImageRgbaBytes* canvasImage = nullptr;      // not owned
    KvImageRgbaBytes* workingImage = nullptr;     // not owned

    /** The last composited preview; owned by the layer that rendered it. */
    KvImageRgbaBytes* previewResult = nullptr;

    /** The last full-resolution result; this state holds one reference to it. */
    KvImageRgbaBytes* fullResolutionResult = nullptr;

    /** Set while a preview composite is pending or a full-resolution render runs: undo
        snapshots and document saves wait while it is set. */
    std::atomic<bool> renderBusy { false };

    /** Keeps the new result, giving back the one held before. */
    void keepFullResolutionResult (KvImageRgbaBytes* result);

    JUCE_DECLARE_NON_COPYABLE (FullResolutionRenderState)
};

/**
    The full-resolution render behind a modal overlay: on its thread it renders the whole
    stack at full size, returns the layers to the preview scale and, when asked, renders
    the preview again.
*/
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs);

    void run() override;

    LayerManager* layerManager = nullptr;
    FullResolutionRenderState* component = nullptr;
    bool rerenderPreview = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderHiResActivityThread)
};

/** The main component's render operations that do not depend on the product. */
namespace VeltraFullResolutionRender
{
    /** The scale put into every render context: the larger side of the picture the
        stack's source layer holds over 1024; 1 without a document or a picture. */
    float renderScale (const LayerManager* layerManager, bool documentOpen);

    /**
        Renders the stack at the canvas picture's full size behind "Saving...", keeps the
        frozen preview in the view meanwhile (without tool overlays), then shows the fresh
        preview. Message thread only; returns the full-resolution result, which the
        state keeps. What the render threw is thrown again after everything is restored.
        Without the activity window the work runs on the calling thread: a window can
        only be modal over a component that is on screen.
    */
    KvImageRgbaBytes* render (FullResolutionRenderState& state, bool rerenderPreview = true,
                              bool withActivityWindow = true);

    /** What begin changed for end to put back: whether the render can run, and the frozen
        copy the view shows meanwhile. */
    struct FullSizeSwap
    {
        bool began = false;
        KvImageRgbaBytes* frozen = nullptr;
    };

    /**
        render in three steps, for a caller whose own thread does the work while another
        window shows: begin swaps the layers to full size (message thread), renderStack runs
        on any thread, end puts the view back and rethrows the work's failure (message thread).
    */
    FullSizeSwap begin (FullResolutionRenderState& state);
    KvImageRgbaBytes* end (FullResolutionRenderState& state, const FullSizeSwap& swap, std::exception_ptr failure,
                           bool rerenderPreview);

    /** The work of the render's thread: the whole stack at full size, then the layers
        back at the preview scale and, when asked, the preview composited again. */
    void renderStack (LayerManager& layerManager, FullResolutionRenderState& state, bool rerenderPreview);

    constexpr int stopTimeoutMs = 10000;
}
