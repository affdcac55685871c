// Cost of the preset bar over 10, 100 and 1,000 presets in 3 groups of two categories:
// scanning the folders, building the bar the first time (cold), and a refresh whose
// folder signature did not change (a preset saved or deleted). Time per preset.

#include "layers/PresetFolders.h"
#include "presets/PresetFile.h"
#include "presets/bar/PresetManagerCategory.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
    const char* const groupNames[] = { "Nature", "People", "Things" };

    /** The effect presets folder holding count presets spread over the groups' first categories. */
    void makeFolders (int count)
    {
        static int made = -1;

        if (made == count)
            return;

        const auto root = PresetFolders::effectPresetsFolder();
        root.deleteRecursively();

        for (auto* group : groupNames)
            for (auto* category : { "One", "Two" })
                root.getChildFile (group).getChildFile (category).createDirectory();

        PresetFile::SaveRequest request;
        request.folder = root.getChildFile ("Nature/One");
        request.name = "Preset 0";
        request.payload.setString ("layerCount", "0");
        PresetFile::save (request);

        const auto first = PresetFile::fileFor (request.folder, "Preset 0", false);

        for (int i = 1; i < count; ++i)
            first.copyFileTo (PresetFile::fileFor (root.getChildFile (groupNames[i % 3]).getChildFile ("One"),
                                                   "Preset " + juce::String (i), false));

        made = count;
    }

    void perPreset (benchmark::State& state, int count)
    {
        state.counters["per_preset"] = VeltraBench::perUnit ((double) count);
    }

    /** Lets the list's picture loader finish, outside the timing. */
    void drain (PresetManager& bar)
    {
        while (bar.getPresetImageList() != nullptr && bar.getPresetImageList()->arePicturesLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    void scanFolders (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        makeFolders (count);
        PresetManagerCategory bar;

        for (auto _ : state)
            benchmark::DoNotOptimize (bar.scanFolders());

        perPreset (state, count);
    }

    void refreshColdBuild (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        makeFolders (count);

        for (auto _ : state)
        {
            PresetManagerCategory bar;
            bar.setBounds (0, 0, 1200, 155);
            bar.refreshPresets();

            state.PauseTiming();
            drain (bar);
            state.ResumeTiming();
        }

        perPreset (state, count);
    }

    void refreshUnchangedSignature (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        makeFolders (count);
        PresetManagerCategory bar;
        bar.setBounds (0, 0, 1200, 155);
        bar.refreshPresets();
        drain (bar);

        for (auto _ : state)
        {
            bar.refreshPresets();

            state.PauseTiming();
            drain (bar);
            state.ResumeTiming();
        }

        if (bar.getPresetImageList()->getPresetPaths().isEmpty())
            state.SkipWithError ("the bar listed no presets");

        perPreset (state, count);
    }
}

BENCHMARK (scanFolders)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshColdBuild)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (refreshUnchangedSignature)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The bar reads the user's effect presets folder: a scratch home stands in for it.
    const VeltraBench::ScratchHome home;

    if (! home.isReady())
        return 1;

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = VeltraBench::runBenchmarks (argc, argv);
    }

    return result;
}
