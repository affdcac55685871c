// Shape import at three sizes, 10x apart, with the time per unit:
//
// svgGate:          the artwork gate on a document of n shapes (parse, element scan, drawable);
// svgToOutline:     the same document collected and united into one outline, per shape;
// splitShapeImage:  a shape bitmap split into cut and engrave masks, per thousand pixels.

#include "design/layer/VeltraShapeImport.h"
#include "design/layer/VeltraSvgArtwork.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    /** n overlapping rectangles, circles and stroked lines, every tenth one grey. */
    juce::String svgOfShapes (int count)
    {
        juce::Random random (15);
        juce::String body;

        for (int i = 0; i < count; ++i)
        {
            const auto x = random.nextInt (900), y = random.nextInt (900);
            const juce::String fill (i % 10 == 0 ? "#808080" : "black");

            switch (i % 3)
            {
                case 0:  body << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"60\" height=\"40\" fill=\"" << fill << "\"/>"; break;
                case 1:  body << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"25\" fill=\"" << fill << "\"/>"; break;
                default: body << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + 80 << "\" y2=\"" << y + 30
                              << "\" stroke=\"black\" stroke-width=\"6\"/>"; break;
            }
        }

        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\"><g>" + body + "</g></svg>";
    }

    void perUnit (benchmark::State& state, double units, const char* name)
    {
        state.counters[name] = VeltraBench::perUnit (units);
    }

    void svgGate (benchmark::State& state)
    {
        const auto text = svgOfShapes ((int) state.range (0));

        for (auto _ : state)
        {
            juce::String error;
            benchmark::DoNotOptimize (loadSvgDrawable (text, error));
        }

        perUnit (state, (double) state.range (0), "per shape");
    }

    void svgToOutline (benchmark::State& state)
    {
        const auto text = svgOfShapes ((int) state.range (0));

        for (auto _ : state)
        {
            juce::Path outline, engrave;
            juce::String error;

            if (! VeltraShapeImport::svgToOutlineAndEngrave (text, outline, engrave, error, {}))
                state.SkipWithError (error.toRawUTF8());

            benchmark::DoNotOptimize (outline);
        }

        perUnit (state, (double) state.range (0), "per shape");
    }

    void splitShapeImage (benchmark::State& state)
    {
        const auto side = (int) state.range (0);
        juce::Image image (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.fillEllipse (image.getBounds().toFloat().reduced ((float) side * 0.1f));
            g.setColour (juce::Colours::grey);
            g.fillRect (image.getBounds().reduced (side / 3));
        }

        for (auto _ : state)
        {
            juce::Image cut, engrave;
            benchmark::DoNotOptimize (VeltraShapeImport::splitShapeImage (image, cut, engrave, 64, 192));
        }

        perUnit (state, (double) side * side / 1000.0, "per 1000 pixels");
    }
}

BENCHMARK (svgGate)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (svgToOutline)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
// Sides 10x apart in pixel count: 100, 316 and 1000 pixels square.
BENCHMARK (splitShapeImage)->Arg (100)->Arg (316)->Arg (1000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
