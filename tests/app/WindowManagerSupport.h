#pragma once

#include "app/QuorMainWindow.h"

/** What a window manager does to the windows of a test, read from the X server. */
namespace AppWindowTest
{
    /** The frame the window manager gives the window now. The framework reads it once,
        so it keeps a normal window's frame after maximising, when the frame is thinner. */
    juce::BorderSize<int> currentFrame (juce::ComponentPeer& window);

    /** Whether the window manager has taken the window (it is mapped in its frame) and
        has carried out every move and resize asked of it: the X server has the window
        where the framework believes it is. */
    bool windowManagerIsDone (juce::ComponentPeer& window);

    /** Waits until the window manager is done with the main window and the window has
        been fitted to its screen with its frame: where it then is, it stays. */
    bool waitUntilAtRest (QuorMainWindow& window, int timeoutMs = 30000);

    /** Whether a window manager that follows the desktop conventions runs on the display. */
    bool windowManagerIsRunning();

    /** A panel along the bottom of the primary screen that reserves its height from the
        work area through the window manager, as a desktop's task bar does. */
    class DesktopPanel
    {
    public:
        explicit DesktopPanel (int height);
        ~DesktopPanel();

        /** Waits until the window manager has taken the panel's room off the work area;
            false when it never does. */
        bool waitUntilReserved (int timeoutMs = 30000);

        /** The primary screen's work area with the panel's room taken off. */
        juce::Rectangle<int> expectedWorkArea() const;

    private:
        juce::Component window;
        juce::Rectangle<int> screen;
        int height;

        JUCE_DECLARE_NON_COPYABLE (DesktopPanel)
    };
}
