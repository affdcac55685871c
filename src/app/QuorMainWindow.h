#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VeltraStudioAppComponent;

/** The one main window of the application. */
class QuorMainWindow final : public juce::DocumentWindow
{
public:
    explicit QuorMainWindow (const juce::String& title);
    ~QuorMainWindow() override;

    void closeButtonPressed() override;

    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 660;
    static constexpr int maximumSize = 15000;

    /** The main component the window holds as its content. */
    VeltraStudioAppComponent& getMainComponent() const noexcept   { return *mainComponent; }

    /** The file of the application settings, in the application's support folder. */
    static juce::File settingsFile();

    /** The first size of the window on a display of the given width. */
    static juce::Rectangle<int> initialSize (int displayWidth);

private:
    VeltraStudioAppComponent* mainComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorMainWindow)
};
