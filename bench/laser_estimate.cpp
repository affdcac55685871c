// The running-time estimate of a job on a GRBL controller with known limits: one long chain of
// moves around a circle (every corner planned together) and many short polylines, each ended
// by the laser switching off. The passes over a chain are linear, so the time per move should
// stay flat as the job grows.

#include "laser/VeltraLaserMotion.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    const VeltraGrblSettings shipped = VeltraGrblSettings::parse ("$32=1\n$110=500\n$111=500\n$120=10\n$121=10");

    void report (benchmark::State& state, double moves)
    {
        state.counters["moves"] = moves;
        state.counters["time_per_move"] = benchmark::Counter (moves * (double) state.iterations(),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void circleChain (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        for (auto _ : state)
        {
            VeltraLaserMotion motion (shipped);
            for (int i = 0; i <= count; ++i)
            {
                const double angle = 2.0 * M_PI * i / count;
                motion.move (100.0 + 50.0 * std::cos (angle), 100.0 + 50.0 * std::sin (angle), 1200.0, false);
            }
            benchmark::DoNotOptimize (motion.seconds());
        }
        report (state, count + 1.0);
    }

    void scanlines (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        for (auto _ : state)
        {
            VeltraLaserMotion motion (shipped);
            for (int i = 0; i < count; ++i)
            {
                const double y = 0.1 * i;
                motion.sync();
                motion.move (i % 2 == 0 ? 10.0 : 90.0, y, 3000.0, true);
                motion.sync();
                motion.setPower (400);
                motion.move (i % 2 == 0 ? 90.0 : 10.0, y, 3000.0, false);
            }
            benchmark::DoNotOptimize (motion.seconds());
        }
        report (state, 2.0 * count);
    }
}

BENCHMARK (circleChain)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (scanlines)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
