// Changing one design layer's setting on a 2200 x 1556 preview under three design layers,
// then refreshing a dirty square of 70, 220 and 700 pixels a side (about 10x more pixels
// each time), against compositing the whole preview after the same change. Each run
// reports the pixels composited per change and the time per composited pixel; a partial
// refresh should cost in proportion to its pixels, not to the preview's.

#include "AppBenchSupport.h"
#include "app/VeltraStudioApp.h"
#include "foundation/KvImageRgbaBytes.h"

#include <benchmark/benchmark.h>

namespace
{
    const int sides[] = { 70, 220, 700 };

    struct Project
    {
        std::unique_ptr<VeltraStudioAppComponent> app;
        VeltraEffect* changed = nullptr;
    };

    Project makeProject()
    {
        Project project;
        project.app = std::make_unique<VeltraStudioAppComponent> (std::make_unique<AppBench::QuietDialogs>(), juce::File());
        auto& app = *project.app;

        NewProjectRequest request;
        request.widthPixels = 2200;
        request.heightPixels = 1556;
        VeltraDocument document;
        document.widthMM = 2200 * 25.4 / 150.0;
        document.heightMM = 1556 * 25.4 / 150.0;
        app.createBlankProject (request, document);

        project.changed = AppBench::addDesignLayers (app, 3);

        app.refreshWholePreview();
        app.refreshPreviewNow();
        return project;
    }

    void changeSetting (Project& project, int step)
    {
        project.changed->setFillColour (step % 2 == 0 ? 0xff8a5a2bu : 0xff2b5a8au);
        project.changed->setNeedsRender (true);
        project.app->getLayerManager().invalidateFrom (project.changed, false);
    }

    double compositedPixels (const KvPixelRect& r)
    {
        return (double) (r.right - r.left + 1) * (double) (r.bottom - r.top + 1);
    }

    void partialRefresh (benchmark::State& state)
    {
        auto project = makeProject();
        const auto side = sides[state.range (0)];
        const KvPixelRect square { 800.0f, 400.0f, 800.0f + (float) side - 1.0f, 400.0f + (float) side - 1.0f };
        int step = 0;

        for (auto _ : state)
        {
            changeSetting (project, step++);
            project.app->refreshPreviewRect (square);
            project.app->refreshPreviewNow();
        }

        const auto pixels = compositedPixels (project.app->getLastCompositedRect());
        state.counters["pixels_per_change"] = pixels;
        state.counters["ns_per_pixel"] = VeltraBench::perUnit (pixels * 1.0e-9);
    }

    void wholeRefresh (benchmark::State& state)
    {
        auto project = makeProject();
        int step = 0;

        for (auto _ : state)
        {
            changeSetting (project, step++);
            project.app->refreshWholePreview();
            project.app->refreshPreviewNow();
        }

        const auto pixels = compositedPixels (project.app->getLastCompositedRect());
        state.counters["pixels_per_change"] = pixels;
        state.counters["ns_per_pixel"] = VeltraBench::perUnit (pixels * 1.0e-9);
    }
}

BENCHMARK (partialRefresh)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeRefresh)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return AppBench::runBenchmarks (argc, argv);
}
