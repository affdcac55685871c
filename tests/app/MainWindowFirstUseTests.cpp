/*
 * Drives the main window through what a user meets first: saved window states, top bar layout,
 * keyboard focus, zoom keys, file choosers, questions and the empty window. Most tests open the
 * real window and send keys through its peer or click its buttons, then wait with runUntil,
 * because focus, animation and window placement settle only as messages are handled. Cases that
 * need a window frame are split in two: a plain test starts a DISABLED_ child test under a window
 * manager, and the child does the checking. The parsing and fitting of saved states are checked as
 * pure functions on tables of numbers. Pictures passed to keepShot record the look, while a few
 * sampled pixels decide whether it is dark enough.
 */
#include "app/MainWindowTestSupport.h"
#include "app/WindowManagerSupport.h"

#include "app/VeltraCanvasDialog.h"
#include "app/VeltraProjectWizard.h"
#include "app/VeltraSizeEditor.h"
#include "app/VeltraEmptyWindowNote.h"
#include "app/PictureDialogs.h"
#include "app/ScreenPixels.h"
#include "app/VeltraStudioAppComponent.h"
#include "layers/view/GenericAppDocument.h"
#include "platform/KvDisplayCheck.h"
#include "support/VeltraTestSupport.h"
#include "platform/ui/ImageSavePanel.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"
#include "foundation/VeltraUserNotifier.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/dialogs/KvAlertNotifier.h"
#include "app/ProjectDialogs.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"

using namespace AppWindowTest;

namespace
{
    // Fixture for tests that close the window and open it again from a saved state. The same
    // roundTrip serves the run without a frame and the one in the window manager's child process;
    // only needsFrame differs.
    class WindowStateTest : public MainWindowTest
    {
    protected:
        // A peer can exist before the window manager has framed it, so a framed run also waits
        // until the peer can report its frame size. Without that wait, positions would be read
        // before the frame had moved the window.
        bool settled (bool needsFrame)
        {
            // Asked for on every call, not kept: the peer is null until the window is on the
            // desktop, and roundTrip replaces the window between calls.
            auto* peer = window->getPeer();
            return peer != nullptr && window->isShowing()
                && (! needsFrame || (bool) peer->getFrameSizeIfPresent());
        }

        /** Sizes the window to 1280 x 720, then opens it twice more from the state each
            launch leaves: the size stays, and so does the place after the first launch. */
        void roundTrip (bool needsFrame)
        {
            // Starts from whatever state the settings hold; the size set below is the first value
            // this test relies on.
            open();
            ASSERT_TRUE (runUntil ([&] { return settled (needsFrame); }, 20000)) << "the window never showed (framed: " << needsFrame << ")";

            // The new size may take effect only after the window system has answered, so the first
            // state is not read until both dimensions have arrived.
            window->setSize (1280, 720);
            ASSERT_TRUE (runUntil ([this] { return window->getWidth() == 1280 && window->getHeight() == 720; }, 20000));

            // Written by launch 0 and read by launches 1 and 2. It lives outside the loop because
            // the window it was measured on is destroyed in between.
            juce::Point<int> placeAfterFirstLaunch;

            // Three launches are needed to tell a creep from a single shift. If the window moved
            // down 20 pixels at every launch, launch 1 would be 20 from the reference and pass the
            // limit of 30, but launch 2 would be 40 away and fail.
            for (int launch = 0; launch < 3; ++launch)
            {
                // Read while the old window still exists, and saved before it is destroyed, so
                // that the next open() finds exactly this state. It is also kept for the failure
                // messages.
                const auto state = window->getStateText();
                component().getSettings().setValue ("windowSavedState", state);
                ASSERT_TRUE (component().saveSettings());

                // The old window goes before the new one is made, as between two real launches, so
                // the two never stand on the desktop together.
                window.reset();
                open();
                ASSERT_TRUE (runUntil ([&] { return settled (needsFrame); }, 20000));

                // Captures this and not the window, so each call measures the window that is open
                // at that moment.
                const auto sizeKept = [this] { return window->getWidth() == 1280 && window->getHeight() == 720; };

                // A window manager may place the frame where the window was asked to go,
                // once; the place must not creep by a frame at every launch. The manager
                // may still move the window a while after it has framed it, late on a busy
                // machine, so each check waits for the window to come to rest where it
                // should, and fails only if it never does.
                if (launch == 0)
                {
                    // The result is dropped on purpose: if the size never comes, the expectations
                    // at the end of the loop fail and print the size reached and the state it came
                    // from.
                    runUntil (sizeKept, 20000);
                    if (needsFrame)
                        ASSERT_TRUE (waitUntilAtRest (*window)) << "the first launch never came to rest";
                    // Taken only after the size is right and, with a frame, after the window has
                    // stopped moving. A place read in passing would make the later launches look
                    // displaced.
                    placeAfterFirstLaunch = window->getPosition();
                }
                else
                {
                    // Waits for size and place together, since either may be right for a moment
                    // while the other is still changing. A timeout is reported by the expectations
                    // that follow, with the real numbers.
                    runUntil ([&] { return sizeKept()
                                        && window->getPosition().getDistanceFrom (placeAfterFirstLaunch) <= 30; }, 20000);
                    EXPECT_LE (window->getPosition().getDistanceFrom (placeAfterFirstLaunch), 30)
                        << "launch " << launch << " from \"" << state << "\" came to " << window->getPosition().toString()
                        << ", the first at " << placeAfterFirstLaunch.toString();
                }

                // Checked on every launch, the first included. If the frame were taken for part of
                // the window, the size would change by its borders each time: with borders of 20,
                // 1, 5 and 1, 1280 x 720 would become 1278 x 695.
                EXPECT_EQ (window->getWidth(), 1280) << "launch " << launch << " from \"" << state << "\"";
                EXPECT_EQ (window->getHeight(), 720) << "launch " << launch << " from \"" << state << "\"";
            }
        }
    };
}

TEST_F (WindowStateTest, RoundTripWithoutAFrameKeepsTheSize)
{
    roundTrip (false);
}

// Run by RoundTripUnderAWindowManagerKeepsTheSize on a display of its own, where a
// window manager adds a frame.
TEST_F (WindowStateTest, DISABLED_FramedRoundTripChild)
{
    // The DISABLED_ prefix keeps googletest from running this by default. The check covers a run
    // that asks for disabled tests outside the child process, where no frame might ever come and
    // the waits would only time out.
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by WindowState.RoundTripUnderAWindowManagerKeepsTheSize";

    roundTrip (true);
}

// The four numbers are taken as they stand and the frame words are not added to them: with "frame
// 20 1 5 1", 1278 x 695 stays 1278 x 695 and does not grow to 1280 x 720.
TEST (WindowState, SavedStatesAreReadWithoutTheFrameWords)
{
    // The bound to which coordinates and sizes are clamped. It keeps later sums of position and
    // size away from the ends of the int range.
    constexpr int far = QuorMainWindow::farthestCoordinate;
    struct Case { const char* text; bool valid; juce::Rectangle<int> bounds; bool fullScreen; };
    // Each row gives the text, whether it is accepted, and the result. Numbers out of range are
    // clamped and still accepted, even -99999999999, which does not fit in 32 bits. Too few
    // numbers, a width of 0, words in place of numbers and an empty text give no state at all.
    const Case cases[] = {
        { "445 245 1278 695 frame 20 1 5 1", true,  { 445, 245, 1278, 695 }, false },
        { "445 245 1280 720",                true,  { 445, 245, 1280, 720 }, false },
        { "fs 0 0 1920 1080 frame 20 1 5 1", true,  { 0, 0, 1920, 1080 },    true },
        { "-20 -5 1100 700",                 true,  { -20, -5, 1100, 700 },  false },
        // A hand-edited settings file: numbers past any desktop, to the ends of the int range.
        { "-2147483648 -2147483648 1280 720", true, { -far, -far, 1280, 720 }, false },
        { "-99999999999 99999999999 1280 720", true, { -far, far, 1280, 720 }, false },
        { "0 0 2147483647 2147483647",       true,  { 0, 0, far, far },      false },
        { "445 245 1280",                    false, {}, false },
        { "445 245 0 720",                   false, {}, false },
        { "a b c d",                         false, {}, false },
        { "",                                false, {}, false },
    };

    for (const auto& c : cases)
    {
        const auto state = QuorMainWindow::parseSavedState (c.text);
        // Compared with ASSERT, so a row that is wrongly accepted or refused ends the test with
        // its text shown, before its bounds are looked at.
        ASSERT_EQ (state.has_value(), c.valid) << c.text;

        // Refused rows have nothing to dereference; their bounds and fullScreen columns are only
        // fillers.
        if (state)
        {
            EXPECT_EQ (state->bounds, c.bounds) << c.text;
            EXPECT_EQ (state->fullScreen, c.fullScreen) << c.text;
        }
    }
}

TEST (WindowState, RoundTripUnderAWindowManagerKeepsTheSize)
{
    // The helper answers with the reason the child cannot run, or an empty string when it can. The
    // reason becomes the skip message, so a machine without the tools skips the test and does not
    // fail it.
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    // The name is the full googletest name, fixture and DISABLED_ prefix included. It must change
    // together with the child test, or the filter would match nothing.
    runUnderWindowManager ("WindowStateTest.DISABLED_FramedRoundTripChild");
}

// The frame is optional within a valid state. One that is cut short ("frame 20 1 5") or holds a
// word ("20 1 x 1") is dropped as a whole, while the bounds before it still count.
TEST (WindowState, SavedStatesKeepTheFrameTheyWereSavedWith)
{
    struct Case { const char* text; bool hasFrame; juce::BorderSize<int> frame; };
    // BorderSize takes top, left, bottom, right, and the saved text uses the same order: "20 1 5
    // 1" is a title bar of 20, sides of 1 and a bottom edge of 5.
    const Case cases[] = {
        { "445 245 1278 695 frame 20 1 5 1",   true,  { 20, 1, 5, 1 } },
        { "fs 0 0 1920 1080 frame 19 0 0 0",   true,  { 19, 0, 0, 0 } },
        { "445 245 1280 720",                  false, {} },
        { "445 245 1280 720 frame 20 1 5",     false, {} },
        { "445 245 1280 720 frame 20 1 x 1",   false, {} },
    };

    for (const auto& c : cases)
    {
        const auto state = QuorMainWindow::parseSavedState (c.text);
        ASSERT_TRUE (state.has_value()) << c.text;
        // Must hold before the frame is dereferenced below; for rows without a frame this is the
        // whole check.
        ASSERT_EQ (state->frame.has_value(), c.hasFrame) << c.text;

        if (c.hasFrame)
            EXPECT_EQ (*state->frame, c.frame) << c.text;
    }
}

// Saved bounds are those of the window's inside, so the frame is taken off the work area first and
// the window is then shrunk and moved into the room that is left.
TEST (WindowState, ASavedWindowFitsTheWorkAreaWithItsFrame)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    // The first border takes 1 + 1 from the width and 20 + 5 from the height of the screen: 1920 -
    // 2 = 1918 and 1080 - 25 = 1055. The second takes only the title bar, 1080 - 19 = 1061.
    const juce::BorderSize<int> framed (20, 1, 5, 1), maximisedFrame (19, 0, 0, 0), none;

    struct Case { juce::Rectangle<int> saved; juce::BorderSize<int> frame; juce::Rectangle<int> fitted; bool fills; };
    // A window past the right and bottom edges is pushed back, not shrunk. For 1500, 900 at 1280 x
    // 720 the room ends at 1 + 1918 = 1919 and 20 + 1055 = 1075, so the window lands at 1919 -
    // 1280 = 639 and 1075 - 720 = 355. The fills column is true only where both width and height
    // reach the room: 1900 x 1056 is high enough but too narrow.
    const Case cases[] = {
        { { 100, 100, 1280, 720 },  framed, { 100, 100, 1280, 720 }, false },
        // The room inside the frame is 1918 x 1055 from (1, 20): at its height, and one past.
        { { 10, 20, 1900, 1055 },   framed, { 10, 20, 1900, 1055 },  false },
        { { 10, 20, 1900, 1056 },   framed, { 10, 20, 1900, 1055 },  false },
        // The window the issue met: as large as the screen, placed below its top.
        { { 2, 59, 1920, 1061 },    framed, { 1, 20, 1918, 1055 },   true },
        { { 1500, 900, 1280, 720 }, framed, { 639, 355, 1280, 720 }, false },
        { { -300, -50, 1280, 720 }, framed, { 1, 20, 1280, 720 },    false },
        { { -QuorMainWindow::farthestCoordinate, QuorMainWindow::farthestCoordinate, 1280, 720 }, framed, { 1, 355, 1280, 720 }, false },
        // Maximised by the window manager: the frame and the window fill the work area
        // exactly; a pixel less is a window of its own size.
        { { 0, 19, 1920, 1061 },    maximisedFrame, { 0, 19, 1920, 1061 }, true },
        { { 0, 19, 1920, 1060 },    maximisedFrame, { 0, 19, 1920, 1060 }, false },
        { { 0, 0, 1920, 1080 },     none,   { 0, 0, 1920, 1080 },    true },
    };

    for (const auto& c : cases)
    {
        // The two functions are checked on the same saved bounds because they answer different
        // questions: a window that fills the work area still has a fitted rectangle, such as 1,
        // 20, 1918 x 1055 for the one saved at 2, 59.
        EXPECT_EQ (QuorMainWindow::fitToWorkArea (c.saved, c.frame, screen), c.fitted) << c.saved.toString();
        EXPECT_EQ (QuorMainWindow::fillsWorkArea (c.saved, c.frame, screen), c.fills) << c.saved.toString();
    }

    // A work area that does not start at the origin (a panel on the left, a second screen).
    EXPECT_EQ (QuorMainWindow::fitToWorkArea ({ 0, 0, 1280, 720 }, framed, { 1920, 0, 1280, 1024 }),
               juce::Rectangle<int> (1921, 20, 1278, 720));
}

// Run by AScreenSizedWindowComesBackOnTheScreenUnderAWindowManager on a display of its
// own, where openbox frames the window.
TEST_F (WindowStateTest, DISABLED_ScreenSizedStateChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by WindowState.AScreenSizedWindowComesBackOnTheScreenUnderAWindowManager";

    // The saved state to start from, and whether the window must come back maximised.
    struct Launch { const char* state; bool maximised; };
    // The first state runs past the right edge of a screen 1920 wide, as 40 + 1900 = 1940, and
    // must be brought back in. The second is as wide as the screen but only 1000 high, less than
    // the room inside a frame, so it must not count as maximised.
    const Launch launches[] = {
        { "40 100 1900 1000", false },
        { "0 30 1920 1000", false },
        // A window as large as the screen: saved while maximised, or sized by hand to the
        // whole screen (the 2, 59 at 1920 x 1061), it comes back maximised.
        { "fs 0 0 1920 1080 frame 20 1 5 1", true },
        { "0 0 1920 1080", true },
        { "2 59 1920 1061", true },
    };

    for (const auto& launch : launches)
    {
        // This first window serves only to reach the settings. The state is written and saved
        // through it, then it is destroyed and the second open() starts from that state.
        open();
        component().getSettings().setValue ("windowSavedState", launch.state);
        ASSERT_TRUE (component().saveSettings());
        window.reset();
        open();

        // userArea leaves out panels and docks, so it is the area the window has to fit, not the
        // whole monitor.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Declared outside the lambda so that the failure message can show the last place
        // measured, even when the wait times out.
        juce::Rectangle<int> withTitleBar;

        // The title bar and the whole inside of the window lie on the screen, once the
        // window manager has framed (and, for a maximised one, maximised) it. A maximised
        // window's frame may be thinner than the one the framework first heard of, so there
        // only the inside is measured, below the screen's top edge.
        const auto onScreen = [&]
        {
            // Also guards the lines below, which use the peer and its frame size without checking
            // them again.
            if (! settled (true))
                return false;

            const auto bounds = window->getBounds();
            // getBounds() leaves out a native frame. withTop moves the top edge up and keeps the
            // bottom, so a window at y = 355 under a title bar of 20 is measured from 335. The
            // thin side and bottom edges are not counted.
            withTitleBar = bounds.withTop (bounds.getY() - window->getPeer()->getFrameSizeIfPresent()->getTop());
            // For a maximised window, an inside that starts lower than the screen's top edge shows
            // that there is room for a title bar above it.
            const auto inside = launch.maximised ? screen.contains (bounds) && bounds.getY() > screen.getY()
                                                 : screen.contains (withTitleBar);
            // Place and maximised state must agree in the same look, since the window manager may
            // move the window first and report it as maximised later.
            return inside && window->isMaximised() == launch.maximised;
        };

        // EXPECT and not ASSERT, so one bad state does not hide the results of the states after
        // it. The message still asks the window whether it is maximised, so the window is closed
        // only afterwards.
        EXPECT_TRUE (runUntil (onScreen, 30000))
            << "from \"" << launch.state << "\" the window came to " << withTitleBar.toString()
            << " with its title bar, on a screen of " << screen.toString()
            << (window->isMaximised() ? ", maximised" : ", not maximised");
        window.reset();
    }
}

TEST (WindowState, AScreenSizedWindowComesBackOnTheScreenUnderAWindowManager)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    runUnderWindowManager ("WindowStateTest.DISABLED_ScreenSizedStateChild");
}

namespace
{
    // Gathers visible buttons at any depth. A hidden component is skipped with everything in it,
    // and the search does not go inside a button, so a button's own parts are not reported as
    // covering it.
    void collectButtons (juce::Component& parent, juce::Array<juce::Component*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;

            if (dynamic_cast<juce::Button*> (child) != nullptr)
                found.add (child);
            else
                collectButtons (*child, found);
        }
    }

    // Looks at direct children only and returns the first whose name or component ID matches, or
    // null. Callers check for null before using the result.
    juce::Component* childNamed (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name || child->getComponentID() == name)
                return child;
        return nullptr;
    }
}

TEST_F (MainWindowTest, TopBarControlsFollowEveryResizeAndNoneCoversAnother)
{
    open();
    newProject();
    auto& main = component();

    auto* hideArrow = childNamed (main, "arrowRightButton");
    auto* showArrow = childNamed (main, "leftArrowButton");
    ASSERT_NE (hideArrow, nullptr);
    ASSERT_NE (showArrow, nullptr);

    // Hiding and showing the panel once makes the hiding arrow appear.
    main.controlChanged (hideArrow);
    // Waits for full opacity as well as for the enabled state, so that the next click comes after
    // the fade has ended and not in the middle of it.
    ASSERT_TRUE (runUntil ([&] { return showArrow->isEnabled() && showArrow->getAlpha() == 1.0f; }, 10000));
    main.controlChanged (showArrow);
    ASSERT_TRUE (runUntil ([&] { return hideArrow->isVisible() && hideArrow->getAlpha() == 1.0f; }, 10000));

    struct Size { int width, height; };
    // The sizes go down and then up, so a control that follows only growth or only shrinking is
    // caught. The component is resized directly, which keeps a window manager from limiting the
    // size.
    for (const auto size : { Size { 1280, 720 }, Size { 800, 600 }, Size { 1920, 1080 } })
    {
        main.setSize (size.width, size.height);
        runFor (20);

        // The arrow keeps a fixed distance of 289 from the right edge: x is 991 at a width of
        // 1280, 511 at 800 and 1631 at 1920.
        EXPECT_EQ (hideArrow->getX(), size.width - 256 - 33) << size.width << " x " << size.height;
        EXPECT_TRUE (hideArrow->isVisible());

        // Every button on the two bars, wherever it sits in the tree.
        juce::Array<juce::Component*> all, controls;
        collectButtons (main, all);
        // A button's bounds are relative to its parent, so they are converted to the main
        // component before the comparison. Buttons ending at y = 63 or higher up count as top bar
        // controls, except those inside the effect panel, which is left out by name.
        for (auto* control : all)
            if (main.getLocalArea (control->getParentComponent(), control->getBounds()).getBottom() <= 33 + 30
                && ! main.findLayoutPart ("effectControlComponent")->isParentOf (control))
                controls.add (control);
        // Guards the pair check below: with an empty or nearly empty list it would pass without
        // having compared anything.
        ASSERT_GE (controls.size(), 10);
        ASSERT_TRUE (controls.contains (hideArrow));

        // Starting j at i + 1 compares each pair once and no button with itself; ten controls make
        // 45 pairs. Buttons that merely touch do not intersect.
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
            {
                const auto a = main.getLocalArea (controls[i]->getParentComponent(), controls[i]->getBounds());
                const auto b = main.getLocalArea (controls[j]->getParentComponent(), controls[j]->getBounds());
                EXPECT_FALSE (a.intersects (b)) << size.width << " x " << size.height << ": \""
                    << controls[i]->getName() << "\" " << a.toString() << " covers \""
                    << controls[j]->getName() << "\" " << b.toString();
            }
    }
}

//==============================================================================
namespace
{
    /** Sends a key to the window as the window system would. */
    void press (juce::Component& window, const juce::KeyPress& key)
    {
        // Going through the peer lets the framework choose the receiver from the current focus,
        // which is what these tests are about. The ASSERT leaves only this helper, so a caller
        // goes on after a failure here.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (key);
    }

    // Sends one key press per character, with the character as its text and no modifiers. It
    // inserts at the caret or over the selection, so callers select the old text first when it
    // must go.
    void type (juce::Component& window, const juce::String& text)
    {
        for (auto c : text)
            press (window, juce::KeyPress ((int) c, 0, c));
    }

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // commandModifier is Ctrl on Linux and Windows and Cmd on macOS, so the same constant selects
    // all on each of them.
    const juce::KeyPress selectAll ('a', juce::ModifierKeys::commandModifier, 0);

    // Text for failure messages: the name of the focused component and its run-time type, since
    // many components have no name. It copes with nothing being focused.
    juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getName() + " (" + juce::String (typeid (*focused).name()) + ")" : "nothing";
    }
}

TEST_F (MainWindowTest, TabMovesBetweenTheSizeFieldsAndTheFirstHasTheFocusOnEveryOpening)
{
    open();
    auto& main = component();
    // Must hold before the wizard is dereferenced on the next line. The width and height
    // references taken from it are used only while the wizard is still open.
    ASSERT_TRUE (main.isNewProjectWizardShowing());
    auto& wizardSize = *main.getProjectWizard()->sizeEditor;
    auto& width = wizardSize.getWidthEditor();
    auto& height = wizardSize.getHeightEditor();

    // The first opening, at start-up, before the window had the focus.
    ASSERT_TRUE (runUntil ([&] { return width.hasKeyboardFocus (false); }, 20000)) << focusedName();

    // The canvas takes the focus a moment after start-up, but not from the wizard's field.
    ASSERT_TRUE (runUntil ([&] { return main.getTimerFireCount (GenericAppComponent::documentFocusTimer) > 0; }, 20000));
    // The timer has fired by now, so this shows that the canvas left the focus where it was and
    // not merely that it had yet to ask for it.
    EXPECT_TRUE (width.hasKeyboardFocus (false)) << focusedName();

    press (*window, tab);
    EXPECT_TRUE (height.hasKeyboardFocus (false)) << focusedName();
    press (*window, shiftTab);
    EXPECT_TRUE (width.hasKeyboardFocus (false)) << focusedName();

    // Typed as a user would: the width, Tab, the height over the selection, Return.
    press (*window, selectAll);
    // The selection made just before is replaced by the text. Without it, the digits would join
    // the ones already in the field.
    type (*window, "400");
    press (*window, tab);
    press (*window, selectAll);
    type (*window, "300");
    press (*window, juce::KeyPress (juce::KeyPress::returnKey));

    // A field hands Return on through a message.
    ASSERT_TRUE (runUntil ([&] { return main.canvasImage() != nullptr; }, 10000));
    // The typed millimetres reach the project unchanged, shown with two decimals: 400 becomes
    // 400.00.
    EXPECT_EQ (main.getCanvasLabel(), "Canvas: 400.00 x 300.00 mm");

    // The Canvas Size dialog, opened twice.
    for (int opening = 0; opening < 2; ++opening)
    {
        // The dialog and its fields are fetched again on each opening, because closing may either
        // destroy the dialog or only hide it; the wait at the end of the loop accepts both.
        main.showCanvasDialog();
        auto* dialog = main.getCanvasDialog();
        ASSERT_NE (dialog, nullptr);
        auto& dialogWidth = dialog->getSizeEditor().getWidthEditor();
        auto& dialogHeight = dialog->getSizeEditor().getHeightEditor();
        ASSERT_TRUE (runUntil ([&] { return dialogWidth.hasKeyboardFocus (false); }, 20000)) << "opening " << opening << ": " << focusedName();

        press (*window, tab);
        EXPECT_TRUE (dialogHeight.hasKeyboardFocus (false)) << focusedName();
        press (*window, shiftTab);
        EXPECT_TRUE (dialogWidth.hasKeyboardFocus (false)) << focusedName();

        press (*window, juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (runUntil ([&] { return main.getCanvasDialog() == nullptr || ! main.getCanvasDialog()->isVisible(); }, 10000));
    }

    // A third opening, this time confirmed with Return. It shows that the earlier Escapes left the
    // dialog usable and that a width of 10000 is accepted.
    main.showCanvasDialog();
    ASSERT_TRUE (runUntil ([&] { return main.getCanvasDialog()->getSizeEditor().getWidthEditor().hasKeyboardFocus (false); }, 20000));
    press (*window, selectAll);
    type (*window, "10000");
    press (*window, tab);
    press (*window, selectAll);
    type (*window, "500");
    press (*window, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runUntil ([&] { return main.getCanvasLabel() == "Canvas: 10000.00 x 500.00 mm"; }, 10000)) << main.getCanvasLabel();
}

//==============================================================================
TEST_F (MainWindowTest, CanvasSizeAndTheGridItemAreDimmedUntilAProjectIsOpen)
{
    open();
    auto& main = component();

    // The first wizard cancelled: no project.
    main.getProjectWizard()->close();
    // Sets the starting point: neither a wizard nor a project. With either present, the dimmed
    // state checked below would prove nothing.
    ASSERT_FALSE (main.isNewProjectWizardShowing());
    ASSERT_EQ (main.canvasImage(), nullptr);

    // Opens the project menu, reads the state of the grid item and closes the menu again, so that
    // it can be called both before and after a project exists.
    auto gridItemEnabled = [&main]
    {
        main.showProjectMenu();
        auto* menu = main.getProjectMenu();
        // An ASSERT cannot be used in a lambda that returns a value, so the failure is recorded
        // here and the null menu is handled by the return below.
        EXPECT_NE (menu, nullptr);
        if (menu == nullptr)
            return false;

        EXPECT_EQ (menu->getNumItems(), 3);
        // Index 2 is the last of the three items. The state is copied before the menu is
        // dismissed, since the button should not be used after that.
        const auto enabled = menu->getItemButton (2)->isEnabled();
        EXPECT_TRUE (menu->getItemButton (0)->isEnabled());
        EXPECT_TRUE (menu->getItemButton (1)->isEnabled());
        menu->controlChanged (menu->getCallOutBox());
        runFor (30);
        return enabled;
    };

    ASSERT_NE (main.getCanvasSizeButton(), nullptr);
    EXPECT_FALSE (main.getCanvasSizeButton()->isEnabled());
    EXPECT_FALSE (gridItemEnabled());

    // Clicking the dimmed button opens nothing.
    main.getCanvasSizeButton()->triggerClick();
    // triggerClick only posts the click, so messages have to run before it can be said that
    // nothing opened.
    runFor (20);
    EXPECT_TRUE (main.getCanvasDialog() == nullptr || ! main.getCanvasDialog()->isVisible());

    newProject();
    EXPECT_TRUE (main.getCanvasSizeButton()->isEnabled());
    EXPECT_TRUE (gridItemEnabled());
}

//==============================================================================
TEST_F (MainWindowTest, PlusAndMinusAloneZoomAsTheTooltipsSayButNotInsideATextField)
{
    open();
    newProject();
    auto& main = component();
    auto* view = main.getDocumentView();
    ASSERT_NE (view, nullptr);
    // The keys below go to whatever has the focus, so the document view must have it first;
    // otherwise no zoom would follow and the cases would fail for the wrong reason.
    ASSERT_TRUE (runUntil ([&] { return view->hasKeyboardFocus (false); }, 20000)) << focusedName();

    for (const auto* button : { "zoomInButton", "zoomOutButton" })
    {
        // The tooltip interface is not a Component, hence the cast across. It gives null both for
        // a part that is not found and for one without a tooltip.
        auto* tip = dynamic_cast<juce::SettableTooltipClient*> (main.findLayoutPart (button));
        ASSERT_NE (tip, nullptr);
        EXPECT_TRUE (tip->getTooltip().endsWith ("(+)") || tip->getTooltip().endsWith ("(-)")) << tip->getTooltip();
    }

    struct Case { juce::KeyPress key; int direction; };
    // Covers the main keys, the number pad and the command shortcuts. The plus needs Shift on many
    // keyboards, while the command shortcut for zooming in is given with the = key.
    const Case cases[] = {
        { juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'), 1 },
        { juce::KeyPress ('-', 0, '-'), -1 },
        { juce::KeyPress (juce::KeyPress::numberPadAdd, 0, '+'), 1 },
        { juce::KeyPress (juce::KeyPress::numberPadSubtract, 0, '-'), -1 },
        { juce::KeyPress ('=', juce::ModifierKeys::commandModifier, 0), 1 },
        { juce::KeyPress ('-', juce::ModifierKeys::commandModifier, 0), -1 },
    };

    for (const auto& c : cases)
    {
        // Back to 1 before each key, so the comparison judges that key alone and not the sum of
        // the earlier ones.
        view->setZoom (1.0f);
        press (*window, c.key);
        if (c.direction > 0)
            EXPECT_GT (view->getZoom(), 1.0f) << c.key.getTextDescription();
        else
            EXPECT_LT (view->getZoom(), 1.0f) << c.key.getTextDescription();
    }

    // Typed into the Canvas Size dialog's field, - is text (refused by the field), not zoom.
    view->setZoom (1.0f);
    main.showCanvasDialog();
    ASSERT_TRUE (runUntil ([&] { return main.getCanvasDialog()->getSizeEditor().getWidthEditor().hasKeyboardFocus (false); }, 20000));
    press (*window, juce::KeyPress ('-', 0, '-'));
    press (*window, juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'));
    // An exact comparison is right here: the zoom was set to 1.0f before the dialog opened, and no
    // arithmetic may have touched it since.
    EXPECT_EQ (view->getZoom(), 1.0f);
}

//==============================================================================
#ifdef VELTRA_APP_EXECUTABLE
TEST (ApplicationStart, WithoutADisplayItSaysSoInOneLineAndFails)
{
    // The path comes from the build through a macro, and the test is compiled only when the macro
    // is defined.
    const juce::File app (VELTRA_APP_EXECUTABLE);
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    // env -u keeps everything else, as a shell on a machine without a desktop would.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "env", "-u", "DISPLAY", app.getFullPathName() }));
    // Reads until the program closes its output, before waiting for its exit. In the other order,
    // a program with much to say could block on a full pipe and never end.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));

    EXPECT_NE (child.getExitCode(), 0u);

    // A debug build of the framework names its version first; nothing else is said.
    auto lines = juce::StringArray::fromLines (output.trim());
    // Only a line equal to the framework's version is taken out. The comparison below is with the
    // whole list, so any further line, or a second copy of the message, fails the test.
    lines.removeString ("JUCE v" + juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("JUCE v", false, false));
    EXPECT_EQ (lines, juce::StringArray (KvDisplayCheck::message)) << output;
}
#endif

//==============================================================================
TEST_F (MainWindowTest, TheFileChoosersOpenWithTheNameFieldFocusedAndItsNameSelected)
{
    open();
    newProject();
    const auto folder = VeltraTest::freshFolder ("chooser-focus");

    PlatformProjectDialogs dialogs;

    // Saving types a name that does not exist, so no question about replacing comes up; opening
    // types the name of a file that does.
    struct Case { bool save; const char* typed; };
    for (const auto c : { Case { true, "p2.vxp" }, Case { false, "p1.vxp" } })
    {
        // Written before the chooser opens, so that the file is there to be listed and picked.
        folder.getChildFile ("p1.vxp").replaceWithText ("x");

        juce::File answer;
        bool answered = false;
        // Fills this round's answer and flag by reference. The flag is needed beside the file
        // because an empty file is also a possible answer, the one a cancelled chooser gives.
        auto done = [&] (const juce::File& f) { answer = f; answered = true; };

        if (c.save)
            dialogs.chooseFileToSave ("Save Veltra Project", folder.getChildFile ("Untitled.vxp"), "*.vxp", done);
        else
            dialogs.chooseFileToOpen ("Open Veltra Project", folder, "*.vxp", done);

        auto* box = KvFileChooserWindow::current();
        ASSERT_NE (box, nullptr);
        juce::TextEditor* nameField = nullptr;
        // The browser is the box's first component that holds a text field.
        std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
        {
            // Walks the whole tree and keeps the first browser's name field; later matches are
            // ignored because nameField is then set. The std::function is captured by reference so
            // that it can call itself.
            for (auto* child : parent.getChildren())
            {
                if (nameField == nullptr && dynamic_cast<juce::FileBrowserComponent*> (child) != nullptr)
                    nameField = KvFileChooserWindow::fileNameField (*child);
                find (*child);
            }
        };
        find (*box);
        ASSERT_NE (nameField, nullptr);

        ASSERT_TRUE (runUntil ([&] { return nameField->hasKeyboardFocus (false); }, 20000)) << focusedName();
        if (c.save)
        {
            EXPECT_EQ (nameField->getText(), "Untitled.vxp");
            // A selection as long as the text covers all of it: 12 characters for "Untitled.vxp".
            EXPECT_EQ (nameField->getHighlightedRegion().getLength(), nameField->getTotalNumChars()) << "the name is selected";
        }

        // Typed over as a user would: the selection goes, the name stays.
        if (! c.save)
            press (*box, selectAll);
        // When saving, the name is already selected and typing replaces it at once. When opening,
        // everything was selected by key just before.
        type (*box, c.typed);
        EXPECT_EQ (nameField->getText(), c.typed);
        press (*box, juce::KeyPress (juce::KeyPress::returnKey));

        ASSERT_TRUE (runUntil ([&] { return answered; }, 20000));
        EXPECT_EQ (answer, folder.getChildFile (c.typed));
        // By the time the answer arrives, the chooser is no longer the current one, so the next
        // round cannot pick up the old box.
        EXPECT_EQ (KvFileChooserWindow::current(), nullptr);
    }
}

//==============================================================================
TEST_F (MainWindowTest, ThePictureSavePanelFocusesItsNameAndAsksInTheDialogLookBeforeReplacing)
{
    open();
    newProject();
    const auto folder = VeltraTest::freshFolder ("picture-panel");
    folder.getChildFile ("Forest.png").replaceWithText ("x");

    // -1 means that the panel has not answered yet. openPanel sets it again for each panel, and
    // the waits below look for any other value.
    int result = -1;
    juce::File chosen;
    auto panel = ImageSavePanel::savePanel();
    // Makes a fresh panel each time and gives it its folder and name before it is shown. The
    // completion handler captures the test's own variables by reference, so they must outlive the
    // panel.
    auto openPanel = [&] (const juce::String& name)
    {
        result = -1;
        panel = ImageSavePanel::savePanel();
        panel->setDirectoryURL (folder);
        panel->setNameFieldStringValue (name);
        panel->beginSheetModalForWindow (nullptr, [&] (int r) { result = r; chosen = panel->URL(); });
    };
    // Looks up the window around the panel when asked, and gives null once the panel is no longer
    // inside one. That makes it usable as a check that the panel is still open.
    auto dialogOf = [&panel] { return panel->findParentComponentOfClass<juce::DialogWindow>(); };

    // Opened with the name focused and selected, so typing replaces it.
    openPanel ("Forest.png");
    auto* nameField = panel->getNameField();
    ASSERT_NE (nameField, nullptr);
    ASSERT_TRUE (runUntil ([&] { return nameField->hasKeyboardFocus (false); }, 20000)) << focusedName();
    EXPECT_EQ (nameField->getText(), "Forest.png");
    EXPECT_EQ (nameField->getHighlightedRegion().getLength(), nameField->getTotalNumChars()) << "the name is selected";

    // A user types once the window has handled what opening it queued (the field's own
    // copy of its text among it, which would otherwise put the old name back).
    bool settled = false;
    // Messages are handled in the order they were posted, so when this one runs, those queued by
    // the opening have been dealt with.
    juce::MessageManager::callAsync ([&settled] { settled = true; });
    ASSERT_TRUE (runUntil ([&settled] { return settled; }, 20000));
    type (*dialogOf(), "Lake.png");
    EXPECT_EQ (nameField->getText(), "Lake.png");
    panel->getSaveButton().triggerClick();
    ASSERT_TRUE (runUntil ([&] { return result != -1; }, 20000)) << "a new name is saved without a question";
    EXPECT_EQ (result, 1);
    EXPECT_EQ (chosen, folder.getChildFile ("Lake.png"));

    // An existing name: the question, in the application's look, over the open panel.
    openPanel ("Forest.png");
    ASSERT_TRUE (runUntil ([&] { return panel->getNameField()->hasKeyboardFocus (false); }, 20000)) << "focused on every opening";

    // Cancel comes first because it leaves the panel open for the second round; Replace ends it.
    for (const int answer : { 0, 1 })
    {
        panel->getSaveButton().triggerClick();
        ASSERT_TRUE (runUntil ([&] { return panel->getReplaceQuestion() != nullptr && panel->getReplaceQuestion()->isShowing(); }, 20000));
        auto* question = panel->getReplaceQuestion();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), question);
        EXPECT_NE (dynamic_cast<KvDialogLookAndFeel*> (&question->getLookAndFeel()), nullptr);
        juce::StringArray buttons;
        for (auto* child : question->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.add (button->getButtonText());
        EXPECT_EQ (buttons, juce::StringArray ({ "Cancel", "Replace" })) << "the affirmative on the right";

        const auto picture = question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f);
        EXPECT_LT (picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2).getBrightness(), 0.4f) << "a dark question";
        if (answer == 0)
            keepShot (picture, "i46-picture-replace-question");

        question->exitModalState (answer);
        ASSERT_TRUE (runUntil ([&] { return panel->getReplaceQuestion() == nullptr; }, 20000));

        if (answer == 0)
        {
            // Gives an unwanted answer a short time to arrive. Running out of time is the good
            // outcome, so the result is ignored and the next line checks the value.
            runUntil ([&] { return result != -1; }, 200);
            EXPECT_EQ (result, -1) << "Cancel leaves the panel open";
            EXPECT_NE (dialogOf(), nullptr);
        }
        else
        {
            ASSERT_TRUE (runUntil ([&] { return result != -1; }, 20000));
            EXPECT_EQ (result, 1);
            EXPECT_EQ (chosen, folder.getChildFile ("Forest.png"));
        }
    }

    // The modal manager is shared by the whole process, so a dialog still open here would take the
    // input of later tests.
    ASSERT_TRUE (runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 20000));
}

//==============================================================================
TEST_F (MainWindowTest, QuestionsAndThePictureSavePanelOpenOverTheMainWindowInTheDialogLook)
{
    open();
    newProject();
    // Away from the middle of the screen, so that a window centred there shows it.
    window->setBounds (60, 40, 1200, 760);
    ASSERT_TRUE (runUntil ([&] { return window->isShowing(); }, 20000));
    // In screen coordinates, as are the centres compared with it, since each dialog is a window of
    // its own.
    const auto middle = window->getScreenBounds().getCentre();

    // Sorts the buttons by x before reading their texts, so the order checked is the one seen on
    // screen and not the order in which they were added.
    auto buttonsOf = [] (juce::Component& question)
    {
        juce::Array<juce::Button*> buttons;
        for (auto* child : question.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.add (button);
        std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        juce::StringArray texts;
        for (auto* button : buttons)
            texts.add (button->getButtonText());
        return texts;
    };

    PlatformProjectDialogs projectDialogs;
    // Counts the callbacks. Each question must bring exactly one, whatever the answer, so it is
    // set to 0 before each.
    int answers = 0;

    // Linux order, left to right: the affirmative on the right, Cancel beside it.
    struct Case { const char* what; std::function<void()> ask; juce::StringArray buttons; };
    const Case cases[] = {
        { "Save Project?", [&] { projectDialogs.askToSaveChanges ([&] (ProjectDialogs::SaveAnswer) { ++answers; }); },
          { "No", "Cancel", "Yes" } },
        { "an OK or Cancel question", [&] { projectDialogs.askOkCancel ("Generate Bridges", "Bridges have not been generated.",
                                                                        [&] (bool) { ++answers; }); },
          { "Cancel", "OK" } },
    };

    for (const auto& c : cases)
    {
        answers = 0;
        c.ask();
        auto* question = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (question, nullptr) << c.what;
        ASSERT_TRUE (runUntil ([&] { return question->isShowing(); }, 20000)) << c.what;
        // Two pixels of tolerance allow for the halving of odd widths and heights.
        EXPECT_LE (question->getScreenBounds().getCentre().getDistanceFrom (middle), 2) << c.what << " is centred on the screen, not the window";
        EXPECT_EQ (buttonsOf (*question), c.buttons) << c.what;
        if (juce::String (c.what) == "Save Project?")
            keepShot (question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f), "i93-save-project-question");

        // Ends the question with 0, no button being clicked. The callback must come all the same,
        // or whoever asked would wait for ever.
        question->exitModalState (0);
        ASSERT_TRUE (runUntil ([&] { return answers == 1; }, 20000)) << c.what;
    }

    // The picture save panel: centred on the window, framed and coloured as the other
    // dialogs, its labels light on the dark ground.
    PlatformPictureDialogs pictureDialogs;
    const auto folder = VeltraTest::freshFolder ("picture-panel-look");
    pictureDialogs.choosePictureDestination (folder, "Picture.jpg", [&] (const juce::File&, const KvImageWriteProperties&) { ++answers; });
    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    auto* panel = dynamic_cast<ImageSavePanel*> (dialog->getContentComponent());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (runUntil ([&] { return dialog->isShowing(); }, 20000));

    EXPECT_LE (dialog->getScreenBounds().getCentre().getDistanceFrom (middle), 2) << "the panel is centred on the screen, not the window";
    EXPECT_FALSE (dialog->isUsingNativeTitleBar()) << "the window manager frames the panel";
    EXPECT_EQ (dialog->getBackgroundColour(), KvDialogLookAndFeel::ground);
    EXPECT_NE (dynamic_cast<KvDialogLookAndFeel*> (&dialog->getLookAndFeel()), nullptr);

    // Measured as the difference between text and ground, so dark text on the dark ground fails
    // even though each colour may be valid by itself.
    const auto labelText = panel->findColour (juce::Label::textColourId);
    EXPECT_GT (labelText.getPerceivedBrightness() - dialog->getBackgroundColour().getPerceivedBrightness(), 0.5f)
        << "labels of low contrast";

    // What the screen shows: a dark panel with its title bar, over the main window.
    ScreenPixels screen;
    juce::Image picture;
    // A real grab can come before the dialog has been painted, so it is repeated until the pixel
    // near the bottom is dark. Where the screen cannot be read, the component is drawn into an
    // image instead, which includes its title bar because that bar is not native.
    if (screen.isAvailable())
        runUntil ([&] { picture = screen.grab (dialog->getScreenBounds());
                        return picture.isValid() && picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() - 20).getBrightness() < 0.4f; }, 20000);
    else
        picture = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (picture.isValid());
    keepShot (picture, "i93-picture-save-panel");
    EXPECT_LT (picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() - 20).getBrightness(), 0.4f) << "a light panel";
    EXPECT_LT (picture.getPixelAt (picture.getWidth() / 2, 10).getBrightness(), 0.4f) << "a light title bar";

    // The questions above used the same counter. Closing the panel without a choice must also
    // report back once.
    answers = 0;
    dialog->exitModalState (0);
    ASSERT_TRUE (runUntil ([&] { return answers == 1; }, 20000));
}

//==============================================================================
TEST_F (MainWindowTest, SavingAsAPictureAsksAboutTheFileItWritesNotTheNameTyped)
{
    open();
    newProject();
    const auto folder = VeltraTest::freshFolder ("save-as-extension");
    const auto box = folder.getChildFile ("Box.png");
    ASSERT_TRUE (box.replaceWithText ("the box picture saved before"));

    // No "Box.jpg" exists: a question can only be about "Box.png", the file written.
    ASSERT_FALSE (folder.getChildFile ("Box.jpg").exists());

    // Save As Digital Box: a PNG chooser, with "Box.jpg" typed over the proposed name.
    PlatformProjectDialogs dialogs;

    // Cancel is tried first, then Replace, on the same existing file; each round opens a chooser
    // of its own.
    for (const bool replace : { false, true })
    {
        juce::File answer;
        bool answered = false;
        dialogs.chooseFileToSave ("Save As Digital Box", folder.getChildFile ("Veltra Box.png"), "*.png",
                                  [&] (const juce::File& f) { answer = f; answered = true; });

        auto* chooser = KvFileChooserWindow::current();
        ASSERT_NE (chooser, nullptr);
        juce::FileBrowserComponent* browser = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (browser == nullptr)
                    browser = dynamic_cast<juce::FileBrowserComponent*> (child);
                find (*child);
            }
        };
        find (*chooser);
        ASSERT_NE (browser, nullptr);
        // The name is set straight into the field, with true so that listeners hear of the change
        // as they would when it is typed.
        KvFileChooserWindow::fileNameField (*browser)->setText ("Box.jpg", true);

        juce::TextButton* save = nullptr;
        std::function<void (juce::Component&)> findSave = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                // The button is found by its text, so this depends on the chooser labelling it
                // "Save".
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Save")
                    save = button;
                findSave (*child);
            }
        };
        findSave (*chooser);
        ASSERT_NE (save, nullptr);
        save->triggerClick();

        ASSERT_TRUE (runUntil ([] { auto* q = KvFileChooserWindow::replaceQuestion(); return q != nullptr && q->isShowing(); }, 20000))
            << "an existing Box.png is asked about";
        KvFileChooserWindow::replaceQuestion()->exitModalState (replace ? 1 : 0);

        if (replace)
        {
            ASSERT_TRUE (runUntil ([&] { return answered; }, 20000));
            // "Box.jpg" was typed, but the chooser is for PNG files, so the file asked about and
            // handed back is Box.png.
            EXPECT_EQ (answer, box);
        }
        else
        {
            ASSERT_TRUE (runUntil ([] { return KvFileChooserWindow::replaceQuestion() == nullptr; }, 20000));
            // A short wait for an answer that must not come; the chooser is then closed by hand,
            // which does answer, with an empty file.
            runUntil ([&] { return answered; }, 200);
            EXPECT_FALSE (answered) << "Cancel leaves the chooser open";
            ASSERT_NE (KvFileChooserWindow::current(), nullptr);
            KvFileChooserWindow::current()->exitModalState (0);
            ASSERT_TRUE (runUntil ([&] { return answered; }, 20000));
            EXPECT_EQ (answer, juce::File());
        }
    }

    // The picture save panel: PNG chosen, "Box.jpg" typed.
    int result = -1;
    juce::File chosen;
    auto panel = ImageSavePanel::savePanel();
    panel->setDirectoryURL (folder);
    panel->setNameFieldStringValue ("Box.png");
    panel->beginSheetModalForWindow (nullptr, [&] (int r) { result = r; chosen = panel->URL(); });
    ASSERT_NE (panel->getNameField(), nullptr);
    panel->getNameField()->setText ("Box.jpg", true);
    panel->getSaveButton().triggerClick();

    ASSERT_TRUE (runUntil ([&] { return panel->getReplaceQuestion() != nullptr && panel->getReplaceQuestion()->isShowing(); }, 20000));
    panel->getReplaceQuestion()->exitModalState (1);
    ASSERT_TRUE (runUntil ([&] { return result != -1; }, 20000));
    EXPECT_EQ (result, 1);
    // The picture panel follows the same rule as the project chooser: the name it returns is the
    // one it asked about, with the extension of the format.
    EXPECT_EQ (chosen, box);

    ASSERT_TRUE (runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 20000));
}

//==============================================================================
TEST_F (MainWindowTest, TheEmptyWindowSaysWhatToDoFirstUntilAProjectExists)
{
    open();
    window->setSize (1280, 720);
    auto& main = component();

    // Under the wizard the note stays hidden.
    auto visibleNote = [&main] { auto* note = main.getEmptyWindowNote(); return note != nullptr && note->isVisible(); };
    // The note may not have been made yet or may only be hidden; the lambda treats both as not
    // visible.
    EXPECT_FALSE (visibleNote());

    main.getProjectWizard()->close();
    ASSERT_TRUE (visibleNote());
    auto* note = main.getEmptyWindowNote();
    EXPECT_EQ (juce::String (VeltraEmptyWindowNote::text), "Start a new project or open one");
    const auto view = main.getDocumentView()->getBounds();
    EXPECT_EQ (note->getBounds().getCentreX(), view.getCentreX());
    EXPECT_GT (note->getY(), view.getY());
    // The note must end more than 125 pixels above the middle of the view. In a view whose middle
    // is at y = 400, its bottom edge has to be above 275.
    EXPECT_LT (note->getBottom(), view.getCentreY() - 125) << "clear of the application's picture";

    // Pictured once the effect panel has slid in, as a user sees it.
    main.appHasStarted();
    auto* panel = main.findLayoutPart ("effectControlComponent");
    ASSERT_NE (panel, nullptr);
    // That the panel is not sliding is also true before the slide begins, so its right edge must
    // have reached the window's as well.
    ASSERT_TRUE (runUntil ([&] { return window->isShowing() && ! main.isEffectPanelSliding()
                                        && panel->getRight() == main.getWidth(); }, 20000));
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i46-empty-window");

    // Its two actions: New Project brings the wizard back, Open Project asks for a file.
    note->getNewProjectButton().triggerClick();
    ASSERT_TRUE (runUntil ([&main] { return main.isNewProjectWizardShowing(); }, 10000));
    EXPECT_FALSE (visibleNote());

    main.getProjectWizard()->close();
    ASSERT_TRUE (visibleNote());
    note->getOpenProjectButton().triggerClick();
    // The fixture's dialogs record the request and open no real chooser, so a new entry is the
    // proof that the button asked for a file.
    ASSERT_TRUE (runUntil ([this] { return ! dialogs->choosers.empty(); }, 10000));

    newProject();
    EXPECT_FALSE (visibleNote());
}

//==============================================================================
TEST_F (MainWindowTest, ShotsOfTheMainWindowAndItsDialogsAsANewUserMeetsThem)
{
    // Takes the place of the current notifier for this test, and the one before it is kept to be
    // put back at the end.
    KvAlertNotifier notifier;
    auto* previousNotifier = VeltraUserNotifier::current();
    VeltraUserNotifier::setCurrent (&notifier);

    open();
    newProject();
    auto& main = component();
    main.appHasStarted();
    auto* panel = main.findLayoutPart ("effectControlComponent");
    ASSERT_NE (panel, nullptr);
    auto snapshot = [this] { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); };

    struct Size { int width, height; };
    for (const auto size : { Size { 800, 600 }, Size { 1280, 720 }, Size { 1920, 1080 } })
    {
        window->setSize (size.width, size.height);
        // Each resize moves the panel's target edge, so the picture waits until the slide is over
        // and the panel meets the new right edge.
        ASSERT_TRUE (runUntil ([&] { return window->isShowing() && ! main.isEffectPanelSliding()
                                            && panel->getRight() == main.getWidth(); }, 20000));
        keepShot (snapshot(), "i46-main-" + juce::String (size.width) + "x" + juce::String (size.height));
    }

    // A tooltip of the zoom button: the application's colours, on one line.
    auto* tips = main.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    auto* zoomIn = dynamic_cast<juce::SettableTooltipClient*> (main.findLayoutPart ("zoomInButton"));
    ASSERT_NE (zoomIn, nullptr);
    const auto tipAt = main.findLayoutPart ("zoomInButton")->getScreenBounds().getBottomLeft();
    tips->displayTip (tipAt, zoomIn->getTooltip());
    ASSERT_TRUE (runUntil ([tips] { return tips->isVisible(); }, 10000));
    // The limit is the height of two lines of the font plus 8, so one line with a little padding
    // passes and a wrapped text does not.
    EXPECT_LT (tips->getHeight(), (int) (2 * juce::Font (13.0f, juce::Font::bold).getHeight()) + 8) << "one line";
    const auto tipPicture = tips->createComponentSnapshot (tips->getLocalBounds(), true, 1.0f);
    keepShot (tipPicture, "i46-tooltip");
    // Sampled 3 pixels from the bottom edge, below the text, so that a light letter is not taken
    // for the background.
    EXPECT_LT (tipPicture.getPixelAt (tipPicture.getWidth() / 2, tipPicture.getHeight() - 3).getBrightness(), 0.5f) << "a dark box";
    tips->hideTip();

    // The preferences panel.
    main.showPreferences();
    ASSERT_TRUE (runUntil ([&] { return main.findLayoutPart ("preferencesPanel") == nullptr
                                        || ! main.isEffectPanelSliding(); }, 10000));
    auto* preferences = main.getPreferencesPanel();
    ASSERT_NE (preferences, nullptr);
    // The resting place is above the window's top edge, at y = -26. Waiting for that exact value
    // means the picture is taken after the panel has stopped.
    ASSERT_TRUE (runUntil ([&] { return preferences->getY() == -26; }, 10000)) << "hangs from the top edge";
    keepShot (snapshot(), "i46-preferences");

    // Searches depth first for the Done button by name and returns null if there is none. The
    // return type is spelled out because the branches return different pointer types.
    std::function<juce::Component* (juce::Component&)> done = [&done] (juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == "savePreferenceDoneButton")
                return child;
            if (auto* found = done (*child))
                return found;
        }
        return nullptr;
    };
    main.controlChanged (done (*preferences));
    ASSERT_TRUE (runUntil ([&main] { return main.getPreferencesPanel() == nullptr; }, 10000));

    // The "Save Project?" question in the dialog look.
    PlatformProjectDialogs platform;
    bool answered = false;
    platform.askToSaveChanges ([&answered] (ProjectDialogs::SaveAnswer) { answered = true; });
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (runUntil ([question] { return question->isShowing(); }, 10000));
    const auto questionPicture = question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f);
    keepShot (questionPicture, "i46-save-question");
    EXPECT_LT (questionPicture.getPixelAt (questionPicture.getWidth() / 2, questionPicture.getHeight() / 2).getBrightness(), 0.4f)
        << "a dark question";
    question->exitModalState (0);
    ASSERT_TRUE (runUntil ([&answered] { return answered; }, 10000));

    // The message of a print without a printer, over the main window.
    main.setDialogs (std::make_unique<PlatformProjectDialogs>());
    // Sent through the application's real dialogs, set just before in place of the recording ones,
    // so that the message really appears in the window.
    main.getDialogs().showWarning ("Print", "No printer is set up. Add one in the system's printer settings, then try again.");
    // Tries the component ID first and then falls back to the first alert among the children, so
    // the test does not depend on the alert carrying that ID.
    auto* alert = dynamic_cast<KvAlertComponent*> (main.findChildWithID ("projectWarning"));
    for (auto* child : main.getChildren())
        if (alert == nullptr)
            alert = dynamic_cast<KvAlertComponent*> (child);
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (runUntil ([alert] { return ! alert->isSliding() && alert->getY() == KvAlertComponent::shownTop; }, 20000));
    keepShot (snapshot(), "i46-no-printer");
    alert->buttonClicked (alert->getOkButton());
    // Waits until no alert is left among the children, so that it does not show in the menu
    // picture that follows.
    runUntil ([&main] { for (auto* c : main.getChildren()) if (dynamic_cast<KvAlertComponent*> (c) != nullptr) return false; return true; }, 20000);

    // The Simplify Scene menu under its button, a window of its own drawn over the main one.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    juce::Image menuPicture;
    juce::Point<int> menuAt;
    auto takeMenu = [&] { return takeMenuPicture (*window, menuPicture, menuAt); };
    main.showSimplifySceneMenu();
    // The picture is tried again on each turn until the menu has appeared and could be drawn,
    // filling menuPicture and menuAt.
    ASSERT_TRUE (runUntil (takeMenu, 10000));
    auto withMenu = snapshot();
    // A snapshot of the main window cannot contain the menu, so the menu's picture is laid over it
    // at the place where it stood.
    juce::Graphics (withMenu).drawImageAt (menuPicture, menuAt.x, menuAt.y);
    keepShot (withMenu, "i46-simplify-menu");
    EXPECT_LT (menuPicture.getPixelAt (menuPicture.getWidth() / 2, menuPicture.getHeight() - 4).getBrightness(), 0.4f)
        << "the dark menu look of the File menu";
    juce::PopupMenu::dismissAllActiveMenus();
    runUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windowsBefore; }, 10000);

    // The notifier is a local of this test, so the former one is set again before it is destroyed.
    VeltraUserNotifier::setCurrent (previousNotifier);
}
