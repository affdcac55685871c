// How removing hidden material grows with the scene: K sheets of 300 x 300 mm stacked at
// the same place, each with N square windows, the windows of each sheet a little smaller than
// those of the sheet in front. Seen from the front, each sheet behind shows N thin rings,
// so after the cut N islands per sheet must be linked back to its border. Each run reports
// the time per island and per sheet; a time per island that grows with N shows the cost of
// the link search rounds and of the final union.

#include "geometry/scene/VeltraSceneSimplify.h"

#include "design/VeltraDesignItemGeometry.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr double sheetSide = 300.0;
    constexpr double margin = 10.0;
    constexpr float canvasPerMM = 10.0f;

    VeltraSceneSimplify::SimplifySheet sheetWithWindows (int windows, double windowShare)
    {
        VeltraSceneSimplify::SimplifySheet sheet;
        sheet.design.widthMM = sheet.design.heightMM = sheetSide;
        sheet.design.fullSheet = true;
        sheet.design.textSheet.autoSupports = false;
        sheet.sheetToCanvas = juce::AffineTransform::scale (canvasPerMM);

        const auto columns = (int) std::ceil (std::sqrt ((double) windows));
        const auto pitch = (sheetSide - 2.0 * margin) / columns;

        for (int i = 0; i < windows; ++i)
        {
            auto window = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, sheetSide, sheetSide);
            VeltraDesignItemGeometry::setShape (window, 1);
            window.subtract = true;
            window.placement.center.x = (float) ((margin + pitch * (i % columns + 0.5)) / sheetSide);
            window.placement.center.y = (float) ((margin + pitch * (i / columns + 0.5)) / sheetSide);
            window.placement.scale.x = window.placement.scale.y = (float) (pitch * windowShare / sheetSide);
            window.placement.recomputeCorners();
            sheet.design.items.push_back (window);
        }

        return sheet;
    }

    std::vector<VeltraSceneSimplify::SimplifySheet> stackOfSheets (int sheets, int windows)
    {
        std::vector<VeltraSceneSimplify::SimplifySheet> stack;

        // Bottom first: the windows grow towards the front.
        for (int k = 0; k < sheets; ++k)
            stack.push_back (sheetWithWindows (windows, 0.3 + 0.4 * (k + 1) / sheets));

        return stack;
    }

    void removeHiddenMaterial (benchmark::State& state)
    {
        const auto sheets = (int) state.range (0);
        const auto windows = (int) state.range (1);
        const auto scene = stackOfSheets (sheets, windows);
        const VeltraSceneSimplify::Rules rules;

        int changed = 0;
        const auto started = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            auto copy = scene;
            VeltraSceneSimplify::simplifySheets (copy, VeltraSceneSimplify::removeHiddenMaterial, rules, {});
            changed = (int) std::count_if (copy.begin(), copy.end(), [] (const auto& s) { return s.changed; });
            benchmark::DoNotOptimize (copy);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count()
                             / (double) state.iterations();
        const auto islands = (double) windows * (sheets - 1);

        state.counters["changed_sheets"] = changed;
        state.counters["ms_per_island"] = 1000.0 * seconds / islands;
        state.counters["ms_per_sheet"] = 1000.0 * seconds / sheets;
    }
}

BENCHMARK (removeHiddenMaterial)
    ->ArgsProduct ({ { 2, 4, 8 }, { 10, 100, 1000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
