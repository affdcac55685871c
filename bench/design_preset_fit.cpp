// How the preset fit grows with the number of items: an A4 design holding a grid of N shapes
// (rectangles, discs, rings and stars, every other one touching its neighbour, with a bridge
// per row) is fitted onto a card twice as wide. Each run reports the time per item; a figure
// that grows with N shows the cost of comparing items with each other.

#include "design/VeltraDesign.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/fit/VeltraPresetFit.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    VeltraDesign designWithItems (int count)
    {
        VeltraDesign design;
        design.widthMM = 297.0;
        design.heightMM = 210.0;
        design.fullSheet = false;

        const auto columns = (int) std::ceil (std::sqrt ((double) count * 1.4));
        const auto rows = (count + columns - 1) / columns;
        const auto pitchX = 0.9f / (float) columns, pitchY = 0.9f / (float) rows;
        const int shapes[] = { 2, 3, 4, 5 };

        for (int i = 0; i < count; ++i)
        {
            const auto column = i % columns, row = i / columns;
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            VeltraDesignItemGeometry::setShape (item, shapes[i % 4]);

            // Every other item reaches over to its neighbour, so clusters of two form.
            const auto width = pitchX * (column % 2 == 0 ? 1.05f : 0.7f);
            item.placement.center.x = 0.05f + pitchX * ((float) column + 0.5f);
            item.placement.center.y = 0.05f + pitchY * ((float) row + 0.5f);
            item.placement.scale.x = width;
            item.placement.scale.y = pitchY * 0.7f;
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        for (int row = 0; row < rows; ++row)
        {
            const auto y = 0.05f + pitchY * ((float) row + 0.5f);
            design.textSheet.bridges.push_back ({ 0.05f + pitchX * 0.5f, y, 0.05f + pitchX * 2.5f, y });
        }

        design.textSheet.openings.push_back ({ true, 0.4f, 0.96f, 0.2f, 0.02f });
        return design;
    }

    void fitDesign (benchmark::State& state)
    {
        const auto items = (int) state.range (0);
        const auto original = designWithItems (items);
        int kind = -1;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto design = original;
            std::vector<FitCard> cards { FitCard::forDesign (design) };
            state.ResumeTiming();

            kind = VeltraPresetFit::fit (cards, VeltraPresetFit::analyse, 297.0 / 210.0, 2.0 * 297.0 / 210.0);
            benchmark::DoNotOptimize (design.items.data());
        }

        state.counters["kind"] = kind;
        state.counters["time_per_item"] = VeltraBench::perUnit ((double) items);
    }
}

BENCHMARK (fitDesign)->Arg (25)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
