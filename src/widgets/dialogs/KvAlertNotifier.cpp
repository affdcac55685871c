#include "widgets/dialogs/KvAlertNotifier.h"

#include "widgets/base/KvWidgetHost.h"
#include "widgets/dialogs/KvAlertComponent.h"

#include <juce_events/juce_events.h>

void KvAlertNotifier::notify (const juce::String& name, const juce::String& title, const juce::String& message)
{
    auto show = [name, title, message]
    {
        // Without a main component there is nowhere to drop the alert from.
        auto* host = KvWidgetHost::current();
        if (host == nullptr || host->mainComponent() == nullptr)
        {
            VeltraUserNotifier::writeToStandardError (title, message);
            return;
        }
        new KvAlertComponent (name, title, message, nullptr);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}
