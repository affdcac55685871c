#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    Where the system's own messages to the user go (a refused file, a missing resource
    pack). The application installs one that shows alerts; tests install a recorder.
    Without one, messages go to the standard error stream so they are never lost.
*/
class VeltraUserNotifier
{
public:
    virtual ~VeltraUserNotifier() = default;

    /** Tells the user; name tells receivers of the answer apart. Any thread. */
    virtual void notify (const juce::String& name, const juce::String& title, const juce::String& message) = 0;

    /** The installed notifier, or null. */
    static VeltraUserNotifier* current() noexcept;

    /** Installs the notifier (not owned); null removes it. */
    static void setCurrent (VeltraUserNotifier* notifier) noexcept;

    /** Hands the message to the installed notifier, or writes it to standard error. */
    static void tell (const juce::String& name, const juce::String& title, const juce::String& message);
};

/** A notifier that keeps what it is told, for tests and headless runs. */
class VeltraRecordingNotifier : public VeltraUserNotifier
{
public:
    struct Message
    {
        juce::String name, title, text;
    };

    void notify (const juce::String& name, const juce::String& title, const juce::String& message) override;

    std::vector<Message> messages() const;

private:
    mutable juce::CriticalSection lock;
    std::vector<Message> received;
};
