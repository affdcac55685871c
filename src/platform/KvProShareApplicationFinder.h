#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/**
    Finds the applications the picture can be sent to, through GIO's view of the
    installed desktop entries: the default application for "image/png" first, then every
    entry whose ID contains "Quorvane" (any case) other than this application's own, in
    display-name order. A display name already listed is not listed twice.
*/
namespace KvProShareApplicationFinder
{
    struct Application
    {
        juce::String id;         // desktop entry ID, "org.example.Viewer.desktop"
        juce::String name;       // display name
        juce::String iconPath;   // a picture file, or empty
        int place = 0;           // the data folder the entry was found in: 0 the user's, then the system's in order
    };

    /** A search for applications, run on a thread of its own. */
    using Search = std::function<std::vector<Application>()>;

    /** The search; ownId is this application's desktop entry ID (with or without
        ".desktop"). Blocks while GIO reads the entries: call it off the message thread. */
    std::vector<Application> findApplications (const juce::String& ownId);

    /** Orders and filters candidates as findApplications does (the pure half of it): by
        display name, an entry of the user's own folder before a system one of that name. */
    std::vector<Application> chooseApplications (const Application* imageViewer,
                                                 std::vector<Application> candidates,
                                                 const juce::String& ownId);

    /** An icon file's picture, at most 1024 px a side and 4 MiB; null otherwise. */
    juce::Image loadIcon (const juce::String& iconPath);

    constexpr const char* pictureType = "image/png";
    constexpr const char* makerWord = "Quorvane";
}

/**
    Opens a file with an installed application. The application uses GIO's launcher
    (the entry's command line split into arguments, no shell); tests install a recording one.
*/
class KvAppLauncher
{
public:
    virtual ~KvAppLauncher() = default;

    /** False when the application is unknown or could not be started. */
    virtual bool launch (const juce::String& applicationId, const juce::File& file) = 0;

    static KvAppLauncher& current();
    static void setCurrent (KvAppLauncher* launcher) noexcept;
};

/** The machine's model name, for the support e-mail; "Unknown" when the firmware names none. */
juce::String hardwareModelName();
