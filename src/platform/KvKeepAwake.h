#pragma once

#include <juce_events/juce_events.h>

/**
    Keeps the computer awake while a device works unattended: no suspend, no idle blanking.
    begin and end pair up: a begin while held and an end while not held do nothing. Called on
    the message thread only.

    The application uses the session's own; tests install a counting one.
*/
class KvKeepAwake
{
public:
    virtual ~KvKeepAwake() = default;

    virtual void begin (const juce::String& reason) = 0;
    virtual void end() = 0;
    virtual bool isHeld() const = 0;

    /** The installed one, or the session's own when none is installed. */
    static KvKeepAwake& current();

    /** Installs one (not owned); null goes back to the session's own. */
    static void setCurrent (KvKeepAwake* keepAwake) noexcept;
};

/**
    The session's keep-awake: a login manager inhibitor lock ("sleep:idle", "block") taken over
    the system bus and held as its descriptor, plus the framework's screen saver switch. The
    descriptor closes with the process, so a crash never leaves the computer held awake.
    Where there is no system bus or no login manager (containers, CI) it says so once in the
    log, and the job runs without it. The one made by current() goes with the framework's
    shutdown.
*/
class KvSessionKeepAwake final : public KvKeepAwake,
                                 private juce::DeletedAtShutdown
{
public:
    KvSessionKeepAwake();
    ~KvSessionKeepAwake() override;

    void begin (const juce::String& reason) override;
    void end() override;
    bool isHeld() const override                { return held; }

    /** True while the login manager's lock is held (false where there is none). */
    bool holdsInhibitor() const noexcept        { return inhibitor >= 0; }

    static constexpr const char* what = "sleep:idle";
    static constexpr const char* who = "Quor Veltra Studio";
    static constexpr const char* mode = "block";
    /** A login manager that does not answer must not hang the window for long. */
    static constexpr int callTimeoutMs = 2000;

    /** Asks the login manager for the lock: its descriptor, or -1 with the reason in error. */
    static int takeInhibitor (const juce::String& reason, juce::String& error);

private:
    bool held = false;
    int inhibitor = -1;
    bool failureLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSessionKeepAwake)
};
