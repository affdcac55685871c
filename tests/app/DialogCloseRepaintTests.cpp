/*
 * Checks that a closed dialog disappears from the screen without any mouse movement. Screen pixels
 * are compared with a picture the main window paints of the same area: a small share of differing
 * pixels means that the window shows there, a large one that something covers it. closeEachDialog
 * runs the whole sequence; one test calls it directly, and another starts a disabled test under a
 * window manager, which calls it there. The tests skip when the display or the window manager
 * cannot be had.
 */
#include "app/MainWindowTestSupport.h"
#include "app/PictureDialogs.h"
#include "app/ProjectDialogs.h"
#include "app/ScreenPixels.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "support/VeltraTestSupport.h"

using namespace AppWindowTest;

namespace
{
    /** The first window on the desktop other than the main one, or null. */
    juce::Component* otherWindow (const juce::Component& mainWindow)
    {
        auto& desktop = juce::Desktop::getInstance();
        // Tooltips are windows of their own and can appear at any time, so they are not taken for
        // a dialog.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != &mainWindow && window->isShowing())
                if (dynamic_cast<juce::TooltipWindow*> (window) == nullptr)
                    return window;
        return nullptr;
    }

    class DialogCloseTest : public MainWindowTest
    {
    protected:
        /** The main window's own picture of a screen area. */
        juce::Image mainWindowPicture (juce::Rectangle<int> screenArea)
        {
            return window->createComponentSnapshot (window->getLocalArea (nullptr, screenArea), true, 1.0f);
        }

        // Share of pixels, from 0 to 1, in which the screen differs from what the window would
        // paint there: near 0 when the window is in plain view, higher when a dialog lies over it.
        double differingShare (juce::Rectangle<int> screenArea)
        {
            return ScreenPixels::differingShare (screen.grab (screenArea), mainWindowPicture (screenArea));
        }

        /** Opens each dialog over the main window, closes it without touching the mouse and
            reads the screen where it stood: the main window shows there again. */
        void closeEachDialog()
        {
            open();
            newProject();
            window->setBounds (160, 90, 1600, 900);
            const auto windowArea = window->getScreenBounds();
            // Waits until the window is really on the screen; otherwise the later comparisons
            // would say nothing about the dialogs.
            ASSERT_TRUE (runUntil ([&] { return window->isShowing() && differingShare (window->getScreenBounds()) < 0.02; }, 20000))
                << "the main window never showed on the screen";

            PlatformProjectDialogs projectDialogs;
            PlatformPictureDialogs pictureDialogs;
            const auto folder = VeltraTest::freshFolder ("dialog-close");
            bool answered = false;
            juce::PropertySet settings;

            struct Case
            {
                const char* name;
                std::function<void()> show;
            };
            // The save chooser comes first and last, so opening a dialog a second time is covered
            // as well.
            const Case cases[] = {
                { "the project save chooser", [&] { projectDialogs.chooseFileToSave ("Save Veltra Project", folder.getChildFile ("Untitled.vxp"),
                                                                                     "*.vxp", [&answered] (const juce::File&) { answered = true; }); } },
                { "the Save Project? question", [&] { projectDialogs.askToSaveChanges ([&answered] (ProjectDialogs::SaveAnswer) { answered = true; }); } },
                { "the picture save panel", [&] { pictureDialogs.choosePictureDestination (folder, "Picture.jpg", [&answered] (const juce::File&, const KvImageWriteProperties&)
                                                                                           { answered = true; }); } },
                { "the picture open chooser", [&] { pictureDialogs.chooseImageFile (settings, [&answered] (const juce::File&) { answered = true; }); } },
                { "the project save chooser, again", [&] { projectDialogs.chooseFileToSave ("Save Veltra Project", folder.getChildFile ("Untitled.vxp"),
                                                                                            "*.vxp", [&answered] (const juce::File&) { answered = true; }); } },
            };

            for (const auto& c : cases)
            {
                // One flag serves all cases and is cleared before show, so an answer left from the
                // previous case cannot count.
                answered = false;
                c.show();

                juce::Component* dialog = nullptr;
                ASSERT_TRUE (runUntil ([&] { dialog = otherWindow (*window); return dialog != nullptr; }, 20000)) << c.name;
                // Kept by value, because the dialog may be deleted once it closes and the area is
                // still needed then.
                const auto dialogArea = dialog->getScreenBounds();
                // Any part of the dialog outside the window would have no counterpart in the
                // window's picture.
                ASSERT_TRUE (windowArea.contains (dialogArea)) << c.name << " stands over the main window";
                // The dialog must have been seen first: without this, one that never got painted
                // would pass the check after closing.
                ASSERT_TRUE (runUntil ([&] { return differingShare (dialogArea) > 0.3; }, 20000)) << c.name << " never showed on the screen";

                dialog->exitModalState (0);
                ASSERT_TRUE (runUntil ([&] { return answered && otherWindow (*window) == nullptr; }, 20000)) << c.name;

                EXPECT_TRUE (runUntil ([&] { return differingShare (dialogArea) < 0.05; }, 5000))
                    << c.name << ": still on the screen after closing (" << differingShare (dialogArea) << " of its pixels)";
            }
        }

        ScreenPixels screen;
    };
}

// On X11 the notice that a closed window uncovered an area can wait in the X library's
// queue, where nothing wakes the event loop until the next input: the closed dialog
// stayed on the screen until the mouse moved. Nothing here moves the mouse.
TEST_F (DialogCloseTest, AClosedDialogLeavesNoPictureOfItselfOnTheScreen)
{
    if (! screen.isAvailable())
        GTEST_SKIP() << "the X library or the display cannot be opened";

    closeEachDialog();
}

// Run by AClosedDialogLeavesNoPictureOfItselfUnderAWindowManager on a display of its own.
TEST_F (DialogCloseTest, DISABLED_UnderAWindowManagerChild)
{
    // The DISABLED_ prefix keeps this out of ordinary runs; if it is run on its own, outside the
    // child process, it skips.
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by DialogClose.AClosedDialogLeavesNoPictureOfItselfUnderAWindowManager";
    if (! screen.isAvailable())
        GTEST_SKIP() << "the X library or the display cannot be opened";

    closeEachDialog();
}

TEST (DialogClose, AClosedDialogLeavesNoPictureOfItselfUnderAWindowManager)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    // Gives the disabled test above by its full name, so renaming that test or its fixture has to
    // be followed here.
    runUnderWindowManager ("DialogCloseTest.DISABLED_UnderAWindowManagerChild");
}
