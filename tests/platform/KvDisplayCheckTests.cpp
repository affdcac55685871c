/*
 * Checks that the display probe refuses a missing, empty or unanswered DISPLAY and accepts the one
 * the tests run under. Each case changes the variable in a block of its own, so the original value
 * is back before the last check reads it.
 */
#include <gtest/gtest.h>

#include "platform/KvDisplayCheck.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
    struct ScopedDisplay
    {
        explicit ScopedDisplay (const char* value)
            : had (std::getenv ("DISPLAY") != nullptr), previous (had ? std::getenv ("DISPLAY") : "")
        {
            if (value == nullptr)
                ::unsetenv ("DISPLAY");
            else
                ::setenv ("DISPLAY", value, 1);
        }

        ~ScopedDisplay()
        {
            if (had)
                ::setenv ("DISPLAY", previous.c_str(), 1);
            else
                ::unsetenv ("DISPLAY");
        }

        // Must stay declared before previous, whose initialiser reads it: members are initialised
        // in declaration order, and a std::string cannot be built from the null that getenv may
        // return.
        bool had;
        std::string previous;
    };
}

TEST (KvDisplayCheck, NoDisplayOrOneNobodyAnswersOnIsRefused)
{
    {
        ScopedDisplay none (nullptr);
        EXPECT_FALSE (KvDisplayCheck::canOpenDisplay());
    }
    {
        ScopedDisplay empty ("");
        EXPECT_FALSE (KvDisplayCheck::canOpenDisplay());
    }
    {
        ScopedDisplay unanswered (":7919");
        EXPECT_FALSE (KvDisplayCheck::canOpenDisplay());
    }

    // The tests run under a virtual display.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        EXPECT_TRUE (KvDisplayCheck::canOpenDisplay());

    EXPECT_EQ (juce::String (KvDisplayCheck::message).indexOfChar ('\n'), -1) << "one line";
}
