// The shortest joins over growing piece lists. The search compares every loose piece with
// each newly joined one, so ten times the pieces should cost about a hundred times the time;
// the refined runs add a landing zone and a core per join.

#include "geometry/VeltraPieceJoining.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    using namespace VeltraSheetGeometry;

    PathD square (double x, double y, double side)
    {
        return { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
    }

    /** A 100 mm body with small loose squares on a grid beside it, as text cut from a sheet leaves. */
    std::vector<PathsD> piecesBesideABody (int count)
    {
        std::vector<PathsD> pieces { { square (0, 0, 100) } };

        for (int i = 1; i < count; ++i)
            pieces.push_back ({ square (110.0 + (i % 40) * 6.0, ((i / 40) % 40) * 6.0 + (i / 1600) * 3.0, 2.5) });

        return pieces;
    }

    void connectPiecesUnrefined (benchmark::State& state)
    {
        const auto pieces = piecesBesideABody ((int) state.range (0));

        for (auto _ : state)
            benchmark::DoNotOptimize (connectPieces (pieces, {}, 0.0));

        state.SetComplexityN (state.range (0));
    }

    void connectPiecesRefined (benchmark::State& state)
    {
        const auto pieces = piecesBesideABody ((int) state.range (0));

        for (auto _ : state)
            benchmark::DoNotOptimize (connectPieces (pieces, {}, 1.0));

        state.SetComplexityN (state.range (0));
    }
}

BENCHMARK (connectPiecesUnrefined)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oNSquared);
BENCHMARK (connectPiecesRefined)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();

VELTRA_BENCH_MAIN()
