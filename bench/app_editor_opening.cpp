// Gathering what the design editor opens with for the bottom sheet of a stack of 1, 10 and 100
// Design sheets in front of it: the front picture, the supports in front and the picture behind.
// Each run reports the time per sheet in front; a figure that grows with the count shows a step
// that does more than draw and map each sheet once.

#include "AppBenchSupport.h"
#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"

#include <benchmark/benchmark.h>

namespace
{
    const int sheetsInFront[] = { 1, 10, 100 };

    VeltraDesign latticeDesign()
    {
        VeltraDesign design;
        design.fullSheet = true;

        for (int i = 0; i < 6; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            item.subtract = true;
            item.placement.center = KvPoint::at (0.14f * (float) (i + 1), 0.5f);
            item.placement.scale = KvPoint::at (0.08f, 0.4f);
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        return design;
    }

    /** A blank A4 project with the bottom sheet and the given number of sheets over it. */
    std::unique_ptr<VeltraStudioAppComponent> stackOf (int count, VeltraEffect*& bottom)
    {
        auto app = std::make_unique<VeltraStudioAppComponent>();
        const auto pixels = VeltraCanvasRule::pixelSize (297.0, 210.0);
        NewProjectRequest request;
        request.widthPixels = pixels->x;
        request.heightPixels = pixels->y;
        app->createBlankProject (request, VeltraDocument());

        auto design = latticeDesign();
        const auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
        auto& manager = app->getLayerManager();

        for (int i = 0; i <= count; ++i)
        {
            auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
            layer->setLayerManager (&manager);
            layer->setLayerCallback (app.get());
            manager.addLayer (layer);
            layer->releaseRenderResults (app->workingImage(), false);
            layer->applyDesign (design, result, true);
            layer->getDesign().textSheet.bridges.push_back ({ 0.1f, 0.5f, 0.9f, 0.5f, false, 1.0f });
        }

        bottom = dynamic_cast<VeltraEffect*> (manager.getLayers()[2]);
        return app;
    }

    void gatherForBottomSheet (benchmark::State& state)
    {
        const auto count = sheetsInFront[state.range (0)];
        VeltraEffect* bottom = nullptr;
        auto app = stackOf (count, bottom);
        juce::Random random (1);

        for (auto _ : state)
        {
            const auto opening = app->gatherDesignEditorOpening (bottom, random);

            if (! opening.frontImage.isValid() || opening.frontSegments.size() < (size_t) count)
                state.SkipWithError ("the sheets in front were not gathered");
        }

        state.counters["ms_per_sheet_in_front"] = VeltraBench::perUnit ((double) count * 1.0e-3);
    }
}

BENCHMARK (gatherForBottomSheet)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return AppBench::runBenchmarks (argc, argv);
}
