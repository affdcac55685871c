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
}
