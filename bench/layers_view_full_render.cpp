// The full-resolution render: the whole stack at the canvas picture's size on the
// activity thread behind the overlay, then the preview again. Time per canvas pixel
// should stay flat from the small to the large canvas.
#include "foundation/KvImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/RenderHiResActivityThread.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

/** Copies the picture below, as the lightest layer does. */
class CopyLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<CopyLayer>(); }

    void render (LayerRenderContext& context) override
    {
        Layer::render (context);
        if (workImage && context.composite != nullptr)
            workImage->copyPixelsFrom (*context.composite);
    }
};

namespace
{
    // Canvas sides of 400 x 300, 1265 x 949 and 4000 x 3000: ten times the pixels each step.
    constexpr int widths[] = { 400, 1265, 4000 };

    struct Scene : public LayerManagerCallback
    {
        explicit Scene (int width)
            : canvas (width, width * 3 / 4), working (width * 55 / 100, width * 3 / 4 * 55 / 100)
        {
            canvas.fill (0xFF8040C0u);
            working.fill (0xFF8040C0u);
            view.setSize (1200, 800);

            auto* source = new StaticImageLayer();
            source->setSourceImage (&working);
            layers.addLayer (source);
            layers.addLayer (new CopyLayer());
            layers.addLayer (new CopyLayer());
            layers.setCallback (this);

            state.layerManager = &layers;
            state.view = &view;
            state.canvasImage = &canvas;
            state.workingImage = &working;
            state.previewResult = layers.render (nullptr, false, false);
            view.setDocumentImage (state.previewResult);
        }

        ~Scene() override { view.setDocumentImage (nullptr); }

        float renderScale() override
        {
            return VeltraFullResolutionRender::renderScale (&layers, true);
        }

        KvImageRgbaBytes canvas, working;
        GenericAppDocument view { true };
        LayerManager layers;
        FullResolutionRenderState state;
    };

    void renderFullResolution (benchmark::State& state)
    {
        Scene scene (widths[state.range (0)]);
        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraFullResolutionRender::render (scene.state));

        const auto pixels = (double) scene.canvas.getWidth() * scene.canvas.getHeight();
        state.counters["s/pixel"] = VeltraBench::perUnit (pixels);
        state.SetLabel (std::to_string (scene.canvas.getWidth()) + " x " + std::to_string (scene.canvas.getHeight()));
    }
}

BENCHMARK (renderFullResolution)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
