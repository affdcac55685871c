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
//
// Two more modes check that a faster renderer still draws the same pictures:
//
//   bench_app_export_pictures --write-pictures FOLDER [EXPORT_SIZE [BOX_SIZE [PART]]]
//       writes every export picture at EXPORT_SIZE (1200) and both box pictures at BOX_SIZE
//       (1200) and as the dialog previews, each as a PNG; with PART, only those whose file
//       name holds it
//   bench_app_export_pictures --compare A B
//       the mean absolute difference per channel (0 ... 255) of two PNGs of the same size,
//       or of each PNG of folder A to the one of that name in folder B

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

namespace
{
    juce::String fileNameOf (const juce::String& name)
    {
        return "chelsea-" + name.replaceCharacter (' ', '-').toLowerCase() + ".png";
    }

    bool writePng (const juce::Image& picture, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return picture.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    int writePictures (const juce::File& folder, int exportSize, int boxSize, const juce::String& part)
    {
        juce::ScopedJuceInitialiser_GUI framework;
        VeltraStudioApp::registerLayerClasses();
        auto& p = project();

        if (! p.opened() || ! folder.createDirectory())
        {
            std::fprintf (stderr, "the fixture could not be opened or the folder made\n");
            return 1;
        }

        auto failed = 0;
        auto wanted = [&] (const juce::String& name) { return fileNameOf (name).contains (part); };
        auto keep = [&] (const juce::String& name, const std::function<juce::Image()>& render)
        {
            const auto file = folder.getChildFile (fileNameOf (name));
            const auto started = juce::Time::getMillisecondCounterHiRes();
            const auto cpu = VeltraBench::processCpuSeconds();
            const auto picture = render();
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            const auto written = writePng (picture, file);
            failed += written ? 0 : 1;
            std::printf ("%s %s (%d x %d) %.1f s wall, %.1f CPU-s, load %s\n", written ? "wrote" : "FAILED",
                         file.getFullPathName().toRawUTF8(), picture.getWidth(), picture.getHeight(), wall,
                         VeltraBench::processCpuSeconds() - cpu, VeltraBench::loadAverage().c_str());
            std::fflush (stdout);
        };

        for (const auto& picture : exportPictures())
        {
            const auto name = "export " + picture.name + " " + juce::String (exportSize);

            if (wanted (name))
                keep (name, [&] { return VeltraAssemblyRender::trace (picture.prepare (exportSize)); });
        }

        for (const auto papercut : { false, true })
        {
            const auto options = papercut ? loadPapercutBoxPictureOptions (p.app->getSettings())
                                          : loadBoxPictureOptions (p.app->getSettings());
            const juce::String name (papercut ? "box papercut" : "box digital-box");

            for (const auto preview : { true, false })
            {
                p.app->boxPictureSize = preview ? 0 : boxSize;
                const auto fullName = name + (preview ? juce::String ("-preview") : "-" + juce::String (boxSize));

                if (wanted (fullName))
                    keep (fullName, [&] { return VeltraAssemblyRender::trace (p.app->prepareBoxPicture (p.options, options, papercut, preview)); });
            }
        }

        return failed == 0 ? 0 : 1;
    }

    /** Prints the mean absolute difference per channel; false when the two cannot be compared. */
    bool comparePictures (const juce::File& a, const juce::File& b)
    {
        const auto first = juce::ImageFileFormat::loadFrom (a), second = juce::ImageFileFormat::loadFrom (b);

        if (! first.isValid() || ! second.isValid() || first.getBounds() != second.getBounds())
        {
            std::printf ("%-44s cannot be compared\n", a.getFileName().toRawUTF8());
            return false;
        }

        const juce::Image::BitmapData one (first, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData two (second, juce::Image::BitmapData::readOnly);
        double sum[3] = {};
        long differing = 0;
        int largest = 0;

        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x)
            {
                const auto c = one.getPixelColour (x, y), d = two.getPixelColour (x, y);
                const int delta[3] = { std::abs ((int) c.getRed() - (int) d.getRed()), std::abs ((int) c.getGreen() - (int) d.getGreen()),
                                       std::abs ((int) c.getBlue() - (int) d.getBlue()) };

                for (int k = 0; k < 3; ++k)
                {
                    sum[k] += delta[k];
                    differing += delta[k] != 0 ? 1 : 0;
                    largest = std::max (largest, delta[k]);
                }
            }

        // The bytes that differ at all tell a same-seed change (a few rounding flips) from new noise.
        const auto pixels = (double) one.width * one.height;
        std::printf ("%-44s R %.3f  G %.3f  B %.3f  mean %.3f  (%ld bytes differ, by at most %d)\n", a.getFileName().toRawUTF8(),
                     sum[0] / pixels, sum[1] / pixels, sum[2] / pixels, (sum[0] + sum[1] + sum[2]) / (3.0 * pixels), differing, largest);
        return true;
    }

    int compare (const juce::File& a, const juce::File& b)
    {
        juce::ScopedJuceInitialiser_GUI framework;

        if (! a.isDirectory())
            return comparePictures (a, b) ? 0 : 1;

        auto failed = 0;
        auto files = a.findChildFiles (juce::File::findFiles, false, "*.png");
        files.sort();

        for (const auto& file : files)
            failed += comparePictures (file, b.getChildFile (file.getFileName())) ? 0 : 1;

        return failed == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");

    if (mode == "--write-pictures" && argc > 2)
        return writePictures (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                              argc > 3 ? juce::String (argv[3]).getIntValue() : 1200,
                              argc > 4 ? juce::String (argv[4]).getIntValue() : 1200,
                              argc > 5 ? juce::String (argv[5]) : juce::String());

    if (mode == "--compare" && argc > 3)
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                        juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    return AppBench::runBenchmarks (argc, argv);
}
