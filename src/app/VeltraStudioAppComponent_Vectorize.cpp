/*
 * Owns the life of the picture-tracing wizard and the ways a picture or project file reaches the
 * component. The wizard is built at the first opening, set up anew at each one and only hidden on
 * closing, so it keeps one set of callbacks throughout. Dropped and chosen files both end in
 * openImageFile. A picture that must wait for a new project sits in pictureAwaitingProject until
 * the project wizard's close callback triggers the trace through the message queue.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/ProjectMessages.h"
#include "layers/view/GenericAppDocument.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

#include <utility>

void VeltraStudioAppComponent::installVectorizeWizard()
{
    openVectorizeWizard = [this] (const VectorizeWizardOpening& opening) { openVectorizeWizardPanel (opening); };
}

void VeltraStudioAppComponent::openVectorizeWizardPanel (const VectorizeWizardOpening& opening)
{
    if (vectorizeWizard == nullptr)
    {
        // A SafePointer turns null when the component is deleted, so each callback tests it before
        // reaching back into the component.
        juce::Component::SafePointer<VeltraStudioAppComponent> self (this);
        vectorizeWizard = std::make_unique<VeltraVectorizeWizard> (
            [self] (const VeltraTraceResult& result, const juce::Image& image, const VeltraTraceSettings& settings,
                    const juce::String& sourceName)
            {
                if (self != nullptr)
                    self->applyVectorizeResult (result, image, settings, sourceName);
            },
            [self]
            {
                if (self != nullptr)
                    self->closeVectorizeWizard();
            });
        vectorizeWizard->lastOpenDirectory = [self]
        {
            return self != nullptr ? self->lastOpenDirectory (juce::File::userPicturesDirectory) : juce::File();
        };
        vectorizeWizard->rememberOpenDirectory = [self] (const juce::File& file)
        {
            if (self != nullptr)
                self->rememberOpenDirectory (file);
        };
    }

    auto& wizard = *vectorizeWizard;
    wizard.setupForGroup (opening.sourceImage, opening.settings, opening.sourceName, opening.rebuild);
    addAndMakeVisible (wizard);
    // On a later opening the wizard is already a child, and adding it again does not raise it.
    wizard.toFront (false);
    // Called by hand because JUCE sends this when the parent's size changes, not when a child is
    // added.
    wizard.parentSizeChanged();
    enterModalComponent (&wizard, false);

    // JUCE expects a component to be on screen when it takes the focus.
    if (isShowing())
        wizard.grabKeyboardFocus();
}

void VeltraStudioAppComponent::closeVectorizeWizard()
{
    if (vectorizeWizard == nullptr)
        return;

    // Kept for the next opening; its worker waits idle meanwhile.
    exitModalComponent (vectorizeWizard.get());
    // Hidden, not deleted: the close request can come from the wizard's own callback, which would
    // otherwise destroy its caller. tracePicture also reads this flag.
    vectorizeWizard->setVisible (false);

    if (auto* view = getDocumentView())
        view->repaint();
}

//==============================================================================
bool VeltraStudioAppComponent::opensFile (const juce::File& file)
{
    return file.existsAsFile() && (file.hasFileExtension (projectExtension) || VeltraVectorizeWizard::hasPictureExtension (file));
}

// Returns the first openable path in drop order, or an empty string. Relative paths are skipped
// before a juce::File is made, since that class expects absolute ones.
juce::String VeltraStudioAppComponent::droppedFileToOpen (const juce::StringArray& files)
{
    // A folder named like a picture, or a text file dropped together with a picture, is
    // never handed on.
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && opensFile (juce::File (path)))
            return path;

    return {};
}

void VeltraStudioAppComponent::openDroppedFiles (const juce::StringArray& files)
{
    auto path = droppedFileToOpen (files);

    // Nothing that opens: the first file is opened all the same, to be named in the refusal.
    for (int i = 0; i < files.size() && path.isEmpty(); ++i)
        if (juce::File::isAbsolutePath (files[i]))
            path = files[i];

    if (path.isNotEmpty())
        openImageFile (juce::File (path), true);
}

void VeltraStudioAppComponent::tracePicture (const juce::File& file)
{
    showVectorizeWizard (nullptr);

    // The request to show the wizard may not have opened it, so the picture is loaded only into a
    // visible one.
    if (vectorizeWizard != nullptr && vectorizeWizard->isVisible())
        vectorizeWizard->loadImageFile (file, nullptr);
}

void VeltraStudioAppComponent::tracePictureOnceProjectIsOpen()
{
    // Emptied before the tests below, so a picture is tried once and a refused one does not linger
    // for a later project.
    const auto picture = std::exchange (pictureAwaitingProject, juce::File());

    // A wizard closed without a project leaves the one it was shown over open: the
    // picture is not for that one.
    if (picture != juce::File() && canvasImage() != nullptr && getCanvasAssetKey() != canvasUnderWaitingPicture)
        tracePicture (picture);
}

void VeltraStudioAppComponent::choosePhotoOrProject()
{
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    getDialogs().chooseFileToOpen (ProjectMessages::photoChooserTitle,
                                   lastOpenDirectory (juce::File::userPicturesDirectory),
                                   ProjectMessages::photoOrProjectPattern,
                                   [self] (const juce::File& chosen)
                                   {
                                       if (self != nullptr && chosen != juce::File())
                                           self->openImageFile (chosen, false);
                                   });
}
