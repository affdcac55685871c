#pragma once

#include "app/GenericApplication.h"

#include <memory>

class KvAlertNotifier;

/** The product's application object: lives for the whole process and owns the main window. */
class VeltraStudioApp final : public GenericApplication
{
public:
    VeltraStudioApp();
    ~VeltraStudioApp() override;

    const juce::String getApplicationName() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** The product's main component: made on the first call, the same one afterwards. */
    GenericAppComponent* createMainComponent() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    /** Reads the index of the image resource pack. Returns the message for the user
        when the pack is missing or unreadable, an empty string when all is well. */
    static juce::String loadResources();

    /** Fills the layer registry with the design layer's five prototypes (Background,
        Vector, Design, Clip Art, Image) and hands the sheet geometry to the design model;
        only the first call registers. */
    static void registerLayerClasses();

    /** The project files named on a command line, in order; quoted names may hold spaces,
        relative names are taken from the working folder. */
    static juce::Array<juce::File> projectFilesIn (const juce::String& commandLine);

    /** The arguments of a command line, unquoted, in order; quotes may hold spaces. */
    static juce::StringArray commandLineArguments (const juce::String& commandLine);

protected:
    void openCommandLine (const juce::String& commandLine) override;

private:
    // The application's messages to the user go through it while the application runs.
    std::unique_ptr<KvAlertNotifier> alertNotifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioApp)
};
