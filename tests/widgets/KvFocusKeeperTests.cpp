// A window manager may tell a window more than once that it has the focus; the framework
// then focuses the window itself. A kept window gives the focus back to its field, keeps
// what was typed there, and sends keys that reached the window itself into it (text) or
// on up from it (shortcuts, Escape).

#include "WidgetTestSupport.h"

#include "widgets/base/KvFocusKeeper.h"

namespace
{
    /** A desktop window with the field that takes a name and a second field; a panel
        inside it may be modal, as the application's drop-down dialogs are. */
    struct Dialog : public juce::Component
    {
        Dialog()
        {
            // As every top-level window of the framework does.
            setWantsKeyboardFocus (true);
            setBounds (200, 200, 400, 200);
            addAndMakeVisible (panel);
            panel.setBounds (getLocalBounds());
            panel.addAndMakeVisible (name);
            panel.addAndMakeVisible (other);
            name.setBounds (20, 20, 300, 24);
            other.setBounds (20, 60, 300, 24);
            name.setText ("Untitled.png", false);
            addToDesktop (0);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::darkgrey); }

        /** The framework's answer to a focus-in it did not expect: the window itself. */
        void focusInAgain()                       { getPeer()->handleFocusGain(); }

        void type (const juce::String& text)
        {
            for (auto c : text)
                getPeer()->handleKeyPress (juce::KeyPress ((int) c, 0, c));
        }

        juce::Component panel;
        juce::TextEditor name, other;
    };

    juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? juce::String (typeid (*focused).name()) : juce::String ("nothing");
    }
}

TEST (KvFocusKeeper, TheFieldKeepsTheFocusAndWhatWasTypedThroughRepeatedFocusIns)
{
    Dialog dialog;
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.isShowing(); }));

    KvFocusKeeper::keep (dialog.name, true);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.name.hasKeyboardFocus (false); })) << focusedName();
    EXPECT_EQ (dialog.name.getHighlightedRegion().getLength(), dialog.name.getTotalNumChars()) << "the proposed name is selected";

    // Typed over the selection, then after each focus-in: nothing is lost, and what was
    // typed is not selected again for the next key to replace.
    dialog.type ("la");
    for (const auto* more : { "k", "e" })
    {
        dialog.focusInAgain();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.name.hasKeyboardFocus (false); })) << focusedName();
        dialog.type (more);
    }
    EXPECT_EQ (dialog.name.getText(), "lake");

    // The field the user moved to is the one the focus comes back to.
    dialog.other.grabKeyboardFocus();
    WidgetTest::runLoopUntil ([&] { return KvFocusKeeper::fieldOf (dialog) == &dialog.other; });
    dialog.focusInAgain();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.other.hasKeyboardFocus (false); })) << focusedName();
    dialog.type ("x");
    EXPECT_EQ (dialog.other.getText(), "x");
    EXPECT_EQ (dialog.name.getText(), "lake");
}

TEST (KvFocusKeeper, KeysThatReachTheWindowItselfGoIntoItsFieldOrOnUpFromIt)
{
    struct Case { const char* what; bool modalPanel; };
    const Case cases[] = { { "a dialog window", false }, { "a modal panel inside a window", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Dialog dialog;
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.isShowing(); }));
        if (c.modalPanel)
            dialog.panel.enterModalState (false);

        KvFocusKeeper::keep (dialog.name, true);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog.name.hasKeyboardFocus (false); })) << focusedName();

        // The window takes the focus and keys arrive before anything else runs: the first
        // replaces the proposed name, as it would in the field, and Return reaches the field.
        bool returned = false;
        dialog.name.onReturnKey = [&returned] { returned = true; };
        dialog.grabKeyboardFocus();
        ASSERT_TRUE (dialog.hasKeyboardFocus (false));
        dialog.type ("/tmp/a");
        dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (dialog.name.getText(), "/tmp/a");
        EXPECT_TRUE (WidgetTest::runLoopUntil ([&returned] { return returned; })) << "the field hands Return on through a message";
        EXPECT_TRUE (dialog.name.hasKeyboardFocus (false)) << focusedName();

        // Shortcuts are not text: they go on up from the field, where the window's own
        // shortcuts listen, and Escape reaches the field that answers it.
        struct Shortcuts : juce::KeyListener
        {
            bool keyPressed (const juce::KeyPress& key, juce::Component*) override
            {
                heard.add (key);
                return true;
            }
            juce::Array<juce::KeyPress> heard;
        } shortcuts;
        dialog.panel.addKeyListener (&shortcuts);
        const juce::KeyPress quit ('q', juce::ModifierKeys::ctrlModifier, 0);
        dialog.grabKeyboardFocus();
        EXPECT_TRUE (dialog.getPeer()->handleKeyPress (quit));
        EXPECT_EQ (dialog.name.getText(), "/tmp/a");
        EXPECT_EQ (shortcuts.heard, juce::Array<juce::KeyPress> { quit });
        dialog.panel.removeKeyListener (&shortcuts);

        bool escaped = false;
        dialog.name.onEscapeKey = [&escaped] { escaped = true; };
        dialog.grabKeyboardFocus();
        dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (WidgetTest::runLoopUntil ([&escaped] { return escaped; })) << "Escape did not reach the field";

        if (c.modalPanel)
            dialog.panel.exitModalState (0);
    }
}
