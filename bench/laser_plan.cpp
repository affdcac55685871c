// Planning sheet jobs: a fill at two scanline intervals and cuts of growing contour counts.
// The planner checks its limits per line and clips each scanline on its own, so the time per
// written line should stay flat as the job grows.

#include "laser/VeltraLaserJob.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    LaserOperationSettings settings (int mode, const juce::String& interval = "0.1")
    {
        LaserOperationSettings operation;
        operation.mode = mode;
        operation.speed = "6000";
        operation.power = "40";
        operation.interval = interval;
        operation.allArtwork = mode != LaserOperationSettings::cut;
        return operation;
    }

    VeltraLaserJob::Input sheet (double side, LaserOperationSettings operation)
    {
        VeltraLaserJob::Input input;
        input.widthMM = input.heightMM = side;
        input.design.widthMM = input.design.heightMM = side;
        input.bedWidthMM = input.bedHeightMM = 400.0;
        input.outline.addRectangle (0.0f, 0.0f, (float) side, (float) side);
        input.settings.operations.push_back (operation);
        return input;
    }

    void run (benchmark::State& state, const VeltraLaserJob::Input& input)
    {
        double lines = 0.0;
        for (auto _ : state)
        {
            VeltraLaserFrame::Plan plan;
            juce::String error;
            if (! VeltraLaserJob::makePlan (input, plan, error))
                state.SkipWithError (error.toRawUTF8());
            lines = (double) plan.gcode.length() > 0 ? (double) juce::StringArray::fromLines (plan.gcode).size() : 0.0;
        }
        state.counters["lines"] = lines;
        state.counters["time_per_line"] = benchmark::Counter (lines * (double) state.iterations(),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** A 300 mm disc with a ring of round windows, filled at the given interval in 1/1000 mm. */
    void fillDisc (benchmark::State& state)
    {
        auto input = sheet (300.0, settings (LaserOperationSettings::fillEngrave, juce::String (state.range (0) / 1000.0)));
        input.sheet.materialEngrave.addEllipse (5.0f, 5.0f, 290.0f, 290.0f);
        for (int i = 0; i < 12; ++i)
        {
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
            input.sheet.materialEngrave.addEllipse (150.0f + 100.0f * std::cos (angle) - 15.0f,
                                                    150.0f + 100.0f * std::sin (angle) - 15.0f, 30.0f, 30.0f);
        }
        input.sheet.materialEngrave.setUsingNonZeroWinding (false);
        run (state, input);
    }

    /** A 390 mm sheet cut with N square windows of 2 mm. */
    void cutWindows (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        auto input = sheet (390.0, settings (LaserOperationSettings::cut));
        const auto perRow = (int) std::ceil (std::sqrt ((double) count));
        const auto pitch = 380.0f / (float) perRow;
        for (int i = 0; i < count; ++i)
            input.outline.addRectangle (5.0f + (float) (i % perRow) * pitch, 5.0f + (float) (i / perRow) * pitch, 2.0f, 2.0f);
        input.outline.setUsingNonZeroWinding (false);
        run (state, input);
    }
}

BENCHMARK (fillDisc)->Arg (100)->Arg (50)->Unit (benchmark::kMillisecond);
BENCHMARK (cutWindows)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
