// Preparing the box scene: a box of 1, 10 and 100 sheets on the workbench at 840 px, timed
// per sheet (rasters, panels and their masks grow with the sheets; the dressing does not),
// then the three-sheet box at 840 and 3600 px. Preparation runs on the calling thread only.

#include "render/VeltraAssemblyRender_Photographer.h"

#include "../tests/render/BoxTestScenes.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    VeltraBoxScene workbenchScene()
    {
        auto scene = BoxTestScenes::litScene();
        scene.backdrop = 1;
        scene.lightFrom = 2;
        scene.tableWood = RenderTestScenes::woodGrain();
        return scene;
    }

    // Returns the mean seconds of one preparation, measured by hand so that the callers can divide
    // it by sheets or megapixels. If no scene comes back the run is marked as failed, but a time
    // is still returned.
    double secondsToPrepare (benchmark::State& state, const std::vector<VeltraAssemblyPart>& parts, int pixels,
                             int samples, bool preview)
    {
        const auto scene = workbenchScene();
        double seconds = 0.0;
        // Declared outside the loop so that the last scene is still there for the triangle count.
        std::shared_ptr<VeltraAssemblyRender::Prepared> prepared;

        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            prepared = VeltraAssemblyRender::prepareBox (parts, scene, pixels, samples, preview);
            seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        if (prepared == nullptr)
            state.SkipWithError ("no scene");
        else
            state.counters["triangles"] = (double) prepared->boxScene->triangles.size();

        return seconds / (double) state.iterations();
    }

    void prepareBoxSheets (benchmark::State& state)
    {
        const auto sheets = (int) state.range (0);
        const auto seconds = secondsToPrepare (state, BoxTestScenes::box (146, 100, sheets, 3.0, 20.0, 1.0), 840, 4, true);
        // The dressing's fixed cost is shared among the sheets, so this figure should fall from 1
        // sheet to 10 and then level out if the rest grows in step with the sheets.
        state.counters["s/sheet"] = seconds / sheets;
    }

    void prepareBoxPixels (benchmark::State& state)
    {
        const auto pixels = (int) state.range (0);
        // 840 pixels is prepared as a preview with 4 samples, and anything larger as a final
        // picture with 8. The two sizes therefore differ in more than their pixels.
        const auto final = pixels > 840;
        const auto seconds = secondsToPrepare (state, BoxTestScenes::box (146, 100, 3), pixels, final ? 8 : 4, ! final);
        // The pixel count is worked out for a 3:2 picture with pixels on its long side, not read
        // from the scene: 840 gives 0.4704 megapixels and 3600 gives 8.64.
        state.counters["s/Mpx"] = seconds / (pixels * (double) pixels / 1.5 / 1e6);
    }
}

// The time column is in milliseconds, while the s/sheet counter is in seconds.
BENCHMARK (prepareBoxSheets)->ArgName ("sheets")->Arg (1)->Arg (10)->Arg (100)
    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK (prepareBoxPixels)->ArgName ("pixels")->Arg (840)->Arg (3600)
    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

VELTRA_BENCH_MAIN_WITH_GUI()
