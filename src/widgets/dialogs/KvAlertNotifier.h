#pragma once

#include "foundation/VeltraUserNotifier.h"

/** Shows the system's messages to the user as drop-down alerts over the main component.
    Messages from other threads are posted to the message thread. */
class KvAlertNotifier : public VeltraUserNotifier
{
public:
    void notify (const juce::String& name, const juce::String& title, const juce::String& message) override;
};
