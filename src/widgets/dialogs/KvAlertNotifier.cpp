/*
 * Turns a notification into an alert that reports to no callback and deletes itself after OK.
 */
#include "widgets/dialogs/KvAlertNotifier.h"

#include "widgets/dialogs/KvAlertComponent.h"

#include <juce_events/juce_events.h>

void KvAlertNotifier::notify (const juce::String& name, const juce::String& title, const juce::String& message)
{
    // The strings are captured by value, since a posted call runs after notify has returned.
    auto show = [name, title, message] { new KvAlertComponent (name, title, message, nullptr); };

    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}
