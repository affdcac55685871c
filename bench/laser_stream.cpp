// Streaming G-code to a GRBL controller over the serial port: the fake controller on a
// pseudo-terminal takes bytes at 115,200 baud and executes moves in no time, so the host's
// flow control is all that limits the rate. Lines of about 30 bytes; the wire allows
// 11,520 / (L + 1) lines a second. time_per_line should stay flat across the sizes, and
// wire_ratio (lines a second while streaming over the wire limit) near 1.

#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialDriver.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    VeltraLaserFrame::Plan planOf (int lines, double& averageBytes)
    {
        VeltraLaserFrame::Plan plan;
        plan.width = plan.height = 100.0;
        plan.isSheet = true;
        size_t bytes = 0;
        for (int i = 0; i < lines; ++i)
        {
            // "G1 X12.345 Y67.890 S400 F3000": 29 characters.
            const juce::String line = juce::String::formatted ("G1 X%06.3f Y%06.3f S400 F3000", 10.0 + (i % 89) * 0.987,
                                                                10.0 + (i % 83) * 1.013);
            bytes += (size_t) line.length();
            plan.gcode << line << "\n";
        }
        averageBytes = (double) bytes / lines;
        return plan;
    }

    void streamLines (benchmark::State& state)
    {
        const int lines = (int) state.range (0);
        double lineBytes = 0.0;
        const auto plan = planOf (lines, lineBytes);
        const double wireLimit = FakeGrbl::bytesPerSecond / (lineBytes + 1.0);
        double streamingSeconds = 0.0, runs = 0.0;

        for (auto _ : state)
        {
            FakeGrbl::Options options;
            options.speedFactor = 0.0;
            // A board that boots quickly ends the driver's wait for its banner.
            options.resetOnOpenMs = 50.0;
            FakeGrbl grbl (options);
            double streamingFrom = 0.0;
            juce::String finished;
            VeltraLaserSerial::runPort (grbl.devicePath(), plan, [] { return false; },
                                        [&] (const VeltraLaserFrame::Update& update)
                                        {
                                            if (update.message.startsWith ("Processing sheet") && streamingFrom == 0.0)
                                                streamingFrom = juce::Time::getMillisecondCounterHiRes();
                                            if (update.finished)
                                                finished = update.message;
                                        });
            if (finished != "Sheet finished. Device is idle." || grbl.gcodeLinesAccepted() != lines
                || grbl.overflowedBytes() != 0)
            {
                state.SkipWithError (("stream failed: " + finished).toRawUTF8());
                return;
            }
            streamingSeconds += (grbl.lastLineTakenAtMs() - streamingFrom) / 1000.0;
            runs += 1.0;
        }

        const double linesPerSecond = lines * runs / streamingSeconds;
        state.counters["line_bytes"] = lineBytes + 1.0;
        state.counters["lines_per_s"] = linesPerSecond;
        state.counters["wire_limit"] = wireLimit;
        state.counters["wire_ratio"] = linesPerSecond / wireLimit;
        state.counters["time_per_line"] = benchmark::Counter ((double) lines * (double) state.iterations(),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (streamLines)->Arg (20)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

VELTRA_BENCH_MAIN()
