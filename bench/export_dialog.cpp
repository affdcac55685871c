// Cost of the Export Project dialog's refresh after a style change: a fresh plan, the
// controls of the style, the summary, the layer rows rebuilt (the box roles come and go
// with the lightbox style) and the selected layer's preview. Boxed projects of 1, 10 and
// 100 sheets; time per sheet. The plan, measuring every sheet, is the expected cost.

// The projects are built the way the export tests build theirs.
#include "../tests/export/ExportTestProject.cpp"

#include "export/VeltraSvgExportDialog.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    void styleChange (benchmark::State& state)
    {
        const int sheets = (int) state.range (0);
        ExportTestProject project { 220.0, 150.0 };

        for (int i = 0; i < sheets; ++i)
            project.addSheet ("Sheet " + juce::String (i),
                              ExportTest::rectangle (10.0 + (i % 10), 10.0 + (i % 7), 200.0 - 2 * (i % 10), 130.0 - 2 * (i % 7)));

        VeltraSvgExportOptions options;
        options.box = true;
        options.backdrop = true;
        options.spacers = 1;

        VeltraDocument document;
        VeltraSvgExportDialog dialog (options, document, makeExportStack (project),
                                      [&project] (const VeltraSvgExportOptions& o) { return makeLightboxPlan (project, o); },
                                      [] (const VeltraSvgExportOptions&) {}, [] {});

        bool lightbox = true;

        for (auto _ : state)
        {
            lightbox = ! lightbox;
            dialog.getStyleBox().setSelectedId (lightbox ? 1 : 4, juce::sendNotificationSync);
        }

        if (dialog.getRowEntries().size() < (size_t) sheets)
            state.SkipWithError ("the rows were not built");

        state.counters["per sheet"] = VeltraBench::perUnit ((double) sheets);
    }
}

BENCHMARK (styleChange)->Arg (1)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
