/*
 * Carries the product's part of a project between the open document and its file. Saving puts the
 * canvas size, display options and selected design layers into a property set, writes that to a
 * temporary file and replaces the target only after a check. Opening has the reader judge the file
 * first, then sets the stored selection aside and loads the payload. Sizes are kept in
 * millimetres, and older projects have theirs worked out from pixels and density.
 */
#include "app/VeltraStudioAppComponent.h"
#include "editor/VeltraDesignEditor.h"

#include "app/VeltraEmptyWindowNote.h"

#include "app/ProjectMessages.h"
#include "app/VeltraProjectReader.h"
#include "design/VeltraDesignKeys.h"
#include "design/layer/VeltraEffect.h"
#include "export/VeltraBoxPictureDialog.h"
#include "export/VeltraSvgExportDialog.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/ProjectContainer.h"
#include "layers/view/RenderHiResActivityThread.h"
#include "tools/KvToolTabController.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentController.h"

namespace
{
    // Holds the artwork ids of the selected design layers, one per line. A missing key and an
    // empty value mean different things to restoreSelectedLayers.
    constexpr const char* selectedLayersKey = "VeltraSelectedLayers";

    /** The pixels per inch of a version-1 project: anything unusable counts as 300. */
    double legacyDensity (const KvPropertySet& set, const char* key)
    {
        // A missing key reads as 0 and so ends up at 300 too, which keeps the divisions in
        // readProjectSettings away from zero.
        const auto value = set.getDoubleValue (key, 0.0);
        return std::isfinite (value) && value > 0.0 ? value : 300.0;
    }

    /** Flags were stored as "1"/"0" and as "true"/"false"; both read as meant. */
    bool readFlag (const KvPropertySet& set, const char* key, bool defaultValue)
    {
        // The default serves only a missing key; a stored value that is none of the four words is
        // read as a number, where anything but 0 means true.
        if (! set.containsKey (key))
            return defaultValue;

        const auto text = set.getValue (key).trim();

        if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return true;

        if (text.equalsIgnoreCase ("false") || text.equalsIgnoreCase ("no"))
            return false;

        return KvPropertySet::intFromText (text) != 0;
    }
}

VeltraStudioAppComponent::VeltraStudioAppComponent (std::unique_ptr<ProjectDialogs> projectDialogs,
                                                    const juce::File& settingsFile)
    : GenericAppComponentLayers (std::move (projectDialogs), settingsFile),
      fullResolutionState (std::make_unique<FullResolutionRenderState>())
{
    installExportProject();
    installVectorizeWizard();
    installDesignEditors();
    installBoxPictures();
}

VeltraStudioAppComponent::~VeltraStudioAppComponent()
{
    stopWarmingSheets();
    // An update still waiting in the message queue must not arrive once members it uses are gone.
    previewUpdater.cancelPendingUpdate();

    // The panel made here goes before the layers whose pages it shows.
    if (ownTabs != nullptr)
    {
        ownTabs->removeAllPages();
        setEffectControls ({});
        ownStrip.reset();
        ownTabs.reset();
        ownTabRow.reset();
        ownAdjustLabel.reset();
    }

    // Explicit resets fix the order: the dialogs, the wizard and the editors go while the layers
    // still exist, instead of whenever the member declarations would have it.
    laserButton.reset();
    laserDialog.reset();
    boxPictureDialog.reset();
    exportDialog.reset();
    vectorizeWizard.reset();
    sheetEditor.reset();
    cutoutEditor.reset();

    // Design layers ask their callback for the canvas while they go.
    layerManager->removeAllLayers (true, true);
}

//==============================================================================
VeltraDocument VeltraStudioAppComponent::readProjectSettings (const KvPropertySet& set, int canvasWidth, int canvasHeight)
{
    VeltraDocument result;
    result.showGridAndRulers = readFlag (set, "VeltraShowGridAndRulers", true);
    result.laserSetup = set.getValue ("VeltraLaserSetup");

    // A project without a version number counts as version 1, which has no size in millimetres.
    if (set.getIntValue ("VeltraProjectVersion", 1) >= 2)
    {
        result.widthMM = VeltraDesignKeys::readNumber (set, "VeltraWidthMM", 297.0);
        result.heightMM = VeltraDesignKeys::readNumber (set, "VeltraHeightMM", 210.0);
        result.displayUnitIsInches = set.getIntValue ("VeltraDisplayUnit", 0) == 1;
    }
    else
    {
        // Pixels divided by pixels per inch give inches, and 25.4 makes them millimetres: 3000
        // pixels at 300 are 254 mm. Each side has its own density, and the display unit stays at
        // the document's default.
        result.widthMM = canvasWidth * 25.4 / legacyDensity (set, "doc_WidthDPI");
        result.heightMM = canvasHeight * 25.4 / legacyDensity (set, "doc_HeightDPI");
    }

    return result;
}

void VeltraStudioAppComponent::writeProjectSettings (const VeltraDocument& doc, KvPropertySet& set)
{
    // This number decides which branch of readProjectSettings will read the size back, so it has
    // to change together with the keys below.
    set.setInt ("VeltraProjectVersion", projectVersion);
    set.setString ("VeltraWidthMM", VeltraDesignKeys::numberText (doc.widthMM, 15));
    set.setString ("VeltraHeightMM", VeltraDesignKeys::numberText (doc.heightMM, 15));
    set.setInt ("VeltraDisplayUnit", doc.displayUnitIsInches ? 1 : 0);
    set.setBool ("VeltraShowGridAndRulers", doc.showGridAndRulers);
    set.setString ("VeltraLaserSetup", doc.laserSetup);
}

void VeltraStudioAppComponent::writeSelectedLayers (KvPropertySet& set) const
{
    // With a selected layer that sits inside another, no selection is recorded. The key is
    // removed, not emptied, so that restoring leaves the selection alone and no older value in the
    // set survives.
    if (auto* selected = layerManager->getSelectedLayer(); selected != nullptr && selected->getParent() != nullptr)
    {
        set.removeValue (selectedLayersKey);
        return;
    }

    juce::StringArray ids;

    // Only design layers have an artwork id; other selected layers are left out of the record.
    for (auto* layer : layerManager->getSelectedLayers())
        if (auto* effect = dynamic_cast<VeltraEffect*> (layer))
            ids.add (effect->getArtworkId());

    // Written even when the list is empty: the key is then present, and restoring it leaves no
    // design layer selected.
    set.setString (selectedLayersKey, ids.joinIntoString ("\n"));
}

void VeltraStudioAppComponent::restoreSelectedLayers (const KvPropertySet& set)
{
    if (set.containsKey (selectedLayersKey))
    {
        const auto ids = juce::StringArray::fromLines (set.getValue (selectedLayersKey));
        // The selection is emptied first, then each match is added with false so that it joins the
        // earlier ones. An id without a layer is passed over, and layers with an empty id never
        // match.
        layerManager->selectLayer (nullptr, true);

        for (auto* effect : designLayers (false))
            if (effect->getArtworkId().isNotEmpty() && ids.contains (effect->getArtworkId()))
                layerManager->selectLayer (effect, false);
    }

    // The stack was replaced: the controls shown were those of layers that are gone.
    showSelectedLayerControls();
}

void VeltraStudioAppComponent::saveDocumentSettings (KvPropertySet& set)
{
    fitLoadedDesignsToCard();
    // The base class writes first, so the product's own values stand wherever both use the same
    // key.
    GenericAppComponent::saveDocumentSettings (set);
    writeProjectSettings (document, set);
    writeSelectedLayers (set);
}

void VeltraStudioAppComponent::takeDocumentSettings (const KvPropertySet& set, KvRetained<KvImageRgbaBytes> newCanvas)
{
    GenericAppComponent::takeDocumentSettings (set, std::move (newCanvas));

    // Runs after the base class has been given newCanvas, so the pixel size comes from the member.
    // A version-1 project needs it to work out millimetres; without a canvas the previous document
    // stays as it is.
    if (canvas)
        document = readProjectSettings (set, canvas->getWidth(), canvas->getHeight());
}

bool VeltraStudioAppComponent::writeProjectFile (const juce::File& target)
{
    ProjectFileContents contents;
    // The two steps can also be called separately; here a failed preparation means that the target
    // is never touched.
    return prepareProjectFile (contents) && writePreparedProjectFile (target, contents);
}

bool VeltraStudioAppComponent::prepareProjectFile (ProjectFileContents& contents)
{
    return canvas && GenericAppComponent::prepareProjectFile (contents);
}

bool VeltraStudioAppComponent::writePreparedProjectFile (const juce::File& target, const ProjectFileContents& contents)
{
    // A folder that already exists counts as success, so this fails only when the folder can't be
    // made.
    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    // The temporary file lies beside the target, so replacing needs no copy from another volume.
    // Its destructor deletes it on the early returns below, and the project already on disk keeps
    // its contents.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    if (! ProjectContainer::write (temporary.getFile(), contents.payload, contents.thumbnailJpeg))
        return false;

    // What is on disk, not what was meant to be written, decides.
    const auto header = ProjectContainer::readHeader (temporary.getFile());

    if (! ProjectContainer::isWellFormed (header, temporary.getFile().getSize()))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool VeltraStudioAppComponent::readProject (const juce::File& file)
{
    stopPresetPreviewRendering();

    VeltraProjectReader::Result read;

    // The reader gets this component's decoder, so the canvas is decoded before anything open is
    // replaced. A file that is not a container returns false without a message, leaving the caller
    // free to treat it otherwise, while a refused one has its problem shown here.
    switch (VeltraProjectReader::read (file, read, [this] (const KvPropertySet& payload) { return decodeCanvasImage (payload); }))
    {
        case VeltraProjectReader::Outcome::notAContainer:   return false;
        case VeltraProjectReader::Outcome::refused:         warn (ProjectMessages::openTitle, read.problem); return false;
        case VeltraProjectReader::Outcome::ready:           break;
    }

    // Running out of memory arrives as std::bad_alloc, which this handler catches as a
    // std::exception; the user gets a message and the caller gets false.
    try
    {
        // Starting from an empty set keeps the previous project's selection out of this one. The
        // key is copied only if present, which preserves the difference between a missing and an
        // empty selection, and this is done before loading starts.
        loadedSelection = KvPropertySet();

        if (read.payload.containsKey (selectedLayersKey))
            loadedSelection.setString (selectedLayersKey, read.payload.getValue (selectedLayersKey));

        return loadProjectPayload (file, read.payload, std::move (read.canvas));
    }
    catch (const std::exception&)
    {
        warn (ProjectMessages::openTitle, ProjectMessages::tooLarge);
        return false;
    }
}
