#pragma once

#include "widgets/wizard/NewProjectRequest.h"

class KvNewProjectWizard;

/** The owner of a new-project wizard. Each answer does nothing unless the owner says otherwise. */
class KvNewProjectWizardCallback
{
public:
    virtual ~KvNewProjectWizardCallback() = default;

    /** A blank project of a pixel size was asked for. */
    virtual void newProjectWithSize (const NewProjectRequest& request)     { juce::ignoreUnused (request); }

    /** Told after the wizard has hidden itself. */
    virtual void wizardClosed (KvNewProjectWizard* wizard)                  { juce::ignoreUnused (wizard); }

    /** The user asked to open a project instead; the wizard stays open. */
    virtual void openProjectRequested (KvNewProjectWizard* wizard)          { juce::ignoreUnused (wizard); }
};
