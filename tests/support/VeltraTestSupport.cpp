#include "support/VeltraTestSupport.h"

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
}
