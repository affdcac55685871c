#include "app/GenericAppComponentLayers.h"

GenericAppComponentLayers::GenericAppComponentLayers (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settingsFile)
    : GenericAppComponent (std::move (dialogs), settingsFile)
{
}

GenericAppComponentLayers::~GenericAppComponentLayers()
{
    stopTimer (appStartedTimer);
    hideActivity();
}

void GenericAppComponentLayers::appHasStarted()
{
    startTimer (appStartedTimer, startDelayMs);
}

void GenericAppComponentLayers::completeMainLayout()
{
    showProjectWizard();
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    stopTimer (timerId);
    GenericAppComponent::timerCallback (timerId);
}
