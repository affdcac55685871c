#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where drop-down dialogs (alerts, the naming dialog) live: children of the main
    component, centred horizontally, hanging from its top edge. */
namespace KvDropDownPlacement
{
    /** Adds the component on top of the main component's children, just above its top edge. */
    void attachAboveTop (juce::Component& component, int width, int height);

    /** Pins the component, centred, with its top at the given y (it follows the parent's size). */
    void anchorAt (juce::Component& component, int width, int height, int top);
}
