// Cost of design layers: saving and loading a document whose Design layer holds 10, 100 and
// 1,000 items (one Design Item sub-layer each), in the file form, and applying a design of
// that many items to a layer. Time per item: growth faster than the item count shows here.

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvPropertySet.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Places items on a grid 40 columns wide, with centres as fractions. Item 999 lands in column
    // 39, row 24, at (0.975, 0.8); centres stay below 1 up to 1,200 items.
    VeltraDesign designWithItems (int count)
    {
        VeltraDesign design;

        for (int i = 0; i < count; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            item.name = "Item " + juce::String (i);
            item.placement.center = KvPoint::at ((float) (i % 40) / 40.0f, (float) (i / 40) / 30.0f);
            item.placement.scale = KvPoint::at (0.02f, 0.02f);
            // Must follow the changes to centre and scale, which would otherwise not be reflected
            // in the corners.
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        return design;
    }

    // A result marked as not resolved, passed where a built sheet would go, so the benchmarks do
    // not call the sheet builder themselves.
    VeltraSheetResult unresolved()
    {
        VeltraSheetResult result;
        result.resolved = false;
        return result;
    }

    // The library may call a benchmark function several times, for each argument and while
    // choosing an iteration count. The static's initialiser runs only on the first call, so the
    // prototype is registered once.
    void registerOnce()
    {
        static const bool done = []
        {
            registerLayerPrototype (new VeltraEffect (VeltraEffect::kindDesign));
            return true;
        }();
        juce::ignoreUnused (done);
    }

    void saveAndLoadDocument (benchmark::State& state)
    {
        registerOnce();
        const auto count = (int) state.range (0);

        LayerManager manager;
        manager.addLayer (new StaticImageLayer());
        auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
        layer->applyDesign (designWithItems (count), unresolved(), true);
        manager.addLayer (layer);

        // Each pass saves into an empty property set and loads into a new manager, so nothing
        // piles up between passes. Creating and destroying both is part of the measured time.
        for (auto _ : state)
        {
            KvPropertySet document;
            manager.saveDocument (document, {});

            LayerManager loaded;
            loaded.addLayer (new StaticImageLayer());
            loaded.loadDocument (document, nullptr, {}, false);
            benchmark::DoNotOptimize (loaded.getNumLayers());
        }

        state.counters["per item"] = VeltraBench::perUnit ((double) count);
    }

    // The design is made once, but the layer is reused: from the second pass on, the design is
    // applied to a layer that has already received it.
    void applyDesign (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto design = designWithItems (count);
        VeltraEffect layer (VeltraEffect::kindDesign);

        for (auto _ : state)
            benchmark::DoNotOptimize (layer.applyDesign (design, unresolved(), true));

        state.counters["per item"] = VeltraBench::perUnit ((double) count);
    }
}

// With sizes 10x apart, linear cost keeps the time per item level, while quadratic cost raises it
// about tenfold at each step.
BENCHMARK (saveAndLoadDocument)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (applyDesign)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
