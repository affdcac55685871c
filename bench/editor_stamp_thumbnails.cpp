// Stamp thumbnails for 10, 100 and 1,000 shapes: drawn cold (the cache folder emptied first)
// against read back from the disk cache. Each shape is its own SVG, so every one has a file.
#include "BenchSupport.h"

#include "editor/VeltraStampImageList.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
    // The circle's radius runs from 4 to 23 and repeats every 20 shapes, so shapes 3 and 23 look
    // the same. The number in the trailing SVG comment keeps their bytes different.
    juce::MemoryBlock shapeBytes (int i)
    {
        const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                "<polygon points=\"50,5 61,40 98,40 68,62 79,96 50,75 21,96 32,62 2,40 39,40\"/>"
                                "<circle cx=\"50\" cy=\"55\" r=\"" + juce::String (4 + i % 20) + "\" fill=\"#808080\"/>"
                                "<!-- " + juce::String (i) + " --></svg>");
        // The block takes its own copy of the text, without the closing zero, so it outlives the
        // local string.
        return { svg.toRawUTF8(), svg.getNumBytesAsUTF8() };
    }

    std::vector<juce::MemoryBlock> shapes (int count)
    {
        std::vector<juce::MemoryBlock> all;
        for (int i = 0; i < count; ++i)
            all.push_back (shapeBytes (i));
        return all;
    }

    // The name is fixed, so both benchmarks share this folder and its files outlast a run. Each of
    // them therefore empties it before relying on what it holds.
    juce::File cacheFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veltra-bench-stamp-thumbnails");
    }

    // Asks for every thumbnail once, under the same names and bytes on each call. Whether this
    // measures drawing or reading depends only on what the folder holds beforehand.
    void drawAll (const std::vector<juce::MemoryBlock>& all, const juce::File& folder)
    {
        for (size_t i = 0; i < all.size(); ++i)
            benchmark::DoNotOptimize (renderShapeThumbnail (0, "Shape " + juce::String ((int) i), all[i], folder).getWidth());
    }

    void cold (benchmark::State& state)
    {
        const auto all = shapes ((int) state.range (0));
        const auto folder = cacheFolder();

        for (auto _ : state)
        {
            state.PauseTiming();
            // Emptied before each pass with the timer stopped, so deleting up to a thousand files
            // does not count as drawing.
            folder.deleteRecursively();
            state.ResumeTiming();
            drawAll (all, folder);
        }

        state.counters["per thumbnail"] = VeltraBench::perUnit ((double) all.size());
    }

    void fromDisk (benchmark::State& state)
    {
        const auto all = shapes ((int) state.range (0));
        const auto folder = cacheFolder();
        folder.deleteRecursively();
        // One untimed pass fills the emptied folder, so the passes in the loop find their files
        // there.
        drawAll (all, folder);

        for (auto _ : state)
            drawAll (all, folder);

        state.counters["per thumbnail"] = VeltraBench::perUnit ((double) all.size());
    }
}

// A single iteration per run keeps the cold case to one full pass, where the library would
// otherwise repeat it to gather more time.
BENCHMARK (cold)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (fromDisk)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
