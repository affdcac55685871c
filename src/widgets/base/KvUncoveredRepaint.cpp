#include "widgets/base/KvUncoveredRepaint.h"

#include <algorithm>
#include <utility>
#include <memory>
#include <vector>

namespace
{
    /** A window manager removes its frame after our window has gone; a second pass covers that. */
    constexpr int framePassDelayMs = 250;

    /** Repaints the windows under the area; false when none lies there. */
    bool repaintNow (juce::Rectangle<int> screenArea, const juce::Component* except, bool onlyLook = false)
    {
        bool found = false;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);
            if (window == except || ! window->isShowing())
                continue;

            const auto overlap = window->getScreenBounds().getIntersection (screenArea);
            if (overlap.isEmpty())
                continue;

            found = true;
            if (! onlyLook)
                window->repaint (window->getLocalArea (nullptr, overlap));
        }
        return found;
    }

    /** The second pass, owned by the framework so that a pass still waiting at shutdown goes with it. */
    class LatePass : private juce::Timer,
                     public juce::DeletedAtShutdown
    {
    public:
        LatePass() = default;

        ~LatePass() override
        {
            stopTimer();
            clearSingletonInstance();
        }

        void add (juce::Rectangle<int> area, const juce::Component* except)
        {
            pending.push_back ({ area, except });
            startTimer (framePassDelayMs);
        }

        JUCE_DECLARE_SINGLETON (LatePass, false)

    private:
        struct Area
        {
            juce::Rectangle<int> area;
            const juce::Component* except;
        };
        std::vector<Area> pending;

        void timerCallback() override
        {
            stopTimer();
            for (const auto& p : std::exchange (pending, {}))
                repaintNow (p.area, p.except);
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatePass)
    };

    JUCE_IMPLEMENT_SINGLETON (LatePass)

    class Watcher;
    std::vector<std::unique_ptr<Watcher>> watchers;

    class Watcher : private juce::ComponentListener
    {
    public:
        explicit Watcher (juce::Component& w) : window (&w)
        {
            remember();
            w.addComponentListener (this);
        }

        ~Watcher() override
        {
            if (window != nullptr)
                window->removeComponentListener (this);
        }

        const juce::Component* watched() const noexcept    { return window; }

    private:
        juce::Component* window;
        juce::Rectangle<int> covered;

        /** The window's area on the screen with the frame a window manager put round it. */
        void remember()
        {
            if (! window->isOnDesktop())
                return;

            auto area = window->getScreenBounds();
            if (auto* peer = window->getPeer())
                if (auto frame = peer->getFrameSizeIfPresent())
                    area = frame->addedTo (area);
            covered = area;
        }

        void uncovered()
        {
            if (! covered.isEmpty())
                KvUncoveredRepaint::repaintBelow (covered, window);
        }

        void componentMovedOrResized (juce::Component&, bool, bool) override   { remember(); }
        void componentBroughtToFront (juce::Component&) override               { remember(); }

        void componentVisibilityChanged (juce::Component& c) override
        {
            if (c.isVisible())
                remember();
            else
                uncovered();
        }

        void componentParentHierarchyChanged (juce::Component& c) override
        {
            // Taken off the desktop: its native window is gone.
            if (c.isOnDesktop())
                remember();
            else
                uncovered();
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            if (c.isOnDesktop())
                remember();
            uncovered();
            c.removeComponentListener (this);
            window = nullptr;

            // Not at once: this listener is being called.
            juce::MessageManager::callAsync ([this]
            {
                watchers.erase (std::remove_if (watchers.begin(), watchers.end(),
                                                [this] (const auto& w) { return w.get() == this; }),
                                watchers.end());
            });
        }
    };
}

void KvUncoveredRepaint::watch (juce::Component& window)
{
    for (const auto& watcher : watchers)
        if (watcher->watched() == &window)
            return;

    watchers.push_back (std::make_unique<Watcher> (window));
}

void KvUncoveredRepaint::repaintBelow (juce::Rectangle<int> screenArea, const juce::Component* except)
{
    // Nothing to do when no window lies under it (the last window closing at shutdown).
    if (! repaintNow (screenArea, except, true))
        return;

    // After the step that closes the window, when its native window is gone; the window
    // pointer is only compared, never used, as it may be deleted by then.
    juce::MessageManager::callAsync ([screenArea, except] { repaintNow (screenArea, except); });
    if (auto* late = LatePass::getInstance())
        late->add (screenArea, except);
}

int KvUncoveredRepaint::numWatched()
{
    return (int) watchers.size();
}
