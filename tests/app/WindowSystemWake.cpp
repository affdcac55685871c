// The X declarations come with the framework's module only when asked for before its first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    extern ::Window juce_messageWindowHandle;
}

namespace AppWindowTest
{
    void wakeWindowSystem()
    {
        // The framework reads X events only when its connection's socket turns readable.
        // A round trip (a pointer query, a property read) moves events that have already
        // arrived into the X library's queue, where they wait for the next byte from the
        // server; an event sent to the framework's hidden window is that byte.
        if (getenv ("NO_WAKE")) return;
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr || juce::juce_messageWindowHandle == 0)
            return;

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = juce::juce_messageWindowHandle;
        event.xclient.message_type = XA_STRING;
        event.xclient.format = 32;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &event);
        x11->xFlush (display);
    }
}
