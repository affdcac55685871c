#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    Hands a web address or a local folder or file to the desktop, which opens it with the
    user's default application (the browser, the file manager).

    The target reaches the opener program as one argument of its own, never through a
    shell, and only in forms that cannot be read as an option: an https or mailto address
    without spaces or control characters, or the absolute path of something that exists.

    The application uses the installed opener; tests install a recording one.
*/
class KvDesktopOpener
{
public:
    virtual ~KvDesktopOpener() = default;

    /** Opens the target; false when it is refused or the opener could not be started. */
    virtual bool open (const juce::String& target) = 0;

    /** The installed opener, or the desktop's own when none is installed. */
    static KvDesktopOpener& current();

    /** Installs an opener (not owned); null goes back to the desktop's own. */
    static void setCurrent (KvDesktopOpener* opener) noexcept;

    /** Opens a document or web address through the installed opener after one line in
        the log naming it as given; false when it is refused or could not be opened. */
    static bool openDocument (const juce::String& name);

    /** Whether a target may be handed to the desktop at all. */
    static bool isAcceptableTarget (const juce::String& target);

    /** The arguments that open an acceptable target; empty for any other. */
    static juce::StringArray commandFor (const juce::String& target);

    /** The program that opens targets. */
    static constexpr const char* openerProgram = "xdg-open";
};

/** The desktop's opener: the opener program, started as a child process. The one made
    by current() goes with the framework's shutdown. */
class KvXdgDesktopOpener final : public KvDesktopOpener,
                                 private juce::DeletedAtShutdown,
                                 private juce::Timer
{
public:
    KvXdgDesktopOpener();
    ~KvXdgDesktopOpener() override;

    bool open (const juce::String& target) override;

    /** The full path of a program found on the search path, or none. */
    static juce::File findProgram (const juce::String& name);

private:
    // Children are kept until they have ended, so none is left behind unreaped; a timer
    // looks for ended ones while any is left.
    juce::OwnedArray<juce::ChildProcess> children;

    void reapFinishedChildren();
    void timerCallback() override;

    static constexpr int reapIntervalMs = 250;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvXdgDesktopOpener)
};
