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

    /** Told, on the export's thread, what it does now and how much of the whole export is
        done (0 ... 1); it hears 1 once, when the folder is in place. */
    std::function<void (const juce::String& text, double done)> onProgress;

    /** Asked between the steps, before each file is moved in and during the renders (from
        several threads: it must only read something atomic). True stops the export, and the
        folder stays as it was before. */
    std::function<bool()> shouldStop;

    void progress (const juce::String& text, double done) const;
    bool stopped() const;
};

/** Where the export's steps lie on its progress bar: the share done when each phase begins. */
namespace VeltraExportSteps
{
    constexpr double files = 0.0, writing = 0.15, pictures = 0.2, moving = 0.97, done = 1.0;

    /** "Rendering Lamp Preview.png (1 of 6)...". */
    juce::String renderingText (const juce::String& fileName, int index, int count);
}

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
    /** Stopped at the user's asking: nothing to tell, the folder as it was. */
    bool cancelled = false;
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
        pictureNames are the pictures in the writer's order, the first the preview. A picture
        writer that fails names its file in failedPicture. Whatever a render throws ends here
        as a failed export; a cancel leaves the folder as it was.
    */
    VeltraExportResult writeStaged (const juce::File& folder, const std::vector<VeltraExportFile>& files,
                                    const std::function<VeltraPictureWriter (const juce::File& stagingFolder,
                                                                             const VeltraPictureRun& pictureRun)>& makeWriter,
                                    const juce::StringArray& pictureNames,
                                    const std::shared_ptr<juce::String>& failedPicture, const VeltraExportRun& run);

    /** Why these options cannot be exported from this project, told before a folder is
        chosen: a lightbox needs a visible Design sheet. Empty when nothing stands in the way. */
    juce::String refusalBeforeFolder (const VeltraExportView& view, const VeltraSvgExportOptions& options);

    /** The result of an export stopped at the user's asking. */
    VeltraExportResult cancelledResult();

    /** The read-me of a lightbox export: what the folder holds and how to build the piece. */
    juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName,
                                 const VeltraSvgExportOptions& options);
    juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName,
                                 const VeltraSvgExportOptions& options, const VeltraExportPacking& packing);

    constexpr const char* writeFailedMessage = "Could not write the project folder. Choose a writable location and try again.";
    constexpr const char* partsFailedMessage = "The requested spacers or backdrop could not be built.";
    constexpr const char* picturesFailedMessage = "The pictures could not be rendered.";
    constexpr const char* noDesignSheetMessage = "Add a visible Design sheet to export the lightbox.";
    constexpr const char* makingFilesText = "Making the SVG files...";
    constexpr const char* writingFilesText = "Writing the SVG files...";
    constexpr const char* movingText = "Putting the files into the folder...";
}
