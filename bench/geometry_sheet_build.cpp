// How the sheet build grows with the number of openings: a 300 x 300 mm sheet has
// N ring-shaped openings cut into it, each leaving a loose island in its middle that
// the supports must hold: the shortest joins (pattern 0), line bars (1), each-piece
// joins (10), the strong patterns (20, 21) or smart supports (22). Each run reports the
// time per opening; a figure that grows with N shows the cost of joining the islands.
// Each run also prints how its time per opening compares with the smallest run of its
// pattern (growth); flat work gives about 1.

#include "geometry/VeltraSheetBuild.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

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
        const auto pattern = (int) state.range (1);
        const auto artwork = ringsWithIslands (openings);

        VeltraTextSheet sheet;
        sheet.autoSupports = true;
        sheet.supportPattern = pattern;

        int pieces = 0;
        const auto started = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            const auto result = VeltraSheetGeometry::buildSheet (sheetSide, sheetSide, artwork, true, sheet, {}, true);
            pieces = result.components;
            benchmark::DoNotOptimize (result.material);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        const auto perOpening = seconds / (double) state.iterations() / (double) openings;

        // The latest time per opening of every size run so far, per pattern: the smallest sets the scale.
        static std::map<int, std::map<int, double>> perOpeningBySize;
        auto& sizes = perOpeningBySize[pattern];
        sizes[openings] = perOpening;

        state.counters["pieces"] = pieces;
        state.counters["growth"] = perOpening / sizes.begin()->second;
        state.counters["time_per_opening"] = VeltraBench::perUnit ((double) openings);
    }
}

BENCHMARK (buildSheetWithOpenings)
    ->ArgNames ({ "openings", "pattern" })
    ->ArgsProduct ({ { 25, 100, 400 }, { 0, 1, 10, 20, 21, 22 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

VELTRA_BENCH_MAIN()
