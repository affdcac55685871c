// The pictures of a real project: the traced-photo lightbox of bench/data (a cat traced at five
// colours, a text sheet, a heart, a backdrop, box and spacers), exported as a boxed lightbox.
//
//   wholeExport      Export Project with every picture, at 240, 760 and 2400 pixels
//   eachPicture      one picture of the export alone (prepared and traced), by its place in
//                    the folder, at the same three sizes
//   boxPicture       Save As Digital Box / Papercut Lightbox at 360, 1140 and 3600 pixels,
//                    and the box picture dialog's preview
//
// Each run prints its wall time, the CPU-seconds the whole process spent in it (every thread)
// and the load average, since a busy machine makes wall times read slow. With
// VELTRA_SHOTS_DIR set, each full-size picture is kept there as a PNG.

#include "AppBenchSupport.h"
#include "app/VeltraAppExportView.h"
#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraExportPictures.h"
#include "export/VeltraSvgExportOptions.h"
#include "render/VeltraAssemblyRender_FlatLay.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "render/VeltraPieceSet.h"

#include "../tests/support/KeepShot.h"

#include <benchmark/benchmark.h>

namespace
{
    using AppBench::QuietDialogs;

    const int exportSizes[] = { 240, 760, 2400 };
    const int boxSizes[] = { 360, 1140, 3600 };

    juce::File fixture()
    {
        return juce::File (VELTRA_BENCH_DATA).getChildFile ("chelsea-lightbox.vxp");
    }

    /** The fixture opened once for the whole run, exported as a lightbox in a box with spacers. */
    struct Project
    {
        Project()
        {
            app->openProject (fixture());
            options.style = VeltraSvgExportOptions::styleLightbox;
            options.box = true;
            options.spacers = 1;
        }

        bool opened() const { return app->workingImage() != nullptr; }

        std::unique_ptr<VeltraStudioAppComponent> app
            = std::make_unique<VeltraStudioAppComponent> (std::make_unique<QuietDialogs>(), juce::File());
        VeltraSvgExportOptions options;
    };

    Project& project()
    {
        static Project opened;
        return opened;
    }

    /** The export's pictures after its preview, in the order it writes them. */
    struct Picture
    {
        juce::String name;
        std::function<std::shared_ptr<VeltraAssemblyRender::Prepared> (int size)> prepare;
    };

    std::vector<Picture> exportPictures()
    {
        auto& p = project();
        const VeltraAppExportView view (*p.app);
        const auto options = p.options;
        std::vector<Picture> pictures;

        pictures.push_back ({ "Assembled", [options, &p] (int size)
        {
            return VeltraExportPictures::prepareAssembled (VeltraAppExportView (*p.app), options, size);
        } });

        const auto sets = materialPieceSets (view, options);

        for (size_t i = 0; i < sets.size(); ++i)
            pictures.push_back ({ "Pieces - " + sets[i].title, [options, i, &p] (int size)
            {
                const auto pieceSets = materialPieceSets (VeltraAppExportView (*p.app), options);
                return VeltraAssemblyRender::preparePieces (pieceSets[i], size, VeltraExportPictures::piecesSamples);
            } });

        pictures.push_back ({ "Digital Box", [options, &p] (int size)
        {
            return VeltraExportPictures::prepareDigitalBox (VeltraAppExportView (*p.app), options, size);
        } });

        return pictures;
    }

    /** Wall seconds, process CPU-seconds and the load average over one measured stretch. */
    struct Meter
    {
        void start()
        {
            wallStart = juce::Time::getMillisecondCounterHiRes();
            cpuStart = VeltraBench::processCpuSeconds();
        }

        void stop()
        {
            wall += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            cpu += VeltraBench::processCpuSeconds() - cpuStart;
        }

        void report (benchmark::State& state) const
        {
            const auto runs = (double) std::max<benchmark::IterationCount> (1, state.iterations());
            state.counters["wall_s"] = wall / runs;
            state.counters["cpu_s"] = cpu / runs;
            state.counters["load1"] = VeltraBench::oneMinuteLoad();
        }

        double wallStart = 0.0, cpuStart = 0.0, wall = 0.0, cpu = 0.0;
    };

    void wholeExport (benchmark::State& state)
    {
        auto& p = project();

        if (! p.opened())
        {
            state.SkipWithError ("the fixture could not be opened");
            return;
        }

        const auto size = exportSizes[state.range (0)];
        p.app->exportPictureSize = size;
        VeltraBench::TemporaryFolder folder { "veltra-bench-pictures-" };
        Meter meter;

        for (auto _ : state)
        {
            meter.start();
            const auto written = p.app->writeExportFolder (folder.root.getChildFile ("Chelsea"), p.options);
            meter.stop();

            if (! written)
                state.SkipWithError ("the export failed");
        }

        meter.report (state);
        const auto pixels = (double) size * size;
        state.counters["time/pixel"] = VeltraBench::perUnit (pixels);
    }

    void eachPicture (benchmark::State& state)
    {
        auto& p = project();

        if (! p.opened())
        {
            state.SkipWithError ("the fixture could not be opened");
            return;
        }

        const auto pictures = exportPictures();
        const auto index = (size_t) state.range (0);

        if (index >= pictures.size())
        {
            state.SkipWithError ("the export has fewer pictures");
            return;
        }

        const auto size = exportSizes[state.range (1)];
        state.SetLabel (pictures[index].name.toStdString());
        Meter meter;
        juce::Image picture;

        for (auto _ : state)
        {
            meter.start();
            picture = VeltraAssemblyRender::trace (pictures[index].prepare (size));
            meter.stop();
        }

        meter.report (state);
        state.counters["time/pixel"] = VeltraBench::perUnit ((double) picture.getWidth() * picture.getHeight());

        if (size == exportSizes[2])
            keepShotPng (picture, "chelsea-" + pictures[index].name.replaceCharacter (' ', '-').toLowerCase());
    }

    /** range 0: 0 the digital box, 1 the papercut lightbox; range 1: the size, or 3 for the dialog's preview. */
    void boxPicture (benchmark::State& state)
    {
        auto& p = project();

        if (! p.opened())
        {
            state.SkipWithError ("the fixture could not be opened");
            return;
        }

        const auto papercut = state.range (0) != 0;
        const auto preview = state.range (1) == 3;
        p.app->boxPictureSize = preview ? 0 : boxSizes[state.range (1)];
        const auto pictureOptions = papercut ? loadPapercutBoxPictureOptions (p.app->getSettings())
                                             : loadBoxPictureOptions (p.app->getSettings());
        Meter meter;
        juce::Image picture;

        for (auto _ : state)
        {
            meter.start();
            picture = VeltraAssemblyRender::trace (p.app->prepareBoxPicture (p.options, pictureOptions, papercut, preview));
            meter.stop();
        }

        if (! picture.isValid())
            state.SkipWithError ("the box could not be pictured");

        meter.report (state);
        state.counters["time/pixel"] = VeltraBench::perUnit ((double) picture.getWidth() * picture.getHeight());

        if (preview || state.range (1) == 2)
            keepShotPng (picture, juce::String ("chelsea-") + (papercut ? "papercut" : "digital-box") + (preview ? "-preview" : "-3600"));
    }
}

BENCHMARK (wholeExport)->ArgName ("size")->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (eachPicture)->ArgNames ({ "picture", "size" })->ArgsProduct ({ benchmark::CreateDenseRange (0, 5, 1), { 0, 1, 2 } })
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (boxPicture)->ArgNames ({ "papercut", "size" })->ArgsProduct ({ { 0, 1 }, { 3, 0, 1, 2 } })
    ->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

int main (int argc, char** argv)
{
    return AppBench::runBenchmarks (argc, argv);
}
