// Separate modal windows belong to the window they were opened from: the window manager's
// hints are read back from the X server, and the stacking order from its window tree.

// The test framework comes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WidgetTestSupport.h"

#include "widgets/base/KvModalWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

namespace
{
    ::Display* display()                          { return juce::XWindowSystem::getInstance()->getDisplay(); }
    ::Window nativeOf (juce::Component& window)   { return (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(); }

    /** One 32-bit value of a window property, 0 when it is not set. */
    unsigned long property (::Window window, ::Atom name, ::Atom type)
    {
        auto& x = *juce::X11Symbols::getInstance();
        ::Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x.xGetWindowProperty (display(), window, name, 0, 1, False, type, &actualType, &format, &count,
                                  &remaining, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            value = *reinterpret_cast<unsigned long*> (data);

        if (data != nullptr)
            x.xFree (data);

        return value;
    }

    ::Window transientFor (juce::Component& window)
    {
        return property (nativeOf (window), XA_WM_TRANSIENT_FOR, XA_WINDOW);
    }

    juce::String windowType (juce::Component& window)
    {
        auto& x = *juce::X11Symbols::getInstance();
        const auto atom = property (nativeOf (window), x.xInternAtom (display(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM);
        if (atom == 0)
            return {};

        auto* name = x.xGetAtomName (display(), atom);
        juce::String text (name);
        x.xFree (name);
        return text;
    }

    /** Where the window stands among the screen's windows, from the bottom. */
    int stackingIndex (juce::Component& window)
    {
        auto& x = *juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x.xSync (display(), False);

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        x.xQueryTree (display(), x.xDefaultRootWindow (display()), &root, &parent, &children, &count);

        int index = -1;
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == nativeOf (window))
                index = (int) i;

        if (children != nullptr)
            x.xFree (children);

        return index;
    }

    /** A main window holding a full-size panel that is modal inside it, as the editors are. */
    struct MainWindow : public juce::Component
    {
        MainWindow()
        {
            setBounds (100, 100, 900, 600);
            addAndMakeVisible (panel);
            panel.setBounds (getLocalBounds());
            addToDesktop (0);
            setVisible (true);
            panel.enterModalState (false);
        }

        ~MainWindow() override
        {
            panel.exitModalState (0);
        }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::darkgrey); }

        juce::Component panel;
    };

    std::unique_ptr<juce::AlertWindow> makeQuestion()
    {
        auto box = std::make_unique<juce::AlertWindow> ("Generate Bridges", "Generate the bridges before applying?",
                                                        juce::MessageBoxIconType::NoIcon);
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        return box;
    }

    juce::AlertWindow* showQuestion (std::function<void (int)> answered)
    {
        auto box = makeQuestion();
        auto* shown = box.get();
        KvDialogLookAndFeel::showModal (std::move (box), std::move (answered));
        return shown;
    }

    /** Presses and releases the left button at a point of the window, through its native peer. */
    void clickAt (juce::Component& window, juce::Point<int> where)
    {
        auto* peer = window.getPeer();
        const auto time = juce::Time::getCurrentTime().toMilliseconds();
        const auto point = where.toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 50);
    }
}

// Every way of showing a separate modal window marks it as a dialog of the window it came
// from, so a window manager keeps it above that window.
TEST (KvModalWindow, ModalWindowsAreDialogsOfTheWindowTheyBelongTo)
{
    MainWindow main;
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return main.isShowing(); }));
    const auto mainNative = nativeOf (main);

    // A question through the shared look, the way the OK/Cancel questions are asked.
    {
        int answer = -1;
        auto* question = showQuestion ([&] (int result) { answer = result; });
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return question->isShowing(); }));
        EXPECT_EQ (KvModalWindow::ownerFor (*question), &main);
        EXPECT_EQ (transientFor (*question), mainNative);
        EXPECT_EQ (windowType (*question), "_NET_WM_WINDOW_TYPE_DIALOG");

        question->exitModalState (0);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return answer == 0; }));
    }

    // A dialog window shown near another window belongs to that window, and a question
    // opened over the dialog belongs to the dialog.
    {
        juce::Component other;
        other.setBounds (1100, 100, 300, 300);
        other.addToDesktop (0);
        other.setVisible (true);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return other.isShowing(); }));

        auto* dialog = new juce::DialogWindow ("Save Image", juce::Colours::black, true, true);
        dialog->setSize (400, 300);
        int closed = -1;
        KvModalWindow::enter (*dialog, [&] (int result) { closed = result; }, true, &other);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isShowing(); }));
        EXPECT_EQ (transientFor (*dialog), nativeOf (other));

        auto* question = showQuestion (nullptr);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return question->isShowing(); }));
        EXPECT_EQ (transientFor (*question), nativeOf (*dialog));
        question->exitModalState (0);

        dialog->exitModalState (4);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return closed == 4; }));
    }

    // A window with its own modal loop.
    {
        auto question = makeQuestion();
        ::Window owner = 0;
        auto* shown = question.get();
        juce::MessageManager::callAsync ([&owner, shown]
        {
            WidgetTest::runLoopUntil ([shown] { return shown->isShowing(); });
            owner = transientFor (*shown);
            shown->exitModalState (1);
        });
        EXPECT_EQ (KvModalWindow::run (*question), 1);
        EXPECT_EQ (owner, mainNative);
    }
}

// A click on the window a question blocks, or that window gaining the focus (as it does
// when a window manager activates it), leaves the question above it: the framework's own
// answer to both stacked the main window back over the question.
TEST (KvModalWindow, TheBlockedWindowComingForwardBringsTheQuestionBackAboveIt)
{
    MainWindow main;
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return main.isShowing(); }));

    int answer = -1;
    auto* question = showQuestion ([&] (int result) { answer = result; });
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return question->isShowing(); }));
    auto questionOnTop = [&] { return stackingIndex (*question) > stackingIndex (main); };
    ASSERT_TRUE (questionOnTop());

    struct Case { const char* what; std::function<void()> comeForward; };
    const Case cases[] {
        { "click",      [&] { clickAt (main, { 20, 20 }); } },
        { "focus",      [&] { main.getPeer()->handleFocusGain(); } },
        { "brought to the front", [&] { main.getPeer()->handleBroughtToFront(); } },
        { "second click", [&] { clickAt (main, { 40, 40 }); } },
    };

    for (const auto& c : cases)
    {
        c.comeForward();
        EXPECT_TRUE (WidgetTest::runLoopUntil (questionOnTop)) << c.what;
        EXPECT_TRUE (question->isCurrentlyModal()) << c.what;
    }

    question->exitModalState (1);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return answer == 1; }));
}
