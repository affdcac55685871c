/*
 * Opens the laser dialog on the current sheets and stores what it hands back. Device and defaults
 * texts go to the application settings, while the setup text belongs to the document and can be
 * undone. Closing hides the dialog but keeps the object until the next opening replaces it.
 */
#include "app/VeltraStudioAppComponent.h"

#include "laser/VeltraLaserSheetSources.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "layers/LayerManager.h"

void VeltraStudioAppComponent::showLaserDialog()
{
    if (! canvas || isNewProjectWizardShowing())
        return;

    // Deferred sheet edits reach the sheets (and the undo history) before they are copied.
    if (VeltraLaserSheetSources::finishPendingChanges (getLayerManager()))
        cacheUndo();

    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    auto save = [self] (const juce::String& setupText, const juce::String& deviceText)
    {
        if (self == nullptr)
            return;
        self->getSettings().setString ("VeltraLaserDevice", deviceText);
        self->saveSettings();
        // An unchanged setup leaves the document alone and adds no undo step; the device text
        // above is stored either way.
        if (setupText != self->getDocument().laserSetup)
        {
            auto changed = self->getDocument();
            changed.laserSetup = setupText;
            self->setDocument (changed);
            self->cacheUndo();
        }
    };

    auto close = [self]
    {
        if (self != nullptr)
            self->hideLaserDialog();
    };

    auto defaults = [self] (const juce::String& defaultsText)
    {
        if (self == nullptr)
            return;
        self->getSettings().setString ("VeltraLaserDefaults", defaultsText);
        self->saveSettings();
    };

    // A hidden or open predecessor is taken out of the modal state before the assignment destroys
    // it.
    if (laserDialog != nullptr)
        exitModalComponent (laserDialog.get());

    laserDialog = std::make_unique<VeltraLaserDialog> (VeltraLaserSheetSources::fromLayers (getLayerManager()),
                                                       getDocument().laserSetup,
                                                       getSettings().getValue ("VeltraLaserDevice"),
                                                       std::move (save), std::move (close),
                                                       getSettings().getValue ("VeltraLaserDefaults"),
                                                       std::move (defaults));
    setProductPanel (ProductPanel::laserDialog, laserDialog.get());
    addAndMakeVisible (*laserDialog);
    // JUCE sends this when a parent is resized, not when a child is added, so it is called by
    // hand.
    laserDialog->parentSizeChanged();
    enterModalComponent (laserDialog.get(), false);

    // Keyboard focus can go only to a component that is on screen.
    if (isShowing())
        laserDialog->grabKeyboardFocus();
}

// The dialog owns the close callback that leads here, so it is hidden and not deleted under its
// own running code.
void VeltraStudioAppComponent::hideLaserDialog()
{
    if (laserDialog == nullptr)
        return;

    exitModalComponent (laserDialog.get());
    laserDialog->setVisible (false);
}

void VeltraStudioAppComponent::stopRunningLaserActionForQuit()
{
    if (laserDialog != nullptr)
        laserDialog->stopRunningActionForQuit();
}
