// A question asked over the Sheet Editor stays in front of the main window when the user
// clicks the main window and the window manager raises it.

#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/FakeInput.h"
#include "app/MainWindowTestSupport.h"
#include "app/ProjectDialogs.h"
#include "app/ScreenPixels.h"
#include "app/SheetEditorWindowTestSupport.h"

using namespace AppWindowTest;

namespace
{
    class QuestionOverTheEditorTest : public MainWindowTest
    {
    protected:
        void questionStaysInFront()
        {
            open();
            newProject();
            window->setBounds (160, 90, 1600, 900);
            ASSERT_TRUE (runUntil ([&] { return window->isShowing(); }, 20000));
            ASSERT_NE (openSheetEditorOnNewLayer (component()).editor, nullptr);

            PlatformProjectDialogs projectDialogs;
            int answer = -1;
            projectDialogs.askOkCancel ("Generate Bridges", "Bridges have not been generated for the latest changes.",
                                        [&answer] (bool ok) { answer = ok ? 1 : 0; });

            auto* question = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (question, nullptr);
            ASSERT_TRUE (question->isOnDesktop());
            ASSERT_TRUE (runUntil ([&] { return question->isShowing() && onScreen (*question); }, 20000))
                << "the question never showed on the screen";

            // The window manager sees a click before the application does: once the
            // application has the press, the window manager has raised the main window.
            struct Pointer : juce::MouseListener
            {
                Pointer()             { juce::Desktop::getInstance().addGlobalMouseListener (this); }
                ~Pointer() override   { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
                void mouseMove (const juce::MouseEvent&) override   { ++moves; }
                void mouseDown (const juce::MouseEvent&) override   { ++presses; }
                int moves = 0, presses = 0;
            } pointer;

            FakeInput input;
            ASSERT_TRUE (input.isAvailable()) << "the X test extension cannot be loaded";
            const auto free = window->getScreenBounds().getTopLeft() + juce::Point<int> (200, 300);
            ASSERT_FALSE (question->getScreenBounds().contains (free));

            // A press can be lost while the window manager still settles the new window:
            // the user clicks again.
            for (int attempt = 0; attempt < 5 && pointer.presses == 0; ++attempt)
            {
                input.moveTo (free - juce::Point<int> (10, 10 + attempt));
                input.moveTo (free);
                ASSERT_TRUE (runUntil ([&] { return pointer.moves > 0; }, 20000)) << "the pointer never reached the main window";
                input.press (true);
                input.press (false);
                runUntil ([&] { return pointer.presses > 0; }, 10000);
            }
            ASSERT_GT (pointer.presses, 0) << "the click never reached the main window";

            EXPECT_TRUE (runUntil ([&] { return onScreen (*question); }, 10000)) << "the question is hidden behind the main window";
            EXPECT_TRUE (question->isCurrentlyModal());

            question->exitModalState (0);
            ASSERT_TRUE (runUntil ([&] { return answer == 0; }, 20000));
        }

        /** Whether the screen shows the question where it stands, and not the main window. */
        bool onScreen (juce::Component& question)
        {
            const auto area = question.getScreenBounds().reduced (4);
            const auto mainPicture = window->createComponentSnapshot (window->getLocalArea (nullptr, area), true, 1.0f);
            return ScreenPixels::differingShare (screen.grab (area), mainPicture) > 0.3;
        }

        ScreenPixels screen;
    };
}

// Run by AQuestionStaysInFrontWhenTheMainWindowIsClicked on a display of its own.
TEST_F (QuestionOverTheEditorTest, DISABLED_UnderAWindowManagerChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by QuestionOverTheEditor.AQuestionStaysInFrontWhenTheMainWindowIsClicked";
    if (! screen.isAvailable())
        GTEST_SKIP() << "the X library or the display cannot be opened";

    questionStaysInFront();
}

TEST (QuestionOverTheEditor, AQuestionStaysInFrontWhenTheMainWindowIsClicked)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    runUnderWindowManager ("QuestionOverTheEditorTest.DISABLED_UnderAWindowManagerChild");
}
