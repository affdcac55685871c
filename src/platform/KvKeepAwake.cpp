/*
 * Holds a login manager inhibitor lock and switches the screen saver off while a job runs.
 * KvKeepAwake::current hands out the installed object or a session object made on first use; begin
 * takes the lock through takeInhibitor and end gives it back by closing the descriptor. The held
 * flag follows the begin and end calls, not the lock, so a job counts as held even when no lock
 * could be had.
 */
#include "platform/KvKeepAwake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

namespace
{
    KvKeepAwake* installedKeepAwake = nullptr;
    KvSessionKeepAwake* sessionKeepAwake = nullptr;

    // Prefers the text sent over the bus. Failures before the call leave that empty, and sd-bus
    // reports them as negative errno values, hence the sign change.
    juce::String describe (int result, const sd_bus_error& error)
    {
        if (error.message != nullptr)
            return juce::String::fromUTF8 (error.message);
        return juce::String::fromUTF8 (std::strerror (-result));
    }
}

KvKeepAwake& KvKeepAwake::current()
{
    if (installedKeepAwake != nullptr)
        return *installedKeepAwake;

    if (sessionKeepAwake == nullptr)
        sessionKeepAwake = new KvSessionKeepAwake();

    return *sessionKeepAwake;
}

// Only swaps the pointer. A hold begun on the previous object stays with that object, so its end
// must be called there.
void KvKeepAwake::setCurrent (KvKeepAwake* keepAwake) noexcept
{
    installedKeepAwake = keepAwake;
}

//==============================================================================
KvSessionKeepAwake::KvSessionKeepAwake() = default;

KvSessionKeepAwake::~KvSessionKeepAwake()
{
    // At shutdown only the lock goes; the screen saver switch dies with the framework.
    if (inhibitor >= 0)
        ::close (inhibitor);

    // Clears the shared pointer so that a later current() makes a new object. The test matters
    // because other instances may be created and destroyed on their own.
    if (sessionKeepAwake == this)
        sessionKeepAwake = nullptr;
}

int KvSessionKeepAwake::takeInhibitor (const juce::String& reason, juce::String& error)
{
    sd_bus* bus = nullptr;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error busError = SD_BUS_ERROR_NULL;
    int descriptor = -1;

    // Each step below runs only while result is not negative, so the first failure falls through
    // to the shared cleanup, where the unref calls accept null.
    int result = sd_bus_open_system (&bus);
    if (result >= 0)
        result = sd_bus_message_new_method_call (bus, &call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                                 "org.freedesktop.login1.Manager", "Inhibit");
    if (result >= 0)
        result = sd_bus_message_append (call, "ssss", what, who, reason.toRawUTF8(), mode);
    // sd-bus takes microseconds: 2000 ms x 1000 is 2 seconds.
    if (result >= 0)
        result = sd_bus_call (bus, call, (uint64_t) callTimeoutMs * 1000, &busError, &reply);

    int received = -1;
    if (result >= 0)
        result = sd_bus_message_read (reply, "h", &received);

    // The reply owns the descriptor it carries: keep a copy of our own.
    if (result >= 0)
    {
        // The lock lasts as long as a copy of the descriptor is open. Close-on-exec keeps programs
        // started by this process from inheriting it, and 3 keeps the copy clear of the standard
        // streams.
        descriptor = ::fcntl (received, F_DUPFD_CLOEXEC, 3);
        if (descriptor < 0)
            result = -errno;
    }

    if (result < 0)
        error = describe (result, busError);

    sd_bus_error_free (&busError);
    sd_bus_message_unref (reply);
    sd_bus_message_unref (call);
    sd_bus_flush_close_unref (bus);
    return descriptor;
}

void KvSessionKeepAwake::begin (const juce::String& reason)
{
    if (held)
        return;
    // Set before the attempt, so a failed lock is not retried until end has been called.
    held = true;

    juce::String error;
    inhibitor = takeInhibitor (reason, error);
    if (inhibitor < 0 && ! failureLogged)
    {
        failureLogged = true;
        juce::Logger::writeToLog ("Cannot keep the computer awake (" + error + "); the job runs anyway.");
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::Desktop::getInstance().setScreenSaverEnabled (false);
}

void KvSessionKeepAwake::end()
{
    if (! held)
        return;
    held = false;

    if (inhibitor >= 0)
    {
        ::close (inhibitor);
        // Forgets the number, since the system may reuse it and the destructor would otherwise
        // close an unrelated file.
        inhibitor = -1;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::Desktop::getInstance().setScreenSaverEnabled (true);
}
