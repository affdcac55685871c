/*
 * Checks that a running job holds off the screen saver even when the system bus cannot be reached,
 * and that the process-wide KvKeepAwake can be swapped and restored. ScopedSystemBus changes the
 * environment for one test and puts it back in its destructor, so it has to be created before the
 * first call that needs the bus.
 */
#include <gtest/gtest.h>

#include "platform/KvKeepAwake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace
{
    /** Points the system bus somewhere no bus listens, as in a container without one. */
    struct ScopedSystemBus
    {
        explicit ScopedSystemBus (const char* address)
            : had (std::getenv ("DBUS_SYSTEM_BUS_ADDRESS") != nullptr),
              previous (had ? std::getenv ("DBUS_SYSTEM_BUS_ADDRESS") : "")
        {
            ::setenv ("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
        }

        ~ScopedSystemBus()
        {
            if (had)
                ::setenv ("DBUS_SYSTEM_BUS_ADDRESS", previous.c_str(), 1);
            else
                ::unsetenv ("DBUS_SYSTEM_BUS_ADDRESS");
        }

        // Must stay declared before previous: members are initialised in this order, and previous
        // reads it. It also tells a variable that was unset from one that was set but empty.
        bool had;
        std::string previous;
    };

    struct CountingKeepAwake : KvKeepAwake
    {
        void begin (const juce::String&) override { ++begins; }
        void end() override                      { ++ends; }
        bool isHeld() const override              { return begins > ends; }
        int begins = 0, ends = 0;
    };
}

TEST (KvKeepAwake, WithoutASystemBusTheJobStillRunsAndTheScreenSaverIsHeldOff)
{
    const ScopedSystemBus bus ("unix:path=/nonexistent/veltra-system-bus");
    juce::String error;
    EXPECT_EQ (KvSessionKeepAwake::takeInhibitor ("Laser job in progress", error), -1);
    EXPECT_TRUE (error.isNotEmpty());

    auto& desktop = juce::Desktop::getInstance();
    // Starts from a known state, so the false seen after begin() is the work of begin().
    desktop.setScreenSaverEnabled (true);
    {
        KvSessionKeepAwake keepAwake;
        keepAwake.begin ("Laser job in progress");
        EXPECT_TRUE (keepAwake.isHeld());
        EXPECT_FALSE (keepAwake.holdsInhibitor());
        EXPECT_FALSE (desktop.isScreenSaverEnabled());

        // Pairs only: a second begin and the end after it leave one hold, released once.
        keepAwake.begin ("Laser job in progress");
        keepAwake.end();
        EXPECT_FALSE (keepAwake.isHeld());
        EXPECT_TRUE (desktop.isScreenSaverEnabled());
        keepAwake.end();
        EXPECT_TRUE (desktop.isScreenSaverEnabled());
    }
}

TEST (KvKeepAwake, AnInstalledOneReplacesTheSessionsUntilRemoved)
{
    CountingKeepAwake counting;
    KvKeepAwake::setCurrent (&counting);
    EXPECT_EQ (&KvKeepAwake::current(), &counting);
    // current() hands out the address of the local object, so it must be removed before that
    // object goes out of scope.
    KvKeepAwake::setCurrent (nullptr);
    EXPECT_NE (dynamic_cast<KvSessionKeepAwake*> (&KvKeepAwake::current()), nullptr);
}
