#pragma once

// Its includer defines JUCE_GUI_BASICS_INCLUDE_XHEADERS before the framework's first
// inclusion, so that the X declarations come with the framework's module.
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/keysym.h>
#include <dlfcn.h>

/** The X server's test extension, which sends input as a user's hands do: the window
    manager sees it first, and keys go to whichever window has the X focus when the
    server takes them. */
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
            keyEvent = reinterpret_cast<FakeKey> (::dlsym (library, "XTestFakeKeyEvent"));
        }
    }

    bool isAvailable() const   { return motion != nullptr && button != nullptr && keyEvent != nullptr; }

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

    /** Presses and releases the key, with Control held when asked. */
    void key (::KeySym symbol, bool control = false)
    {
        send ([&] (::Display* d)
        {
            if (control)
                keyEvent (d, keycodeOf (d, XK_Control_L), True, 0);
            sendKey (d, symbol);
            if (control)
                keyEvent (d, keycodeOf (d, XK_Control_L), False, 0);
        });
    }

    /** Types the text as quickly as the server takes it, with Shift where a character needs it. */
    void type (const juce::String& text)
    {
        send ([&] (::Display* d)
        {
            for (auto c : text)
                sendKey (d, (::KeySym) c);
        });
    }

private:
    using FakeMotion = int (*) (::Display*, int, int, int, unsigned long);
    using FakeButton = int (*) (::Display*, unsigned int, int, unsigned long);
    using FakeKey = int (*) (::Display*, unsigned int, int, unsigned long);

    static unsigned int keycodeOf (::Display* d, ::KeySym symbol)
    {
        return juce::X11Symbols::getInstance()->xKeysymToKeycode (d, symbol);
    }

    void sendKey (::Display* d, ::KeySym symbol)
    {
        const auto code = keycodeOf (d, symbol);
        const bool shifted = juce::X11Symbols::getInstance()->xkbKeycodeToKeysym (d, (::KeyCode) code, 0, 0) != symbol;
        const auto shift = keycodeOf (d, XK_Shift_L);

        if (shifted)
            keyEvent (d, shift, True, 0);
        keyEvent (d, code, True, 0);
        keyEvent (d, code, False, 0);
        if (shifted)
            keyEvent (d, shift, False, 0);
    }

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
    FakeKey keyEvent = nullptr;
};
