// How shaping bridges and filleting their bar ends grow with the number of bridges:
// a row of N + 1 blocks, each pair of neighbours joined by one bridge across a gap whose
// edges lean by 30 degrees, so every bridge is bent and every bar gets four fillets.
// Each run reports the time per bridge; a figure that stays flat as N grows shows that
// every bridge and every bar end works on its own neighbourhood only. Filleting runs the
// bar ends on all cores, so its times are wall-clock times.

#include "geometry/VeltraBarFillets.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    using namespace VeltraSheetGeometry;

    constexpr double blockWidth = 10.0;
    constexpr double gapWidth = 6.0;
    constexpr double height = 20.0;
    constexpr double bridgeWidth = 1.5;

    /** Blocks whose facing edges lean by 30 degrees. */
    PathsD leaningBlocks (int count)
    {
        const auto lean = height * std::tan (juce::MathConstants<double>::pi / 6.0);
        PathsD blocks;

        for (int i = 0; i < count; ++i)
        {
            const auto x = i * (blockWidth + gapWidth);
            blocks.push_back ({ { x, 0 }, { x + blockWidth, 0 }, { x + blockWidth + lean, height }, { x + lean, height } });
        }

        return blocks;
    }

    std::vector<BridgeSegment> bridgesAcross (int count)
    {
        const auto lean = height * std::tan (juce::MathConstants<double>::pi / 6.0);
        std::vector<BridgeSegment> bridges;

        for (int i = 0; i < count; ++i)
        {
            BridgeSegment bridge;
            const auto x = i * (blockWidth + gapWidth) + lean / 2.0;
            bridge.a = { (float) (x + blockWidth / 2.0), (float) (height / 2.0) };
            bridge.b = { (float) (x + blockWidth + gapWidth + blockWidth / 2.0), (float) (height / 2.0) };
            bridges.push_back (bridge);
        }

        return bridges;
    }

    void reportPerBridge (benchmark::State& state, int bridges)
    {
        state.counters["time_per_bridge"] = VeltraBench::perUnit ((double) bridges);
    }

    void shapeBentBridges (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        const auto material = combine (ClipType::Union, leaningBlocks (count + 1), {}, FillRule::NonZero);
        const auto bridges = bridgesAcross (count);

        VeltraTextSheet sheet;
        sheet.bridgeMM = bridgeWidth;
        std::vector<BridgeBar> bars;

        for (auto _ : state)
            benchmark::DoNotOptimize (shapeBridges (bridges, material, sheet, {}, bars));

        state.counters["bars"] = (double) bars.size();
        reportPerBridge (state, count);
    }

    void filletBarEnds (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        auto material = leaningBlocks (count + 1);

        VeltraTextSheet sheet;
        sheet.bridgeMM = bridgeWidth;
        std::vector<BridgeBar> bars;
        const auto bridges = shapeBridges (bridgesAcross (count), material, sheet, {}, bars);
        material.insert (material.end(), bridges.begin(), bridges.end());
        material = combine (ClipType::Union, material, {}, FillRule::NonZero);

        const PathsD sheetPolygons { { { -100, -100 }, { 1.0e6, -100 }, { 1.0e6, 100 }, { -100, 100 } } };
        size_t fillets = 0;

        for (auto _ : state)
        {
            PathsD extra;
            const BarContext context { material, sheet, BarWeights(), {}, extra, sheetPolygons };
            const auto result = finishBars (bars, context);
            fillets = components (result).size();
            benchmark::DoNotOptimize (result);
        }

        state.counters["fillets"] = (double) fillets;
        reportPerBridge (state, count);
    }
}

BENCHMARK (shapeBentBridges)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (filletBarEnds)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN()
