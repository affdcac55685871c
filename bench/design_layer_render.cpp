// Cost of drawing design layers. A Design layer with a wood sheet and its drop shadow is
// rendered over documents of 220 x 156, 696 x 492 and 2200 x 1556 pixels (about 10x apart
// in pixels): cold (just moved, so the artwork picture, the blurred shadow mask and the
// shadow image are all made again) and warm (nothing changed: only the compositing runs).
// The warm/cold ratio is printed after the runs. The material surface of wood sheets of
// 30 x 21, 94 x 66 and 297 x 210 mm is built cold. Times are per pixel.

#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraSheetSurface.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerRenderContext.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>

namespace
{
    juce::Image woodTexture (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour (x, y, juce::Colour ((juce::uint8) (150 + (x * 3 + y / 7) % 60), (juce::uint8) (110 + (y / 3) % 40),
                                                         (juce::uint8) (70 + (x + y) % 30)));

        return image;
    }

    VeltraDesign woodDesign (double widthMM, double heightMM)
    {
        static const auto texture = woodTexture (1000, 2000);
        VeltraDesign design;
        design.widthMM = widthMM;
        design.heightMM = heightMM;
        design.woodName = "bench_wood";
        design.woodImage = texture;
        design.useWood = true;
        design.tintStrength = 0.25f;
        design.surfaceStrength = 0.5f;
        design.surfaceSeed = 7;
        return design;
    }

    std::unique_ptr<VeltraEffect> designLayer (int width, int height)
    {
        static const bool installed = [] { VeltraSheetGeometry::installDesignServices(); return true; }();
        juce::ignoreUnused (installed);

        auto design = woodDesign (297.0, 210.0);

        for (int i = 0; i < 12; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            item.subtract = true;
            item.placement.center = KvPoint::at (0.15f + 0.14f * (float) (i % 6), i < 6 ? 0.3f : 0.7f);
            item.placement.scale = KvPoint::at (0.08f, 0.2f);
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
        KvImageRgbaBytes document (width, height);
        layer->releaseRenderResults (&document, false);
        layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);

        // A sheet a little inside the document, so its shadow shows.
        layer->getPlacement().scale = KvPoint::at ((float) width * 0.8f, (float) height * 0.8f);
        layer->getPlacement().recomputeCorners();
        return layer;
    }

    std::map<int, double>& coldTimes()      { static std::map<int, double> t; return t; }
    std::map<int, double>& warmTimes()      { static std::map<int, double> t; return t; }

    void renderDesignLayer (benchmark::State& state, bool cold)
    {
        const auto width = (int) state.range (0);
        const auto height = (int) std::lround (width * 1556.0 / 2200.0);
        auto layer = designLayer (width, height);

        KvImageRgbaBytes below (width, height);
        below.fill (0xffffffffu);
        LayerRenderContext context;
        context.composite = &below;
        layer->render (context);

        float nudge = 0.5f;
        int64_t iterations = 0;
        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            if (cold)
            {
                // A half-pixel move changes the placed path: artwork and shadow are made again.
                layer->getPlacement().center.x += nudge;
                layer->getPlacement().recomputeCorners();
                nudge = -nudge;
            }

            layer->render (context);
            benchmark::DoNotOptimize (layer->getWorkImage());
            ++iterations;
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        (cold ? coldTimes() : warmTimes())[width] = seconds / (double) std::max<int64_t> (iterations, 1);

        state.counters["per pixel"] = VeltraBench::perUnit ((double) width * height);
    }

    void renderCold (benchmark::State& state)   { renderDesignLayer (state, true); }
    void renderWarm (benchmark::State& state)   { renderDesignLayer (state, false); }

    void buildWoodSurface (benchmark::State& state)
    {
        const auto widthMM = (double) state.range (0);
        auto design = woodDesign (widthMM, widthMM * 210.0 / 297.0);
        const auto size = surfaceRasterSize (design);

        for (auto _ : state)
        {
            // Cold: nothing cached in the design, nor a relief in the framework's cache.
            design.clearSurfaceCache();
            juce::ImageCache::releaseUnusedImages();
            benchmark::DoNotOptimize (sheetSurfaceImage (design));
        }

        state.counters["pixels"] = (double) size.width * size.height;
        state.counters["per pixel"] = VeltraBench::perUnit ((double) size.width * size.height);
    }
}

BENCHMARK (renderCold)->Arg (220)->Arg (696)->Arg (2200)->Unit (benchmark::kMillisecond);
BENCHMARK (renderWarm)->Arg (220)->Arg (696)->Arg (2200)->Unit (benchmark::kMillisecond);
BENCHMARK (buildWoodSurface)->Arg (30)->Arg (94)->Arg (297)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (const auto result = VeltraBench::runBenchmarks (argc, argv); result != 0)
        return result;

    for (const auto& [width, cold] : coldTimes())
        if (auto warm = warmTimes().find (width); warm != warmTimes().end() && cold > 0.0)
            std::printf ("Design layer %d px wide: warm %.3f ms, cold %.3f ms, warm/cold %.3f\n",
                         width, warm->second * 1000.0, cold * 1000.0, warm->second / cold);

    return 0;
}
