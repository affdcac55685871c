#pragma once

#include "export/VeltraDesignWalks.h"
#include "export/VeltraExportPictures.h"
#include "export/VeltraMaterialPacking.h"

class VeltraExportStaging;
struct VeltraSvgExportOptions;

/** The design sheets, box parts and jig of a lightbox laid out on pieces of material. */
struct VeltraExportPacking
{
    VeltraLightboxPlan plan;

    VeltraDesignSheetParts layers;
    std::vector<VeltraMaterialSheet> layerSheets;

    std::vector<VeltraPartGroup> partGroups;
    std::vector<VeltraNestItem> partItems;
    std::vector<VeltraMaterialSheet> partSheets;

    std::vector<VeltraPartGroup> jigGroups;
    std::vector<VeltraNestItem> jigItems;
    std::vector<VeltraMaterialSheet> jigSheets;

    /** False when a sheet could not be built for cutting, or requested spacers or a backdrop. */
    bool layersBuilt = true, partsBuilt = true;
};

/** What an export runs with besides the project: the preview render, and what tests change. */
struct VeltraExportRun
{
    VeltraPreviewRunner withPreview;

    /** The long side of the pictures the export renders itself. */
    int pictureSize = VeltraExportPictures::pictureSize;

    /** Given the staging folder before it opens, so tests can fail chosen steps. */
    std::function<void (VeltraExportStaging&)> prepareStaging;

    /** Given the digital box's scene before it is traced, so tests can lighten it. */
    std::function<void (VeltraAssemblyRender::Prepared&)> onBoxScenePrepared;
};

/** One file of an export, made in memory before anything is written; path relative to the folder. */
struct VeltraExportFile
{
    juce::String path;
    juce::String text;
    juce::MemoryBlock data;
    bool isText = true;
};

/** How an export went: when nothing was written, the title and text to tell the user. */
struct VeltraExportResult
{
    bool written = false;
    juce::String title, message;
};

namespace VeltraSvgExporter
{
    /** The plan and the material packings of the lightbox, at the true cut shapes. */
    VeltraExportPacking packExport (const VeltraExportView& view, const VeltraSvgExportOptions& options);

    /**
        Writes the project's export into the folder; the folder's name is the export's name N.
        Every file is first made in memory, then written beside the folder and moved into it
        only when all are written (VeltraExportStaging), so a failure leaves an earlier export
        there as it was. The pictures are rendered through the run's withPreview.
    */
    VeltraExportResult exportToFolder (const VeltraExportView& view, const juce::File& folder,
                                       const VeltraSvgExportOptions& options, const VeltraExportRun& run);

    /** A refusal when a file's name would be too long for the file system; else an empty result. */
    VeltraExportResult checkFileNames (const std::vector<VeltraExportFile>& files, const juce::StringArray& pictureNames);

    /**
        Writes the files and then the pictures (through the run's withPreview and the writer
        made for the staging folder) beside the folder, and moves them in when all are written.
        A picture writer that fails names its file in failedPicture.
    */
    VeltraExportResult writeStaged (const juce::File& folder, const std::vector<VeltraExportFile>& files,
                                    const std::function<VeltraPictureWriter (const juce::File& stagingFolder)>& makeWriter,
                                    const std::shared_ptr<juce::String>& failedPicture, const VeltraExportRun& run);

    /** The read-me of a lightbox export: what the folder holds and how to build the piece. */
    juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName,
                                 const VeltraSvgExportOptions& options);
    juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName,
                                 const VeltraSvgExportOptions& options, const VeltraExportPacking& packing);

    constexpr const char* writeFailedMessage = "Could not write the project folder. Choose a writable location and try again.";
    constexpr const char* partsFailedMessage = "The requested spacers or backdrop could not be built.";
    constexpr const char* picturesFailedMessage = "The pictures could not be rendered.";
}
