// Cost of writing an export folder: boxed lightboxes of 1, 10 and 100 sheets, without
// pictures, staged beside an earlier export and swapped into it, against the same files
// written straight over the earlier ones. Time per sheet; the difference is the staging,
// the swap and the scene the assembled picture is prepared from.

// The projects are built the way the export tests build theirs.
#include "../tests/export/ExportTestProject.cpp"

#include "export/VeltraExportStaging.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"
#include "export/VeltraSvgWriter.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    using Folder = VeltraBench::TemporaryFolder;

    void build (ExportTestProject& project, int sheets)
    {
        for (int i = 0; i < sheets; ++i)
            project.addSheet ("Sheet " + juce::String (i),
                              ExportTest::rectangle (10.0 + (i % 10), 10.0 + (i % 7), 200.0 - 2 * (i % 10), 130.0 - 2 * (i % 7)));
    }

    VeltraExportRun withoutPictures()
    {
        VeltraExportRun run;
        run.withPreview = [] (const VeltraPictureWriter&) { return true; };
        run.pictureSize = 64;
        return run;
    }

    /** A boxed project of that many sheets with spacers, and the folder it goes into. */
    struct Boxed
    {
        explicit Boxed (int sheetCount) : sheets (sheetCount)
        {
            build (project, sheets);
            options.box = true;
            options.spacers = 1;
        }

        int sheets;
        ExportTestProject project { 220.0, 150.0 };
        VeltraSvgExportOptions options;
        Folder folder { "veltra-bench-export-" };
        juce::File target { folder.root.getChildFile ("Lamp") };
    };

    void stagedAndSwapped (benchmark::State& state)
    {
        Boxed boxed ((int) state.range (0));
        auto& [sheets, project, options, folder, target] = boxed;

        for (auto _ : state)
            if (! VeltraSvgExporter::exportToFolder (project, target, options, withoutPictures()).written)
                state.SkipWithError ("the export failed");

        state.counters["per sheet"] = VeltraBench::perUnit ((double) sheets);
    }

    void writtenInPlace (benchmark::State& state)
    {
        Boxed boxed ((int) state.range (0));
        auto& [sheets, project, options, folder, target] = boxed;

        // The files one export writes, written again over themselves each round.
        if (! VeltraSvgExporter::exportToFolder (project, target, options, withoutPictures()).written)
        {
            state.SkipWithError ("the export failed");
            return;
        }

        std::vector<std::pair<juce::File, juce::String>> files;
        for (const auto& entry : juce::RangedDirectoryIterator (target, true, "*.svg;*.txt", juce::File::findFiles))
            files.emplace_back (entry.getFile(), entry.getFile().loadFileAsString());

        for (auto _ : state)
        {
            // The same documents made again, as the export makes them before writing.
            benchmark::DoNotOptimize (buildSvgDocument (project, options, {}).text.length());
            for (auto* sheet : exportedSheets (project))
                benchmark::DoNotOptimize (buildSvgDocument (project, options, sheet->getArtworkId()).text.length());

            const auto packing = VeltraSvgExporter::packExport (project, options);
            for (const auto& sheet : packing.layerSheets)
                benchmark::DoNotOptimize (materialSheetSvg (packing.layers.groups, packing.layers.items, sheet, 0).length());
            for (const auto& sheet : packing.partSheets)
                benchmark::DoNotOptimize (materialSheetSvg (packing.partGroups, packing.partItems, sheet, 0).length());
            benchmark::DoNotOptimize (VeltraSvgExporter::layerOrderText (project, "Lamp", options, packing).length());

            for (const auto& [file, text] : files)
                if (! writeTextFile (file, text))
                    state.SkipWithError ("a write failed");
        }

        state.counters["per sheet"] = VeltraBench::perUnit ((double) sheets);
    }
}

BENCHMARK (stagedAndSwapped)->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond);
BENCHMARK (writtenInPlace)->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
