// Cost of the cut files: the layered SVG of a project with 5, 50 and 500 design sheets of
// 2,000 points each (time per point), and packing 100, 1,000 and 10,000 items onto
// 300 x 300 mm material (time per item). Growth faster than the counts shows here.
// packItems packs one list again and again; a processor learns the branches of a short
// list by heart, so packVaried packs the same 10,000 items as lists of that size in turn.

// The projects are built the way the export tests build theirs.
#include "../tests/export/ExportTestProject.cpp"

#include "export/VeltraMaterialPacking.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int pointsPerSheet = 2000;

    juce::Path ring (double cx, double cy, double r)
    {
        juce::Path path;

        for (int i = 0; i < pointsPerSheet; ++i)
        {
            const auto a = juce::MathConstants<double>::twoPi * i / pointsPerSheet;
            const auto radius = r * (i % 2 == 0 ? 1.0 : 0.97);
            const auto x = (float) (cx + radius * std::cos (a)), y = (float) (cy + radius * std::sin (a));

            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }

        path.closeSubPath();
        return path;
    }

    void layeredSvg (benchmark::State& state)
    {
        const auto sheets = (int) state.range (0);
        ExportTestProject project (300.0, 200.0);

        for (int i = 0; i < sheets; ++i)
            project.addSheet ("Sheet " + juce::String (i), ring (150.0, 100.0, 20.0 + 70.0 * i / sheets));

        VeltraSvgExportOptions options;
        size_t bytes = 0;

        for (auto _ : state)
        {
            const auto document = buildSvgDocument (project, options, {});
            bytes = document.text.getNumBytesAsUTF8();
            benchmark::DoNotOptimize (bytes);
        }

        state.counters["per point"] = VeltraBench::perUnit ((double) sheets * pointsPerSheet);
        state.counters["MB"] = (double) bytes / 1e6;
    }

    std::vector<VeltraNestItem> randomItems (int count, juce::Random& random)
    {
        std::vector<VeltraNestItem> items;

        for (int i = 0; i < count; ++i)
        {
            VeltraNestItem item;
            item.width = 10.0 + random.nextInt (120);
            item.height = 10.0 + random.nextInt (80);
            items.push_back (item);
        }

        return items;
    }

    void packItems (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        juce::Random random (42);
        const auto items = randomItems (count, random);

        for (auto _ : state)
            benchmark::DoNotOptimize (packOnMaterial (items, false, 300.0, 300.0).size());

        state.counters["per item"] = VeltraBench::perUnit ((double) count);
    }

    void packVaried (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        juce::Random random (42);
        std::vector<std::vector<VeltraNestItem>> lists;

        for (int i = 0; i < 10000 / count; ++i)
            lists.push_back (randomItems (count, random));

        size_t next = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (packOnMaterial (lists[next], false, 300.0, 300.0).size());
            next = (next + 1) % lists.size();
        }

        state.counters["per item"] = VeltraBench::perUnit ((double) count);
    }
}

BENCHMARK (layeredSvg)->Arg (5)->Arg (50)->Arg (500)->Unit (benchmark::kMillisecond);
BENCHMARK (packItems)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (packVaried)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
