// The picture of the assembled parts (a three-sheet box, 4 x 4 samples) at 600, 1200 and 2400
// pixels: each doubling holds four times the pixels, so the time per megapixel should stay
// about level. The bytes must not depend on the thread count: each size is traced once more
// on one thread (outside the timing) and compared.

#include "render/VeltraAssemblyRender.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int samplesPerAxis = 4;

    void traceAtSize (benchmark::State& state)
    {
        const auto size = (int) state.range (0);
        auto scene = VeltraAssemblyRender::prepareParts (RenderTestScenes::threeSheetBox(), size, samplesPerAxis);
        const auto megapixels = scene->imageWidth * (double) scene->imageHeight / 1.0e6;
        juce::Image picture;

        for (auto _ : state)
            picture = VeltraAssemblyRender::trace (scene);

        setRenderThreadLimit (1);
        const auto oneThread = VeltraAssemblyRender::trace (scene);
        setRenderThreadLimit (0);

        if (RenderTestScenes::rgbBytes (picture) != RenderTestScenes::rgbBytes (oneThread))
            state.SkipWithError ("the picture differs from the one-thread picture");

        state.counters["pixels"] = scene->imageWidth * (double) scene->imageHeight;
        state.counters["s/Mpx"] = VeltraBench::perUnit (megapixels);
    }
}

BENCHMARK (traceAtSize)->ArgName ("P")->Arg (600)->Arg (1200)->Arg (2400)
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
