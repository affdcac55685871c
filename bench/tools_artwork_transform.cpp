// Moving 1, 10 and 100 selected Design layers at once with the artwork tool: every release
// rebuilds each moved sheet, in parallel on all processors or on one thread. Each run reports
// the time per layer; the all-processor runs also report their speed-up over one thread.

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvParallelFor.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "tools/KvLayerSelectionController.h"
#include "tools/VeltraPlacementTool.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    // The benchmark's first argument is an index into this table, not a count: argument 2 means
    // 100 layers.
    const int layerCounts[] = { 1, 10, 100 };

    struct Document : LayerCallback
    {
        Document() : working (KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (1200, 800))) {}
        KvImageRgbaBytes* workingImage() override { return working.get(); }
        KvRetained<KvImageRgbaBytes> working;
    };

    /** Every layer stays selected: the benchmark never changes the selection. */
    struct FixedSelection : KvLayerSelectionController
    {
        void selectLayer (Layer*, bool) override {}
        void removeSelectedLayers() override {}
        void addLayerChangedDelegate (LayerChangedDelegate*) override {}
        void removeLayerChangedDelegate (LayerChangedDelegate*) override {}
    };

    // The member order matters: the layers point to the document and the tool to the stack and the
    // selection, so the tool, declared after them, is destroyed first and the document last.
    struct Scene
    {
        explicit Scene (int layers)
        {
            // A static local is initialised once per process, so the services are installed by the
            // first Scene and not again for each run.
            static const bool installed = [] { VeltraSheetGeometry::installDesignServices(); return true; }();
            juce::ignoreUnused (installed);

            stack.addLayer (new StaticImageLayer());

            for (int n = 0; n < layers; ++n)
            {
                auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
                layer->setLayerCallback (&document);
                stack.addLayer (layer);
                layer->releaseRenderResults (document.workingImage(), false);

                VeltraDesign design;
                design.fullSheet = true;
                for (int i = 0; i < 6; ++i)
                {
                    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
                    item.subtract = true;
                    // The six items form two rows of three: x is 0.25, 0.40 and 0.55, and y is 0.3
                    // for items 0 to 2 and 0.7 for the rest. The corners are recomputed after the
                    // centre and scale are set, since they follow from both.
                    item.placement.center.x = 0.15f * (float) (i % 3 + 1) + 0.1f;
                    item.placement.center.y = i < 3 ? 0.3f : 0.7f;
                    item.placement.scale.x = 0.1f;
                    item.placement.scale.y = 0.2f;
                    item.placement.recomputeCorners();
                    design.items.push_back (item);
                }

                layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
                layer->setSelected (true);
            }

            tool.layerManager = &stack;
            tool.layersController = &selection;
        }

        /** One release of a small move, back and forth so the sheets stay in place. */
        void release()
        {
            tool.dragMode = VeltraPlacementTool::dragMove;
            // The step starts at 4, so the first release moves by -4, the next by 4, and each pair
            // cancels out. The drag set is refilled every time because the previous release moved
            // the items and their starting placements are out of date.
            step = -step;
            tool.moveOffset = KvPoint::at (step, 0.0f);
            tool.dragSet.clear();
            for (auto* item : tool.itemsOfSelectedLayers())
                tool.dragSet.emplace_back (item, KvPlacement (*item));

            // A move that changes nothing would time no rebuilding at all, so it ends in an error
            // and not in a flattering number.
            if (! tool.applyArtworkTransform())
                throw std::runtime_error ("the move changed nothing");
        }

        Document document;
        LayerManager stack;
        FixedSelection selection;
        VeltraPlacementTool tool { "placementTool", {}, {}, {} };
        float step = 4.0f;
    };

    double secondsFor (Scene& scene)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.release();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    void moveLayers (benchmark::State& state)
    {
        const int layers = layerCounts[state.range (0)];
        const bool allProcessors = state.range (1) != 0;
        const int savedLimit = renderThreadLimit();
        Scene scene (layers);
        double oneThread = 0.0, parallel = 0.0;

        for (auto _ : state)
        {
            if (allProcessors)
            {
                // The one-thread release runs with the timer paused, so the reported time covers
                // the all-processor release alone; secondsFor times both by its own clock for the
                // speed-up. The two releases also move the layers there and back within one
                // iteration.
                state.PauseTiming();
                setRenderThreadLimit (1);
                oneThread += secondsFor (scene);
                setRenderThreadLimit (savedLimit);
                state.ResumeTiming();
                parallel += secondsFor (scene);
            }
            else
            {
                setRenderThreadLimit (1);
                scene.release();
                setRenderThreadLimit (savedLimit);
            }
        }

        // A rate divides the count by the elapsed time and the invert flag turns that over, giving
        // seconds per layer: 100 layers moved 10 times in 2 s give 2 / 1000 = 0.002 s.
        state.counters["per_layer"] = benchmark::Counter ((double) layers * (double) state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        if (allProcessors && parallel > 0.0)
            state.counters["speed_up"] = oneThread / parallel;
        state.counters["threads"] = allProcessors ? parallelThreadCount (layers) : 1;
    }
}

// The product of both lists gives six runs: each of the three layer counts on one thread (0) and
// on all processors (1).
BENCHMARK (moveLayers)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->ArgNames ({ "layers", "all" })->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
