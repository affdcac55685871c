// The vectorize wizard's preview worker on synthetic photos.
//
// previewPerMegapixel/<kilopixels>: a photo of 0.12, 1.2 and 12 megapixels loaded from a
// PNG file, its settings suggested and traced (a cold preview), timed from submitting the
// job to its result; the counter ms_per_mp is the time per megapixel.
//
// previewAt12MP: the 4000 x 3000 photo; the counters give, in milliseconds,
//  - cold_ms: loading, suggestion and trace, from submit to result;
//  - warm_ms: a Colors change on the loaded picture (input and analysis reused);
//  - change_mid_run_ms: a change submitted halfway through a warm run until its result,
//    which includes stopping the stale run;
//  - bare_cold_ms / bare_warm_ms: VeltraVectorizer::trace on the same input without and
//    with the analysis cache, for comparison;
//  - longest_stall_ms: the longest the wizard's timer waits on the worker (taking the
//    result or submitting a job) while a run is going on.

#include "vectorize/wizard/VeltraVectorizeWizard_Worker.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;
    using Worker = VeltraVectorizeWizard::Worker;

    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** Smooth colour fields with soft disks and a little noise, standing in for a photograph. */
    juce::Image syntheticPhoto (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Random random (99);
        struct Spot { float x, y, r; juce::Colour colour; };
        std::vector<Spot> spots;
        for (int i = 0; i < 40; ++i)
            spots.push_back ({ random.nextFloat() * (float) width, random.nextFloat() * (float) height,
                               (0.03f + 0.08f * random.nextFloat()) * (float) juce::jmax (width, height),
                               juce::Colour::fromHSV (random.nextFloat(), 0.4f + 0.5f * random.nextFloat(), 0.3f + 0.7f * random.nextFloat(), 1.0f) });

        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        juce::Random noise (7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto colour = juce::Colour::fromFloatRGBA ((float) x / (float) width, 0.5f + 0.3f * std::sin ((float) y * 6.0f / (float) height),
                                                           (float) y / (float) height, 1.0f);
                for (const auto& s : spots)
                {
                    const float dx = (float) x - s.x, dy = (float) y - s.y;
                    if (std::abs (dx) < s.r && std::abs (dy) < s.r && dx * dx + dy * dy < s.r * s.r)
                        colour = s.colour;
                }
                const int n = noise.nextInt (9) - 4;
                auto* p = data.getPixelPointer (x, y);
                p[0] = (juce::uint8) juce::jlimit (0, 255, colour.getBlue() + n);
                p[1] = (juce::uint8) juce::jlimit (0, 255, colour.getGreen() + n);
                p[2] = (juce::uint8) juce::jlimit (0, 255, colour.getRed() + n);
                p[3] = 255;
            }
        return image;
    }

    juce::File photoFile (int width, int height)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("veltra-wizard-bench-" + juce::String (width) + "x" + juce::String (height) + ".png");
        if (! file.existsAsFile())
        {
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (syntheticPhoto (width, height), out);
        }
        return file;
    }

    /** Submits the job and waits for its result, timing the timer's own work on the way. */
    std::unique_ptr<PreviewResult> run (Worker& worker, std::unique_ptr<PreviewJob> job, double* longestStall = nullptr)
    {
        worker.setGeneration (job->generation);
        auto start = Clock::now();
        worker.submitJob (std::move (job));
        if (longestStall != nullptr)
            *longestStall = juce::jmax (*longestStall, msSince (start));

        for (;;)
        {
            start = Clock::now();
            auto result = worker.takeResult();
            if (longestStall != nullptr)
                *longestStall = juce::jmax (*longestStall, msSince (start));
            if (result != nullptr)
                return result;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::unique_ptr<PreviewJob> loadJob (const juce::File& file, juce::int32 generation)
    {
        auto job = std::make_unique<PreviewJob>();
        job->pendingFile = file.getFullPathName();
        job->generation = generation;
        job->suggestMode = 1;
        return job;
    }

    std::unique_ptr<PreviewJob> traceJob (const PreviewResult& loaded, juce::int32 generation, int colours)
    {
        auto job = std::make_unique<PreviewJob>();
        job->image = loaded.image;
        job->settings = loaded.settings;
        job->settings.colors = colours;
        job->generation = generation;
        return job;
    }

    void previewPerMegapixel (benchmark::State& state)
    {
        const auto pixels = (double) state.range (0) * 1000.0;
        const int width = (int) std::lround (std::sqrt (pixels * 4.0 / 3.0));
        const int height = (int) std::lround (width * 0.75);
        const auto file = photoFile (width, height);
        Worker worker;
        juce::int32 generation = 0;
        double total = 0.0;
        int runs = 0;

        for (auto _ : state)
        {
            worker.discardAll();
            const auto start = Clock::now();
            auto result = run (worker, loadJob (file, ++generation));
            const auto elapsed = msSince (start);
            state.SetIterationTime (elapsed / 1000.0);
            if (! result->trace->hasPieces())
            {
                state.SkipWithError (result->trace->error.toRawUTF8());
                break;
            }
            total += elapsed;
            ++runs;
        }
        if (runs > 0)
            state.counters["ms_per_mp"] = total / runs / (width * (double) height / 1.0e6);
    }

    void previewAt12MP (benchmark::State& state)
    {
        const auto file = photoFile (4000, 3000);
        double cold = 0.0, warm = 0.0, midRun = 0.0, bareCold = 0.0, bareWarm = 0.0, stall = 0.0;
        int runs = 0;

        for (auto _ : state)
        {
            Worker worker;
            juce::int32 generation = 0;

            auto start = Clock::now();
            const auto loaded = run (worker, loadJob (file, ++generation), &stall);
            cold += msSince (start);
            if (! loaded->trace->hasPieces())
            {
                state.SkipWithError (loaded->trace->error.toRawUTF8());
                break;
            }

            start = Clock::now();
            run (worker, traceJob (*loaded, ++generation, loaded->settings.colors == 8 ? 6 : 8), &stall);
            const auto warmRun = msSince (start);
            warm += warmRun;

            // A change halfway through a warm run.
            worker.setGeneration (++generation);
            worker.submitJob (traceJob (*loaded, generation, 5));
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (warmRun * 0.5));
            start = Clock::now();
            run (worker, traceJob (*loaded, ++generation, 7), &stall);
            midRun += msSince (start);

            const auto never = [] { return false; };
            std::shared_ptr<VeltraVectorizer::Analysis> cache;
            start = Clock::now();
            VeltraVectorizer::trace (loaded->image, loaded->settings, never, &cache);
            bareCold += msSince (start);
            auto changed = loaded->settings;
            changed.colors = changed.colors == 8 ? 6 : 8;
            start = Clock::now();
            VeltraVectorizer::trace (loaded->image, changed, never, &cache);
            const auto bareWarmRun = msSince (start);
            bareWarm += bareWarmRun;

            state.SetIterationTime (warmRun / 1000.0);
            ++runs;
        }

        if (runs > 0)
        {
            state.counters["cold_ms"] = cold / runs;
            state.counters["warm_ms"] = warm / runs;
            state.counters["change_mid_run_ms"] = midRun / runs;
            state.counters["bare_cold_ms"] = bareCold / runs;
            state.counters["bare_warm_ms"] = bareWarm / runs;
            state.counters["longest_stall_ms"] = stall;
        }
    }
}

BENCHMARK (previewPerMegapixel)->Arg (120)->Arg (1200)->Arg (12000)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (previewAt12MP)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);

// The worker's thread and events are framework objects, counted for leaks at shutdown.
VELTRA_BENCH_MAIN_WITH_GUI()
