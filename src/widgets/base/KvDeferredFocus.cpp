/*
 * Hands the keyboard focus to a component at once, or tries again when the focus moves. One shared
 * object holds the single request; it starts listening for focus changes once an attempt has
 * failed, and finish ends both the request and the listening. The target is held weakly, so
 * deleting it drops the request.
 */
#include "widgets/base/KvDeferredFocus.h"

namespace
{
    class DeferredFocus final : private juce::FocusChangeListener
    {
    public:
        static DeferredFocus& instance()
        {
            static DeferredFocus deferred;
            return deferred;
        }

        void request (juce::Component& component)
        {
            target = &component;

            if (! tryNow())
                listen (true);
        }

        // A deleted target nulls the pointer while listening goes on until the next focus change,
        // so both are checked.
        bool isPending() const noexcept   { return listening && target != nullptr; }

    private:
        juce::Component::SafePointer<juce::Component> target;
        bool listening = false;

        bool tryNow()
        {
            if (target == nullptr || ! target->isShowing())
                return false;

            target->grabKeyboardFocus();

            // The grab can fail without a report; leaving target set keeps the request open for
            // the next focus change.
            if (! target->hasKeyboardFocus (false))
                return false;

            finish();
            return true;
        }

        void finish()
        {
            target = nullptr;
            listen (false);
        }

        void listen (bool shouldListen)
        {
            if (listening == shouldListen)
                return;

            listening = shouldListen;

            if (shouldListen)
                juce::Desktop::getInstance().addFocusChangeListener (this);
            else
                juce::Desktop::getInstance().removeFocusChangeListener (this);
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (target == nullptr)
            {
                finish();
                return;
            }

            // The window took the focus itself: pass it on. Focus the user put in another
            // control wins over the request.
            if (focused == nullptr || focused == target.getComponent() || focused->isParentOf (target))
            {
                // Focus already on the target needs no second grab, only the request cleared.
                if (focused != target.getComponent())
                    tryNow();
                else
                    finish();
                return;
            }

            finish();
        }
    };
}

void kvGrabFocusWhenActive (juce::Component& component)
{
    DeferredFocus::instance().request (component);
}

bool kvIsFocusRequestPending()
{
    return DeferredFocus::instance().isPending();
}
