#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VeltraTest
{
    /** A mouse event of the main pointer on the component, pressed at down, with the
        modifier keys given. It counts as dragged when it has left the press point. */
    inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                     juce::Point<float> down, int clicks = 1,
                                     juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 mods, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, down, now, clicks,
                                 position != down);
    }

    inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
    {
        return mouseAt (component, position, position);
    }
}
