#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    What the window manager says of the windows and the screen. The framework's own
    full-screen flag follows only its own requests, so a window the user maximises or
    restores from the title bar keeps whatever the flag said last; and its displays' usable
    areas are the whole screens, with the room that panels reserve included.
*/
namespace KvWindowManagerState
{
    /** Whether the window manager has the window maximised in both directions (or full
        screen); empty when no window manager keeps a state for the window. */
    std::optional<bool> isMaximised (juce::ComponentPeer& window);

    /** Asks the window manager to maximise the window, after whatever the window asked of
        it before. The framework's own full-screen call asks again for the place the window
        has on the server, which undoes a move the window manager has not carried out yet. */
    void askToMaximise (juce::ComponentPeer& window);

    /** Whether the window is mapped and the server has it where the framework believes it
        is: false while the window manager's placement of a new window has not been heard. */
    bool isWhereTheFrameworkSays (juce::ComponentPeer& window);

    /** The part of a screen's area that the window manager leaves to windows once panels
        and docks have reserved their room; the area itself when no window manager says. */
    juce::Rectangle<int> workArea (juce::Rectangle<int> screen);
}
