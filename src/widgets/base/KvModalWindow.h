#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The one way the application shows a separate modal window (a question, a chooser, a
    dialog): it belongs to the window it was opened from and stays above it. A click on a
    window it blocks brings it back to the front, and what it covered is repainted once
    it closes. It opens centred on that window, and the keyboard focus in it is kept
    (KvFocusKeeper).
*/
namespace KvModalWindow
{
    /** The window a modal window belongs to: the window holding near when given, else
        the window of the topmost modal component, else the active window, else the
        frontmost other window; null when there is none. */
    juce::Component* ownerFor (const juce::Component& window, const juce::Component* near = nullptr);

    /** Bounds of the same size centred on the owner's area, moved where they must to lie
        on the owner's screen. */
    juce::Rectangle<int> centredOn (juce::Rectangle<int> bounds, juce::Rectangle<int> ownerArea);

    /** Shows the top-level window modally with the keyboard focus; closed (may be empty)
        hears the result. */
    void enter (juce::Component& window, std::function<void (int)> closed, bool deleteWhenClosed,
                const juce::Component* near = nullptr);

    /** Shows the top-level window and runs its modal loop; returns its result. */
    int run (juce::Component& window, const juce::Component* near = nullptr);
}
