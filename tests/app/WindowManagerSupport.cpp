// Through the framework's X connection: the panel's window type and reserved room are set
// before the window is mapped, when the window manager reads them. The test framework
// comes before the X declarations, whose None is a macro.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/WindowManagerSupport.h"
#include "app/MainWindowTestSupport.h"
#include "platform/KvWindowManagerState.h"

namespace AppWindowTest
{
    juce::BorderSize<int> currentFrame (juce::ComponentPeer& window)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto handle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();
        const auto extents = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_FRAME_EXTENTS");

        if (display == nullptr || handle == 0 || extents == None)
            return {};

        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::XWindowSystemUtilities::GetXProperty sides (display, handle, extents, 0, 4, false, XA_CARDINAL);

        if (! sides.success || sides.actualFormat != 32 || sides.numItems != 4)
            return {};

        // Left, right, top, bottom.
        const auto* v = reinterpret_cast<const long*> (sides.data);
        return { (int) v[2], (int) v[0], (int) v[3], (int) v[1] };
    }

    bool windowManagerIsDone (juce::ComponentPeer& window)
    {
        return window.getFrameSizeIfPresent() && KvWindowManagerState::isWhereTheFrameworkSays (window);
    }

    bool waitUntilAtRest (QuorMainWindow& window, int timeoutMs)
    {
        return runUntil ([&window]
        {
            auto* peer = window.getPeer();
            return peer != nullptr && ! window.isWaitingForFrame() && windowManagerIsDone (*peer);
        }, timeoutMs);
    }

    bool windowManagerIsRunning()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto check = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTING_WM_CHECK");

        if (check == None)
            return false;

        const auto root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);
        juce::XWindowSystemUtilities::GetXProperty supporting (display, root, check, 0, 1, false, XA_WINDOW);
        return supporting.success && supporting.numItems == 1;
    }

    DesktopPanel::DesktopPanel (int panelHeight)
        : screen (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea), height (panelHeight)
    {
        // The window manager starts beside the test: a dock mapped before it runs may never
        // have its room reserved.
        runUntil (windowManagerIsRunning, 30000);

        window.setBounds (screen.withTop (screen.getBottom() - height));
        window.addToDesktop (0);

        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto handle = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        auto& x = *juce::X11Symbols::getInstance();
        using Atoms = juce::XWindowSystemUtilities::Atoms;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto set = [&] (const char* name, Atom type, const long* values, int count)
            {
                x.xChangeProperty (display, handle, Atoms::getCreating (display, name), type, 32, PropModeReplace,
                                   reinterpret_cast<const unsigned char*> (values), count);
            };

            const long dock[] { (long) Atoms::getCreating (display, "_NET_WM_WINDOW_TYPE_DOCK") };
            set ("_NET_WM_WINDOW_TYPE", XA_ATOM, dock, 1);

            // Left, right, top, bottom; then where along each edge the room is taken.
            const long strut[] { 0, 0, 0, height };
            const long partial[] { 0, 0, 0, height, 0, 0, 0, 0, 0, 0, screen.getX(), screen.getRight() - 1 };
            set ("_NET_WM_STRUT", XA_CARDINAL, strut, 4);
            set ("_NET_WM_STRUT_PARTIAL", XA_CARDINAL, partial, 12);
            x.xFlush (display);
        }

        window.setVisible (true);
    }

    DesktopPanel::~DesktopPanel()
    {
        window.removeFromDesktop();
    }

    juce::Rectangle<int> DesktopPanel::expectedWorkArea() const
    {
        return screen.withTrimmedBottom (height);
    }

    bool DesktopPanel::waitUntilReserved (int timeoutMs)
    {
        // A window manager still starting may map the panel before it reads its room: the
        // panel is shown anew, as a desktop's task bar restarts, until its room is taken.
        const auto reserved = [this] { return KvWindowManagerState::workArea (screen) == expectedWorkArea(); };
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! runUntil (reserved, 3000))
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            window.setVisible (false);
            window.setVisible (true);
        }

        return true;
    }
}
