// Cost of the factory preset installer: the first start, which writes every category, and
// every later start, which only finds that each category is there and must stay cheap.
// The pack holds 10, 100 or 1,000 presets of 20 kB each, ten to a category.

#include "presets/PresetInstaller.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    // The counts in this file are multiples of ten, so the categories hold exactly count presets.
    // A count of 25 would make three categories and 30 presets, and the check at the end of
    // runStart would fail.
    constexpr int presetsPerCategory = 10;
    constexpr size_t presetBytes = 20 * 1024;

    // A factory pack held in memory. The functions pack() hands out capture this, so a BenchPack
    // must stay alive and in place for as long as its Pack is used.
    struct BenchPack
    {
        explicit BenchPack (int presetCount)
        {
            // Category numbers run on across the groups: i = 110 gives "Group 1/Category 11", and
            // 1,000 presets give 100 categories in ten groups.
            for (int i = 0; i < presetCount; i += presetsPerCategory)
                groups.add ("EffectPresets/Group " + juce::String (i / 100) + "/Category " + juce::String (i / presetsPerCategory));

            for (int i = 0; i < presetsPerCategory; ++i)
            {
                items.add ("Preset " + juce::String (i) + ".pre");
                items.add ("Preset " + juce::String (i) + ".png");    // pictures are not installed
            }

            bytes.setSize (presetBytes, true);
        }

        PresetInstaller::Pack pack() const
        {
            PresetInstaller::Pack p;
            p.groupNames = [this] { return groups; };
            p.itemNames = [this] (const juce::String&) { return items; };
            // Returns a copy of the 20 kB block, so the copying is part of the time measured.
            p.itemMemory = [this] (const juce::String&, const juce::String&) { return bytes; };
            return p;
        }

        juce::StringArray groups, items;
        juce::MemoryBlock bytes;
    };

    void runStart (benchmark::State& state, bool first)
    {
        const auto count = (int) state.range (0);
        const BenchPack source (count);
        const auto pack = source.pack();
        const juce::TemporaryFile scratch;
        const auto folder = scratch.getFile().getChildFile ("EffectPresets");
        int installed = 0;

        // A later start needs a folder that is already filled, so one install runs here, before
        // the timing.
        if (! first)
            PresetInstaller::installFactoryPresets (folder, pack, &installed);

        for (auto _ : state)
        {
            if (first)
            {
                // Each first start must find no folder. Removing the previous one is kept out of
                // the time.
                state.PauseTiming();
                folder.deleteRecursively();
                state.ResumeTiming();
            }

            PresetInstaller::moveLoosePresetsToUserPresets (folder);
            PresetInstaller::installFactoryPresets (folder, pack, &installed);
            benchmark::DoNotOptimize (installed);
        }

        // Only the last iteration's number is seen here, which relies on each call setting
        // installed afresh. It also shows that the pictures were left out: counting them would
        // give 20 for a pack of 10.
        if (installed != (first ? count : 0))
            state.SkipWithError ("the installer did not install what it should have");

        state.counters["per_preset"] = VeltraBench::perUnit ((double) count);
        // The scratch path has become a directory with contents, which TemporaryFile's own
        // deletion does not remove.
        folder.getParentDirectory().deleteRecursively();
    }

    void firstStart (benchmark::State& state)   { runStart (state, true); }
    void laterStart (benchmark::State& state)   { runStart (state, false); }
}

BENCHMARK (firstStart)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (laterStart)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
VELTRA_BENCH_MAIN()
