// The picture of the assembled parts (a three-sheet box, 2400 px, 4 x 4 samples) traced with
// the renderer's threads capped at 1, 2, 4 and 8 and uncapped: time per megapixel and the
// speed-up over one thread. Every run must give the bytes of the one-thread run.

#include "render/VeltraAssemblyRender.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
    constexpr int pictureSize = 2400;
    constexpr int samplesPerAxis = 4;

    std::vector<std::uint8_t> oneThreadBytes;
    double oneThreadSeconds = 0.0;

    void traceAssembledParts (benchmark::State& state)
    {
        const auto cap = (int) state.range (0);
        setRenderThreadLimit (cap);
        auto scene = VeltraAssemblyRender::prepareParts (RenderTestScenes::threeSheetBox(), pictureSize, samplesPerAxis);
        const auto megapixels = scene->imageWidth * (double) scene->imageHeight / 1.0e6;
        juce::Image picture;
        double seconds = 0.0;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            picture = VeltraAssemblyRender::trace (scene);
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        seconds /= (double) state.iterations();
        const auto bytes = RenderTestScenes::rgbBytes (picture);

        if (cap == 1)
        {
            oneThreadBytes = bytes;
            oneThreadSeconds = seconds;
        }

        if (bytes != oneThreadBytes)
            state.SkipWithError ("the picture differs from the one-thread picture");

        state.counters["threads"] = parallelThreadCount (scene->imageHeight);
        state.counters["s/Mpx"] = seconds / megapixels;
        state.counters["speed-up"] = oneThreadSeconds > 0 ? oneThreadSeconds / seconds : 0.0;
        setRenderThreadLimit (0);
    }
}

BENCHMARK (traceAssembledParts)->ArgName ("cap")->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (0)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
