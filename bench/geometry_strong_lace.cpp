// How the strong supports grow with the sheet: a lace sheet (a grid of round openings 9 mm
// across at a 10 mm pitch inside a 5 mm border, leaving webs down to 1 mm that fall apart in the erosion) at 100 x 50,
// 500 x 250 and 1000 x 1000 mm, solved with the options of "Automatic - Stronger". Each run
// reports the time per opening. Set VELTRA_BRIDGE_TIMING to see the stages of every solve.

#include "geometry/supports/VeltraStrongSupports.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace VeltraSheetGeometry;

    constexpr double pitch = 10.0;
    constexpr double openingSize = 9.0;
    constexpr double border = 5.0;
    constexpr double bridgeWidth = 1.5;

    struct LaceSheet
    {
        PathsD material;
        std::vector<PathsD> pieces;
        int openings = 0;
    };

    LaceSheet laceSheet (double width, double height)
    {
        juce::Path openings;
        LaceSheet sheet;

        for (double y = border; y + pitch <= height - border + 1e-9; y += pitch)
            for (double x = border; x + pitch <= width - border + 1e-9; x += pitch)
            {
                const double inset = (pitch - openingSize) / 2.0;
                openings.addEllipse ((float) (x + inset), (float) (y + inset), (float) openingSize, (float) openingSize);
                ++sheet.openings;
            }

        juce::Path outline;
        outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);
        sheet.material = combine (ClipType::Difference, toPolygons (outline), toPolygons (openings), FillRule::NonZero);
        sheet.pieces = components (sheet.material);
        return sheet;
    }

    void solveLace (benchmark::State& state)
    {
        const auto width = (double) state.range (0);
        const auto height = (double) state.range (1);
        const auto sheet = laceSheet (width, height);
        const auto options = strongerOptions (1.0);
        std::vector<SupportJoin> bars;

        for (auto _ : state)
        {
            strongSupports (bars, sheet.material, {}, {}, sheet.pieces, options, bridgeWidth, 1.0, {});
            benchmark::DoNotOptimize (bars.data());
        }

        state.counters["openings"] = sheet.openings;
        state.counters["bars"] = (double) bars.size();
        state.counters["time_per_opening"] = VeltraBench::perUnit ((double) sheet.openings);
    }
}

BENCHMARK (solveLace)->Args ({ 100, 50 })->Args ({ 500, 250 })->Args ({ 1000, 1000 })
    ->Unit (benchmark::kMillisecond)->Iterations (1);

VELTRA_BENCH_MAIN()
