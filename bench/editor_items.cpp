// Cost of the Sheet Editor's item operations that grow with the items they touch: adding
// the pieces of a trace (2, 20 and 200 pieces of a 400-point outline each) and duplicating
// a selection (1, 10 and 100 selected items). Each includes its undo snapshot and the
// inspector refresh; the sheet build only waits here.

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditor.h"
#include "vectorize/VeltraTraceResult.h"

#include "BenchSupport.h"
#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Lays the pieces out 20 to a row, 40 apart across and 60 down: piece 25 sits in column 5 of
    // row 1, at (300, 160). The last of 200 is centred on (860, 640), so with an outer radius of
    // 20 they all stay inside the 1000 by 800 picture and do not overlap.
    VeltraTraceResult traceOfPieces (int count)
    {
        VeltraTraceResult result;
        result.width = 1000;
        result.height = 800;

        for (int i = 0; i < count; ++i)
        {
            VeltraTraceResult::Piece piece;
            const auto centre = juce::Point<float> (100.0f + (float) (i % 20) * 40.0f, 100.0f + (float) (i / 20) * 60.0f);
            // A star of 200 points alternates between its inner and outer radius, which makes 400
            // corners.
            piece.path.addStar (centre, 200, 10.0f, 20.0f);
            // The unsigned product wraps around, and the shift binds tighter than the OR, so the
            // top 24 bits of the product become the colour and the alpha stays at ff. Piece 0 is
            // opaque black and piece 1 is ff9e3779.
            piece.colour = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) (i * 2654435761u) >> 8));
            result.pieces.push_back (std::move (piece));
        }

        // The count is a field of its own beside the vector, so it has to be set to match.
        result.pieceCount = count;
        return result;
    }

    void addTracedPieces (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto trace = traceOfPieces (count);
        const auto empty = VeltraBench::shapesDesign (0);
        VeltraDesignEditor editor ([] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {});
        editor.setSize (1200, 800);

        for (auto _ : state)
        {
            state.PauseTiming();
            // Opens the empty design again outside the timing. Without this, each round would add
            // to the pieces of the rounds before and the work would drift away from the count.
            editor.openDesign (empty, 0, {}, {}, nullptr, {}, false, {}, false);
            state.ResumeTiming();

            editor.addTracedPieces (trace, "Bench", false);
        }

        state.counters["us_per_piece"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }

    void duplicateSelection (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto design = VeltraBench::shapesDesign (count);
        VeltraDesignEditor editor ([] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {});
        editor.setSize (1200, 800);

        for (auto _ : state)
        {
            state.PauseTiming();
            // Goes back to the original number of items, since the copies made by the last round
            // would otherwise be selected and duplicated too.
            editor.openDesign (design, 0, {}, {}, nullptr, {}, false, {}, false);
            juce::StringArray ids;
            // The ids come from the design the editor holds after opening, as that is what the
            // selection is matched against.
            for (const auto& item : editor.design.items)
                ids.add (item.id);
            editor.selectItemsById (ids);
            // Selecting stays outside the timing, so only the duplication itself is measured.
            state.ResumeTiming();

            editor.duplicateSelection();
        }

        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }
}

BENCHMARK (addTracedPieces)->Arg (2)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (duplicateSelection)->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
