// The user shape library's scan: a cold scan loads every file, a rescan of an unchanged
// library opens none. Libraries of 3, 26 and 256 files, half SVG and half pictures.
#include "BenchSupport.h"

#include "editor/VeltraUserShapes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::File library (int files)
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("veltra-bench-user-shapes-" + juce::String (files));
        if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFiles) == files)
            return folder;

        // Starts from an empty folder, so that leftovers cannot add to the number of files written
        // below.
        folder.deleteRecursively();
        folder.createDirectory();

        juce::Image picture (juce::Image::ARGB, 600, 400, true);
        {
            // The inner scope ends the drawing context before the picture is encoded, so that all
            // drawing has reached the image by then.
            juce::Graphics g (picture);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.fillEllipse (150.0f, 100.0f, 300.0f, 200.0f);
            g.fillRect (40, 40, 60, 320);
        }
        juce::MemoryOutputStream png;
        // Encoded once; every picture file gets these same bytes, as every SVG file gets the same
        // text.
        juce::PNGImageFormat().writeImageToStream (picture, png);

        const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                "<polygon points=\"50,5 61,40 98,40 68,62 79,96 50,75 21,96 32,62 2,40 39,40\"/>"
                                "<circle cx=\"50\" cy=\"55\" r=\"8\" fill=\"#808080\"/></svg>");

        for (int i = 0; i < files; ++i)
        {
            // Every third file goes into a subfolder; an empty child name gives the library folder
            // itself. Of three files, star0.svg lands in Shapes, with disc1.png and star2.svg
            // beside that folder. The index in each name keeps the files apart.
            auto dir = folder.getChildFile (i % 3 == 0 ? "Shapes" : "");
            dir.createDirectory();
            if (i % 2 == 0)
                dir.getChildFile ("star" + juce::String (i) + ".svg").replaceWithText (svg);
            else
                dir.getChildFile ("disc" + juce::String (i) + ".png").replaceWithData (png.getData(), png.getDataSize());
        }

        return folder;
    }

    // The scans take a callback that can cancel them; this one always answers no, so it never asks
    // a scan to stop early.
    const VeltraUserShapes::CancelCallback never = [] { return false; };

    void coldScan (benchmark::State& state)
    {
        const auto files = (int) state.range (0);
        const auto folder = library (files);

        for (auto _ : state)
        {
            // A new scanner every round, so that nothing one scanner remembers helps the next. Its
            // construction and destruction are timed as well.
            VeltraUserShapes::Scanner scanner;
            benchmark::DoNotOptimize (scanner.scan (folder, never).entries.size());
        }

        state.counters["per file"] = VeltraBench::perUnit ((double) files);
    }

    void unchangedRescan (benchmark::State& state)
    {
        const auto files = (int) state.range (0);
        const auto folder = library (files);
        VeltraUserShapes::Scanner scanner;
        // The first scan, outside the loop, lets this scanner see every file; the loop must go on
        // using the same scanner for its scans to be rescans.
        scanner.scan (folder, never);
        // Read after the first scan, so that its loads are left out of the difference.
        const auto loadsBefore = VeltraUserShapes::fileLoadCount();

        for (auto _ : state)
            benchmark::DoNotOptimize (scanner.scan (folder, never).entries.size());

        state.counters["per file"] = VeltraBench::perUnit ((double) files);
        // The total over all rounds, not per round: it stays at 0 while no rescan loads a file,
        // and a single file loaded each time would make it equal the number of iterations.
        state.counters["files opened"] = (double) (VeltraUserShapes::fileLoadCount() - loadsBefore);
    }
}

BENCHMARK (coldScan)->Arg (3)->Arg (26)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (unchangedRescan)->Arg (3)->Arg (26)->Arg (256)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
