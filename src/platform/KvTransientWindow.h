#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Ties a dialog's native window to the window it belongs to. The framework opens every
    window as an ordinary one, so a window manager raises the main window over an open
    question when the main window is clicked, and the question, still modal, is hidden.
*/
namespace KvTransientWindow
{
    /** Marks the window as a dialog of its owner (the transient-for hint and the dialog
        type); window managers read both when the window is mapped, so this is done
        before it is first shown. */
    void setOwner (juce::ComponentPeer& window, juce::ComponentPeer& owner);

    /** Puts the windows in this order, the first on top, when they are not in it already:
        the first keeps its place and the others go directly beneath it. */
    void stackInOrder (const juce::Array<juce::ComponentPeer*>& topFirst);
}
