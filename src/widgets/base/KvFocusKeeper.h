#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps the keyboard focus of the application's windows where the user types.

    A window manager may tell a window more than once that it has the focus; the framework
    answers each time it has not seen the window lose it by focusing the window itself,
    taking the focus from the field in it. Every window that is kept here gets the focus
    back to the field last focused inside it, and keys that type which reach the window
    itself (typed before the window had the focus, or while it was taken) go into that
    field; other keys that reach it so (shortcuts, Escape) go to that field and on up
    through its parents, as if it had kept the focus. So no key is lost.
*/
namespace KvFocusKeeper
{
    /** Watches the window (a desktop window): from now on, whenever the window itself
        takes the focus, it goes back to the component last focused inside it. */
    void watch (juce::Component& window);

    /** Makes the field the one of its window that takes typing: it gets the focus now, or
        as soon as its window can take it, and the window is watched. With selectAll, the
        field's text is selected whenever the field is given the focus until the user
        changes it, so typing replaces it (the framework would select it again at every
        focus, and typed text would be replaced by the next key). */
    void keep (juce::Component& field, bool selectAll = false);

    /** The component the window's focus goes back to, or null. */
    juce::Component* fieldOf (const juce::Component& window);
}
