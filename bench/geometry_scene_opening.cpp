// Opening the hidden material of a lace sheet once its links are cut out: a 3000-unit sheet
// less 10, 100 and 1,000 square islands, each joined to its neighbour by a strip 3 wide,
// opened by half a unit as Simplify Scene does last. Each run reports the time per island;
// one that grows with the islands shows the whole sheet handled as one polygon again.

#include "geometry/scene/VeltraSceneSimplify.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr float side = 3000.0f;

    struct LinkedCut
    {
        juce::Path region, links;
    };

    LinkedCut linkedCut (int islands)
    {
        const auto columns = (int) std::ceil (std::sqrt ((double) islands));
        const auto pitch = side / (float) columns;
        std::vector<juce::Path> squares, strips;

        for (int i = 0; i < islands; ++i)
        {
            const auto cx = pitch * ((float) (i % columns) + 0.5f), cy = pitch * ((float) (i / columns) + 0.5f);
            juce::Path square, strip;
            square.addRectangle (cx - 0.25f * pitch, cy - 0.25f * pitch, 0.5f * pitch, 0.5f * pitch);
            strip.addLineSegment ({ cx, cy, cx - pitch, cy }, 3.0f);
            squares.push_back (std::move (square));
            strips.push_back (std::move (strip));
        }

        juce::Path sheet;
        sheet.addRectangle (0.0f, 0.0f, side, side);
        return { VeltraSheetGeometry::subtract (sheet, VeltraSheetGeometry::unite (squares, {})),
                 VeltraSheetGeometry::unite (strips, {}) };
    }

    void openLinkedCut (benchmark::State& state)
    {
        const auto islands = (int) state.range (0);
        const auto cut = linkedCut (islands);
        double seconds = 0.0;

        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            auto opened = VeltraSceneSimplify::openedRegion (cut.region, cut.links, 0.5, 0.5);
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            benchmark::DoNotOptimize (opened);
        }

        state.counters["ms_per_island"] = 1000.0 * seconds / (double) state.iterations() / islands;
    }
}

BENCHMARK (openLinkedCut)->Arg (10)->Arg (100)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
