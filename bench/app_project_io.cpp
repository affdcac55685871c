// Saving and opening a project whose canvas holds 0.24, 2.4 and 24 megapixels (the largest
// 6000 x 4000) under ten design layers. Each run reports the time per canvas megapixel; a
// figure that grows with the size shows a step that does more than read or write the pixels.

#include "AppBenchSupport.h"
#include "app/VeltraStudioApp.h"
#include "foundation/KvImageRgbaBytes.h"

#include <benchmark/benchmark.h>

namespace
{
    using AppBench::QuietDialogs;

    // Indexed by the benchmark argument, so DenseRange (0, 2) below must change with the length of
    // this array. The height is two thirds of the width, rounded down: 600 x 400, 1897 x 1264 and
    // 6000 x 4000.
    const int widths[] = { 600, 1897, 6000 };

    std::unique_ptr<VeltraStudioAppComponent> projectOfWidth (int width)
    {
        auto app = std::make_unique<VeltraStudioAppComponent> (std::make_unique<QuietDialogs>(), juce::File());

        NewProjectRequest request;
        request.widthPixels = width;
        request.heightPixels = width * 2 / 3;
        app->createBlankProject (request, VeltraDocument());

        // A photo-like canvas: smooth gradients with fine noise, so compression has real work.
        auto& canvas = *app->canvasImage();
        // The fixed seed paints the same canvas on each run, so times and file sizes can be
        // compared between runs.
        juce::Random random (1);

        // Each pixel is packed with 0xff in the low byte. The next two bytes get noise of 0 to 5,
        // and the top byte stays a plain gradient. The masks wrap large values so they cannot
        // spill into the next byte: at x = 2047 with noise 3, 255 + 3 = 258 becomes 2.
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                canvas.setPixel (x, y, 0xffu | (std::uint32_t) ((x / 8 + random.nextInt (6)) & 0xff) << 8
                                             | (std::uint32_t) ((y / 8 + random.nextInt (6)) & 0xff) << 16
                                             | (std::uint32_t) (((x + y) / 16) & 0xff) << 24);

        AppBench::addDesignLayers (*app, 10);
        return app;
    }

    // Repeats the integer rounding of projectOfWidth, so the divisor matches the real canvas: 1897
    // gives 1264 rows and about 2.398 megapixels.
    double megapixels (int width)   { return (double) width * (double) (width * 2 / 3) / 1.0e6; }

    juce::File benchFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veltra-project-bench");
        folder.createDirectory();
        return folder;
    }

    // The project is built before the loop, so only writeProjectFile is timed.
    void saveProject (benchmark::State& state)
    {
        const auto width = widths[state.range (0)];
        auto app = projectOfWidth (width);
        const auto file = benchFolder().getChildFile ("save-" + juce::String (width) + ".vxp");

        for (auto _ : state)
            if (! app->writeProjectFile (file))
                state.SkipWithError ("the project could not be saved");

        state.counters["ms_per_megapixel"] = VeltraBench::perUnit (megapixels (width) * 1.0e-3);
        // Read after the loop, so this is the size left by the last save.
        state.counters["bytes"] = (double) file.getSize();
    }

    void openProject (benchmark::State& state)
    {
        const auto width = widths[state.range (0)];
        const auto file = benchFolder().getChildFile ("open-" + juce::String (width) + ".vxp");
        // Written once before timing starts; the temporary app is destroyed at the end of this
        // statement, leaving only its file for the loop.
        projectOfWidth (width)->writeProjectFile (file);

        for (auto _ : state)
        {
            // A new component for each pass keeps an already open project from affecting the next;
            // its construction and destruction count in the time.
            VeltraStudioAppComponent app (std::make_unique<QuietDialogs>(), juce::File());
            app.openProject (file);

            if (app.canvasImage() == nullptr)
                state.SkipWithError ("the project could not be opened");
        }

        state.counters["ms_per_megapixel"] = VeltraBench::perUnit (megapixels (width) * 1.0e-3);
    }
}

BENCHMARK (saveProject)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (openProject)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return AppBench::runBenchmarks (argc, argv);
}
