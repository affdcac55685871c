/*
 * Starts, opens, saves and closes projects, and picks the folders that file choosers begin in.
 * When unsaved changes stand in the way, the next action is stored as text in the
 * "NeedsToLoadImagePath" setting and the save is started with resume set. A successful save then
 * reads that text, clears it and continues with the wizard, the quit or the file to open. New
 * documents, blank or made from a photo, share one routine that replaces the old project and
 * begins a new undo history.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/ProjectMessages.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/ProjectContainer.h"
#include "layers/VeltraCanvasRule.h"
#include "platform/KvUserFolders.h"
#include "widgets/base/KvColorComponent.h"

namespace
{
    // Shares its setting with file paths. It is not an absolute path, so it cannot be mistaken for
    // a file.
    constexpr const char* newProjectRequest = "newProject";

    /** A settings text naming a file, or none when it names nothing usable. */
    juce::File fileFromSetting (const juce::String& path)
    {
        // The check comes first because JUCE's File constructor expects an absolute path; a
        // relative one gives an empty File here.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

//==============================================================================
void VeltraStudioAppComponent::requestNewProject()
{
    if (isNewProjectWizardShowing())
        return;

    if (isFreshProject (true))
    {
        showNewProjectWizard();
        return;
    }

    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    // Yes saves and lets resumeAfterSave show the wizard, no shows it at once, and any other
    // answer leaves the project as it is.
    getDialogs().askToSaveChanges ([self] (ProjectDialogs::SaveAnswer answer)
    {
        if (self == nullptr)
            return;

        if (answer == ProjectDialogs::SaveAnswer::yes)
        {
            self->getSettings().setValue ("NeedsToLoadImagePath", newProjectRequest);
            self->saveProject (true);
        }
        else if (answer == ProjectDialogs::SaveAnswer::no)
        {
            self->showNewProjectWizard();
        }
    });
}

// Returns without a message, and before the open project is closed, if the background is not a
// plain colour or the size breaks the canvas rule in millimetres or pixels.
void VeltraStudioAppComponent::createBlankProject (const NewProjectRequest& request, const VeltraDocument& settings)
{
    if (request.backgroundMode != NewProjectRequest::plainColourBackground
         || ! VeltraCanvasRule::pixelSize (settings.widthMM, settings.heightMM)
         || ! VeltraCanvasRule::pixelsAreUsable (request.widthPixels, request.heightPixels))
        return;

    // Capturing the request by reference is sound because startDocumentFromCanvas calls the
    // function before it returns and does not keep it.
    startDocumentFromCanvas (KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (request.widthPixels, request.heightPixels)),
                             settings, "Untitled", [this, &request]
    {
        if (auto* effect = dynamic_cast<VeltraEffect*> (layerManager->getSelectedLayer()))
        {
            effect->setFillColour (VeltraEffect::pixelWordFromColour (KvColorComponent::colourFromWord (request.backgroundColour)));
            effect->setNeedsRender (true);
        }
    });
}

// Replaces the open project with a new one on the given canvas. The canvas must not be null and
// the settings must have non-zero sides, since both are used without a check. Callers ask about
// unsaved changes beforehand; here the old project is simply closed.
void VeltraStudioAppComponent::startDocumentFromCanvas (KvRetained<KvImageRgbaBytes> newCanvas, const VeltraDocument& settings,
                                                        const juce::String& title, const std::function<void()>& prepareLayers)
{
    // Read now, because the canvas is moved away further down.
    const auto width = newCanvas->getWidth(), height = newCanvas->getHeight();

    closeProject();
    document = settings;
    // 25.4 millimetres make an inch: 3000 pixels across 254 mm give 3000 * 25.4 / 254 = 300 pixels
    // per inch. The axes are worked out separately and may differ.
    setPixelsPerInch ((float) (width * 25.4 / settings.widthMM), (float) (height * 25.4 / settings.heightMM));
    getSettings().setValue ("ImagePath", juce::String());
    getSettings().setValue ("NeedsToLoadImagePath", juce::String());

    replaceCanvas (std::move (newCanvas));
    writeComparisonCache();

    setUpDocument (false);

    // Runs once the document's layers are set up and before the first undo snapshot, so its
    // changes belong to the starting state and are not a step to undo.
    if (prepareLayers != nullptr)
        prepareLayers();

    hideNewProjectWizard();
    setTitleDocumentName (title);

    updateCanvasLabel();
    // Clearing first makes the snapshot below the oldest one, so undo cannot lead back into the
    // previous project.
    undoStore.clear();
    cacheUndo();
    renderRequested (false, nullptr);

    setFreshProject (true);
}

//==============================================================================
void VeltraStudioAppComponent::openProject (const juce::File& file)
{
    if (! file.existsAsFile() || ! file.hasFileExtension (projectExtension))
        return;

    // Checked before the question about saving, so a file that is no project does not make the
    // user decide about the open one.
    if (ProjectContainer::readHeader (file).magic != ProjectContainer::magic)
    {
        warn (ProjectMessages::openTitle, ProjectMessages::notAProject);
        return;
    }

    if (canvas && ! isFreshProject (true))
    {
        juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

        getDialogs().askToSaveChanges ([self, file] (ProjectDialogs::SaveAnswer answer)
        {
            if (self == nullptr)
                return;

            if (answer == ProjectDialogs::SaveAnswer::yes)
            {
                // After the save, resumeAfterSave calls openProject with this path again. The
                // project then counts as fresh, so the question is not repeated.
                self->getSettings().setValue ("NeedsToLoadImagePath", file.getFullPathName());
                self->saveProject (true);
            }
            else if (answer == ProjectDialogs::SaveAnswer::no)
            {
                self->openCheckedProject (file);
            }
        });

        return;
    }

    openCheckedProject (file);
}

// Reads a file whose header has already been checked. The steps after the read, such as
// remembering the folder and restoring the selection, run only if it succeeded and left a canvas.
void VeltraStudioAppComponent::openCheckedProject (const juce::File& file)
{
    // A refused project leaves the open one as it was, unsaved changes included.
    if (! readProject (file) || ! canvas)
        return;

    rememberOpenDirectory (file);
    hideNewProjectWizard();
    updateCanvasLabel();
    restoreSelectedLayers (loadedSelection);
    setFreshProject (true);
    warmSheetCaches();
    checkForNews();
}

void VeltraStudioAppComponent::chooseProjectToOpen()
{
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    getDialogs().chooseFileToOpen (ProjectMessages::openChooserTitle,
                                   lastOpenDirectory (juce::File::userDocumentsDirectory),
                                   ProjectMessages::projectPattern,
                                   [self] (const juce::File& chosen)
                                   {
                                       if (self != nullptr && chosen != juce::File())
                                           self->openProject (chosen);
                                   });
}

//==============================================================================
void VeltraStudioAppComponent::saveProject (bool resume)
{
    if (! canvas)
        return;

    const auto current = fileFromSetting (getSettings().getValue ("ImagePath"));

    // A project that already has a project file is saved over it without asking; otherwise a file
    // is chosen first.
    if (current.hasFileExtension (projectExtension))
    {
        saveToFile (current, resume);
        return;
    }

    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    getDialogs().chooseFileToSave (ProjectMessages::saveChooserTitle, defaultSaveFile ("Untitled.vxp"),
                                   ProjectMessages::projectPattern,
                                   [self, resume] (const juce::File& chosen)
                                   {
                                       // If the chooser is cancelled nothing is saved, and the
                                       // stored request is not carried out.
                                       if (self != nullptr && chosen != juce::File())
                                           self->saveToFile (chosen.withFileExtension (projectExtension), resume);
                                   });
}

void VeltraStudioAppComponent::saveToFile (const juce::File& target, bool resume)
{
    // Written off the message thread behind "Saving Project...", so the window keeps
    // drawing while a large project is written. Fitting pending designs to the card
    // changes layers: that happens here first, not beside the painting.
    fitLoadedDesignsToCard();

    // The path and folder settings change only after a successful write, so a failed save leaves
    // them naming the previous file.
    if (runProjectSaveActivity (target.getFullPathName()))
    {
        getSettings().setValue ("ImagePath", target.getFullPathName());
        getSettings().setValue ("LastDirectoryForSave", target.getParentDirectory().getFullPathName());
        setFreshProject (true);
        setTitleDocumentName (target.getFileName());
        saveSettings();
    }
    else
    {
        setFreshProject (false);
        warn (ProjectMessages::saveTitle, ProjectMessages::saveFailed);
    }

    // A failed save has just cleared the fresh mark, so it does not go on to quit or to replace
    // the project whose changes are still unsaved.
    if (isFreshProject (false))
        resumeAfterSave (resume);
}

// Carries out the request stored before the save. It is cleared even when resume is false, so a
// request left by an abandoned save cannot take effect later.
void VeltraStudioAppComponent::resumeAfterSave (bool resume)
{
    const auto request = getSettings().getValue ("NeedsToLoadImagePath");
    // Cleared before acting, because the action may open another project or store a request of its
    // own.
    getSettings().setValue ("NeedsToLoadImagePath", juce::String());

    if (! resume || request.isEmpty())
        return;

    if (request == newProjectRequest)
        showNewProjectWizard();
    else if (request == quitAfterSaveRequest)
        quitAfterSaving();
    else if (const auto file = fileFromSetting (request); file != juce::File())
        openProject (file);
}

void VeltraStudioAppComponent::closeProject()
{
    GenericAppComponent::closeProject();
    updateCanvasLabel();
}

//==============================================================================
juce::File VeltraStudioAppComponent::defaultSaveFile (const juce::String& fileName) const
{
    // The fallback whenever the settings lead to no existing folder.
    const auto documents = KvUserFolders::documents();
    auto folder = documents;

    const auto& settings = const_cast<VeltraStudioAppComponent*> (this)->getSettings();
    const auto imagePath = settings.getValue ("ImagePath");
    const auto lastSave = settings.getValue ("LastDirectoryForSave");

    // With this setting on, which is the default, the open project's folder is proposed and the
    // last save folder is not consulted, even if there is no project path.
    if (settings.getBoolValue ("useImageLocation", true))
    {
        if (imagePath.isNotEmpty())
            folder = fileFromSetting (imagePath).getParentDirectory();
    }
    else if (lastSave.isNotEmpty())
    {
        folder = fileFromSetting (lastSave);
    }

    if (folder == juce::File() || ! folder.isDirectory())
        folder = documents;

    auto proposed = folder.getChildFile (fileName);

    // A folder of that name cannot be saved over; a file can, after the chooser's warning.
    const auto stem = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    const auto extension = fileName.containsChar ('.') ? fileName.fromLastOccurrenceOf (".", true, false) : juce::String();

    // If "Lamp.vxp" is a folder, "Lamp (2).vxp" is tried, then "Lamp (3).vxp". The search ends at
    // 9999, and the last name tried is returned even if it is taken.
    for (int number = 2; proposed.isDirectory() && number < 10000; ++number)
        proposed = folder.getChildFile (stem + " (" + juce::String (number) + ")" + extension);

    return proposed;
}

// Finds an existing folder for an open chooser: the last one opened from, or the last one saved to
// if none was ever recorded, then the system folder for the kind, then the documents folder.
juce::File VeltraStudioAppComponent::lastOpenDirectory (juce::File::SpecialLocationType location) const
{
    const auto& settings = const_cast<VeltraStudioAppComponent*> (this)->getSettings();
    // A recorded open folder that no longer exists does not bring the save folder back into play;
    // the search moves on to the system folders.
    const auto text = settings.containsKey ("LastDirectoryForOpen") ? settings.getValue ("LastDirectoryForOpen")
                                                                    : settings.getValue ("LastDirectoryForSave");
    const auto folder = fileFromSetting (text);

    if (text.isNotEmpty() && folder != juce::File() && folder.isDirectory())
        return folder;

    // The desktop's own folder for the kind, where it exists; never one that does not.
    if (const auto desktopFolder = juce::File::getSpecialLocation (location);
        location != juce::File::userDocumentsDirectory && desktopFolder.isDirectory())
        return desktopFolder;

    return KvUserFolders::documents();
}

void VeltraStudioAppComponent::rememberOpenDirectory (const juce::File& file)
{
    // A file that does not exist leaves the remembered folder unchanged.
    if (file.existsAsFile())
        getSettings().setValue ("LastDirectoryForOpen", file.getParentDirectory().getFullPathName());
}
