#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Repaints what a window covered once it is hidden or deleted. On X11 the notice that an
    area was uncovered can be read into the X library's queue by a sync in the same step that
    destroys the window; nothing then wakes the event loop until the next input, so a closed
    dialog stayed on the screen until the mouse moved. The windows below repaint themselves
    instead of waiting for that notice.
*/
namespace KvUncoveredRepaint
{
    /** Watches a top-level window (a dialog, a chooser, a question) until it is deleted. */
    void watch (juce::Component& window);

    /** Repaints every other desktop window where it meets the screen area: at once, and again
        once a window manager has had time to take its frame away. */
    void repaintBelow (juce::Rectangle<int> screenArea, const juce::Component* except = nullptr);

    /** The number of windows being watched, for the tests. */
    int numWatched();
}
