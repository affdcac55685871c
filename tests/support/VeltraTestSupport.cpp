#include "support/VeltraTestSupport.h"

#include <unistd.h>

namespace VeltraTest
{
    juce::File scratchHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto folder = scratchHome().getChildFile ("scratch").getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    bool hasSuperuserPowers()
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto effective = status.fromFirstOccurrenceOf ("CapEff:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        return effective.isEmpty() ? ::geteuid() == 0 : effective.getHexValue64() != 0;
    }
}
