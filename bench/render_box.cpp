// The box scene's photograph. The three-sheet box is photographed at 360, 1200 and 3600 pixels
// on its long side (4 samples per axis, lit and baked once beforehand, not timed) and prints its time per pixel,
// which should stay level. The Digital Box preview (840 px, 4 samples) and the export's render
// (2400 px, 8 samples) are traced whole (bake and photograph) at thread caps 1, 2, 4, 8 and 0
// (every thread) with their speed-up over cap 1; every run must give the bytes of its cap-1
// run. With VELTRA_SHOTS_DIR set, the cap-1 preview is kept as i69-digital-box-840.png.

#include "render/VeltraAssemblyRender_Photograph.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"
#include "../tests/support/KeepShot.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
    constexpr int samplesPerAxis = 4;

    VeltraBoxScene litScene()
    {
        VeltraBoxScene scene;
        scene.lightGaps = { { 3.0, 23.0, 0.0 } };
        scene.glowGaps = scene.lightGaps;
        return scene;
    }

    /** The photograph alone, the bake done once before the timing. */
    void photographSizes (benchmark::State& state)
    {
        const auto size = (int) state.range (0);
        const auto prepared = VeltraAssemblyRender::prepareBox (RenderTestScenes::threeSheetBox(), litScene(), size,
                                                                samplesPerAxis, false);

        if (prepared == nullptr)
        {
            state.SkipWithError ("the box could not be prepared");
            return;
        }

        auto& scene = *prepared->boxScene;
        VeltraAssemblyRender::lightBox (scene);

        const auto cpuBefore = VeltraBench::processCpuSeconds();

        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraAssemblyRender::photograph (scene));

        // Every thread's CPU time, which the library's CPU column (the main thread's) leaves out.
        state.counters["cpu_s"] = (VeltraBench::processCpuSeconds() - cpuBefore) / (double) state.iterations();
        state.counters["load1"] = VeltraBench::oneMinuteLoad();
        state.counters["pixels"] = (double) scene.imageWidth * scene.imageHeight;
        state.counters["time/pixel"] = VeltraBench::perUnit ((double) scene.imageWidth * scene.imageHeight);
    }

    struct CapOneRun
    {
        std::vector<std::uint8_t> bytes;
        double seconds = 0.0;
    };

    std::map<int, CapOneRun> capOneRuns;

    /** A whole trace, bake included: the preview (0) or the export's render (1). */
    void traceAtCaps (benchmark::State& state)
    {
        const auto exportRender = state.range (0) != 0;
        const auto cap = (int) state.range (1);
        setRenderThreadLimit (cap);
        std::vector<std::uint8_t> bytes;
        double seconds = 0.0;
        juce::Image picture;

        for (auto _ : state)
        {
            const auto prepared = VeltraAssemblyRender::prepareBox (RenderTestScenes::threeSheetBox(), litScene(),
                                                                    exportRender ? 2400 : 840, exportRender ? 8 : 4,
                                                                    ! exportRender);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            picture = VeltraAssemblyRender::trace (prepared);
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        seconds /= (double) state.iterations();
        bytes = RenderTestScenes::rgbBytes (picture);
        const auto key = exportRender ? 1 : 0;

        if (cap == 1)
        {
            capOneRuns[key] = { bytes, seconds };

            if (! exportRender)
                keepShotPng (picture, "i69-digital-box-840");
        }
        else if (capOneRuns.count (key) == 0 || bytes != capOneRuns[key].bytes)
        {
            state.SkipWithError ("the picture differs from the cap-1 trace");
        }

        const auto one = capOneRuns.count (key) != 0 ? capOneRuns[key].seconds : 0.0;
        state.counters["threads"] = parallelThreadCount (1 << 20);
        state.counters["speed-up"] = one > 0 ? one / seconds : 0.0;
        state.counters["time/pixel"] = VeltraBench::perUnit ((double) picture.getWidth() * picture.getHeight());
        setRenderThreadLimit (0);
    }
}

BENCHMARK (photographSizes)->ArgName ("pixels")->Arg (360)->Arg (1200)->Arg (3600)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (traceAtCaps)->ArgNames ({ "export", "cap" })->ArgsProduct ({ { 0, 1 }, { 1, 2, 4, 8, 0 } })
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
