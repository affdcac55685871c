#include "app/VeltraStudioAppComponent.h"

#include "layers/view/GenericAppDocument.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

void VeltraStudioAppComponent::installVectorizeWizard()
{
    openVectorizeWizard = [this] (const VectorizeWizardOpening& opening) { openVectorizeWizardPanel (opening); };
}

void VeltraStudioAppComponent::openVectorizeWizardPanel (const VectorizeWizardOpening& opening)
{
    if (vectorizeWizard == nullptr)
    {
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
    wizard.toFront (false);
    wizard.parentSizeChanged();
    enterModalComponent (&wizard, false);

    if (isShowing())
        wizard.grabKeyboardFocus();
}

void VeltraStudioAppComponent::closeVectorizeWizard()
{
    if (vectorizeWizard == nullptr)
        return;

    // Kept for the next opening; its worker waits idle meanwhile.
    exitModalComponent (vectorizeWizard.get());
    vectorizeWizard->setVisible (false);

    if (auto* view = getDocumentView())
        view->repaint();
}
