// The Sheet Editor's layer rows on every edit: refreshing them from the design and a
// row drop that reorders the items, for 3, 30 and 256 items; and the SVG of a traced
// shape for 10, 100 and 1,000 pieces. Each should grow with its count.

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorPanels.h"

#include "BenchSupport.h"
#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct OpenEditor
    {
        explicit OpenEditor (int items)
        {
            editor.setSize (1200, 800);
            editor.openDesign (VeltraBench::shapesDesign (items), 0, {}, {}, nullptr, {}, false, {}, false);
        }

        VeltraDesignEditor editor { [] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {} };
    };

    void refreshRows (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        OpenEditor open (count);
        open.editor.chooseItem (count / 2, false);

        for (auto _ : state)
            open.editor.layersPanel->refreshRows();

        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }

    void dropReordersItems (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        OpenEditor open (count);
        auto& panel = *open.editor.layersPanel;

        for (auto _ : state)
        {
            // The lowest item moves to the top, as a drag would leave the rows.
            auto layers = panel.getLayers();
            std::rotate (layers.begin() + 1, layers.begin() + 2, layers.end());
            panel.reorderLayers (layers, layers.back());
        }

        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }

    void tracedShapeSvg (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        VeltraTraceResult result;
        result.width = 1024;
        result.height = 1024;

        for (int i = 0; i < count; ++i)
        {
            juce::Path p;
            p.addStar ({ (float) (i % 32) * 32.0f + 16.0f, (float) (i / 32 % 32) * 32.0f + 16.0f }, 8, 6.0f, 14.0f);
            result.pieces.push_back ({ p, i % 2 == 0 ? juce::Colours::black : juce::Colours::grey });
        }

        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraDesignEditor::tracedShapeSvg (result));

        state.counters["us_per_piece"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }
}

BENCHMARK (refreshRows)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (dropReordersItems)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (tracedShapeSvg)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);

VELTRA_BENCH_MAIN_WITH_GUI()
