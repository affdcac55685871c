// How the sheet build grows with the number of openings: a 300 x 300 mm sheet has
// N ring-shaped openings cut into it, each leaving a loose island in its middle that
// the supports must hold, with the shortest joins and with both strong patterns. Each run
// reports the time per opening; a figure that grows with N shows the cost of joining the islands.

#include "geometry/VeltraSheetBuild.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr float sheetSide = 300.0f;
    constexpr float margin = 10.0f;

    std::vector<VeltraSheetGeometry::SheetArtwork> ringsWithIslands (int count)
    {
        const auto columns = (int) std::ceil (std::sqrt ((double) count));
        const auto pitch = (sheetSide - 2.0f * margin) / (float) columns;
        const auto outer = pitch * 0.8f;
        const auto inner = pitch * 0.4f;

        std::vector<VeltraSheetGeometry::SheetArtwork> artwork;
        artwork.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            const auto cx = margin + pitch * ((float) (i % columns) + 0.5f);
            const auto cy = margin + pitch * ((float) (i / columns) + 0.5f);

            juce::Path ring;
            ring.setUsingNonZeroWinding (false);
            ring.addEllipse (cx - outer / 2, cy - outer / 2, outer, outer);
            ring.addEllipse (cx - inner / 2, cy - inner / 2, inner, inner);
            artwork.push_back ({ ring, true, {} });
        }

        return artwork;
    }

    void buildSheetWithOpenings (benchmark::State& state)
    {
        const auto openings = (int) state.range (0);
        const auto artwork = ringsWithIslands (openings);

        VeltraTextSheet sheet;
        sheet.autoSupports = true;
        sheet.supportPattern = (int) state.range (1);

        int pieces = 0;

        for (auto _ : state)
        {
            const auto result = VeltraSheetGeometry::buildSheet (sheetSide, sheetSide, artwork, true, sheet, {}, true);
            pieces = result.components;
            benchmark::DoNotOptimize (result.material);
        }

        state.counters["pieces"] = pieces;
        state.counters["time_per_opening"] = benchmark::Counter ((double) openings,
                                                                 benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
    }
}

// Shortest joins (0), "Automatic - Stronger" (20) and "Automatic - Strong" (21).
BENCHMARK (buildSheetWithOpenings)->ArgsProduct ({ { 25, 100, 400 }, { 0, 20, 21 } })->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
