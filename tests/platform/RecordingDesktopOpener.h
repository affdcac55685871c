#pragma once

#include "platform/KvDesktopOpener.h"

/** Records what the application asks the desktop to open and installs itself while it
    lives, so no browser or file manager starts during tests. */
struct RecordingDesktopOpener : public KvDesktopOpener
{
    RecordingDesktopOpener()            { KvDesktopOpener::setCurrent (this); }
    ~RecordingDesktopOpener() override  { KvDesktopOpener::setCurrent (nullptr); }

    bool open (const juce::String& target) override
    {
        opened.add (target);
        return answer && isAcceptableTarget (target);
    }

    juce::StringArray opened;
    bool answer = true;
};
