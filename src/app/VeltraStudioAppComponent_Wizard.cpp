#include "app/VeltraStudioAppComponent.h"

#include "app/VeltraCanvasDialog.h"
#include "app/VeltraProjectWizard.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"

/**
    The component's answers to its new-project wizard, and the wizard's keeper. The wizard
    is a child of the component; whoever deletes the children first takes it, so the link
    deletes it only while it is still there.
*/
class VeltraStudioAppComponent::WizardLink final : public KvNewProjectWizardCallback
{
public:
    explicit WizardLink (VeltraStudioAppComponent& ownerToUse) : owner (ownerToUse)
    {
        wizard = new VeltraProjectWizard (owner, this);
        owner.addChildComponent (wizard.getComponent());
        kvSetRelativeBounds (*wizard, VeltraProjectWizard::placement);
    }

    ~WizardLink() override
    {
        delete wizard.getComponent();
    }

    // The wizard stays open behind the chooser; a project that opens closes it.
    void openProjectRequested (KvNewProjectWizard*) override   { owner.chooseProjectToOpen(); }

    void wizardClosed (KvNewProjectWizard*) override
    {
        owner.updateSimplifySceneButton();

        // The wizard closes before it makes the project: a waiting picture is traced once
        // that is done, and forgotten when the wizard closed without one.
        if (owner.pictureAwaitingProject != juce::File())
        {
            juce::Component::SafePointer<VeltraStudioAppComponent> safe (&owner);
            juce::MessageManager::callAsync ([safe]
            {
                if (safe != nullptr)
                    safe->tracePictureOnceProjectIsOpen();
            });
        }
    }

    juce::Component::SafePointer<VeltraProjectWizard> wizard;

private:
    VeltraStudioAppComponent& owner;
};

void VeltraStudioAppComponent::showProjectWizard()
{
    if (wizardLink == nullptr || wizardLink->wizard == nullptr)
        wizardLink = std::make_shared<WizardLink> (*this);

    wizardLink->wizard->show();
    updateSimplifySceneButton();
}

VeltraProjectWizard* VeltraStudioAppComponent::getProjectWizard() const noexcept
{
    return wizardLink != nullptr ? wizardLink->wizard.getComponent() : nullptr;
}

void VeltraStudioAppComponent::hideNewProjectWizard()
{
    if (auto* wizard = getProjectWizard())
        wizard->close();
}

bool VeltraStudioAppComponent::isNewProjectWizardShowing() const
{
    const auto* wizard = getProjectWizard();
    return wizard != nullptr && wizard->isOpen();
}

bool VeltraStudioAppComponent::refusesCommandWhileWizardOpen (int commandId) const
{
    // Quit stays: the wizard opens at start-up, and a refused Quit would keep the window.
    // Tab moves between the wizard's own fields.
    return isNewProjectWizardShowing() && commandId != openProjectCommand && commandId != newProjectCommand
        && commandId != juce::StandardApplicationCommandIDs::quit && commandId != tabCommand;
}

//==============================================================================
VeltraCanvasDialog* VeltraStudioAppComponent::getCanvasDialog() const noexcept
{
    return canvasDialog != nullptr ? canvasDialog->getComponent() : nullptr;
}

void VeltraStudioAppComponent::showCanvasDialog()
{
    if (isNewProjectWizardShowing() || ! canvas)
        return;

    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);
    auto* dialog = new VeltraCanvasDialog (document,
        [self] (const VeltraDocument& accepted)
        {
            if (self != nullptr)
                self->applyCanvasDialogResult (accepted);
        },
        [self]
        {
            if (auto* open = self != nullptr ? self->getCanvasDialog() : nullptr)
            {
                self->exitModalComponent (open);
                open->setVisible (false);
            }
        });

    // The previous dialog goes now, and holds nothing modal any more.
    if (auto* previous = getCanvasDialog())
        exitModalComponent (previous);

    canvasDialog.reset (new juce::Component::SafePointer<VeltraCanvasDialog> (dialog),
                        [] (juce::Component::SafePointer<VeltraCanvasDialog>* kept)
                        {
                            delete kept->getComponent();
                            delete kept;
                        });

    addAndMakeVisible (dialog);
    dialog->setTopLeftPosition ((getWidth() - dialog->getWidth()) / 2, (getHeight() - dialog->getHeight()) / 2);
    enterModalComponent (dialog, false);
    dialog->getSizeEditor().focusWidth();
}
