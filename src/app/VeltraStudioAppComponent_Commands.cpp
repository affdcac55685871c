#include "app/VeltraStudioAppComponent.h"

#include "layers/VeltraCanvasRule.h"

void VeltraStudioAppComponent::newProject (bool)
{
    // The wizard is not in front of new projects yet: they start blank.
    newProjectStartsBlank = true;

    if (isNewProjectWizardShowing())
        showNewProjectWizard();
    else
        requestNewProject();
}

void VeltraStudioAppComponent::showNewProjectWizard()
{
    wizardShowing = true;

    if (! std::exchange (newProjectStartsBlank, false))
        return;

    const VeltraDocument blank;

    if (const auto pixels = VeltraCanvasRule::pixelSize (blank.widthMM, blank.heightMM))
    {
        NewProjectRequest request;
        request.width = pixels->x;
        request.height = pixels->y;
        request.fill = juce::Colours::white;
        createBlankProject (request, blank);
    }
}
