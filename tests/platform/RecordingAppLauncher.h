#pragma once

#include "platform/KvProShareApplicationFinder.h"

#include <utility>
#include <vector>

/** Records which application is asked to open which file, and installs itself while it
    lives, so no application starts during tests. */
struct RecordingAppLauncher : public KvAppLauncher
{
    RecordingAppLauncher()            { KvAppLauncher::setCurrent (this); }
    ~RecordingAppLauncher() override  { KvAppLauncher::setCurrent (nullptr); }

    bool launch (const juce::String& applicationId, const juce::File& file) override
    {
        launches.push_back ({ applicationId, file });
        return answer;
    }

    std::vector<std::pair<juce::String, juce::File>> launches;
    bool answer = true;
};
