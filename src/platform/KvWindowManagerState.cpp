// The framework's own X connection, so the answer comes after every request it has sent.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/KvWindowManagerState.h"

#include <algorithm>
#include <utility>

namespace
{
    /** The names asked about, looked up once: each look-up is a round trip to the server. */
    struct Names
    {
        explicit Names (::Display* display)
        {
            // Creates an atom the server does not know yet, so the names can be looked up before
            // any window manager has used them.
            const auto atom = [display] (const char* name)
            {
                return juce::XWindowSystemUtilities::Atoms::getCreating (display, name);
            };

            state = atom ("_NET_WM_STATE");
            maximisedVertically = atom ("_NET_WM_STATE_MAXIMIZED_VERT");
            maximisedHorizontally = atom ("_NET_WM_STATE_MAXIMIZED_HORZ");
            fullScreen = atom ("_NET_WM_STATE_FULLSCREEN");
            workArea = atom ("_NET_WORKAREA");
            currentDesktop = atom ("_NET_CURRENT_DESKTOP");
        }

        Atom state, maximisedVertically, maximisedHorizontally, fullScreen, workArea, currentDesktop;
    };

    /** The framework's connection to the server, locked, with the names; empty without one. */
    template <typename Question>
    auto ask (Question question) -> decltype (question ((::Display*) nullptr, std::declval<const Names&>()))
    {
        // A mere question must not bring the window system into being; without one the answer is
        // the question's empty result.
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return {};

        // Taken before the names are looked up and held until the question returns, so its
        // requests and replies are not mixed with another thread's.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // A static in a template: each kind of question has its own set, filled from the
        // connection on its first call.
        static const Names names (display);
        return question (display, names);
    }
}

std::optional<bool> KvWindowManagerState::isMaximised (juce::ComponentPeer& window)
{
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();

    if (handle == 0)
        return std::nullopt;

    return ask ([handle] (::Display* display, const Names& names) -> std::optional<bool>
    {
        // A window manager that follows the desktop conventions sets the list on every
        // window it manages, empty when the window is in none of the states.
        juce::XWindowSystemUtilities::GetXProperty state (display, handle, names.state, 0, 64, false, XA_ATOM);

        // A window without the property has no type here, so it gives no answer rather than false.
        // An empty list does pass and leads to false.
        if (! state.success || state.actualType != XA_ATOM || state.actualFormat != 32)
            return std::nullopt;

        // Xlib delivers format 32 items as C longs, eight bytes each on 64-bit Linux, so they must
        // not be read as 32-bit integers.
        const auto* atoms = reinterpret_cast<const unsigned long*> (state.data);
        const auto* end = atoms + state.numItems;
        const auto has = [&] (Atom atom) { return std::find (atoms, end, (unsigned long) atom) != end; };

        // A window stretched in one direction only is not maximised; full screen counts by itself.
        return (has (names.maximisedVertically) && has (names.maximisedHorizontally)) || has (names.fullScreen);
    });
}

void KvWindowManagerState::askToMaximise (juce::ComponentPeer& window)
{
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();

    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && handle != 0)
    {
        windowSystem->setMaximised (handle, true);
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Sends the queued request now instead of leaving it until something else flushes the
        // connection.
        juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
    }
}

bool KvWindowManagerState::isWhereTheFrameworkSays (juce::ComponentPeer& window)
{
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();

    if (handle == 0)
        return false;

    const auto onServer = ask ([handle] (::Display* display, const Names&) -> std::optional<juce::Rectangle<int>>
    {
        auto& x = *juce::X11Symbols::getInstance();
        XWindowAttributes attributes {};

        // Viewable means that the window and all its ancestors are mapped, so a window inside a
        // frame that is still unmapped gives no answer.
        if (x.xGetWindowAttributes (display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
            return std::nullopt;

        int rootX = 0, rootY = 0;
        ::Window child = 0;

        // The position in the attributes is relative to the parent, which may be the window
        // manager's frame. With a frame at 100,100 and the window at 4,24 inside it, translating
        // the window's origin gives 104,124 on the root.
        if (! x.xTranslateCoordinates (display, handle, attributes.root, 0, 0, &rootX, &rootY, &child))
            return std::nullopt;

        return juce::Rectangle<int> (rootX, rootY, attributes.width, attributes.height);
    });

    // The server counts physical pixels and the peer logical ones, so the rectangle is converted
    // before the two are compared. No answer from the server counts as false.
    return onServer && juce::Desktop::getInstance().getDisplays().physicalToLogical (*onServer) == window.getBounds();
}

juce::Rectangle<int> KvWindowManagerState::workArea (juce::Rectangle<int> screen)
{
    const auto usable = ask ([] (::Display* display, const Names& names) -> std::optional<juce::Rectangle<int>>
    {
        const auto root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);
        // Stays 0, the first desktop, when the current one is not published or is not a single
        // 32-bit value.
        unsigned long desktop = 0;

        juce::XWindowSystemUtilities::GetXProperty current (display, root, names.currentDesktop, 0, 1, false, XA_CARDINAL);

        if (current.success && current.actualFormat == 32 && current.numItems == 1)
            desktop = *reinterpret_cast<const unsigned long*> (current.data);

        // One rectangle per desktop, across every screen of the root window.
        juce::XWindowSystemUtilities::GetXProperty areas (display, root, names.workArea, 0, 4 * 64, false, XA_CARDINAL);

        // Fewer than four values do not make one rectangle. The request above reads at most 256
        // values, enough for 64 desktops.
        if (! areas.success || areas.actualFormat != 32 || areas.numItems < 4)
            return std::nullopt;

        // Keeps the index inside the list: eight values describe two desktops, so desktop 2 uses
        // the first rectangle.
        if (desktop >= areas.numItems / 4)
            desktop = 0;

        // Each desktop takes four longs: x, y, width and height. Desktop 1 starts at the fifth
        // value.
        const auto* values = reinterpret_cast<const long*> (areas.data) + 4 * desktop;
        return juce::Rectangle<int> ((int) values[0], (int) values[1], (int) values[2], (int) values[3]);
    });

    if (! usable)
        return screen;

    // The work area spans all screens, so it is cut to the one asked about. With two 1920x1080
    // screens side by side and an area of 3840x1050 from 0,30, the right one keeps 1920x1050 from
    // 1920,30. When nothing overlaps, the whole screen is returned.
    const auto inScreen = juce::Desktop::getInstance().getDisplays().physicalToLogical (*usable).getIntersection (screen);
    return inScreen.isEmpty() ? screen : inScreen;
}
