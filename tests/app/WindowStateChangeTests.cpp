// The main window's placement under a window manager: what the user's maximise,
// un-maximise, moves and resizes leave in the settings, and where the next start puts it,
// also beside a panel that takes room from the screen.

// The test framework before the X declarations, whose None is a macro.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/FakeInput.h"
#include "app/MainWindowTestSupport.h"
#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "app/WindowManagerSupport.h"
#include "platform/KvWindowManagerState.h"

#include <utility>
#include <vector>

using namespace AppWindowTest;

namespace
{
    /** The application started and quit as a user does, on the settings the last run left. */
    class RunningApplication
    {
    public:
        RunningApplication()
        {
            app.GenericApplication::initialise ({});
            auto& main = dynamic_cast<VeltraStudioAppComponent&> (*app.getMainComponent());
            main.setDialogs (std::make_unique<RecordingDialogs>());
            main.quitProcess = [this] { quitAsked = true; };
        }

        ~RunningApplication()   { app.shutdown(); }

        QuorMainWindow& window() const   { return *app.getMainWindow(); }

        /** The quit a user asks for (the window's close button asks the same). */
        bool quit()
        {
            app.systemRequestedQuit();
            return runUntil ([this] { return quitAsked; }, 20000);
        }

    private:
        VeltraStudioApp app;
        bool quitAsked = false;

        JUCE_DECLARE_NON_COPYABLE (RunningApplication)
    };

    void writeSavedState (const juce::String& text)
    {
        auto settings = readSettings (userSettings());
        settings.setValue ("windowSavedState", text);
        const auto xml = settings.createXml();
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (userSettings().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (xml->writeTo (userSettings()));
    }

    std::optional<QuorMainWindow::SavedState> savedState()
    {
        return QuorMainWindow::parseSavedState (readSettings (userSettings()).getValue ("windowSavedState"));
    }

    juce::String describe (const std::optional<QuorMainWindow::SavedState>& state)
    {
        if (! state)
            return "no state";

        return (state->fullScreen ? "maximised, normal " : "normal ") + state->bounds.toString();
    }

    class WindowStateChangeTest : public MainWindowTest
    {
    protected:
        void SetUp() override
        {
            MainWindowTest::SetUp();
            QuorMainWindow::setStateSaveDelay (50);
        }

        void TearDown() override
        {
            running.reset();
            MainWindowTest::TearDown();
        }

        QuorMainWindow& win() const   { return running->window(); }

        juce::BorderSize<int> frame() const
        {
            auto* peer = win().getPeer();
            return peer != nullptr ? currentFrame (*peer) : juce::BorderSize<int>();
        }

        bool framed() const
        {
            auto* peer = win().getPeer();
            return peer != nullptr && win().isShowing() && (bool) peer->getFrameSizeIfPresent();
        }

        /** The window with its frame, on the screen. */
        juce::Rectangle<int> framedBounds() const   { return frame().addedTo (win().getScreenBounds()); }

        juce::Rectangle<int> workArea() const
        {
            return KvWindowManagerState::workArea (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
        }

        /** Starts the application and waits until the window manager has framed its window
            (and maximised it, when it opens so) and has stopped moving it. */
        void start()
        {
            running = std::make_unique<RunningApplication>();
            ASSERT_TRUE (runUntil ([this] { return framed(); }, 30000)) << "the window was never framed";
            waitUntilAtRest();
        }

        void quit()
        {
            ASSERT_TRUE (running->quit()) << "the quit never went through";
            running.reset();
        }

        void waitUntilAtRest()
        {
            EXPECT_TRUE (AppWindowTest::waitUntilAtRest (win())) << "the window never came to rest: " << where();
        }

        juce::Point<int> titleBar() const
        {
            const auto bounds = win().getScreenBounds();
            return { bounds.getX() + bounds.getWidth() / 3, bounds.getY() - juce::jmax (2, frame().getTop() / 2) };
        }

        /** What the user does with the title bar and the frame. */
        void toggleMaximised()
        {
            input.moveTo (titleBar());
            input.click();
            input.click();
        }

        /** Drags as a hand does, and lets go once the window has followed the pointer to
            the bounds expected. A window manager that is slow to see that a press became a
            drag takes the motion it saw meanwhile as the start of the drag and moves the
            window only with motion that comes after: the pointer goes on moving about its
            last place until the window follows, as a hand would. */
        void dragWindow (juce::Point<int> from, juce::Point<int> delta, juce::Rectangle<int> expected)
        {
            const auto to = from + delta;
            input.moveTo (from);
            input.press (true);
            for (int i = 1; i <= 8; ++i)
                input.moveTo (from + delta * i / 8);

            bool aside = false;
            runUntil ([&]
            {
                if (win().getBounds() == expected)
                    return true;

                aside = ! aside;
                input.moveTo (aside ? to + juce::Point<int> (1, 1) : to);
                return false;
            }, 10000);

            input.moveTo (to);
            input.press (false);
        }

        void moveBy (juce::Point<int> delta)
        {
            dragWindow (titleBar(), delta, win().getBounds() + delta);
        }

        /** What the framework does when it paints again after a pause: it sends the
            window's bounds to the server once more, the maximised ones while maximised. */
        void sendBoundsAgain()
        {
            auto* peer = win().getPeer();
            ASSERT_NE (peer, nullptr);
            const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
            juce::XWindowSystem::getInstance()->setBounds (handle, juce::Desktop::getInstance().getDisplays()
                                                                       .logicalToPhysical (win().getBounds()), false);
        }

        void resizeBy (juce::Point<int> delta)
        {
            const auto bounds = win().getBounds();
            dragWindow (framedBounds().getBottomRight() - juce::Point<int> (3, 2), delta,
                        bounds.withSize (bounds.getWidth() + delta.x, bounds.getHeight() + delta.y));
        }

        /** Waits until the window is maximised into the work area, or normal at these bounds. */
        bool reaches (bool maximised, juce::Rectangle<int> normal)
        {
            return runUntil ([&]
            {
                if (! framed() || win().isMaximised() != maximised)
                    return false;

                return maximised ? framedBounds() == workArea() && win().getNormalBounds() == normal
                                 : win().getBounds() == normal;
            }, 30000);
        }

        /** Waits until the settings hold the state: maximised or not, and the normal bounds. */
        bool saves (bool maximised, juce::Rectangle<int> normal)
        {
            return runUntil ([&]
            {
                const auto state = savedState();
                return state && state->fullScreen == maximised && state->bounds == normal;
            }, 20000);
        }

        juce::String where() const
        {
            return "the window is " + juce::String (win().isMaximised() ? "maximised" : "not maximised") + " at "
                 + win().getBounds().toString() + " (framed " + framedBounds().toString() + ", normal "
                 + win().getNormalBounds().toString() + ") in the work area " + workArea().toString()
                 + "; the settings say " + describe (savedState());
        }

        std::unique_ptr<RunningApplication> running;
        FakeInput input;
    };

    enum class Action { toggleMaximised, move, resize, restart, sendBoundsAgain };

    struct Step
    {
        const char* what;
        Action action;
        juce::Point<int> by;
        bool maximised;
        bool sizeOfItsOwn = false;   // un-maximised to a size the window chose: smaller than the work area
    };

    struct Scenario
    {
        const char* startFrom;   // the settings' state before the first start; empty: none
        std::vector<Step> steps;
    };
}

// Run by StateChangesAreSavedAndComeBackUnderAWindowManager on a display of its own,
// where openbox frames the window and answers its title bar.
TEST_F (WindowStateChangeTest, DISABLED_StateChangesChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by WindowState.StateChangesAreSavedAndComeBackUnderAWindowManager";

    ASSERT_TRUE (input.isAvailable()) << "the X test extension cannot be loaded";

    const Scenario scenarios[] = {
        { "", {
            { "maximise from the title bar",      Action::toggleMaximised, {},           true },
            { "paint after a pause, maximised",   Action::sendBoundsAgain, {},           true },
            { "un-maximise from the title bar",   Action::toggleMaximised, {},           false },
            { "move by the title bar",            Action::move,            { -150, -80 }, false },
            { "quit and start again",             Action::restart,         {},           false },
            { "resize by the corner",             Action::resize,          { 120, 70 },  false },
            { "maximise again",                   Action::toggleMaximised, {},           true },
            { "quit and start again, maximised",  Action::restart,         {},           true },
            { "un-maximise after the start",      Action::toggleMaximised, {},           false },
            { "move after the start",             Action::move,            { 200, 90 },  false },
            { "quit and start again",             Action::restart,         {},           false },
        } },
        // A window saved maximised before the normal bounds were kept: it opens maximised
        // and un-maximises to a size of its own, not to the work area's.
        { "fs 1 20 1918 1055 frame 20 1 5 1", {
            { "un-maximise from the title bar",   Action::toggleMaximised, {},           false, true },
            { "move by the title bar",            Action::move,            { 100, 60 },  false },
            { "quit and start again",             Action::restart,         {},           false },
        } },
    };

    for (const auto& scenario : scenarios)
    {
        const juce::String startFrom (scenario.startFrom);
        SCOPED_TRACE ("starting from \"" + startFrom + "\"");
        userSettings().deleteFile();

        if (startFrom.isNotEmpty())
            writeSavedState (startFrom);

        start();

        const auto startsMaximised = startFrom.startsWith ("fs");
        auto normal = win().getNormalBounds();
        ASSERT_TRUE (reaches (startsMaximised, normal)) << "at the first start " << where();

        for (const auto& step : scenario.steps)
        {
            SCOPED_TRACE (step.what);

            // A press can be lost while the window manager still settles the window after
            // the last step: as a user would, the action is done again when nothing moved.
            const auto before = std::make_pair (win().isMaximised(), win().getBounds());
            const auto changed = [&] { return std::make_pair (win().isMaximised(), win().getBounds()) != before; };

            for (int attempt = 0; attempt < 3; ++attempt)
            {
                switch (step.action)
                {
                    case Action::toggleMaximised:   toggleMaximised(); break;
                    case Action::move:              moveBy (step.by); break;
                    case Action::resize:            resizeBy (step.by); break;
                    case Action::restart:           quit(); start(); break;
                    case Action::sendBoundsAgain:   sendBoundsAgain(); break;
                }

                if (step.action == Action::restart || step.action == Action::sendBoundsAgain || runUntil (changed, 10000))
                    break;
            }

            if (step.action == Action::move)
                normal.translate (step.by.x, step.by.y);
            else if (step.action == Action::resize)
                normal.setSize (normal.getWidth() + step.by.x, normal.getHeight() + step.by.y);

            if (step.sizeOfItsOwn)
            {
                EXPECT_TRUE (runUntil ([this]
                {
                    return framed() && ! win().isMaximised() && workArea().contains (framedBounds())
                        && framedBounds().getWidth() < workArea().getWidth() - 100
                        && framedBounds().getHeight() < workArea().getHeight() - 100;
                }, 30000)) << "un-maximised to no size of its own: " << where();
                waitUntilAtRest();
                normal = win().getBounds();
            }

            ASSERT_TRUE (reaches (step.maximised, normal)) << "expected " << (step.maximised ? "maximised" : "normal")
                                                           << " with the normal bounds " << normal.toString() << ": " << where();
            EXPECT_TRUE (saves (step.maximised, normal)) << where();
            waitUntilAtRest();
        }

        quit();
    }
}

TEST (WindowState, StateChangesAreSavedAndComeBackUnderAWindowManager)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    runUnderWindowManager ("WindowStateChangeTest.DISABLED_StateChangesChild");
}

// Run by AWindowBesideAPanelComesBackInTheWorkAreaUnderAWindowManager on a display of its
// own, where openbox keeps the room of a panel along the bottom edge free.
TEST_F (WindowStateChangeTest, DISABLED_BesideAPanelChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by WindowState.AWindowBesideAPanelComesBackInTheWorkAreaUnderAWindowManager";

    ASSERT_TRUE (input.isAvailable()) << "the X test extension cannot be loaded";

    DesktopPanel panel (40);
    ASSERT_TRUE (panel.waitUntilReserved()) << "the window manager never took the panel's room off the work area: " << workArea().toString();
    ASSERT_EQ (workArea(), juce::Rectangle<int> (0, 0, 1920, 1040));

    struct Launch { const char* state; bool maximised; juce::Rectangle<int> normal; };
    const Launch launches[] = {
        { "fs 100 100 1280 720 frame 20 1 5 1", true,  { 100, 100, 1280, 720 } },
        // Maximised into the work area, as an earlier version saved such a window.
        { "0 19 1920 1021 frame 19 0 0 0",       true,  {} },
        // Sized by hand to the work area with its frame; and a pixel short of it.
        { "1 20 1918 1015 frame 20 1 5 1",       true,  {} },
        { "1 20 1918 1014 frame 20 1 5 1",       false, { 1, 20, 1918, 1014 } },
        // Saved over the panel's room: it comes back above the panel.
        { "300 500 1280 720 frame 20 1 5 1",     false, { 300, 315, 1280, 720 } },
        // Maximised on the whole screen before the panel came.
        { "0 19 1920 1061 frame 19 0 0 0",       true,  {} },
    };

    for (const auto& launch : launches)
    {
        SCOPED_TRACE (juce::String ("from \"") + launch.state + "\"");
        userSettings().deleteFile();
        writeSavedState (launch.state);
        start();

        // A window with no normal size of its own gets one inside the work area.
        const auto normal = launch.normal.isEmpty() ? win().getNormalBounds() : launch.normal;
        EXPECT_TRUE (reaches (launch.maximised, normal)) << where();

        if (launch.maximised)
        {
            toggleMaximised();

            if (launch.normal.isEmpty())
                EXPECT_TRUE (runUntil ([this] { return framed() && ! win().isMaximised(); }, 30000)) << where();
            else
                EXPECT_TRUE (reaches (false, normal)) << "after un-maximising " << where();

            waitUntilAtRest();
        }

        // The window manager gives a window it un-maximised its full frame again after
        // the window's own bounds: what lies inside the work area is the framed window.
        EXPECT_TRUE (runUntil ([this] { return framed() && workArea().contains (framedBounds())
                                               && framedBounds().getHeight() < workArea().getHeight(); }, 30000))
            << "the normal window does not lie inside the work area: " << where();
        quit();
    }
}

TEST (WindowState, AWindowBesideAPanelComesBackInTheWorkAreaUnderAWindowManager)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    runUnderWindowManager ("WindowStateChangeTest.DISABLED_BesideAPanelChild");
}

TEST (WindowState, AWindowIsPlacedInTheWorkAreaOfItsScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080), besidePanel (0, 0, 1920, 1040), firstSize (0, 0, 1024, 660);
    const juce::BorderSize<int> framed (20, 1, 5, 1), maximisedFrame (19, 0, 0, 0);

    struct Case
    {
        juce::Rectangle<int> saved;
        juce::BorderSize<int> frame;
        bool savedMaximised;
        juce::Rectangle<int> workArea;
        juce::Rectangle<int> normal;
        bool maximised;
    };

    const Case cases[] = {
        // Saved maximised: the normal bounds it un-maximises to are kept.
        { { 100, 100, 1280, 720 }, framed,         true,  screen,      { 100, 100, 1280, 720 }, true },
        { { 100, 100, 1280, 720 }, framed,         false, screen,      { 100, 100, 1280, 720 }, false },
        // As large as the work area: maximised, with the first start's size, centred, to
        // un-maximise to; a pixel smaller is a window of its own size.
        { { 1, 20, 1918, 1055 },   framed,         true,  screen,      { 448, 217, 1024, 660 }, true },
        { { 1, 20, 1918, 1055 },   framed,         false, screen,      { 448, 217, 1024, 660 }, true },
        { { 1, 20, 1918, 1054 },   framed,         false, screen,      { 1, 20, 1918, 1054 },   false },
        // Beside a panel that takes 40 pixels at the bottom.
        { { 0, 19, 1920, 1021 },   maximisedFrame, false, besidePanel, { 448, 199, 1024, 660 }, true },
        { { 0, 19, 1920, 1020 },   maximisedFrame, false, besidePanel, { 0, 19, 1920, 1020 },   false },
        { { 0, 19, 1920, 1021 },   maximisedFrame, false, screen,      { 0, 19, 1920, 1021 },   false },
        { { 300, 500, 1280, 720 }, framed,         false, besidePanel, { 300, 315, 1280, 720 }, false },
        { { 300, 500, 1280, 720 }, framed,         true,  besidePanel, { 300, 315, 1280, 720 }, true },
    };

    for (const auto& c : cases)
    {
        const auto placement = QuorMainWindow::placeInWorkArea (c.saved, c.frame, c.savedMaximised, c.workArea, firstSize);
        EXPECT_EQ (placement.normal, c.normal) << c.saved.toString() << " in " << c.workArea.toString();
        EXPECT_EQ (placement.maximised, c.maximised) << c.saved.toString() << " in " << c.workArea.toString();
    }

    // A first size below the window's limits (with its frame) is brought up to them, as
    // every later start brings the saved size.
    const auto smallFirst = QuorMainWindow::placeInWorkArea ({ 1, 20, 1918, 1055 }, framed, true, screen, { 0, 0, 1032, 631 });
    EXPECT_EQ (smallFirst.normal.withZeroOrigin(), juce::Rectangle<int> (0, 0, 1032, QuorMainWindow::minimumHeight - framed.getTopAndBottom()));
}
