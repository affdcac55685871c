#pragma once

#include "support/KeepShot.h"
#include "widgets/base/KvWidgetHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace WidgetTest
{
    /** A main component stand-in that records what widgets ask of it and makes
        components modal the way the application does. */
    class FakeHost : public KvWidgetHost
    {
    public:
        FakeHost()  { KvWidgetHost::setCurrent (this); }
        ~FakeHost() override
        {
            KvWidgetHost::setCurrent (nullptr);
        }

        void enterModalComponent (juce::Component* component, bool alertSound) override
        {
            log.push_back ("enter");
            alertAllowed = alertSound;
            ++modalCount;
            component->enterModalState (false);
        }

        void exitModalComponent (juce::Component* component) override
        {
            log.push_back ("exit");
            component->exitModalState (1);
            --modalCount;
        }

        bool alertSoundAllowed() const override      { return alertAllowed; }
        juce::Component* mainComponent() override    { return &main; }
        juce::Component* documentView() override     { return view; }
        bool isQuitPending() const override          { return quitPending; }
        void hideActivity() override                 { log.push_back ("hideActivity"); }
        void buttonClicked (juce::Button* button) override
        {
            log.push_back (button->isDown() ? "pressed" : "released");
        }

        juce::Component main;
        juce::Component* view = nullptr;
        bool quitPending = false;
        std::vector<juce::String> log;
        bool alertAllowed = false;
        int modalCount = 0;
    };

    /** Runs the message loop for a while, so timers and async messages arrive. */
    inline void runLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Runs the message loop until the condition holds or the time is up; answers the condition.
        The bound is generous: a loaded machine may be slow, and only a failure waits it out. */
    template <typename Condition>
    bool runLoopUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            runLoop (5);
        return condition();
    }

    /** Runs the message loop until every message posted before the call has been handled
        (the queue is first in, first out); answers false when that took longer than the bound. */
    inline bool runPostedMessages (int timeoutMs = 20000)
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        return runLoopUntil ([done] { return *done; }, timeoutMs);
    }

    /** Picks the entry with this text as the box's pop-up does: through the selection call of
        the box's own class, heard at once. Answers false when no entry has the text. */
    template <typename Box>
    bool pickEntry (Box& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
            {
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                return true;
            }
        return false;
    }

    /** Clicks the button as a user would and returns once the click has been handled, or
        refused by a disabled button; answers whether it reached the button's listeners. */
    inline bool clickButton (juce::Button& button)
    {
        struct Flag : juce::Button::Listener
        {
            bool arrived = false;
            void buttonClicked (juce::Button*) override { arrived = true; }
        } flag;

        juce::Component::SafePointer<juce::Button> safe (&button);
        button.addListener (&flag);
        button.triggerClick();

        // The click's own message was posted first.
        runPostedMessages();

        if (safe != nullptr)
            safe->removeListener (&flag);
        return flag.arrived;
    }

    /** Types into a field as the keyboard would, through the field's own filter. The field
        tells its listeners through a message; this returns once they have heard it, and
        answers whether they did. */
    inline bool typeInto (juce::TextEditor& field, const juce::String& text)
    {
        struct Heard final : juce::TextEditor::Listener
        {
            void textEditorTextChanged (juce::TextEditor&) override    { told = true; }
            bool told = false;
        } heard;

        field.addListener (&heard);
        field.selectAll();
        field.insertTextAtCaret (text);
        runLoopUntil ([&heard] { return heard.told; });
        field.removeListener (&heard);
        return heard.told;
    }

    /** Whether the component itself takes mouse clicks. */
    inline bool takesClicks (juce::Component* component)
    {
        bool self = false, children = false;
        component->getInterceptsMouseClicks (self, children);
        return self;
    }

    /** The component painted into an image at scale 1. */
    inline juce::Image paint (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    /** Writes the picture when VELTRA_SHOTS_DIR names a folder (screenshots for review). */
    inline void keepShot (const juce::Image& picture, const juce::String& name)
    {
        keepShotPng (picture, name);
    }

    /** Calls tick on the message thread every 20 ms while it lives: a test's eye on a
        window that a modal loop keeps up. */
    struct Ticker : private juce::Timer
    {
        explicit Ticker (std::function<void()> t) : tick (std::move (t))   { startTimer (20); }
        ~Ticker() override                                                { stopTimer(); }
        void timerCallback() override                                     { tick(); }
        std::function<void()> tick;
    };

    /** Sets the mouse buttons the framework believes are held down. */
    struct ScopedMouseButtons
    {
        explicit ScopedMouseButtons (bool leftDown)
        {
            set (leftDown);
        }
        ~ScopedMouseButtons() { set (false); }

        static void set (bool leftDown)
        {
            juce::ModifierKeys::currentModifiers = leftDown
                ? juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier)
                : juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        }
    };
}
