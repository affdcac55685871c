// Rebuilding every sheet of a scene of 1, 10 and 100 design layers on the rebuild job. Each
// sheet has twelve round windows and two hand-drawn bridges, and is built knowing the bridges of all
// sheets above it, so the lowest of 100 sheets gets 198 guide bridges. Each run reports the
// time per sheet; a figure that grows with the count shows the guides costing more than the
// sheets themselves.

#include "AppBenchSupport.h"
#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "widgets/base/KvWidgetHost.h"

#include <benchmark/benchmark.h>

namespace
{
    const int sheetCounts[] = { 1, 10, 100 };

    std::unique_ptr<VeltraStudioAppComponent> sceneOf (int sheets)
    {
        auto app = std::make_unique<VeltraStudioAppComponent>();

        NewProjectRequest request;
        request.widthPixels = 1200;
        request.heightPixels = 800;
        app->createBlankProject (request, VeltraDocument());

        juce::Random random (7);

        for (int sheet = 0; sheet < sheets; ++sheet)
        {
            auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
            layer->setLayerManager (&app->getLayerManager());
            layer->setLayerCallback (app.get());
            app->getLayerManager().addLayer (layer);
            layer->releaseRenderResults (app->workingImage(), false);

            VeltraDesign design;
            design.fullSheet = true;
            design.textSheet.autoSupports = false;

            for (int i = 0; i < 12; ++i)
            {
                auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
                item.subtract = true;
                item.shape = 3;
                VeltraDesignItemGeometry::rebuildShapeOutline (item);
                item.placement.center.x = 0.125f * (float) (i % 6 + 1) + 0.02f * random.nextFloat();
                item.placement.center.y = i < 6 ? 0.3f : 0.7f;
                item.placement.scale.x = 0.08f;
                item.placement.scale.y = 0.2f;
                item.placement.recomputeCorners();
                design.items.push_back (item);
            }

            for (int b = 0; b < 2; ++b)
            {
                const auto x = 0.1f + 0.8f * random.nextFloat(), y = 0.1f + 0.8f * random.nextFloat();
                design.textSheet.bridges.push_back ({ x, y, x + 0.05f, y, false, 1.0f });
            }

            layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        }

        return app;
    }

    void rebuildScene (benchmark::State& state)
    {
        const auto sheets = sheetCounts[state.range (0)];
        auto app = sceneOf (sheets);

        // The spinner ends its own modal state here: no window stands behind this component.
        KvWidgetHost::setCurrent (nullptr);

        std::vector<VeltraEffect*> layers;

        for (auto* layer : app->getLayerManager().getLayers())
            if (auto* effect = dynamic_cast<VeltraEffect*> (layer); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
                layers.push_back (effect);

        for (auto _ : state)
        {
            state.PauseTiming();
            std::vector<VeltraStudioAppComponent::SheetRebuild> list;

            for (auto* layer : layers)
                list.push_back ({ layer, layer->designFromLayer(), {} });

            state.ResumeTiming();
            app->rebuildSheets (list, "Updating sheets...");

            for (const auto& entry : list)
                if (entry.result.error.isNotEmpty())
                    state.SkipWithError (entry.result.error.toRawUTF8());
        }

        state.counters["ms_per_sheet"] = VeltraBench::perUnit ((double) sheets * 1.0e-3);
    }
}

BENCHMARK (rebuildScene)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

int main (int argc, char** argv)
{
    return AppBench::runBenchmarks (argc, argv);
}
