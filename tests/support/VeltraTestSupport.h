#pragma once

#include <juce_core/juce_core.h>

namespace VeltraTest
{
    /** The per-run scratch folder that HOME and XDG_CONFIG_HOME point at while the tests run. */
    juce::File scratchHome();

    /** A fresh, empty folder below the scratch home, for one test's files. */
    juce::File freshFolder (const juce::String& name);

    /** True when the process holds any capability (the superuser as it usually runs),
        so that permissions and exclusive use do not stop it. Cases that need an ordinary
        user skip then; their suites end in "AsOrdinaryUser", and scripts/test runs them
        again with the capabilities dropped. */
    bool hasSuperuserPowers();

    /** Off the message thread: sleeps in steps of stepMs until the condition holds or limitMs
        have passed; answers the condition. The bound is generous, as only a failure waits it out. */
    template <typename Condition>
    bool sleepUntil (Condition condition, int limitMs = 20000, int stepMs = 5)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (stepMs);
        return condition();
    }
}
