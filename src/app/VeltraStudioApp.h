#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuorMainWindow;

/** The application object: lives for the whole process and owns the main window. */
class VeltraStudioApp final : public juce::JUCEApplication
{
public:
    VeltraStudioApp();
    ~VeltraStudioApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Reads the index of the image resource pack. Returns the message for the user
        when the pack is missing or unreadable, an empty string when all is well. */
    static juce::String loadResources();

    /** Fills the layer registry with the design layer's five prototypes (Background,
        Vector, Design, Clip Art, Image) and hands the sheet geometry to the design model. */
    static void registerLayerClasses();

    /** The project files named on a command line, in order; quoted names may hold spaces,
        relative names are taken from the working folder. */
    static juce::Array<juce::File> projectFilesIn (const juce::String& commandLine);

private:
    std::unique_ptr<QuorMainWindow> mainWindow;

    void openProjectsIn (const juce::String& commandLine);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioApp)
};
