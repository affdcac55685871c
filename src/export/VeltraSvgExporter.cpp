/*
 * Turns a design into a finished project folder. exportToFolder validates the design, passes
 * styles other than the lightbox to exportCraft, and otherwise builds the SVG files, the
 * instructions and the picture scenes in memory. writeStaged then writes them to a staging folder,
 * has the preview and the other pictures rendered there, and commits last, so an earlier refusal,
 * failure or stop returns without a commit. The run object carries the progress, stop and preview
 * callbacks through both stages.
 */
#include "export/VeltraSvgExporter.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraCraftExport.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportStaging.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"
#include "foundation/KvCancelScope.h"
#include "foundation/KvNamedResources.h"
#include "render/VeltraAssemblyRender_FlatLay.h"

namespace
{
    constexpr const char* exportTitle = "Export Project";
    constexpr const char* sheetTitle = "Design Sheet";

    VeltraExportResult refused (const juce::String& title, const juce::String& message)
    {
        return { false, title, message };
    }

    VeltraExportResult writeFailed (const juce::String& detail)
    {
        return refused (exportTitle, juce::String (VeltraSvgExporter::writeFailedMessage)
                                         + (detail.isNotEmpty() ? "\n\n" + detail : juce::String()));
    }

    juce::String inFolder (const char* folder, const juce::String& name)
    {
        return juce::String (folder) + "/" + name;
    }

    /** The first name longer than a file name may be, or empty. */
    juce::String overlongName (const juce::StringArray& paths)
    {
        for (const auto& path : paths)
        {
            // The limit applies to the last part of a path, not to its folders. A path without a
            // slash is returned whole, so plain picture names are checked too.
            const auto fileName = path.fromLastOccurrenceOf ("/", false, false);

            // Counted in UTF-8 bytes, not characters: a letter such as "ü" takes two.
            if ((int) fileName.getNumBytesAsUTF8() > VeltraExportNames::maxFileNameBytes)
                return fileName;
        }

        return {};
    }
}

void VeltraExportRun::progress (const juce::String& text, double done) const
{
    if (onProgress != nullptr)
        onProgress (text, done);
}

bool VeltraExportRun::stopped() const
{
    // Without a callback the run cannot be stopped.
    return shouldStop != nullptr && shouldStop();
}

juce::String VeltraExportSteps::renderingText (const juce::String& fileName, int index, int count)
{
    return "Rendering " + fileName + " (" + juce::String (index) + " of " + juce::String (count) + ")...";
}

namespace VeltraSvgExporter
{
// Returns the reason to refuse, or an empty string to go on. It needs no folder, and
// exportToFolder applies the same check again.
juce::String refusalBeforeFolder (const VeltraExportView& view, const VeltraSvgExportOptions& options)
{
    // The read-me would promise pictures of sheets there are none of.
    if (options.style == VeltraSvgExportOptions::styleLightbox && exportedSheets (view).empty())
        return noDesignSheetMessage;

    return {};
}

// The flag sets a stop by the user apart from a refusal, which carries a title and a message
// instead.
VeltraExportResult cancelledResult()
{
    VeltraExportResult result;
    result.cancelled = true;
    return result;
}

// Makes the plan first, because the layers, the parts and all three packings depend on it. The
// builders report through layersBuilt and partsBuilt, and callers must check both before using the
// sheets.
VeltraExportPacking packExport (const VeltraExportView& view, const VeltraSvgExportOptions& options)
{
    VeltraExportPacking packing;
    packing.plan = makeLightboxPlan (view, options);
    const auto& plan = packing.plan;

    packing.layers = designSheetParts (view, options, plan, true, packing.layersBuilt);
    packing.layerSheets = packDesignSheets (packing.layers.items, plan);

    // One call yields the box parts and the jig together. They are split afterwards so that the
    // jig is packed on sheets of its own and can go to its own folder.
    const auto groups = planPartGroups (view, options, plan, true, packing.partsBuilt);
    packing.partGroups = filterJigGroups (groups, false);
    packing.partItems = nestPartGroups (packing.partGroups, plan);
    packing.partSheets = packOnMaterial (packing.partItems, false, plan.materialWidth, plan.materialHeight);

    packing.jigGroups = filterJigGroups (groups, true);
    packing.jigItems = nestPartGroups (packing.jigGroups, plan);
    packing.jigSheets = packOnMaterial (packing.jigItems, false, plan.materialWidth, plan.materialHeight);
    return packing;
}

VeltraExportResult exportToFolder (const VeltraExportView& view, const juce::File& folder,
                                   const VeltraSvgExportOptions& options, const VeltraExportRun& run)
{
    // The folder's name is also the stem of the file names inside it, which is why a long folder
    // name can make a file name too long.
    const auto name = folder.getFileName();

    if (const auto error = validationError (view); error.isNotEmpty())
        return refused (sheetTitle, error);

    if (options.style != VeltraSvgExportOptions::styleLightbox)
        return exportCraft (view, folder, options, run);

    //==========================================================================
    // Everything is made before anything is written.
    std::vector<VeltraExportFile> files;
    const auto addText = [&files] (const juce::String& path, const juce::String& text) { files.push_back ({ path, text, {}, true }); };
    const auto unit = view.displayUnit();

    const auto sheets = exportedSheets (view);

    // The steps of making the files, for the progress bar: the layered document, one per
    // sheet, the packing, the names and the pictures' scenes.
    const auto makingSteps = (double) sheets.size() + 4.0;
    int made = 0;
    // Reports one finished step and returns false once the run should stop, so each step is also a
    // point to cancel. With 3 sheets there are 7 steps, and the second call puts the bar 2/7 of
    // the way from files to writing. A further call needs makingSteps raised, or the bar would
    // overshoot.
    const auto madeStep = [&]
    {
        run.progress (makingFilesText, VeltraExportSteps::files
                                         + (VeltraExportSteps::writing - VeltraExportSteps::files) * ++made / makingSteps);
        return ! run.stopped();
    };

    if (run.stopped())
        return cancelledResult();

    run.progress (makingFilesText, VeltraExportSteps::files);

    // The empty ID asks for the layered document; the loop below passes the ID of one sheet at a
    // time.
    const auto layered = buildSvgDocument (view, options, {});
    if (layered.failed())
        return refused (exportTitle, layered.error);

    if (const auto refusal = refusalBeforeFolder (view, options); refusal.isNotEmpty())
        return refused (exportTitle, refusal);

    addText (inFolder (VeltraExportNames::svgFolder, name + ".svg"), layered.text);

    if (! madeStep())
        return cancelledResult();

    const auto ids = allDesignIDs (view);
    const auto singleLayers = juce::String (VeltraExportNames::svgFolder) + "/" + VeltraExportNames::singleLayersFolder;

    for (auto* sheet : sheets)
    {
        const auto document = buildSvgDocument (view, options, sheet->getArtworkId());
        if (document.failed())
            return refused (exportTitle, document.error);

        // Numbered by the place among all design IDs, not among the exported sheets. If the IDs
        // are A, B, C and only A and C are exported, C still gets 3.
        const auto number = ids.indexOf (sheet->getArtworkId()) + 1;
        addText (singleLayers + "/" + sheetFileName (name, number, *sheet, options), document.text);

        if (! madeStep())
            return cancelledResult();
    }

    const auto packing = packExport (view, options);

    if (! madeStep())
        return cancelledResult();

    if (! packing.layersBuilt)
        return refused (sheetTitle, "A design sheet could not be built for cutting. Review it in Edit Sheet.");

    if (! packing.partsBuilt)
        return refused (exportTitle, partsFailedMessage);

    const auto layerCount = (int) packing.layerSheets.size();
    // Sheets are indexed from 0 but numbered from 1 in file names. The total is passed along as
    // well, so it has to be known before the first name is made.
    for (int i = 0; i < layerCount; ++i)
        addText (inFolder (VeltraExportNames::svgFolder, layersFileName (name, i + 1, layerCount)),
                 materialSheetSvg (packing.layers.groups, packing.layers.items, packing.layerSheets[(size_t) i], unit));

    const auto partCount = (int) packing.partSheets.size();
    for (int i = 0; i < partCount; ++i)
        addText (inFolder (VeltraExportNames::svgFolder, partsFileName (name, i + 1, partCount)),
                 materialSheetSvg (packing.partGroups, packing.partItems, packing.partSheets[(size_t) i], unit));

    if (! packing.jigGroups.empty())
    {
        const auto jigCount = (int) packing.jigSheets.size();
        for (int i = 0; i < jigCount; ++i)
            addText (inFolder (VeltraExportNames::jigFolder, jigFileName (name, i + 1, jigCount)),
                     materialSheetSvg (packing.jigGroups, packing.jigItems, packing.jigSheets[(size_t) i], unit));

        int size = 0;
        // The STL model is an optional extra: if the resource is absent or empty, the export goes
        // on without it. The MemoryBlock takes its own copy of the bytes.
        if (const auto* stl = getNamedResource (VeltraExportNames::jigStlResource, size); stl != nullptr && size > 0)
            files.push_back ({ inFolder (VeltraExportNames::jigFolder, VeltraExportNames::jigStlFileName), {},
                               juce::MemoryBlock (stl, (size_t) size), false });
    }

    addText (instructionsFileName (name), layerOrderText (view, name, options, packing));

    // The flat-lay pieces and the digital box add their pictures to this list.
    VeltraExportPictureList pictures;
    // The list is filled in two passes. Names go in now with null scenes, so an overlong name is
    // refused before any scene is prepared; the scenes follow in the try block. Piece sets come
    // first, in order, and the digital box last, because the second pass finds them by index and
    // by back().
    const auto pieceSets = materialPieceSets (view, options);

    for (const auto& set : pieceSets)
        pictures.push_back ({ VeltraExportPictures::piecesFileName (name, set.title), nullptr });

    const auto withDigitalBox = options.box && packing.plan.sheetCount > 0;

    if (withDigitalBox)
        pictures.push_back ({ VeltraExportPictures::digitalBoxFileName (name), nullptr });

    const auto pictureNames = exportPictureNames (name, pictures);

    // An empty title means that all names fit.
    if (const auto refusal = checkFileNames (files, pictureNames); refusal.title.isNotEmpty())
        return refusal;

    if (! madeStep())
        return cancelledResult();

    std::shared_ptr<VeltraAssemblyRender::Prepared> assembled;
    // Nothing has been written at this point, so a failed scene, running out of memory included,
    // can end in a plain refusal.
    try
    {
        assembled = VeltraExportPictures::prepareAssembled (view, options, run.pictureSize);

        // Entry i of pictures belongs to piece set i, as both were filled in the same order above.
        for (size_t i = 0; i < pieceSets.size(); ++i)
            pictures[i].second = VeltraAssemblyRender::preparePieces (pieceSets[i], run.pictureSize,
                                                                      VeltraExportPictures::piecesSamples);

        if (withDigitalBox)
        {
            pictures.back().second = VeltraExportPictures::prepareDigitalBox (view, options, run.pictureSize);

            // Hands over the prepared box scene before it is rendered. The callback is skipped if
            // there is no scene.
            if (pictures.back().second != nullptr && run.onBoxScenePrepared != nullptr)
                run.onBoxScenePrepared (*pictures.back().second);
        }
    }
    catch (const std::exception&)
    {
        return refused (exportTitle, picturesFailedMessage);
    }

    if (! madeStep())
        return cancelledResult();

    // Shared between the picture writer, which can record the name of a picture that failed, and
    // writeStaged, which puts that name in its message.
    auto failedPicture = std::make_shared<juce::String>();
    // The callback moves pictures out, so it may be called only once, as writeStaged does. It
    // captures locals by reference, which holds because writeStaged calls it before returning.
    return writeStaged (folder, files, [&] (const juce::File& staged, const VeltraPictureRun& pictureRun)
    {
        return writeExportPictures (staged, name, assembled, std::move (pictures), failedPicture, pictureRun);
    }, pictureNames, failedPicture, run);
}

// Checks files and pictures together and reports the first name that is too long. A default result
// means there is nothing to refuse.
VeltraExportResult checkFileNames (const std::vector<VeltraExportFile>& files, const juce::StringArray& pictureNames)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.path);

    paths.addArray (pictureNames);

    if (const auto tooLong = overlongName (paths); tooLong.isNotEmpty())
        return refused (exportTitle, "The folder's name is too long for the files inside it: \"" + tooLong
                                         + "\" would be longer than a file name may be. Choose a shorter name.");

    return {};
}

// Runs in a strict order: open the staging folder, write the files, create the picture writer,
// render the preview, write the pictures, commit. Each early return leaves before the commit.
VeltraExportResult writeStaged (const juce::File& folder, const std::vector<VeltraExportFile>& files,
                                const std::function<VeltraPictureWriter (const juce::File&, const VeltraPictureRun&)>& makeWriter,
                                const juce::StringArray& pictureNames,
                                const std::shared_ptr<juce::String>& failedPicture, const VeltraExportRun& run)
{
    using namespace VeltraExportSteps;
    const auto name = folder.getFileName();

    if (run.stopped())
        return cancelledResult();

    // Written beside the folder, then moved into it.
    VeltraExportStaging staging (folder, name);
    staging.shouldStop = run.shouldStop;

    // The hook runs before open, while the staging can still be set up.
    if (run.prepareStaging != nullptr)
        run.prepareStaging (staging);

    if (! staging.open())
        return writeFailed (staging.failure());

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (run.stopped())
            return cancelledResult();

        // Shows the share of files already written: with 4 files, i = 2 puts the bar halfway
        // between writing and pictures. The loop does not run for an empty list, so there is no
        // division by zero.
        run.progress (writingFilesText, writing + (pictures - writing) * (double) i / (double) files.size());
        const auto& file = files[i];

        if (! (file.isText ? staging.writeText (file.path, file.text)
                           : staging.writeData (file.path, file.data.getData(), file.data.getSize())))
            return writeFailed (staging.failure());
    }

    VeltraPictureRun pictureRun;
    pictureRun.shouldStop = run.shouldStop;
    pictureRun.onPicture = [&run] (const juce::String& fileName, int index, int count)
    {
        // index starts at 1 and the picture is only beginning, so one is subtracted: picture 3 of
        // 4 shows half of the span. jmax guards against a count of zero.
        run.progress (renderingText (fileName, index, count), pictures + (moving - pictures) * (index - 1) / juce::jmax (1, count));
    };

    // Needs the opened staging folder, so it cannot be made earlier.
    const auto writer = makeWriter (staging.folder(), pictureRun);
    // The first picture name is taken to be the preview. The fallback name is used when the caller
    // gives no names.
    const auto previewName = pictureNames.isEmpty() ? name + " Preview.png" : pictureNames[0];
    // Two flags, because false from withPreview has two meanings: no preview arrived, or the
    // writer got one and failed.
    bool rendered = false, picturesWritten = false;

    // Whatever a render throws, out of memory above all, ends the export here with its
    // message; the staging folder goes with the staging object.
    const auto pictureFailed = [&] (const juce::String& reason)
    {
        // The name recorded by the writer wins over the preview's name. It is given to staging
        // before the failure text is read.
        staging.failedToWrite (failedPicture->isNotEmpty() ? *failedPicture : previewName);
        return writeFailed (staging.failure() + reason);
    };

    try
    {
        // The preview is rendered before the writer is called.
        pictureRun.picture (previewName, 1, juce::jmax (1, pictureNames.size()));

        // rendered is set before the writer runs, so a writer that returns false still counts as
        // having received its preview. Without a withPreview callback the result stays false.
        picturesWritten = run.withPreview != nullptr && run.withPreview ([&] (const juce::Image& preview)
        {
            rendered = true;
            return writer (preview);
        });
    }
    catch (const KvCancelled&)
    {
        // A cancel thrown during rendering is caught first, or the last handler could report it as
        // a failed picture.
        return cancelledResult();
    }
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc derives from std::exception, so this handler has to stand before the
        // general one to keep its own message.
        return pictureFailed (" There was not enough memory to render it.");
    }
    catch (const std::exception& failure)
    {
        return pictureFailed (juce::String (" ") + failure.what());
    }
    catch (...)
    {
        return pictureFailed ({});
    }

    // Tested before picturesWritten, because a writer that gives up on a stop may return false,
    // and that must not be shown as a failure.
    if (run.stopped())
        return cancelledResult();

    if (! picturesWritten)
    {
        // No preview was delivered, so no single picture can be blamed and the general message is
        // used.
        if (! rendered)
            return refused (exportTitle, picturesFailedMessage);

        return pictureFailed ({});
    }

    run.progress (movingText, moving);

    // A commit can also end because of a stop, since staging was given shouldStop; wasStopped
    // separates that from a real write failure.
    if (! staging.commit())
        return staging.wasStopped() ? cancelledResult() : writeFailed (staging.failure());

    run.progress (movingText, done);
    return { true, {}, {} };
}
}
