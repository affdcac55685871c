// Cost of starting an editing run in the Sheet Editor: copying the design, the first
// history snapshot, the inspector and the layers panel rows, for designs of 3, 30 and
// 256 items. The sheet build only waits here; it should grow with the items.

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditor.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    VeltraDesign designWithItems (int count)
    {
        VeltraDesign design;
        design.fullSheet = false;

        for (int i = 0; i < count; ++i)
        {
            const auto kind = i % 3 == 0 ? VeltraDesignItem::kindText : VeltraDesignItem::kindShape;
            design.items.push_back (VeltraDesignItemGeometry::makeItem (kind, design.widthMM, design.heightMM));
        }

        return design;
    }

    void openDesign (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto design = designWithItems (count);
        VeltraDesignEditor editor ([] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {});
        editor.setSize (1200, 800);

        for (auto _ : state)
            editor.openDesign (design, 0, {}, {}, nullptr, {}, false, {}, false);

        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }
}

BENCHMARK (openDesign)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
