// Throughput of the pixel kernels on a 4000 x 3000 picture, in megapixels of that picture
// per second, next to a plain memcpy of its bytes: the memory-bandwidth bound. The kernels
// split their rows over all cores, so the rates are wall-clock rates; x_memcpy is the share
// of the memcpy rate of the same run.

#include "foundation/KvCompositing.h"
#include "foundation/KvImageScaling.h"
#include "foundation/KvPixelMath.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
    constexpr int width = 4000;
    constexpr int height = 3000;
    constexpr double megapixels = width * (double) height / 1.0e6;

    // With varyAlpha the first argument of makeWord runs through 0 to 255 along x + y; without it,
    // it is 255 at every pixel. The masks keep each value in a byte: at x = 300, y = 10 the four
    // arguments are 54, 44, 10 and 38.
    KvImageRgbaBytes makePicture (int w, int h, bool varyAlpha)
    {
        KvImageRgbaBytes image (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel (x, y, KvPixelMath::makeWord (varyAlpha ? (x + y) & 255 : 255, x & 255, y & 255, (x ^ y) & 255));
        return image;
    }

    /** Pictures per second of the memcpy run, which goes first: the others print their share of it. */
    double memcpyPicturesPerSecond = 0.0;

    // Call this right after the timed loop: the clock is read on entry, so any work in between
    // would count as kernel time.
    void reportRate (benchmark::State& state, std::chrono::steady_clock::time_point started, bool isMemcpy = false)
    {
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        const auto picturesPerSecond = (double) state.iterations() / seconds;

        // The library may run a benchmark several times while it settles the iteration count; each
        // memcpy run overwrites the rate, so the last one stays as the reference.
        if (isMemcpy)
            memcpyPicturesPerSecond = picturesPerSecond;

        // The library multiplies this value by the iterations and divides by the run's time: 100
        // iterations in 2 s give 12 * 100 / 2 = 600 Mpx/s.
        state.counters["Mpx/s"] = benchmark::Counter (megapixels, benchmark::Counter::kIsIterationInvariantRate);
        // Stays 0 when no memcpy run came before, for instance when a filter leaves it out.
        state.counters["x_memcpy"] = memcpyPicturesPerSecond > 0.0 ? picturesPerSecond / memcpyPicturesPerSecond : 0.0;
        // The cast comes first so that the product is 64 bits wide; at 48,000,000 bytes per
        // picture, a 32-bit int would overflow at 45 iterations.
        state.SetBytesProcessed ((int64_t) state.iterations() * width * (int64_t) height * 4);
    }

    void memcpyOfThePicture (benchmark::State& state)
    {
        std::vector<std::uint8_t> from ((size_t) width * height * 4, 7), to (from.size());
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            std::memcpy (to.data(), from.data(), from.size());
            benchmark::DoNotOptimize (to.data());
            // Together with DoNotOptimize on the pointer, this makes the compiler assume the
            // copied bytes are read, so it can't drop the memcpy.
            benchmark::ClobberMemory();
        }
        reportRate (state, started, true);
    }

    void compositeNormalOverOpaque (benchmark::State& state)
    {
        const auto source = makePicture (width, height, true);
        // Not reset between iterations: each pass blends over the result of the one before.
        auto destination = makePicture (width, height, false);
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            compositeNormal (destination, source);
            benchmark::ClobberMemory();
        }
        reportRate (state, started);
    }

    void copyScaledEnlargeBilinear (benchmark::State& state)
    {
        // The source has 3 megapixels, but the rate counts the 12 of the destination.
        const auto source = makePicture (width / 2, height / 2, true);
        KvImageRgbaBytes destination (width, height);
        destination.fill (0);     // its pages are touched before timing, as memcpy's are
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            KvImageScaling::copyScaled (destination, source, KvPixelRect::wholeImage (width / 2, height / 2),
                                        KvPixelRect::wholeImage (width, height), KvImageScaling::bilinear);
            benchmark::ClobberMemory();
        }
        reportRate (state, started);
    }

    void copyScaledShrinkBoxAverage (benchmark::State& state)
    {
        // Here the source is the 12-megapixel picture that the rate counts; each destination pixel
        // stands for 2 x 2 source pixels.
        const auto source = makePicture (width, height, true);
        KvImageRgbaBytes destination (width / 2, height / 2);
        destination.fill (0);
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            KvImageScaling::copyScaled (destination, source, KvPixelRect::wholeImage (width, height),
                                        KvPixelRect::wholeImage (width / 2, height / 2), KvImageScaling::boxAverage);
            benchmark::ClobberMemory();
        }
        reportRate (state, started);
    }
}

// Benchmarks run in the order they are registered, so this line must stay ahead of those that
// divide by its rate.
BENCHMARK (memcpyOfThePicture)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (compositeNormalOverOpaque)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (copyScaledEnlargeBilinear)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (copyScaledShrinkBoxAverage)->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN()
