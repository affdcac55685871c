// The editor's whole-design path work on the message thread: Merge All and a Simplify loop
// across the sheet, over designs of 3, 30 and 256 items on a grid (every third one cuts,
// ellipses and rectangles in turn). The time per item should stay flat as the count grows.

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditor.h"

#include "BenchSupport.h"
#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    VeltraDesign gridDesign (int count)
    {
        auto design = VeltraBench::gridDesign (count, 1.2f);

        for (size_t i = 0; i < design.items.size(); ++i)
        {
            auto& item = design.items[i];
            VeltraDesignItemGeometry::setShape (item, i % 2 == 0 ? 3 : 2);
            VeltraDesignItemGeometry::rebuildShapeOutline (item);
            item.subtract = i % 3 == 2;
        }

        return design;
    }

    /** An editor open on the design, laid out as on a desktop. */
    struct OpenEditor
    {
        explicit OpenEditor (const VeltraDesign& toEdit)
            : design (toEdit),
              editor ([] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {})
        {
            editor.setSize (1400, 900);
            editor.openDesign (design, 0, {}, {}, nullptr, {}, false, {}, false);
        }

        void reset()
        {
            editor.design = design;
            editor.selection.clear();
            editor.selectedItem = -1;
        }

        VeltraDesign design;
        VeltraDesignEditor editor;
    };

    void mergeAll (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        OpenEditor open (gridDesign (count));

        for (auto _ : state)
        {
            state.PauseTiming();
            open.reset();
            state.ResumeTiming();

            open.editor.mergeAll();
            benchmark::DoNotOptimize (open.editor.design.items.size());
        }

        state.counters["ms_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-3);
    }

    void lassoSimplify (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        OpenEditor open (gridDesign (count));

        // A wide ellipse across the middle of the sheet cuts through a band of items.
        juce::Array<juce::Point<float>> stroke;
        for (int i = 0; i < 400; ++i)
        {
            const auto t = juce::MathConstants<float>::twoPi * (float) i / 400.0f;
            stroke.add ({ 0.5f + 0.45f * std::cos (t), 0.5f + 0.2f * std::sin (t) });
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            open.reset();
            state.ResumeTiming();

            open.editor.lassoSimplify (stroke);
            benchmark::DoNotOptimize (open.editor.design.items.size());
        }

        state.counters["ms_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-3);
    }
}

BENCHMARK (mergeAll)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (lassoSimplify)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
