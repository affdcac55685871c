// The edge-lit photo: at 1200 px with 1, 10 and 100 panels (time per panel should stay about
// flat once the halo and row pass are paid), and at 2400 px with 4 panels with the renderer's
// threads capped at 1, 2, 4 and 8, against the one-thread time.

#include "render/VeltraAssemblyRender_EdgeLit.h"
#include "foundation/KvParallelFor.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    VeltraEdgeLitScene sign (int panels)
    {
        VeltraEdgeLitScene scene;
        scene.outline.addRoundedRectangle (0.0f, 0.0f, 200.0f, 120.0f, 8.0f);
        for (int i = 0; i < panels; ++i)
        {
            juce::Path art;
            // The ellipses step over ten columns and ten rows, so all 100 get their own place; the
            // last, i = 99, spans 146 to 186 across and 83 to 113 down and still fits the 200 x
            // 120 outline. The stars share one centre and differ only by a turn of 0.1 radian
            // each, so the art of all panels overlaps there.
            art.addEllipse (20.0f + (float) (i % 10) * 14.0f, 20.0f + (float) (i / 10 % 10) * 7.0f, 40.0f, 30.0f);
            art.addStar ({ 100.0f, 60.0f }, 5, 10.0f, 30.0f, (float) i * 0.1f);
            scene.layers.push_back (art);
        }
        scene.baseLength = 180.0;
        scene.baseHeight = 17.0;
        return scene;
    }

    void edgeLitPanels (benchmark::State& state)
    {
        const auto panels = (int) state.range (0);
        const auto scene = sign (panels);

        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraAssemblyRender::edgeLitPhoto (scene, 1200));

        state.counters["per panel"] = VeltraBench::perUnit (panels);
    }

    // Outlives a single run: the cap 1 run, registered first, stores its time here and the later
    // caps divide it by theirs. If a filter leaves that run out, this stays 0 and the speed-up is
    // reported as 0.
    double oneThreadSeconds = 0.0;

    void edgeLitThreads (benchmark::State& state)
    {
        const auto cap = (int) state.range (0);
        setRenderThreadLimit (cap);
        const auto scene = sign (4);
        double seconds = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            benchmark::DoNotOptimize (VeltraAssemblyRender::edgeLitPhoto (scene, 2400));
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        seconds /= (double) state.iterations();
        if (cap == 1)
            oneThreadSeconds = seconds;

        state.counters["threads"] = parallelThreadCount (1600);
        state.counters["speed-up"] = oneThreadSeconds > 0 ? oneThreadSeconds / seconds : 0.0;
        // The cap would outlast this function, so it is lifted here, after the thread count was
        // read, for whatever benchmark runs next.
        setRenderThreadLimit (0);
    }
}

BENCHMARK (edgeLitPanels)->ArgName ("panels")->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (edgeLitThreads)->ArgName ("cap")->Arg (1)->Arg (2)->Arg (4)->Arg (8)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
