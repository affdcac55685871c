// Importing SVG artwork into a layer from a file of 20, 200 and 2,000 shapes: the bounded
// read, the UTF-8 check and the artwork gate that makes the drawable. Each run reports the
// time per shape; a figure that grows with the count shows work beyond one pass.

#include "design/layer/VeltraSvgArtwork.h"
#include "inspector/design/VeltraSvgFile.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::String documentOf (int shapes)
    {
        juce::String text (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">)");
        for (int i = 0; i < shapes; ++i)
            text << "<rect x=\"" << (i * 7) % 990 << "\" y=\"" << (i * 13) % 990 << "\" width=\"8\" height=\"8\" fill=\"#"
                 << juce::String::toHexString (0x100000 + i * 997 % 0xeffff) << "\"/>";
        return text + "</svg>";
    }

    void importFile (benchmark::State& state)
    {
        const auto shapes = (int) state.range (0);
        juce::TemporaryFile temp (".svg");
        temp.getFile().replaceWithText (documentOf (shapes), false, false, nullptr);

        for (auto _ : state)
        {
            const auto read = VeltraSvgFile::read (temp.getFile());
            juce::String error;
            auto drawable = loadSvgDrawable (read.text, error);
            benchmark::DoNotOptimize (drawable);
        }

        state.counters["per shape"] = benchmark::Counter ((double) state.iterations() * shapes,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (importFile)->Arg (20)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
