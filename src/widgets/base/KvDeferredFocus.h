#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives the component the keyboard focus now, or, when its window cannot take the focus
    yet (not shown, or the window system has not focused it), as soon as the window gets
    it. The framework drops a focus request made before then, so a dialog opened with a
    new window would start with no field focused. A later request replaces an earlier one;
    the request is dropped when the user puts the focus somewhere else first. */
void kvGrabFocusWhenActive (juce::Component& component);

/** True while a request made by kvGrabFocusWhenActive waits for its window. */
bool kvIsFocusRequestPending();
