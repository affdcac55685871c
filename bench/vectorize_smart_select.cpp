// Smart Select on a 1600 x 1200 synthetic photograph (a speckled disc on a speckled
// ground), at the working details 512, 1024 and 1600 (about 0.26, 1 and 2.5 megapixels
// of working grid). Every benchmark prints its time per working pixel.
//
// fresh:         no cached analysis: resampling, labels, the two global cuts, the strokes.
// refine:        the analysis cached, one more Smart Keep stroke, as after a release.
// bareGrabCut:   cv::grabCut alone on the same grid and labels, 1 + 1 iterations.
// cancelWait:    the cancel is asked for just as the first global cut starts; the time
//                until smartSelect returns is the longest wait the wizard sees, since a
//                graph cut cannot be stopped midway.

#include "vectorize/VeltraVectorizer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>

namespace
{
    using Clock = std::chrono::steady_clock;
    using Stroke = VeltraVectorizer::SmartStroke;

    const juce::Rectangle<float> box (0.1f, 0.1f, 0.8f, 0.8f);
    const juce::Rectangle<float> whole (0.0f, 0.0f, 1.0f, 1.0f);

    const juce::Image& photograph()
    {
        static const juce::Image image = []
        {
            juce::Image result (juce::Image::ARGB, 1600, 1200, true);
            juce::Random random (7);
            juce::Image::BitmapData data (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < 1200; ++y)
                for (int x = 0; x < 1600; ++x)
                {
                    const float dx = (float) x - 820.0f, dy = (float) y - 580.0f;
                    const int n = random.nextInt (40);
                    data.setPixelColour (x, y, dx * dx + dy * dy < 380.0f * 380.0f
                                                   ? juce::Colour ((juce::uint8) (180 + n), (juce::uint8) (60 + n / 2), 50)
                                                   : juce::Colour ((juce::uint8) (50 + n), (juce::uint8) (120 + n), (juce::uint8) (90 + n / 2)));
                }

            return result;
        }();
        return image;
    }

    Stroke stroke (std::vector<juce::Point<float>> points, bool keep)
    {
        Stroke s;
        s.points = std::move (points);
        s.keep = keep;
        return s;
    }

    const std::vector<Stroke>& hints()
    {
        static const std::vector<Stroke> strokes { stroke ({ { 0.5f, 0.5f }, { 0.55f, 0.45f } }, true),
                                                   stroke ({ { 0.15f, 0.15f }, { 0.25f, 0.12f } }, false) };
        return strokes;
    }

    VeltraVectorizer::SmartSelectResult select (const std::vector<Stroke>& strokes, int detail,
                                                const VeltraVectorizer::CancelCallback& cancel,
                                                std::shared_ptr<VeltraVectorizer::SmartAnalysis>* cache)
    {
        return VeltraVectorizer::smartSelect (photograph(), box, whole, {}, strokes, false, detail, cancel, cache);
    }

    std::shared_ptr<VeltraVectorizer::SmartAnalysis> analysisFor (int detail)
    {
        std::shared_ptr<VeltraVectorizer::SmartAnalysis> cache;
        select (hints(), detail, [] { return false; }, &cache);
        return cache;
    }

    void perPixel (benchmark::State& state, const cv::Mat& colours)
    {
        state.counters["grid_px"] = (double) colours.total();
        state.counters["time_per_px"] = VeltraBench::perUnit ((double) colours.total());
    }

    void fresh (benchmark::State& state)
    {
        const int detail = (int) state.range (0);
        const auto grid = analysisFor (detail);

        for (auto _ : state)
            benchmark::DoNotOptimize (select (hints(), detail, [] { return false; }, nullptr));

        perPixel (state, grid->colours);
    }

    void refine (benchmark::State& state)
    {
        const int detail = (int) state.range (0);
        auto cache = analysisFor (detail);
        const auto grid = cache;
        auto strokes = hints();
        strokes.push_back (stroke ({ { 0.6f, 0.6f }, { 0.62f, 0.66f } }, true));

        for (auto _ : state)
            benchmark::DoNotOptimize (select (strokes, detail, [] { return false; }, &cache));

        perPixel (state, grid->colours);
    }

    void bareGrabCut (benchmark::State& state)
    {
        const auto grid = analysisFor ((int) state.range (0));
        const auto& colours = grid->colours;

        // The box inside as probable subject, its margin as background.
        cv::Mat labels (colours.size(), CV_8UC1, cv::Scalar (cv::GC_BGD));
        const cv::Rect inside (colours.cols / 10, colours.rows / 10, colours.cols * 8 / 10, colours.rows * 8 / 10);
        labels (inside).setTo (cv::GC_PR_FGD);

        for (auto _ : state)
        {
            cv::Mat mask = labels.clone(), background, subject;
            cv::grabCut (colours, mask, cv::Rect(), background, subject, 1, cv::GC_INIT_WITH_MASK);
            cv::grabCut (colours, mask, cv::Rect(), background, subject, 1, cv::GC_EVAL);
            benchmark::DoNotOptimize (mask.data);
        }

        perPixel (state, colours);
    }

    void cancelWait (benchmark::State& state)
    {
        const int detail = (int) state.range (0);
        const auto grid = analysisFor (detail);

        // Polls before the first global cut: the start, each row of the new analysis, each
        // stroke, each row of the labels, and the one just before the cut.
        const int rows = grid->colours.rows;
        const int beforeCut = 1 + rows + (int) hints().size() + rows + 1;

        double waited = 0.0;
        for (auto _ : state)
        {
            int polls = 0;
            Clock::time_point asked;
            const auto result = select (hints(), detail, [&]
            {
                if (++polls == beforeCut)
                    asked = Clock::now();
                return polls > beforeCut;
            }, nullptr);

            const double seconds = std::chrono::duration<double> (Clock::now() - asked).count();
            state.SetIterationTime (seconds);
            waited += seconds;

            if (! result.cancelled)
                state.SkipWithError ("the run was not cancelled");
        }

        state.counters["wait_ms"] = benchmark::Counter (1000.0 * waited, benchmark::Counter::kAvgIterations);
        perPixel (state, grid->colours);
    }
}

BENCHMARK (fresh)->ArgName ("detail")->Arg (512)->Arg (1024)->Arg (1600)->Unit (benchmark::kMillisecond);
BENCHMARK (refine)->ArgName ("detail")->Arg (512)->Arg (1024)->Arg (1600)->Unit (benchmark::kMillisecond);
BENCHMARK (bareGrabCut)->ArgName ("detail")->Arg (512)->Arg (1024)->Arg (1600)->Unit (benchmark::kMillisecond);
BENCHMARK (cancelWait)->ArgName ("detail")->Arg (512)->Arg (1024)->Arg (1600)->UseManualTime()->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
