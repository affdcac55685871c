// The framework's own X connection, so these requests reach the server in order with its
// own (a map or a restack it has queued but not yet sent).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/KvTransientWindow.h"

#include <algorithm>
#include <vector>

namespace
{
    ::Window nativeWindow (juce::ComponentPeer& peer)
    {
        // A native handle arrives as a pointer but an X window id is an integer, so the cast goes
        // through a pointer-sized one. Callers treat 0 as no native window.
        return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    }

    /** The child of the root that holds the window: the window manager's frame, if any. */
    ::Window topLevelOf (::Display* display, ::Window window)
    {
        auto& x = *juce::X11Symbols::getInstance();

        // Climbs one parent at a time until the parent is the root. With root > frame > client,
        // the client gives the frame; a window directly under the root gives itself. A failed
        // query ends the climb at the last window reached.
        for (;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (x.xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return window;

            // The query allocates the child list even though only the parent is wanted here, so
            // each turn has to free it.
            if (children != nullptr)
                x.xFree (children);

            if (parent == 0 || parent == root)
                return window;

            window = parent;
        }
    }
}

void KvTransientWindow::setOwner (juce::ComponentPeer& window, juce::ComponentPeer& owner)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto dialog = nativeWindow (window), ownerWindow = nativeWindow (owner);

    // Leaves both properties untouched when there is no connection or either native window is
    // missing, and keeps a window from being made transient for itself.
    if (display == nullptr || dialog == 0 || ownerWindow == 0 || dialog == ownerWindow)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Format 32 data is handed to Xlib as an array of C longs, which is what a Window is, so the
    // address of the id can be passed as it stands on 64-bit too. Replace mode lets a later call
    // name another owner.
    x.xChangeProperty (display, dialog, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*> (&ownerWindow), 1);

    const auto typeProperty = x.xInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const auto dialogType = x.xInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x.xChangeProperty (display, dialog, typeProperty, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*> (&dialogType), 1);
    // Xlib queues requests; the flush sends both properties now without waiting for an answer.
    x.xFlush (display);
}

void KvTransientWindow::stackInOrder (const juce::Array<juce::ComponentPeer*>& topFirst)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Restacking works on siblings, so the list holds children of the root, not the peers' own
    // windows. A frame found twice is kept once, at its higher place.
    std::vector<::Window> order;
    for (auto* peer : topFirst)
        if (peer != nullptr && nativeWindow (*peer) != 0)
            if (const auto top = topLevelOf (display, nativeWindow (*peer)); std::find (order.begin(), order.end(), top) == order.end())
                order.push_back (top);

    // The root lists its children from the bottom up.
    if (order.size() < 2)
        return;

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x.xQueryTree (display, x.xDefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return;

    // Copied so that Xlib's list can be freed at once; a null list comes with a count of 0 and
    // gives an empty vector.
    std::vector<::Window> stack (children, children + count);
    if (children != nullptr)
        x.xFree (children);

    // Compares neighbours only. With the stack A, B, C from the bottom, the order C, A passes
    // although B lies between, while A, C fails. A window that is not found counts as in order.
    bool inOrder = true;
    for (size_t i = 1; i < order.size() && inOrder; ++i)
    {
        const auto above = std::find (stack.begin(), stack.end(), order[i - 1]);
        const auto below = std::find (stack.begin(), stack.end(), order[i]);
        inOrder = above == stack.end() || below == stack.end() || below < above;
    }

    if (! inOrder)
    {
        x.xRestackWindows (display, order.data(), (int) order.size());
        x.xFlush (display);
    }
}
