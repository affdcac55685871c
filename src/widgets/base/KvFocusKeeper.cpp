#include "widgets/base/KvFocusKeeper.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
    /** Keys that put text into a field; the window's own keys (Return, Escape, shortcuts)
        stay with the window. */
    bool typesText (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
            return false;

        return key.getTextCharacter() >= ' '
            || key.isKeyCode (juce::KeyPress::backspaceKey) || key.isKeyCode (juce::KeyPress::deleteKey);
    }

    class Keeper final : private juce::FocusChangeListener,
                         private juce::KeyListener,
                         public juce::DeletedAtShutdown
    {
    public:
        Keeper() = default;

        ~Keeper() override
        {
            if (listening)
                juce::Desktop::getInstance().removeFocusChangeListener (this);

            for (auto& entry : entries)
                if (entry.window != nullptr)
                    entry.window->removeKeyListener (this);

            clearSingletonInstance();
        }

        void watch (juce::Component& window)
        {
            entryFor (window);
        }

        void keep (juce::Component& field, bool selectAll)
        {
            auto* window = field.getTopLevelComponent();

            // Not in a window yet: the field is kept once its window takes the focus.
            if (! window->isOnDesktop())
            {
                waiting = &field;
                waitingSelectsAll = selectAll;
                listen();
                return;
            }

            waiting = nullptr;

            auto& entry = entryFor (*window);
            entry.field = &field;
            entry.typing = dynamic_cast<juce::TextEditor*> (&field);
            entry.selectAll = selectAll && entry.typing != nullptr;
            entry.untouchedText = entry.typing != nullptr ? entry.typing->getText() : juce::String();

            // The keeper selects the text itself, and only until the user has changed it.
            if (entry.selectAll)
                entry.typing->setSelectAllWhenFocused (false);

            entry.pending = ! giveFocus (entry);
        }

        juce::Component* fieldOf (const juce::Component& window)
        {
            auto* entry = find (&window);
            return entry != nullptr ? entry->field.getComponent() : nullptr;
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Keeper)

    private:
        struct Entry
        {
            juce::Component::SafePointer<juce::Component> window, field;
            juce::Component::SafePointer<juce::TextEditor> typing;
            bool selectAll = false;
            juce::String untouchedText;
            // Asked for before the window could take the focus: the first focus the window
            // gets, the framework's own choice of component included, goes to the field.
            bool pending = false;
        };

        std::vector<Entry> entries;
        bool listening = false;
        juce::Component::SafePointer<juce::Component> waiting;
        bool waitingSelectsAll = false;

        void listen()
        {
            if (! listening)
            {
                juce::Desktop::getInstance().addFocusChangeListener (this);
                listening = true;
            }
        }

        /** A field asked for before it had a window: kept when the focus reaches its window,
            dropped when the user puts the focus somewhere else. */
        void keepWaiting (juce::Component* focused)
        {
            auto* field = waiting.getComponent();
            if (field == nullptr || focused == field)
            {
                waiting = nullptr;
                return;
            }

            if (! focused->isParentOf (field))
            {
                waiting = nullptr;
                return;
            }

            if (field->getTopLevelComponent()->isOnDesktop())
                keep (*field, waitingSelectsAll);
        }

        Entry* find (const juce::Component* window)
        {
            for (auto& entry : entries)
                if (entry.window != nullptr && entry.window.getComponent() == window)
                    return &entry;

            return nullptr;
        }

        Entry& entryFor (juce::Component& window)
        {
            entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.window == nullptr; }),
                           entries.end());

            if (auto* known = find (&window))
                return *known;

            listen();

            window.addKeyListener (this);
            entries.push_back ({});
            entries.back().window = &window;
            return entries.back();
        }

        bool canTakeFocus (const juce::Component* field) const
        {
            return field != nullptr && field->isShowing() && field->getWantsKeyboardFocus()
                && ! field->isCurrentlyBlockedByAnotherModalComponent();
        }

        void selectIfUntouched (Entry& entry)
        {
            auto* editor = entry.typing.getComponent();
            if (entry.selectAll && editor != nullptr && entry.field == editor && editor->getText() == entry.untouchedText)
                editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
        }

        bool giveFocus (Entry& entry)
        {
            auto* field = entry.field.getComponent();
            if (! canTakeFocus (field))
                return false;

            if (! field->hasKeyboardFocus (false))
                field->grabKeyboardFocus();

            if (! field->hasKeyboardFocus (false))
                return false;

            selectIfUntouched (entry);
            return true;
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (focused == nullptr)
                return;

            if (waiting != nullptr)
                keepWaiting (focused);

            for (auto& entry : entries)
            {
                auto* window = entry.window.getComponent();
                if (window == nullptr)
                    continue;

                if (focused != window && ! window->isParentOf (focused))
                    continue;

                if (std::exchange (entry.pending, false) && entry.field != nullptr && focused != entry.field.getComponent()
                    && giveFocus (entry))
                    continue;

                // The framework's answer to a focus-in it did not expect: the window itself.
                if (focused == window)
                    giveFocus (entry);
                else
                    entry.field = focused;
            }
        }

        /** The window's text field when a key that reached the window itself belongs in it. */
        juce::TextEditor* fieldTakingKeysOf (juce::Component* window)
        {
            auto* entry = find (window);
            if (entry == nullptr)
                return nullptr;

            // A key the focused component passed on was not lost.
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (focused != nullptr && focused != window && window->isParentOf (focused))
                return nullptr;

            auto* editor = dynamic_cast<juce::TextEditor*> (entry->field.getComponent());
            return canTakeFocus (editor) ? editor : nullptr;
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component* window) override
        {
            if (forwarding)
                return false;

            if (! typesText (key) && ! key.isKeyCode (juce::KeyPress::returnKey))
                return forwardToField (key, window);

            auto* editor = fieldTakingKeysOf (window);
            if (editor == nullptr)
                return false;

            // Typed before the window had the focus, or while the framework had given it
            // to the window itself: the key belongs in the field, Return included, whose
            // field acts on what was typed.
            if (! giveFocus (*find (window)))
                selectIfUntouched (*find (window));

            return editor->keyPressed (key);
        }

        /** A key that is not text (a shortcut, Escape) and reached the window itself, whose
            focus the framework had taken: it goes to the component the focus goes back to,
            and on up from there as if that component had had the focus all along, so that
            the window's shortcuts and a field's own Escape still act on it. */
        bool forwardToField (const juce::KeyPress& key, juce::Component* window)
        {
            auto* entry = find (window);
            auto* peer = window->getPeer();
            if (entry == nullptr || peer == nullptr)
                return false;

            // A key the focused component passed on was not lost.
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (focused != nullptr && focused != window && window->isParentOf (focused))
                return false;

            auto* field = entry->field.getComponent();
            if (field == nullptr || field == window || ! window->isParentOf (field) || ! giveFocus (*entry))
                return false;

            const juce::ScopedValueSetter<bool> once (forwarding, true);
            return peer->handleKeyPress (key);
        }

        bool forwarding = false;

        // A button's Return shortcut acts on the key going down, before the field has
        // what was typed: the field takes Return instead.
        bool keyStateChanged (bool isKeyDown, juce::Component* window) override
        {
            return isKeyDown && juce::KeyPress (juce::KeyPress::returnKey).isCurrentlyDown()
                && fieldTakingKeysOf (window) != nullptr;
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keeper)
    };

    JUCE_IMPLEMENT_SINGLETON (Keeper)
}

void KvFocusKeeper::watch (juce::Component& window)
{
    if (auto* keeper = Keeper::getInstance())
        keeper->watch (window);
}

void KvFocusKeeper::keep (juce::Component& field, bool selectAll)
{
    if (auto* keeper = Keeper::getInstance())
        keeper->keep (field, selectAll);
}

juce::Component* KvFocusKeeper::fieldOf (const juce::Component& window)
{
    auto* keeper = Keeper::getInstanceWithoutCreating();
    return keeper != nullptr ? keeper->fieldOf (window) : nullptr;
}
