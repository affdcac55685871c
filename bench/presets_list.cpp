// Cost of showing a preset folder in the preset list, for folders of 10, 100 and 1,000
// presets: the message thread's share of a rebuild when pictures are decoded in the
// background, the same rebuild decoding every picture inline (as the list once did), and
// the time until every thumbnail shows. Pictures are decoded cold (the cache is emptied).

#include "presets/PresetFile.h"
#include "presets/lists/PresetImageList.h"
#include "presets/lists/PresetThumbnailLoader.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{
    class FolderList final : public PresetImageListCategory
    {
    public:
        explicit FolderList (juce::File folderToList) : PresetImageListCategory ({}), listed (std::move (folderToList)) {}

        juce::String getPresetFolder (const juce::String&) override         { return listed.getFullPathName() + "/"; }
        juce::String getLayerPresetFolder (const juce::String&) override    { return listed.getChildFile ("none").getFullPathName() + "/"; }

        juce::File listed;
    };

    /** A folder of count copies of one preset with its 400 x 400 picture, made once per size. */
    const juce::File& folderOf (int count)
    {
        static juce::TemporaryFile root;
        static std::map<int, juce::File> folders;

        if (auto found = folders.find (count); found != folders.end())
            return found->second;

        auto folder = root.getFile().getChildFile (juce::String (count));
        folder.createDirectory();

        PresetFile::SaveRequest request;
        request.folder = folder;
        request.name = "Preset 0";
        request.payload.setString ("layerCount", "0");
        PresetFile::save (request);

        const auto first = PresetFile::fileFor (folder, "Preset 0", false);
        for (int i = 1; i < count; ++i)
            first.copyFileTo (PresetFile::fileFor (folder, "Preset " + juce::String (i), false));

        return folders[count] = folder;
    }

    bool everyThumbnailShows (const PresetImageList& list)
    {
        for (auto* button : list.getButtons())
            if (button->getNormalImage().isNull())
                return false;
        return true;
    }

    void perPreset (benchmark::State& state, int count)
    {
        state.counters["per_preset"] = VeltraBench::perUnit ((double) count);
    }

    enum class Mode { background, inline_, untilShown };

    void rebuild (benchmark::State& state, Mode mode)
    {
        const auto count = (int) state.range (0);
        FolderList list (folderOf (count));
        list.setSize (1200, 152);

        for (auto _ : state)
        {
            state.PauseTiming();
            PresetThumbnailLoader::clearCache();
            state.ResumeTiming();

            list.rebuild();

            if (mode == Mode::inline_)
                for (auto* button : list.getButtons())
                    button->setThumbnail (PresetThumbnailLoader::decode (juce::File (button->presetPath), {}));

            if (mode == Mode::untilShown)
                while (! everyThumbnailShows (list))
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            state.PauseTiming();
            // Let the background loader finish outside the timing, so iterations do not overlap.
            while (list.arePicturesLoading())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.ResumeTiming();
        }

        if (list.getButtons().size() != count)
            state.SkipWithError ("the list did not show every preset");

        perPreset (state, count);
    }

    void messageThreadWithBackgroundLoader (benchmark::State& state)    { rebuild (state, Mode::background); }
    void messageThreadDecodingInline (benchmark::State& state)          { rebuild (state, Mode::inline_); }
    void untilEveryThumbnailShows (benchmark::State& state)             { rebuild (state, Mode::untilShown); }
}

BENCHMARK (messageThreadWithBackgroundLoader)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (messageThreadDecodingInline)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (untilEveryThumbnailShows)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
