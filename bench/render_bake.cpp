// The box scene's light bake. Preview bakes (cells doubled, 48 rays in the last pass) of
// boxes of 1, 10 and 100 sheets print their time per panel, so growth past linear in the
// number of sheets shows; the three-sheet box's full bake runs against its preview (about
// an eighth of its cost expected: a quarter of the texels, half the rays). Everything runs
// at thread caps 1, 2, 4 and 8 with the speed-up over cap 1, and every run must give the
// buffers of its cap-1 run.

#include "render/VeltraAssemblyRender_Photographer.h"
#include "foundation/KvParallelFor.h"

#include "../tests/render/RenderTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
    using RenderTestScenes::part;
    using RenderTestScenes::rectangle;

    constexpr double boxWidth = 120.0, boxHeight = 90.0, thickness = 3.0, lightSpace = 20.0;

    /** A box of n design sheets, each with its own opening, lights behind them all. */
    std::vector<VeltraAssemblyPart> boxOfSheets (int sheets)
    {
        // The scale turns 64 x 64 picture pixels into the box's full 120 x 90.
        const juce::FillType wood (RenderTestScenes::woodGrain(), juce::AffineTransform::scale ((float) (boxWidth / 64), (float) (boxHeight / 64)));
        std::vector<VeltraAssemblyPart> parts { part (0, rectangle (0, 0, boxWidth, boxHeight), wood, 0, thickness) };
        // The back sheet takes z 0 to 3 and the lights' space 3 to 23, so design sheet i lies from
        // 23 + 3i to 26 + 3i.
        auto z = thickness + lightSpace;

        for (int i = 0; i < sheets; ++i, z += thickness)
        {
            juce::Path opening;
            // The fraction shifts each opening sideways and keeps a from 0.15 to below 0.65. The
            // left edge then stays between 10.8 and 46.8, and with a width of 42 the opening ends
            // before 88.8, inside the 120 wide sheet. Sheet 3, for example, has a = 0.26 - 0.055 =
            // 0.205 and starts at 14.76.
            const auto a = 0.15 + 0.5 * std::fmod (i * 0.37, 1.0);
            opening.addEllipse ((float) (boxWidth * a * 0.6), (float) (boxHeight * 0.2), (float) (boxWidth * 0.35), (float) (boxHeight * 0.45));
            const juce::FillType fill (juce::Colour::fromHSV ((float) std::fmod (i * 0.13, 1.0), 0.4f, 0.85f, 1.0f));
            parts.push_back (part (0, RenderTestScenes::withOpenings (rectangle (0, 0, boxWidth, boxHeight), opening), fill, z, z + thickness));
        }

        // The walls come after the loop because z is now the front of the last sheet: 53 for ten
        // sheets. The two long walls are 126 wide and cover the corners, so the side walls are
        // only as high as the box.
        parts.push_back (part (1, rectangle (-thickness, -thickness, boxWidth + 2 * thickness, thickness), wood, thickness, z));
        parts.push_back (part (1, rectangle (-thickness, boxHeight, boxWidth + 2 * thickness, thickness), wood, thickness, z));
        parts.push_back (part (1, rectangle (-thickness, 0, thickness, boxHeight), wood, thickness, z));
        parts.push_back (part (1, rectangle (boxWidth, 0, thickness, boxHeight), wood, thickness, z));
        return parts;
    }

    VeltraBoxScene litScene()
    {
        VeltraBoxScene scene;
        // The gap from 3 to 23 is the space boxOfSheets leaves between its back sheet and its
        // first design sheet. Both are built from the same constants and must stay in step.
        scene.lightGaps = { { thickness, thickness + lightSpace, 0.0 } };
        return scene;
    }

    // Joins the buffers in panel order, so that one vector comparison covers them all, exactly and
    // without a tolerance.
    std::vector<float> buffersOf (const VeltraAssemblyRender::Photographer& scene)
    {
        std::vector<float> all;

        for (const auto& panel : scene.panels)
            for (const auto& buffer : panel.buffers)
                all.insert (all.end(), buffer.begin(), buffer.end());

        return all;
    }

    struct CapOneRun
    {
        std::vector<float> buffers;
        double seconds = 0.0;
    };

    // Each cap is a benchmark run of its own, so the cap-1 results are kept here between runs,
    // under the key of the box that was baked.
    std::map<std::string, CapOneRun> capOneRuns;
    std::map<int, double> threeSheetPreviewSeconds;

    // Bakes one box at one cap and compares it with the cap-1 run stored under the same key. Boxes
    // or settings that give different buffers therefore need different keys.
    void bakeOnce (benchmark::State& state, const std::string& key, const std::vector<VeltraAssemblyPart>& parts,
                   int pixelSize, int samples, bool preview)
    {
        const auto cap = (int) state.range (1);
        setRenderThreadLimit (cap);
        const auto prepared = VeltraAssemblyRender::prepareBox (parts, litScene(), pixelSize, samples, preview);

        if (prepared == nullptr)
        {
            state.SkipWithError ("the box could not be prepared");
            return;
        }

        auto& scene = *prepared->boxScene;
        // Done before the loop, so that seconds covers the bake alone.
        VeltraAssemblyRender::prepareRasters (VeltraAssemblyRender::distinctRasters (scene.layers));
        double seconds = 0.0;

        for (auto _ : state)
        {
            // Timed by hand as well, because the speed-up and the time per panel are worked out
            // below from this number.
            const auto start = juce::Time::getMillisecondCounterHiRes();
            scene.bake();
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        seconds /= (double) state.iterations();
        auto buffers = buffersOf (scene);

        // Cap 1 stores the reference and the other caps must match it exactly. A cap run without
        // its cap-1 run, through a benchmark filter for instance, ends in the error too. The count
        // is tested first, since operator[] would add an empty entry.
        if (cap == 1)
            capOneRuns[key] = { std::move (buffers), seconds };
        else if (capOneRuns.count (key) == 0 || buffers != capOneRuns[key].buffers)
            state.SkipWithError ("the buffers differ from the cap-1 bake");

        size_t texels = 0;

        for (const auto& panel : scene.panels)
            texels += panel.mask.size();

        // Without a cap-1 time the speed-up is reported as 0. With 8 s at cap 1 and 2 s at cap 4
        // it is 4.
        const auto one = capOneRuns.count (key) != 0 ? capOneRuns[key].seconds : 0.0;
        state.counters["panels"] = (double) scene.panels.size();
        state.counters["texels"] = (double) texels;
        state.counters["ms/panel"] = 1000.0 * seconds / (double) std::max<size_t> (1, scene.panels.size());
        // Must be read before the limit is reset below, or it would not show this run's cap.
        state.counters["threads"] = parallelThreadCount (1 << 20);
        state.counters["speed-up"] = one > 0 ? one / seconds : 0.0;

        // The preview's time waits here for the full bake at the same cap. A preview of 1 s
        // against a full bake of 8 s gives 0.125, the expected eighth.
        if (key == "3 preview")
            threeSheetPreviewSeconds[cap] = seconds;
        else if (key == "3 full" && threeSheetPreviewSeconds.count (cap) != 0)
            state.counters["preview/full"] = threeSheetPreviewSeconds[cap] / seconds;

        setRenderThreadLimit (0);
    }

    void previewBake (benchmark::State& state)
    {
        const auto sheets = (int) state.range (0);
        // Keys such as "10 sheets" cannot clash with the "3 full" and "3 preview" of
        // threeSheetBake.
        bakeOnce (state, std::to_string (sheets) + " sheets", boxOfSheets (sheets), 840, 4, true);
    }

    /** The three-sheet box's preview (0) and full bake (1). */
    void threeSheetBake (benchmark::State& state)
    {
        const auto full = state.range (0) != 0;
        bakeOnce (state, full ? "3 full" : "3 preview", RenderTestScenes::threeSheetBox(), full ? 2400 : 840, full ? 8 : 4, ! full);
    }
}

// Cap 1 must stay first in the list, as the later caps are checked against it. Real time is used
// because the bake's work is spread over threads.
BENCHMARK (previewBake)->ArgNames ({ "sheets", "cap" })->ArgsProduct ({ { 1, 10, 100 }, { 1, 2, 4, 8 } })
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
// The 0 stands before the 1, so at each cap the preview runs before the full bake that needs its
// time.
BENCHMARK (threeSheetBake)->ArgNames ({ "full", "cap" })->ArgsProduct ({ { 0, 1 }, { 1, 2, 4, 8 } })
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
