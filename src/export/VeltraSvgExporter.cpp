#include "export/VeltraSvgExporter.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraCraftExport.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportStaging.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"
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
            const auto fileName = path.fromLastOccurrenceOf ("/", false, false);

            if ((int) fileName.getNumBytesAsUTF8() > VeltraExportNames::maxFileNameBytes)
                return fileName;
        }

        return {};
    }
}

namespace VeltraSvgExporter
{
VeltraExportPacking packExport (const VeltraExportView& view, const VeltraSvgExportOptions& options)
{
    VeltraExportPacking packing;
    packing.plan = makeLightboxPlan (view, options);
    const auto& plan = packing.plan;

    packing.layers = designSheetParts (view, options, plan, true, packing.layersBuilt);
    packing.layerSheets = packDesignSheets (packing.layers.items, plan);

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

    const auto layered = buildSvgDocument (view, options, {});
    if (layered.failed())
        return refused (exportTitle, layered.error);

    addText (inFolder (VeltraExportNames::svgFolder, name + ".svg"), layered.text);

    const auto ids = allDesignIDs (view);
    const auto singleLayers = juce::String (VeltraExportNames::svgFolder) + "/" + VeltraExportNames::singleLayersFolder;

    for (auto* sheet : exportedSheets (view))
    {
        const auto document = buildSvgDocument (view, options, sheet->getArtworkId());
        if (document.failed())
            return refused (exportTitle, document.error);

        const auto number = ids.indexOf (sheet->getArtworkId()) + 1;
        addText (singleLayers + "/" + sheetFileName (name, number, *sheet, options), document.text);
    }

    const auto packing = packExport (view, options);

    if (! packing.layersBuilt)
        return refused (sheetTitle, "A design sheet could not be built for cutting. Review it in Edit Sheet.");

    if (! packing.partsBuilt)
        return refused (exportTitle, partsFailedMessage);

    const auto layerCount = (int) packing.layerSheets.size();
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
        if (const auto* stl = getNamedResource (VeltraExportNames::jigStlResource, size); stl != nullptr && size > 0)
            files.push_back ({ inFolder (VeltraExportNames::jigFolder, VeltraExportNames::jigStlFileName), {},
                               juce::MemoryBlock (stl, (size_t) size), false });
    }

    addText (instructionsFileName (name), layerOrderText (view, name, options, packing));

    // The flat-lay pieces and the digital box add their pictures to this list.
    VeltraExportPictureList pictures;
    const auto pieceSets = materialPieceSets (view, options);

    for (const auto& set : pieceSets)
        pictures.push_back ({ VeltraExportPictures::piecesFileName (name, set.title), nullptr });

    const auto withDigitalBox = options.box && packing.plan.sheetCount > 0;

    if (withDigitalBox)
        pictures.push_back ({ VeltraExportPictures::digitalBoxFileName (name), nullptr });

    juce::StringArray pictureNames { name + " Preview.png", name + " Assembled.png" };
    for (const auto& picture : pictures)
        pictureNames.add (picture.first);

    if (const auto refusal = checkFileNames (files, pictureNames); refusal.title.isNotEmpty())
        return refusal;

    std::shared_ptr<VeltraAssemblyRender::Prepared> assembled;
    try
    {
        assembled = VeltraExportPictures::prepareAssembled (view, options, run.pictureSize);

        for (size_t i = 0; i < pieceSets.size(); ++i)
            pictures[i].second = VeltraAssemblyRender::preparePieces (pieceSets[i], run.pictureSize,
                                                                      VeltraExportPictures::piecesSamples);

        if (withDigitalBox)
        {
            pictures.back().second = VeltraExportPictures::prepareDigitalBox (view, options, run.pictureSize);

            if (pictures.back().second != nullptr && run.onBoxScenePrepared != nullptr)
                run.onBoxScenePrepared (*pictures.back().second);
        }
    }
    catch (const std::exception&)
    {
        return refused (exportTitle, picturesFailedMessage);
    }

    auto failedPicture = std::make_shared<juce::String>();
    return writeStaged (folder, files, [&] (const juce::File& staged)
    {
        return writeExportPictures (staged, name, assembled, std::move (pictures), failedPicture);
    }, failedPicture, run);
}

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

VeltraExportResult writeStaged (const juce::File& folder, const std::vector<VeltraExportFile>& files,
                                const std::function<VeltraPictureWriter (const juce::File&)>& makeWriter,
                                const std::shared_ptr<juce::String>& failedPicture, const VeltraExportRun& run)
{
    const auto name = folder.getFileName();

    // Written beside the folder, then moved into it.
    VeltraExportStaging staging (folder, name);

    if (run.prepareStaging != nullptr)
        run.prepareStaging (staging);

    if (! staging.open())
        return writeFailed (staging.failure());

    for (const auto& file : files)
        if (! (file.isText ? staging.writeText (file.path, file.text)
                           : staging.writeData (file.path, file.data.getData(), file.data.getSize())))
            return writeFailed (staging.failure());

    const auto writer = makeWriter (staging.folder());
    bool rendered = false;

    const auto picturesWritten = run.withPreview != nullptr && run.withPreview ([&] (const juce::Image& preview)
    {
        rendered = true;
        return writer (preview);
    });

    if (! picturesWritten)
    {
        if (! rendered)
            return refused (exportTitle, picturesFailedMessage);

        staging.failedToWrite (failedPicture->isNotEmpty() ? *failedPicture : name + " Preview.png");
        return writeFailed (staging.failure());
    }

    if (! staging.commit())
        return writeFailed (staging.failure());

    return { true, {}, {} };
}
}
