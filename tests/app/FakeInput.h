#pragma once

// Uses the framework's X declarations: a file including this defines
// JUCE_GUI_BASICS_INCLUDE_XHEADERS before its first inclusion of the framework.
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace AppWindowTest
{
    /** The X server's test extension, which sends input as a user's hands do, so that the
        window manager sees it first. */
    struct FakeInput
    {
        FakeInput()
        {
            // Never closed: the extension leaves a hook in the display that runs when it closes.
            static void* const library = ::dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (library != nullptr)
            {
                motion = reinterpret_cast<FakeMotion> (::dlsym (library, "XTestFakeMotionEvent"));
                button = reinterpret_cast<FakeButton> (::dlsym (library, "XTestFakeButtonEvent"));
            }
        }

        bool isAvailable() const   { return motion != nullptr && button != nullptr; }

        void moveTo (juce::Point<int> where)    { send ([&] (::Display* d) { motion (d, -1, where.x, where.y, 0); }); }
        void press (bool down)                  { send ([&] (::Display* d) { button (d, 1, down ? True : False, 0); }); }

        void click()                            { press (true); press (false); }

        /** Presses at one place, moves in steps to another and lets go there. */
        void drag (juce::Point<int> from, juce::Point<int> to, int steps = 8)
        {
            moveTo (from);
            press (true);
            for (int i = 1; i <= steps; ++i)
                moveTo (from + (to - from) * i / steps);
            press (false);
        }

    private:
        using FakeMotion = int (*) (::Display*, int, int, int, unsigned long);
        using FakeButton = int (*) (::Display*, unsigned int, int, unsigned long);

        template <typename Request>
        void send (Request request)
        {
            auto* display = juce::XWindowSystem::getInstance()->getDisplay();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            request (display);
            juce::X11Symbols::getInstance()->xSync (display, False);
        }

        FakeMotion motion = nullptr;
        FakeButton button = nullptr;
    };
}
