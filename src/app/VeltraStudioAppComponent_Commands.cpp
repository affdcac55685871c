#include "app/VeltraStudioAppComponent.h"

void VeltraStudioAppComponent::newProject (bool)
{
    if (isNewProjectWizardShowing())
        showNewProjectWizard();
    else
        requestNewProject();
}
