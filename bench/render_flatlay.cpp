// The flat-lay picture of a material's pieces: 3, 30 and 300 pieces at 600 px and 2 x 2
// samples, timed per piece (a ray tests only the pieces near its path, so the whole picture's
// time should stay about flat and the time per piece fall); then 30 pieces at 1200 px and 4 x 4 samples with the renderer's threads capped
// at 1, 2, 4 and 8, with the speed-up over one thread. Every capped run must give the bytes of
// the one-thread run.

#include "render/VeltraAssemblyRender_FlatLay.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    /** n pieces of a few sizes and shapes, some engraved, in one colour of wood. */
    VeltraPieceSet pieces (int n)
    {
        VeltraPieceSet set;
        set.tablePicture = RenderTestScenes::woodGrain();

        for (int i = 0; i < n; ++i)
        {
            VeltraShapeFill piece;
            const auto w = 30.0 + 17.0 * (i % 5), h = 20.0 + 13.0 * (i % 4);
            piece.outline = RenderTestScenes::rectangle (0.0, 0.0, w, h);

            if (i % 3 == 0)
                piece.engraving = RenderTestScenes::rectangle (0.3 * w, 0.3 * h, 0.3 * w, 0.3 * h);

            piece.fill = juce::FillType (juce::Colour (0xffd9b98c));
            set.pieces.push_back (std::move (piece));
        }

        return set;
    }

    double secondsToTrace (benchmark::State& state, const std::shared_ptr<VeltraAssemblyRender::Prepared>& scene,
                           juce::Image& picture)
    {
        double seconds = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            picture = VeltraAssemblyRender::trace (scene);
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        return seconds / (double) state.iterations();
    }

    void traceFlatLayPieces (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        const auto scene = VeltraAssemblyRender::preparePieces (pieces (n), 600, 2);
        juce::Image picture;
        const auto cpuBefore = VeltraBench::processCpuSeconds();
        const auto seconds = secondsToTrace (state, scene, picture);

        if (! picture.isValid())
            state.SkipWithError ("no picture");

        state.counters["s/piece"] = seconds / n;
        // Every thread's CPU time, which the library's CPU column (the main thread's) leaves out.
        state.counters["cpu_s"] = (VeltraBench::processCpuSeconds() - cpuBefore) / (double) state.iterations();
        state.counters["load1"] = VeltraBench::oneMinuteLoad();
    }

    std::vector<std::uint8_t> oneThreadBytes;
    double oneThreadSeconds = 0.0;

    void traceFlatLayThreads (benchmark::State& state)
    {
        const auto cap = (int) state.range (0);
        setRenderThreadLimit (cap);
        const auto scene = VeltraAssemblyRender::preparePieces (pieces (30), 1200, 4);
        juce::Image picture;
        const auto seconds = secondsToTrace (state, scene, picture);
        const auto bytes = RenderTestScenes::rgbBytes (picture);

        if (cap == 1)
        {
            oneThreadBytes = bytes;
            oneThreadSeconds = seconds;
        }

        if (bytes.empty() || bytes != oneThreadBytes)
            state.SkipWithError ("the picture differs from the one-thread picture");

        state.counters["threads"] = parallelThreadCount (scene->flatLayScene->imageHeight);
        state.counters["speed-up"] = oneThreadSeconds > 0 ? oneThreadSeconds / seconds : 0.0;
        setRenderThreadLimit (0);
    }
}

BENCHMARK (traceFlatLayPieces)->ArgName ("pieces")->Arg (3)->Arg (30)->Arg (300)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

BENCHMARK (traceFlatLayThreads)->ArgName ("cap")->Arg (1)->Arg (2)->Arg (4)->Arg (8)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
