// The editor's live sheet update: a draft build (no supports) and a full build (supports
// solved) of a design with 10, 50 and 200 shape items laid out on a grid, and the worker's
// sheet picture painted at the canvas's 2200 pixel size. Compare draft with full for what
// pausing the bridges saves during a drag, and each against the item count for growth.

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "geometry/VeltraDesignSheet.h"

#include "BenchSupport.h"
#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    VeltraDesign gridDesign (int count)
    {
        return VeltraBench::gridDesign (count, 0.6f);
    }

    void build (benchmark::State& state, bool withSupports)
    {
        const auto count = (int) state.range (0);
        const auto design = gridDesign (count);
        const VeltraSheetGeometry::CancelCallback never = [] { return false; };

        for (auto _ : state)
        {
            auto copy = design;
            auto sheet = VeltraSheetGeometry::buildDesignSheet (copy, never, withSupports);
            benchmark::DoNotOptimize (sheet.components);
        }

        state.counters["ms_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-3);
    }

    void draftBuild (benchmark::State& state)   { build (state, false); }
    void fullBuild (benchmark::State& state)    { build (state, true); }

    void paintSheetPicture (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        auto design = gridDesign (count);
        const VeltraSheetGeometry::CancelCallback never = [] { return false; };
        const auto sheet = VeltraSheetGeometry::buildDesignSheet (design, never, true);

        const auto size = VeltraDesignEditor::Canvas::virtualImageSize (design.widthMM, design.heightMM);
        VeltraDesignEditor::Worker::PictureContext context;
        context.base = juce::Image (juce::Image::ARGB, (int) size.x, (int) size.y, true);
        const auto s = size.x / (float) design.widthMM;
        context.sheetTransform = { s, 0.0f, 0.0f, 0.0f, s, 0.0f };
        context.scales = { 1.0f, s, (float) design.widthMM, (float) design.heightMM };

        for (auto _ : state)
        {
            auto picture = VeltraDesignEditor::Canvas::paintSheetPicture (context, sheet, design.colour);
            benchmark::DoNotOptimize (picture.getWidth());
        }

        state.counters["ms_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-3);
    }
}

BENCHMARK (draftBuild)->Arg (10)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (fullBuild)->Arg (10)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (paintSheetPicture)->Arg (10)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
