// The document view's picture updates: a whole new document costs time per pixel, while a
// region update of a fixed size must cost the same on a small and a large document.
#include "layers/view/GenericAppDocument.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
    // Sides of 400 x 300, 1265 x 949 and 4000 x 3000: ten times the pixels each step.
    constexpr int widths[] = { 400, 1265, 4000 };

    struct Scene
    {
        explicit Scene (int width)
            : image (width, width * 3 / 4)
        {
            image.fill (0xFF8040C0u);
            view.setSize (1200, 800);
            view.setDocumentImage (&image);
        }

        KvImageRgbaBytes image;
        GenericAppDocument view { false };
    };

    void setWholeDocumentImage (benchmark::State& state)
    {
        Scene scene (widths[state.range (0)]);
        const auto pixels = (double) scene.image.getWidth() * scene.image.getHeight();
        for (auto _ : state)
            scene.view.setDocumentImage (&scene.image);
        state.counters["s/pixel"] = VeltraBench::perUnit (pixels);
        state.SetLabel (std::to_string (scene.image.getWidth()) + " x " + std::to_string (scene.image.getHeight()));
    }

    void updateFixedRegion (benchmark::State& state)
    {
        Scene scene (widths[state.range (0)]);
        const KvPixelRect region { 100.0f, 100.0f, 163.0f, 163.0f };
        for (auto _ : state)
            scene.view.updateDocumentRegion (region);
        state.counters["s/region pixel"] = VeltraBench::perUnit (64.0 * 64.0);
        state.SetLabel (std::to_string (scene.image.getWidth()) + " x " + std::to_string (scene.image.getHeight()));
    }
}

BENCHMARK (setWholeDocumentImage)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (updateFixedRegion)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

VELTRA_BENCH_MAIN_WITH_GUI()
