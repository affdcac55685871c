// Developing a 3600 x 2250 light buffer into its picture, next to a memcpy of the buffer (the
// memory-bandwidth bound), in megapixels per second; and at a tenth and a hundredth of the
// pixels, so that the time per megapixel shows how the cost grows. The bytes must not depend
// on the thread count.

#include "render/VeltraAssemblyRender_Develop.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
    struct Size { int width, height; };

    Size sizeOf (benchmark::State& state)
    {
        // 3600 x 2250, then about 1/10 and 1/100 of its pixels at the same shape.
        switch (state.range (0))
        {
            case 10:  return { 1138, 711 };
            case 100: return { 360, 225 };
            default:  return { 3600, 2250 };
        }
    }

    std::vector<float> lightBuffer (Size size)
    {
        std::vector<float> light ((size_t) size.width * (size_t) size.height * 3);

        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int c = 0; c < 3; ++c)
                    light[((size_t) y * (size_t) size.width + (size_t) x) * 3 + (size_t) c]
                        = (float) (0.4 + 0.35 * std::sin (0.013 * x + 0.7 * c) * std::cos (0.017 * y) + (x % 97 == 0 ? 6.0 : 0.0));

        return light;
    }

    void reportRate (benchmark::State& state, Size size)
    {
        const auto megapixels = size.width * (double) size.height / 1.0e6;
        state.counters["Mpx/s"] = benchmark::Counter (megapixels, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["s/Mpx"] = VeltraBench::perUnit (megapixels);
    }

    void memcpyOfTheBuffer (benchmark::State& state)
    {
        const auto size = sizeOf (state);
        const auto from = lightBuffer (size);
        std::vector<float> to (from.size());

        for (auto _ : state)
        {
            std::memcpy (to.data(), from.data(), from.size() * sizeof (float));
            benchmark::DoNotOptimize (to.data());
            benchmark::ClobberMemory();
        }

        reportRate (state, size);
    }

    void developTheBuffer (benchmark::State& state)
    {
        const auto size = sizeOf (state);
        const auto light = lightBuffer (size);
        juce::Image picture;

        for (auto _ : state)
        {
            picture = VeltraAssemblyRender::develop (light, size.width, size.height, 1.0);
            benchmark::ClobberMemory();
        }

        setRenderThreadLimit (1);
        const auto oneThread = VeltraAssemblyRender::develop (light, size.width, size.height, 1.0);
        setRenderThreadLimit (0);

        if (RenderTestScenes::rgbBytes (picture) != RenderTestScenes::rgbBytes (oneThread))
            state.SkipWithError ("the picture differs from the one-thread picture");

        reportRate (state, size);
    }
}

BENCHMARK (memcpyOfTheBuffer)->ArgName ("share")->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (developTheBuffer)->ArgName ("share")->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
