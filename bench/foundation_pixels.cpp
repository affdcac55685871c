// Throughput of the pixel kernels on a 4000 x 3000 picture, in megapixels of that picture
// per second, next to a plain memcpy of its bytes: the memory-bandwidth bound.

#include "foundation/KvCompositing.h"
#include "foundation/KvImageScaling.h"
#include "foundation/KvPixelMath.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
    constexpr int width = 4000;
    constexpr int height = 3000;
    constexpr double megapixels = width * (double) height / 1.0e6;

    KvImageRgbaBytes makePicture (int w, int h, bool varyAlpha)
    {
        KvImageRgbaBytes image (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel (x, y, KvPixelMath::makeWord (varyAlpha ? (x + y) & 255 : 255, x & 255, y & 255, (x ^ y) & 255));
        return image;
    }

    void reportRate (benchmark::State& state)
    {
        state.counters["Mpx/s"] = benchmark::Counter (megapixels, benchmark::Counter::kIsIterationInvariantRate);
        state.SetBytesProcessed ((int64_t) state.iterations() * width * (int64_t) height * 4);
    }

    void memcpyOfThePicture (benchmark::State& state)
    {
        std::vector<std::uint8_t> from ((size_t) width * height * 4, 7), to (from.size());
        for (auto _ : state)
        {
            std::memcpy (to.data(), from.data(), from.size());
            benchmark::DoNotOptimize (to.data());
            benchmark::ClobberMemory();
        }
        reportRate (state);
    }

    void compositeNormalOverOpaque (benchmark::State& state)
    {
        const auto source = makePicture (width, height, true);
        auto destination = makePicture (width, height, false);
        for (auto _ : state)
        {
            compositeNormal (destination, source);
            benchmark::ClobberMemory();
        }
        reportRate (state);
    }

    void copyScaledEnlargeBilinear (benchmark::State& state)
    {
        const auto source = makePicture (width / 2, height / 2, true);
        KvImageRgbaBytes destination (width, height);
        for (auto _ : state)
        {
            KvImageScaling::copyScaled (destination, source, KvPixelRect::wholeImage (width / 2, height / 2),
                                        KvPixelRect::wholeImage (width, height), KvImageScaling::bilinear);
            benchmark::ClobberMemory();
        }
        reportRate (state);
    }

    void copyScaledShrinkBoxAverage (benchmark::State& state)
    {
        const auto source = makePicture (width, height, true);
        KvImageRgbaBytes destination (width / 2, height / 2);
        for (auto _ : state)
        {
            KvImageScaling::copyScaled (destination, source, KvPixelRect::wholeImage (width, height),
                                        KvPixelRect::wholeImage (width / 2, height / 2), KvImageScaling::boxAverage);
            benchmark::ClobberMemory();
        }
        reportRate (state);
    }
}

BENCHMARK (memcpyOfThePicture)->Unit (benchmark::kMillisecond);
BENCHMARK (compositeNormalOverOpaque)->Unit (benchmark::kMillisecond);
BENCHMARK (copyScaledEnlargeBilinear)->Unit (benchmark::kMillisecond);
BENCHMARK (copyScaledShrinkBoxAverage)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
