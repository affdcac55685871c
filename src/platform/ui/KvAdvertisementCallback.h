#pragma once

#include <juce_core/juce_core.h>

/** Where the news panel sends its links: the main component, which opens them in the browser. */
class KvAdvertisementCallback
{
public:
    virtual void openLink (const juce::String& address) = 0;

    /** The application's identifier, which a notification's blacklist is matched against. */
    virtual juce::String bundleIdentifier() = 0;

protected:
    ~KvAdvertisementCallback() = default;
};
