#include "widgets/base/KvModalWindow.h"

#include "platform/KvTransientWindow.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvUncoveredRepaint.h"

namespace
{
    bool isTemporary (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
    }

    /** The desktop window holding c, when it can own another window. */
    juce::Component* ownerWindowOf (const juce::Component* c, const juce::Component& window)
    {
        if (c == nullptr)
            return nullptr;

        auto* top = c->getTopLevelComponent();
        if (top == &window || ! top->isOnDesktop() || ! top->isShowing() || isTemporary (*top))
            return nullptr;

        return top;
    }

    /** When the framework brings its modal components to the front (a click on a blocked
        window, a blocked window gaining the focus, a modal window closing), it raises the
        top one and then stacks the windows of the others beneath it the wrong way round,
        which put the main window back over the question. Once it has done so, this puts
        the windows of the modal components back in their order. */
    class ModalStacker : private juce::ComponentListener,
                         private juce::AsyncUpdater,
                         public juce::DeletedAtShutdown
    {
    public:
        ModalStacker() = default;

        ~ModalStacker() override
        {
            cancelPendingUpdate();
            for (auto& window : windows)
                if (window != nullptr)
                    window->removeComponentListener (this);
            clearSingletonInstance();
        }

        void keep (juce::Component& window)
        {
            windows.removeIf ([] (const auto& w) { return w == nullptr; });
            for (auto& w : windows)
                if (w == &window)
                    return;

            windows.add (&window);
            window.addComponentListener (this);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ModalStacker)

    private:
        juce::Array<juce::Component::SafePointer<juce::Component>> windows;

        // Called in the middle of the framework's restacking: the order is mended after it.
        void componentBroughtToFront (juce::Component&) override    { triggerAsyncUpdate(); }

        void componentBeingDeleted (juce::Component& window) override
        {
            window.removeComponentListener (this);
        }

        void handleAsyncUpdate() override
        {
            juce::Array<juce::ComponentPeer*> order;
            auto& modals = *juce::ModalComponentManager::getInstance();

            for (int i = 0; i < modals.getNumModalComponents(); ++i)
                if (auto* modal = modals.getModalComponent (i))
                    if (auto* top = modal->getTopLevelComponent(); top->isShowing() && ! isTemporary (*top))
                        order.addIfNotAlreadyThere (top->getPeer());

            KvTransientWindow::stackInOrder (order);
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalStacker)
    };

    JUCE_IMPLEMENT_SINGLETON (ModalStacker)

    void prepare (juce::Component& window, const juce::Component* near)
    {
        KvUncoveredRepaint::watch (window);
        KvFocusKeeper::watch (window);

        if (auto* stacker = ModalStacker::getInstance())
            stacker->keep (window);

        auto* owner = KvModalWindow::ownerFor (window, near);

        // Before the window is first shown: window managers read the hint when it appears.
        if (auto* peer = window.getPeer())
            if (owner != nullptr)
                KvTransientWindow::setOwner (*peer, *owner->getPeer());

        // Over the window it belongs to, not in the middle of the screen.
        if (owner != nullptr && ! window.isVisible())
            window.setBounds (KvModalWindow::centredOn (window.getBounds(), owner->getScreenBounds()));
    }
}

juce::Component* KvModalWindow::ownerFor (const juce::Component& window, const juce::Component* near)
{
    if (auto* owner = ownerWindowOf (near, window))
        return owner;

    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* owner = ownerWindowOf (modals.getModalComponent (i), window))
            return owner;

    if (auto* owner = ownerWindowOf (juce::TopLevelWindow::getActiveTopLevelWindow(), window))
        return owner;

    // The desktop keeps its windows from back to front.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* owner = ownerWindowOf (desktop.getComponent (i), window))
            return owner;

    return nullptr;
}

juce::Rectangle<int> KvModalWindow::centredOn (juce::Rectangle<int> bounds, juce::Rectangle<int> ownerArea)
{
    const auto centred = bounds.withCentre (ownerArea.getCentre());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (ownerArea))
        return centred.constrainedWithin (display->userArea);

    return centred;
}

void KvModalWindow::enter (juce::Component& window, std::function<void (int)> closed, bool deleteWhenClosed,
                           const juce::Component* near)
{
    prepare (window, near);
    window.enterModalState (true, closed != nullptr ? juce::ModalCallbackFunction::create (std::move (closed)) : nullptr,
                            deleteWhenClosed);
}

int KvModalWindow::run (juce::Component& window, const juce::Component* near)
{
    prepare (window, near);
    return window.runModalLoop();
}
