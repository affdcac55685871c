// How merging a sheet down grows with its artwork: an upper sheet of N small shapes on a
// framed 300 x 300 mm sheet, turned against the lower one so that its whole material becomes
// one artwork item, then the lower sheet rebuilt with automatic supports. Each run reports
// the time per shape; a time per shape that grows with N shows a cost that is not linear.

#include "geometry/scene/VeltraSheetMerge.h"

#include "design/VeltraDesignItemGeometry.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr double sheetSide = 300.0;
    constexpr double margin = 10.0;

    VeltraDesign sheetWithShapes (int shapes)
    {
        VeltraDesign design;
        design.widthMM = design.heightMM = sheetSide;
        design.fullSheet = false;
        design.textSheet.autoSupports = true;

        const auto columns = (int) std::ceil (std::sqrt ((double) shapes));
        const auto pitch = (sheetSide - 2.0 * margin) / columns;

        for (int i = 0; i < shapes; ++i)
        {
            auto shape = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, sheetSide, sheetSide);
            shape.placement.center.x = (float) ((margin + pitch * (i % columns + 0.5)) / sheetSide);
            shape.placement.center.y = (float) ((margin + pitch * (i / columns + 0.5)) / sheetSide);
            shape.placement.scale.x = shape.placement.scale.y = (float) (pitch * 0.5 / sheetSide);
            shape.placement.recomputeCorners();
            design.items.push_back (shape);
        }

        return design;
    }

    void mergeTurnedSheetDown (benchmark::State& state)
    {
        const auto shapes = (int) state.range (0);
        const auto engrave = state.range (1) != 0;

        VeltraSheetGeometry::MergeJob prepared;
        prepared.lower = { sheetWithShapes (0), juce::AffineTransform(), "Lower", {} };
        prepared.upper = { sheetWithShapes (shapes),
                           juce::AffineTransform::rotation (0.3f, (float) sheetSide / 2, (float) sheetSide / 2),
                           "Upper", {} };
        prepared.mode = engrave ? VeltraSheetGeometry::mergeEngraving : VeltraSheetGeometry::mergeMaterial;

        juce::String error;
        const auto started = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            auto job = prepared;
            VeltraSheetGeometry::runMergeJob (job);
            error = job.error;
            benchmark::DoNotOptimize (job);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count()
                             / (double) state.iterations();

        if (error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());

        state.counters["ms_per_shape"] = 1000.0 * seconds / shapes;
    }
}

BENCHMARK (mergeTurnedSheetDown)
    ->ArgsProduct ({ { 10, 100, 1000 }, { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
