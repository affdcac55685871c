/*
 * Checks that a full-resolution render runs the layer stack at canvas size on another thread and
 * then puts it back at preview size. A probe layer above a static image layer records the passes
 * that complete. The fixture makes one preview pass while it is built, so the records of a test's
 * own render start at index 1. The watcher runs on the message loop and releases the held full
 * pass once it has seen the busy state, which is how the two threads meet.
 */
#include "widgets/WidgetTestSupport.h"
#include "support/VeltraTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/RenderHiResActivityThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

/** Copies what is below and records the scale, size and thread of every render. */
class ScaleProbeLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<ScaleProbeLayer>(); }
    juce::String getName() const override { return "Probe"; }

    // Runs on the message thread for the fixture's preview and on the activity thread for the full
    // pass. A pass that throws leaves no record, because the vectors are filled last.
    void render (LayerRenderContext& context) override
    {
        Layer::render (context);
        // The fixture's pictures are 2201 and 4000 pixels wide, so 3000 tells a preview pass from
        // a full one.
        const bool full = context.composite != nullptr && context.composite->getWidth() > 3000;
        if (full)
        {
            // Held until the test has seen what it looks for meanwhile, within a generous bound.
            VeltraTest::sleepUntil ([this] { return ! holdFull || fullReleased; }, 20000, 1);
            if (failFull)
                throw std::runtime_error ("Unable to combine sheet paths.");
        }
        if (workImage && context.composite != nullptr)
            workImage->copyPixelsFrom (*context.composite);

        // Passes come from more than one thread, so the four vectors are filled under one lock and
        // keep matching indices.
        const juce::ScopedLock lock (recordLock);
        scales.push_back (context.scale);
        fullSizes.push_back (context.fullSize);
        widths.push_back (context.composite != nullptr ? context.composite->getWidth() : 0);
        onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }

    void imageSwapStarted (KvImageRgbaBytes* o, KvImageRgbaBytes* n) override { swaps.push_back ("begin"); Layer::imageSwapStarted (o, n); }
    void imageSwapEnded (KvImageRgbaBytes* o, KvImageRgbaBytes* n) override   { swaps.push_back ("end"); Layer::imageSwapEnded (o, n); }

    juce::CriticalSection recordLock;
    std::vector<float> scales;
    std::vector<bool> fullSizes, onMessageThread;
    std::vector<int> widths;
    std::vector<juce::String> swaps;
    bool holdFull = false;
    // Set by the watcher on the message thread while the render thread polls it, hence atomic;
    // holdFull and failFull are set before a render starts.
    std::atomic<bool> fullReleased { false };
    bool failFull = false;
};

namespace
{
    /** The main component's part in a render: the scale rule, and snapshots that wait while busy. */
    struct Component : public LayerManagerCallback
    {
        float renderScale() override
        {
            return VeltraFullResolutionRender::renderScale (state.layerManager, state.canvasImage != nullptr);
        }

        FullResolutionRenderState state;
    };

    struct FullResolutionRender : public ::testing::Test
    {
        // The state has to be wired before the first layers.render, whose callback supplies the
        // scale. That pass uses the working picture and gives 2201 / 1024 = 2.1494140625.
        FullResolutionRender()
            : canvas (4000, 3000), working (2201, 1650)
        {
            canvas.fill (0xff336699u);
            working.fill (0xff336699u);
            host.main.setBounds (0, 0, 1200, 800);
            host.main.addAndMakeVisible (view);
            view.setBounds (0, 50, 1200, 750);
            host.view = &view;

            auto* source = new StaticImageLayer();
            source->setSourceImage (&working);
            layers.addLayer (source);
            probe = new ScaleProbeLayer();
            layers.addLayer (probe);
            layers.setCallback (&component);

            component.state.layerManager = &layers;
            component.state.view = &view;
            component.state.canvasImage = &canvas;
            component.state.workingImage = &working;
            component.state.previewResult = layers.render (nullptr, false, false);
            view.setDocumentImage (component.state.previewResult);
        }

        // Members die in reverse order, so the view outlives the layer manager and both pictures
        // and must let go of the shown result first.
        ~FullResolutionRender() override
        {
            view.setDocumentImage (nullptr);
        }

        WidgetTest::FakeHost host;
        GenericAppDocument view { true };
        KvImageRgbaBytes canvas, working;
        LayerManager layers;
        ScaleProbeLayer* probe = nullptr;
        Component component;
    };

    /** Looks at the view and the busy flag from the message loop while the render runs. */
    struct Watcher : private juce::Timer
    {
        Watcher (FullResolutionRender& f) : fixture (f) { startTimer (15); }
        ~Watcher() override { stopTimer(); }

        // Runs only if the message loop is served while the render is in progress, so ticks during
        // a render also show that the caller keeps handling messages.
        void timerCallback() override
        {
            ++ticks;
            busySeen = busySeen || fixture.component.state.renderBusy;
            toolsHidden = toolsHidden || fixture.view.suppressToolPaint;
            if (auto* shown = fixture.view.getDocumentImage())
                if (shown != fixture.component.state.previewResult && shown->getWidth() == 2201)
                    frozenShown = true;

            // A layer's deferred change coming due mid-render asks for a snapshot.
            if (ticks == 3)
                snapshotRefused = fixture.component.state.renderBusy;

            // All the signs tested here must be seen before the full pass may go on; if one never
            // shows, the probe's own time limit ends the wait and the expectations fail.
            if (ticks >= 3 && busySeen && toolsHidden && frozenShown)
                fixture.probe->fullReleased = true;
        }

        FullResolutionRender& fixture;
        int ticks = 0;
        bool busySeen = false, toolsHidden = false, frozenShown = false, snapshotRefused = false;
    };
}

// A missing manager, an empty one and a missing picture each give 1. With a layer and a picture
// the longer side counts: 2048 / 1024 = 2, not 300 / 1024.
TEST (VeltraFullResolutionRender, ScaleIsOneWithoutADocumentOrPicture)
{
    LayerManager empty;
    EXPECT_EQ (VeltraFullResolutionRender::renderScale (nullptr, true), 1.0f);
    EXPECT_EQ (VeltraFullResolutionRender::renderScale (&empty, true), 1.0f);

    KvImageRgbaBytes picture (300, 2048);
    auto* source = new StaticImageLayer();
    source->setSourceImage (&picture);
    empty.addLayer (source);
    EXPECT_EQ (VeltraFullResolutionRender::renderScale (&empty, false), 1.0f);
    EXPECT_EQ (VeltraFullResolutionRender::renderScale (&empty, true), 2.0f);
}

TEST_F (FullResolutionRender, RendersAtFullScaleOnTheActivityThreadThenShowsAFreshPreview)
{
    ASSERT_EQ (probe->scales.size(), 1u);
    EXPECT_FLOAT_EQ (probe->scales[0], 2.1494140625f);

    // Must be set before the render starts, as the flag is not atomic; without the hold the pass
    // could finish before the watcher's third tick.
    probe->holdFull = true;
    Watcher watcher (*this);
    auto* result = VeltraFullResolutionRender::render (component.state);

    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result, component.state.fullResolutionResult);
    EXPECT_EQ (result->getWidth(), 4000);
    EXPECT_EQ (result->getHeight(), 3000);

    // Index 0 is the fixture's preview, 1 the full pass at 4000 / 1024 = 3.90625, and 2 the fresh
    // preview at the working size.
    ASSERT_EQ (probe->scales.size(), 3u);
    EXPECT_FLOAT_EQ (probe->scales[1], 3.90625f);
    EXPECT_TRUE (probe->fullSizes[1]);
    EXPECT_EQ (probe->widths[1], 4000);
    EXPECT_FALSE (probe->onMessageThread[1]);
    EXPECT_FLOAT_EQ (probe->scales[2], 2.1494140625f);
    EXPECT_FALSE (probe->fullSizes[2]);
    EXPECT_EQ (probe->swaps, (std::vector<juce::String> { "begin", "end" }));

    EXPECT_TRUE (watcher.busySeen);
    EXPECT_TRUE (watcher.toolsHidden);
    EXPECT_TRUE (watcher.frozenShown);
    EXPECT_TRUE (watcher.snapshotRefused);

    EXPECT_FALSE (component.state.renderBusy);
    EXPECT_FALSE (view.suppressToolPaint);
    EXPECT_FALSE (layers.isFullSize());
    EXPECT_EQ (layers.getStaticImageLayer()->getSourceImage(), &working);
    EXPECT_EQ (view.getDocumentImage(), component.state.previewResult);
    EXPECT_EQ (component.state.previewResult->getWidth(), 2201);
    EXPECT_EQ (host.modalCount, 0);

    // A second render gives the first result back and keeps the new one.
    auto* second = VeltraFullResolutionRender::render (component.state);
    // The earlier pointer is not used again, since its picture has been given back. holdFull is
    // still set, but fullReleased stayed true, so this pass does not wait.
    EXPECT_EQ (second, component.state.fullResolutionResult);
    EXPECT_EQ (second->getWidth(), 4000);
}

// The exception starts inside the probe's full pass and has to reach the caller with its text, but
// only after the swap has ended and a preview is shown again.
TEST_F (FullResolutionRender, AFailedRenderIsReportedAfterTheStackIsBackAtPreviewSize)
{
    probe->failFull = true;
    try
    {
        VeltraFullResolutionRender::render (component.state);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Unable to combine sheet paths.");
    }

    EXPECT_EQ (probe->swaps, (std::vector<juce::String> { "begin", "end" }));
    EXPECT_FALSE (component.state.renderBusy);
    EXPECT_FALSE (view.suppressToolPaint);
    EXPECT_FALSE (layers.isFullSize());
    EXPECT_EQ (layers.getStaticImageLayer()->getSourceImage(), &working);
    ASSERT_NE (component.state.previewResult, nullptr);
    EXPECT_EQ (component.state.previewResult->getWidth(), 2201);
    EXPECT_EQ (view.getDocumentImage(), component.state.previewResult);
    EXPECT_EQ (component.state.fullResolutionResult, nullptr);
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (FullResolutionRender, WithoutThePreviewPassThePreviewIsCompositedAfterwards)
{
    auto* result = VeltraFullResolutionRender::render (component.state, false);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getWidth(), 4000);
    EXPECT_FALSE (layers.isFullSize());
    ASSERT_NE (component.state.previewResult, nullptr);
    EXPECT_EQ (component.state.previewResult->getWidth(), 2201);
    EXPECT_EQ (view.getDocumentImage(), component.state.previewResult);
    // The last recorded pass is the preview, and here it ran on the message thread rather than on
    // the activity thread.
    EXPECT_TRUE (probe->onMessageThread.back());
}
