// A drop shadow's blurred mask (a tenth of the picture's side plus margins) drawn to full size,
// by the framework through one Graphics and by the separable fill, on pictures of 0.12, 1.2 and
// 12 megapixels. Each prints the wall time per megapixel and the process's CPU-seconds per
// megapixel (every thread), with the load average, so a busy machine cannot pass for a slow kernel.

#include "foundation/KvMaskScaling.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    const int widths[] = { 400, 1265, 4000 };

    juce::Image noiseMask (int width, int height)
    {
        juce::Image mask (juce::Image::SingleChannel, width, height, false);
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::writeOnly);
        juce::Random random (1);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.getLinePointer (y)[x] = (juce::uint8) random.nextInt (256);

        return mask;
    }

    void scaleMask (benchmark::State& state, bool separable)
    {
        const auto width = widths[state.range (0)], height = width * 3 / 4;
        const int workW = std::max (8, width / 4), workH = std::max (6, height / 4), margin = 12;
        const auto mask = noiseMask (workW + 2 * margin, workH + 2 * margin);
        const auto toPicture = juce::AffineTransform::translation ((float) -margin, (float) -margin)
                                   .scaled ((float) width / (float) workW, (float) height / (float) workH)
                                   .translated (3.3f, 4.7f);
        juce::Image picture (juce::Image::SingleChannel, width, height, false);
        const auto cpuBefore = VeltraBench::processCpuSeconds();

        for (auto _ : state)
        {
            if (separable)
            {
                KvMaskScaling::drawScaled (picture, mask, toPicture);
            }
            else
            {
                picture.clear (picture.getBounds());
                juce::Graphics g (picture);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImageTransformed (mask, toPicture);
            }

            benchmark::DoNotOptimize (picture.getPixelData());
        }

        const auto megapixels = width * (double) height / 1.0e6;
        state.counters["s/Mpx"] = VeltraBench::perUnit (megapixels);
        state.counters["cpu_s/Mpx"] = (VeltraBench::processCpuSeconds() - cpuBefore) / ((double) state.iterations() * megapixels);
        state.counters["load"] = VeltraBench::oneMinuteLoad();
    }

    void frameworkDrawing (benchmark::State& state) { scaleMask (state, false); }
    void separableFill (benchmark::State& state)    { scaleMask (state, true); }
}

BENCHMARK (frameworkDrawing)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (separableFill)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
