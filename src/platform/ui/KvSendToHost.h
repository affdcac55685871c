#pragma once

#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

class KvImageRgbaBytes;

/** What sending the picture to another application needs from the main component. */
class KvSendToHost
{
public:
    /** The document rendered at full size; null when there is none. */
    virtual KvRetained<KvImageRgbaBytes> renderForSending() = 0;

    /** The name the written file starts with. */
    virtual juce::String sendBaseName() = 0;

    /** Tells the user why the picture was not sent. */
    virtual void sendFailed (const juce::String& message) = 0;

protected:
    ~KvSendToHost() = default;
};
