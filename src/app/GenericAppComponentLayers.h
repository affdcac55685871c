#pragma once

#include "app/GenericAppComponent.h"

/**
    The main component of a product built on layers: it starts the application's
    deferred start-up work, makes every timer of the hub one-shot and opens the
    new-project wizard once the layout is complete.
*/
class GenericAppComponentLayers : public GenericAppComponent
{
public:
    GenericAppComponentLayers (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settingsFile);
    ~GenericAppComponentLayers() override;

    /** Starts the frame's own start-up work 100 ms from now. */
    void appHasStarted() override;

    void completeMainLayout() override;
    void timerCallback (int timerId) override;

    /** Opens the new-project wizard; none here. */
    virtual void showProjectWizard() {}

    static constexpr int startDelayMs = 100;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};
