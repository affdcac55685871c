// Edits on the main canvas of a traced-photo lightbox (bench/data/chelsea-lightbox.vxp: a cat
// traced at five colours, a text sheet, a heart, a backdrop, box and spacers) in the real main
// window: moving and scaling the traced design layer with the placement tool, undo, redo and
// applying a preset. Each is timed from the user's action until the new picture is in the
// document view, and reports the CPU-seconds the whole process spent meanwhile (every thread)
// and the one-minute load average, so a busy machine cannot pass for a slow program.
//
// The fixture is the size that matters; to see growth, move 1, 10 and 100 view pixels. A drag
// step is timed from its pointer event until the view has painted it.

#include "AppBenchSupport.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraStudioApp.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraPreparedShapes.h"
#include "layers/KvUndo.h"
#include "layers/LayerManager.h"
#include "layers/view/GenericAppDocument.h"
#include "tools/VeltraPlacementTool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>

namespace
{
    const int moveDistances[] = { 1, 10, 100 };

    double processCpuSeconds()
    {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
    }

    double loadOne()
    {
        return std::atof (VeltraBench::loadAverage().c_str());
    }

    void runLoopUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    juce::File fixture()
    {
        return juce::File (VELTRA_BENCH_DATA).getChildFile ("chelsea-lightbox.vxp");
    }

    juce::File lightboxPreset()
    {
        return juce::File (VELTRA_SOURCE_DIR).getChildFile ("resources/pack/EffectPresets/Papercut/Lightbox/Night Sky.pre");
    }

    /** Wall and process CPU time of the timed stretches of one benchmark. */
    struct Stopwatch
    {
        void start()
        {
            wallStart = juce::Time::getMillisecondCounterHiRes();
            cpuStart = processCpuSeconds();
        }

        double stop (benchmark::State& state)
        {
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;
            cpu += processCpuSeconds() - cpuStart;
            state.SetIterationTime (wall);
            return wall;
        }

        void report (benchmark::State& state, double loadAtStart) const
        {
            state.counters["cpu_s"] = benchmark::Counter (cpu, benchmark::Counter::kAvgIterations);
            state.counters["load_start"] = loadAtStart;
            state.counters["load_end"] = loadOne();
        }

        double wallStart = 0.0, cpuStart = 0.0, cpu = 0.0;
    };

    /** The main window with the fixture open and its traced design layer selected. */
    struct Session
    {
        Session()
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            QuorMainWindow::setStateSaveDelay (100000);
            window = std::make_unique<QuorMainWindow>();
            main().setDialogs (std::make_unique<AppBench::QuietDialogs>());
            window->setSize (1600, 1000);
            window->setVisible (true);
            main().appHasStarted();
            open();
        }

        void open (bool waitForWarmUp = true)
        {
            main().openProject (fixture());
            waitForPicture (-1);
            traced = nullptr;
            size_t most = 0;

            for (auto* layer : main().getLayerManager().getLayers())
                if (auto* effect = dynamic_cast<VeltraEffect*> (layer); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
                    if (const auto count = effect->designFromLayer().items.size(); traced == nullptr || count > most)
                    {
                        traced = effect;
                        most = count;
                    }

            if (traced == nullptr)
                return;

            main().setCurrentTool (main().getPlacementTool());
            main().getLayerManager().selectLayer (traced, true);
            tool()->layerChanged (nullptr);
            waitForPicture (-1);

            // A user looks at an opened project a moment before the first edit.
            if (waitForWarmUp)
                runLoopUntil ([this] { return ! main().isWarmingSheets(); });
        }

        VeltraStudioAppComponent& main() { return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent()); }
        VeltraPlacementTool* tool()      { return dynamic_cast<VeltraPlacementTool*> (main().getPlacementTool()); }
        GenericAppDocument& view()       { return *main().getDocumentView(); }

        /** Runs the message loop until a picture newer than the given count is in the view and
            nothing more is on its way. */
        void waitForPicture (int shownBefore)
        {
            runLoopUntil ([this, shownBefore]
            {
                return main().getShownPictureCount() > shownBefore && ! main().isPreviewUpdatePending()
                    && ! main().isRenderPending();
            });
        }

        juce::Point<float> inView (KvPoint p) const
        {
            const auto v = window->getMainComponent().getDocumentView()->imageToView (p);
            return { v.x, v.y };
        }

        /** Presses, drags in two steps and lets go, as a hand on the mouse does. */
        void drag (juce::Point<float> from, juce::Point<float> to)
        {
            auto& v = view();
            const auto event = [&v] (juce::Point<float> at, juce::Point<float> down)
            {
                const auto now = juce::Time::getCurrentTime();
                return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, &v, &v, now, down, now, 1, at != down);
            };

            v.mouseDown (event (from, from));
            v.mouseDrag (event ((from + to) * 0.5f, from));
            v.mouseDrag (event (to, from));
            v.mouseUp (event (to, from));
        }

        void move (float dx)
        {
            const auto centre = inView (tool()->selectionBounds().center);
            drag (centre, centre.translated (dx, 0.0f));
        }

        void scale (float factor)
        {
            // Corner 3 scales about corner 0.
            const auto box = tool()->selectionBounds();
            const auto anchor = inView (box.handlePoint (0)), corner = inView (box.handlePoint (3));
            drag (corner, anchor + (corner - anchor) * factor);
        }

        std::unique_ptr<QuorMainWindow> window;
        VeltraEffect* traced = nullptr;
    };

    // Made on first use and gone before the framework shuts down.
    std::unique_ptr<Session> shared;

    Session& session()
    {
        if (shared == nullptr)
            shared = std::make_unique<Session>();

        return *shared;
    }

    /** The session on a freshly opened fixture; false (and the benchmark skipped) without its traced layer. */
    bool openFixture (benchmark::State& state)
    {
        session().open();

        if (session().traced == nullptr)
            state.SkipWithError ("the fixture has no traced design layer");

        return session().traced != nullptr;
    }

    /** Times a gesture on the traced layer, there and back again, until its picture shows. */
    void timeGestures (benchmark::State& state, const std::function<void (Session&, bool there)>& gesture)
    {
        if (! openFixture (state))
            return;

        auto& s = session();
        Stopwatch clock;
        const auto load = loadOne();
        bool there = true;

        for (auto _ : state)
        {
            const auto shown = s.main().getShownPictureCount();
            const auto undoBefore = s.main().getUndoStore().getCurrentPosition();
            clock.start();
            gesture (s, there);
            s.waitForPicture (shown);
            clock.stop (state);

            // A full store keeps its position; below that every change takes a step.
            if (s.main().getUndoStore().getCurrentPosition() == undoBefore && undoBefore < KvUndo::slotCount - 1)
                state.SkipWithError ("the gesture changed nothing");

            there = ! there;
        }

        clock.report (state, load);
    }

    void moveTracedLayer (benchmark::State& state)
    {
        const auto distance = (float) moveDistances[state.range (0)];
        timeGestures (state, [distance] (Session& s, bool there) { s.move (there ? distance : -distance); });
    }

    void scaleTracedLayer (benchmark::State& state)
    {
        timeGestures (state, [] (Session& s, bool there) { s.scale (there ? 1.1f : 1.0f / 1.1f); });
    }

    /** Undo (or redo) of a move of the traced layer; the other direction is not timed. */
    void undoOrRedo (benchmark::State& state, bool timeUndo)
    {
        if (! openFixture (state))
            return;

        auto& s = session();
        s.move (30.0f);
        s.waitForPicture (-1);
        Stopwatch clock;
        const auto load = loadOne();

        for (auto _ : state)
        {
            auto step = [&s] (bool back)
            {
                const auto shown = s.main().getShownPictureCount();
                back ? s.main().undo() : s.main().redo();
                s.waitForPicture (shown);
            };

            if (! timeUndo)
                step (true);

            clock.start();
            step (timeUndo);
            clock.stop (state);

            if (timeUndo)
                step (false);
        }

        clock.report (state, load);
    }

    /** The first move after opening the fixture in a process that has built no sheet yet:
        at once (0) or once the sheets are warmed up in the background (1). */
    void firstMoveAfterOpening (benchmark::State& state)
    {
        auto& s = session();
        Stopwatch clock;
        const auto load = loadOne();

        for (auto _ : state)
        {
            VeltraPreparedShapes::clear();
            s.open (state.range (0) != 0);

            if (s.traced == nullptr)
            {
                state.SkipWithError ("the fixture has no traced design layer");
                return;
            }

            const auto shown = s.main().getShownPictureCount();
            clock.start();
            s.move (10.0f);
            s.waitForPicture (shown);
            clock.stop (state);
        }

        clock.report (state, load);
    }

    /** One drag step of a move (0) or a scale (1) of the traced layer, by 1, 10 or 100 view
        pixels, from the pointer event until the view has painted the layer at its new place. */
    void dragStepOfTracedLayer (benchmark::State& state)
    {
        if (! openFixture (state))
            return;

        auto& s = session();
        auto& v = s.view();
        const bool scaling = state.range (0) != 0;
        const auto distance = (float) moveDistances[state.range (1)];
        const auto box = s.tool()->selectionBounds();
        const auto from = s.inView (scaling ? box.handlePoint (3) : box.center);
        const auto outward = scaling ? (from - s.inView (box.handlePoint (0))) / (from - s.inView (box.handlePoint (0))).getDistanceFromOrigin()
                                     : juce::Point<float> (1.0f, 0.0f);

        const auto event = [&v, from] (juce::Point<float> at)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, &v, &v, now, from, now, 1, at != from);
        };

        // The view's whole paint, as its repaint after a drag step does, into a picture of its
        // size: the window's own repaint is asynchronous, so it cannot be waited for here.
        juce::Image screen (juce::Image::ARGB, std::max (1, v.getWidth()), std::max (1, v.getHeight()), true, juce::SoftwareImageType());
        auto paintNow = [&v, &screen]
        {
            juce::Graphics g (screen);
            v.paintEntireComponent (g, true);
        };

        Stopwatch press;
        press.start();
        v.mouseDown (event (from));
        paintNow();
        const auto pressSeconds = (juce::Time::getMillisecondCounterHiRes() - press.wallStart) * 1.0e-3;

        if (! s.tool()->dragPicture.isValid())
        {
            state.SkipWithError ("the drag shows no picture of the stack");
            v.mouseUp (event (from));
            return;
        }

        Stopwatch clock;
        const auto load = loadOne();
        int step = 0;

        for (auto _ : state)
        {
            // Out and back by the distance, so every step moves the picture.
            const auto at = from + outward * (distance * (float) (1 + (step++ % 2)));
            clock.start();
            v.mouseDrag (event (at));
            paintNow();
            clock.stop (state);
        }

        v.mouseUp (event (from + outward * distance));
        s.waitForPicture (-1);
        clock.report (state, load);
        state.counters["press_ms"] = pressSeconds * 1.0e3;
    }

    void undoMove (benchmark::State& state) { undoOrRedo (state, true); }
    void redoMove (benchmark::State& state) { undoOrRedo (state, false); }

    void applyPreset (benchmark::State& state)
    {
        auto& s = session();
        Stopwatch clock;
        const auto load = loadOne();

        for (auto _ : state)
        {
            s.open();
            const auto shown = s.main().getShownPictureCount();
            clock.start();
            s.main().presetChosen (lightboxPreset());
            s.waitForPicture (shown);
            clock.stop (state);
        }

        clock.report (state, load);
    }
}

BENCHMARK (moveTracedLayer)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK (scaleTracedLayer)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK (dragStepOfTracedLayer)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 } })->ArgNames ({ "scale", "size" })
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (30);
BENCHMARK (firstMoveAfterOpening)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);
BENCHMARK (undoMove)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK (redoMove)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK (applyPreset)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);

namespace
{
    juce::JUCEApplicationBase* createNoApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    // The window writes settings: they go to a scratch home, never the user's.
    const VeltraBench::ScratchHome home;

    if (! home.isReady())
        return 1;

    // The framework's forgiving X11 error handlers come with an application factory.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        VeltraStudioApp::registerLayerClasses();
        result = VeltraBench::runBenchmarks (argc, argv);
        shared.reset();
    }

    return result;
}
