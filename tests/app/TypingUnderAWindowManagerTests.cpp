// Names typed at once into the application's choosers and naming dialogs arrive whole,
// under a window manager that focuses a new window late and tells it more than once that
// it has the focus. The keys are the X server's own, so they go wherever the X focus is
// when the server takes them.

#include <gtest/gtest.h>

// Before the framework's first inclusion, which then brings the X declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/FakeInput.h"

#include "app/MainWindowTestSupport.h"
#include "app/PictureDialogs.h"
#include "app/ProjectDialogs.h"
#include "app/ProjectMessages.h"
#include "app/TracePictureTestSupport.h"
#include "export/VeltraBoxPictureDialog.h"
#include "platform/ui/ImageSavePanel.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "support/VeltraTestSupport.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/dialogs/KvNamingDialog.h"

using namespace AppWindowTest;

namespace
{
    // Searches depth first through all levels below the parent. The first file browser met ends
    // the search with whatever field it has, and null means that no browser was found.
    juce::TextEditor* fieldOfBrowserIn (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::FileBrowserComponent*> (child) != nullptr)
                return KvFileChooserWindow::fileNameField (*child);

            if (auto* field = fieldOfBrowserIn (*child))
                return field;
        }

        return nullptr;
    }

    // Looks the field up afresh on each call and gives null while no chooser is open, so it can be
    // polled before the window exists.
    juce::TextEditor* chooserField()
    {
        auto* box = KvFileChooserWindow::current();
        return box != nullptr ? fieldOfBrowserIn (*box) : nullptr;
    }

    // The panel is the content of a separate dialog window, so the search goes over the desktop's
    // windows and not the main component's children. Hidden dialogs are passed over: one that is
    // closed but not yet deleted already counts as gone, which the check after Escape relies on.
    ImageSavePanel* shownSavePanel()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); dialog != nullptr && dialog->isVisible())
                if (auto* panel = dynamic_cast<ImageSavePanel*> (dialog->getContentComponent()))
                    return panel;
        return nullptr;
    }

    // Looks only at direct children of the main component, because a naming dialog is shown inside
    // it and not in a window of its own.
    KvNamingDialog* namingDialogIn (juce::Component& main)
    {
        for (auto* child : main.getChildren())
            if (auto* dialog = dynamic_cast<KvNamingDialog*> (child))
                return dialog;
        return nullptr;
    }

    // Collects the names a naming dialog hands back. Escape must leave the list empty, so a single
    // entry is enough to show that a cancelled dialog answered after all.
    struct NameCatcher : KvNamingDialogCallback
    {
        void nameEntered (const juce::String& name, KvNamingDialog*) override   { names.add (name); }
        juce::StringArray names;
    };

    // Used in failure messages. The typeid of the dereferenced pointer gives the component's
    // actual class, which helps when the component has no name.
    juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getName() + " (" + juce::String (typeid (*focused).name()) + ")" : "nothing";
    }

    // Holds the bodies of the three child tests below. Keys go to whichever window has the X
    // focus, so each body first waits for the main window to have it. Fatal checks in a helper
    // leave only that helper, which is why calls to the helpers are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    class TypingTest : public MainWindowTest
    {
    protected:
        /** The main window with a project, the application's own dialogs, and the focus,
            as a user working in it has. */
        void openFocusedWindow()
        {
            open();
            newProject();
            component().setDialogs (std::make_unique<PlatformProjectDialogs>());
            window->setBounds (160, 90, 1600, 900);
            waitForTheMainWindowsFocus();
        }

        // Also run between dialogs. Requiring that no modal component is left, besides the focus,
        // keeps the keys for the next dialog from landing in one that is still closing.
        void waitForTheMainWindowsFocus()
        {
            ASSERT_TRUE (runUntil ([this]
            {
                auto* peer = window->getPeer();
                return window->isShowing() && peer != nullptr && peer->isFocused()
                    && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
            }, 20000)) << "the main window never had the focus";
        }

        /** Every chooser and naming dialog: a name typed the moment it opens is in its
            field whole, and Escape closes it with no answer. */
        void typeIntoEachDialog()
        {
            ASSERT_NO_FATAL_FAILURE (openFocusedWindow());
            ASSERT_TRUE (input.isAvailable()) << "the X test extension cannot be loaded";

            auto& main = component();
            const auto folder = VeltraTest::freshFolder ("typed-names");
            PlatformProjectDialogs projectDialogs;
            PlatformPictureDialogs pictureDialogs;
            NameCatcher catcher;

            int answers = 0;
            juce::File answer;
            // Counts the calls as well as keeping the file. A cancelled chooser has to answer
            // exactly once with an empty file, so both silence and a second answer fail the check.
            auto done = [&] (const juce::File& f) { ++answers; answer = f; };

            struct Case
            {
                const char* what;
                std::function<void()> show;
                std::function<juce::TextEditor*()> field;
                const char* typed;
                std::function<bool()> closedWithoutAnswer;
                // Whether the window takes Escape now; none: as soon as it shows.
                std::function<bool()> settled = {};
            };

            const auto chooserCancelled = [&] { return KvFileChooserWindow::current() == nullptr && answers == 1 && answer == juce::File(); };

            // The typed names differ by their number, so text left over from one case cannot pass
            // for the next. The photo case runs a command of the main component and does not
            // report to the callback above, so only the closing of its chooser is checked.
            const Case cases[] = {
                { "Open Veltra Project",
                  [&] { projectDialogs.chooseFileToOpen ("Open Veltra Project", folder, "*.vxp", done); },
                  chooserField, "lake-1.vxp", chooserCancelled },
                { "Open Photo or Project",
                  [&] { main.perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::getPhotoCommand)); },
                  chooserField, "lake-2.png",
                  [] { return KvFileChooserWindow::current() == nullptr; } },
                { "Save Veltra Project",
                  [&] { projectDialogs.chooseFileToSave ("Save Veltra Project", folder.getChildFile ("Untitled.vxp"), "*.vxp", done); },
                  chooserField, "lake-3.vxp", chooserCancelled },
                { "the Export Project folder",
                  [&] { projectDialogs.chooseFolderToSave ("Export Project", folder.getChildFile ("Design"), done); },
                  chooserField, "lake-4", chooserCancelled },
                { "Save Photo...",
                  [&] { pictureDialogs.choosePictureDestination (folder, "Picture.jpg", [&] (const juce::File& f, const KvImageWriteProperties&) { done (f); }); },
                  [] { auto* panel = shownSavePanel(); return panel != nullptr ? panel->getNameField() : nullptr; },
                  "lake-5.jpg",
                  [&] { return shownSavePanel() == nullptr && answers == 1 && answer == juce::File(); } },
                { "Save Preset",
                  [&] { new KvNamingDialog ("PresetSaveDialog", &catcher, "Save Preset"); },
                  [&] { auto* dialog = namingDialogIn (main); return dialog != nullptr ? dialog->getNameBox() : nullptr; },
                  "lake 6",
                  [&] { return namingDialogIn (main) == nullptr && catcher.names.isEmpty(); },
                  // A key that closes the dialog while it still slides in is ignored, as a click is.
                  [&] { auto* dialog = namingDialogIn (main); return dialog != nullptr && ! dialog->isSliding(); } },
            };

            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.what);
                // The checks for a cancelled dialog expect a count of exactly one, so each case
                // has to start from zero.
                answers = 0;
                answer = juce::File();
                ASSERT_NO_FATAL_FAILURE (waitForTheMainWindowsFocus());

                // Nothing waits between showing the dialog and typing. A wait here would give the
                // focus time to settle, and the test would no longer cover keys typed at once.
                c.show();
                input.type (c.typed);

                // Starts as null and is looked up again at every poll, since the dialog may not
                // have built its field yet. The last value found also serves the failure message.
                // The comparison is with the whole text, so a lost first letter or the rest of a
                // suggested name both fail.
                juce::TextEditor* field = nullptr;
                EXPECT_TRUE (runUntil ([&] { field = c.field(); return field != nullptr && field->getText() == c.typed; }, 20000))
                    << "the field reads \"" << (field != nullptr ? field->getText() : juce::String ("(none)")) << "\"";
                // Text in the field does not prove that the field kept the focus. With false as
                // the argument, focus on a child of the field does not count.
                EXPECT_TRUE (runUntil ([&] { return field != nullptr && field->hasKeyboardFocus (false); }, 20000)) << focusedName();

                // Keys typed later, after the window manager has done with the new window.
                input.type ("x");
                // The first case has to read "lake-1.vxpx" now. Had a repeated focus message
                // selected the whole text, the new key would have replaced it and the field would
                // read just "x".
                EXPECT_TRUE (runUntil ([&] { field = c.field(); return field != nullptr && field->getText() == c.typed + juce::String ("x"); }, 20000))
                    << "the field reads \"" << (field != nullptr ? field->getText() : juce::String ("(none)")) << "\"";

                // Cases that give no such function hold an empty one, which compares equal to
                // nullptr, and go straight on to Escape.
                if (c.settled != nullptr)
                    ASSERT_TRUE (runUntil (c.settled, 20000)) << "the dialog never came to rest";

                input.key (XK_Escape);
                // Fatal, because a dialog left open would take the keys meant for the next case.
                ASSERT_TRUE (runUntil (c.closedWithoutAnswer, 20000)) << "Escape did not cancel";
            }
        }

        /** Save As Digital Box: the chooser that its Save opens takes a typed name, and
            cancelling it goes back to the picture dialog, which keeps the keys. */
        void cancelTheBoxPictureChooser()
        {
            ASSERT_NO_FATAL_FAILURE (openFocusedWindow());
            auto& main = component();

            // All rounds use the same main window and each ends with the focus back on it, so a
            // dialog or focus left behind by one round shows up in that round or the next.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                SCOPED_TRACE (attempt);
                main.saveAsBox (false);
                auto* dialog = main.getBoxPictureDialog();
                ASSERT_NE (dialog, nullptr);
                ASSERT_TRUE (runUntil ([&] { return dialog->isShowing() && dialog->isCurrentlyModal (false); }, 20000));

                // A triggered click is delivered later through the message loop. The chooser
                // therefore has to exist before typing starts, or the keys would go to the picture
                // dialog.
                dialog->getSaveButton().triggerClick();
                ASSERT_TRUE (runUntil ([] { return KvFileChooserWindow::current() != nullptr; }, 20000));
                input.type ("box-" + juce::String (attempt));
                juce::TextEditor* field = nullptr;
                EXPECT_TRUE (runUntil ([&] { field = chooserField(); return field != nullptr && field->getText() == "box-" + juce::String (attempt); }, 20000))
                    << "the field reads \"" << (field != nullptr ? field->getText() : juce::String ("(none)")) << "\"";

                // This first Escape must reach the chooser alone. If it closed the picture dialog
                // as well, the wait for that dialog below would fail.
                input.key (XK_Escape);
                ASSERT_TRUE (runUntil ([] { return KvFileChooserWindow::current() == nullptr; }, 20000)) << "Escape did not cancel";

                // The picture dialog is back, modal, with the keyboard focus: Escape closes it.
                ASSERT_TRUE (runUntil ([&] { return dialog->isShowing() && dialog->isCurrentlyModal (false) && dialog->hasKeyboardFocus (true); }, 20000))
                    << "the picture dialog did not come back; focus on " << focusedName();
                // The dialog that comes back has to be the same object, not a new one made in its
                // place.
                EXPECT_EQ (main.getBoxPictureDialog(), dialog);

                input.key (XK_Escape);
                // The pointer is still used after the dialog has closed, so this wait depends on
                // the dialog being hidden and not deleted at that moment.
                ASSERT_TRUE (runUntil ([&] { return ! dialog->isVisible(); }, 20000)) << "the picture dialog took no Escape";
                ASSERT_NO_FATAL_FAILURE (waitForTheMainWindowsFocus());
            }
        }

        /** Ctrl+O, the full path of a picture typed at once, Return: the trace window opens with it. */
        void openATypedPath()
        {
            ASSERT_NO_FATAL_FAILURE (openFocusedWindow());
            auto& main = component();
            // The stream that writes the picture is closed when the helper returns, so the file is
            // complete before its path is typed.
            const auto picture = TracePictureTest::writeLandscape ("typed-path");

            // The shortcut, the path and Return are sent one after another with no wait. The path
            // is thus typed for a chooser that may not be open yet, and Return must not overtake
            // any of its letters. The true stands for the Ctrl key held down.
            input.key (XK_o, true);
            input.type (picture.getFullPathName());
            input.key (XK_Return);

            ASSERT_TRUE (runUntil ([&]
            {
                // A visible window is not enough, as the picture may still be loading. The source
                // image has to be valid and named "Landscape", which is the file's name without
                // its extension.
                auto* wizard = main.getVectorizeWizard();
                return wizard != nullptr && wizard->isVisible() && wizard->getSourceImage().isValid()
                    && wizard->getSourceName() == picture.getFileNameWithoutExtension();
            }, 60000)) << "chooser: " << (chooserField() != nullptr ? chooserField()->getText() : juce::String ("closed"));
            // Return has to have closed the chooser too, and not only started the loading.
            EXPECT_EQ (KvFileChooserWindow::current(), nullptr);
        }

        FakeInput input;
    };
}

// Run by the tests below, each on a display of its own.
TEST_F (TypingTest, DISABLED_UnderAWindowManagerEveryDialogChild)
{
    // The DISABLED_ prefix keeps the test out of an ordinary run. This check covers a run that
    // includes disabled tests, where it would otherwise type into whatever has the focus on the
    // current display.
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by TypingUnderAWindowManager.EveryChooserAndNamingDialogTakesANameTypedAtOnce";
    typeIntoEachDialog();
}

TEST_F (TypingTest, DISABLED_UnderAWindowManagerBoxChooserChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by TypingUnderAWindowManager.CancellingTheBoxPictureChooserReturnsToItsDialog";
    cancelTheBoxPictureChooser();
}

TEST_F (TypingTest, DISABLED_UnderAWindowManagerTypedPathChild)
{
    if (! runningInsideWindowManagerChild())
        GTEST_SKIP() << "run by TypingUnderAWindowManager.ControlOAndATypedPathOpenThePicture";
    openATypedPath();
}

// Each test from here on is the part an ordinary run executes. It skips with the reason if
// something needed for the window manager is missing, and otherwise has the named child test run
// under one.
TEST (TypingUnderAWindowManager, EveryChooserAndNamingDialogTakesANameTypedAtOnce)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;
    // The child is named by a plain string that the compiler cannot check, so renaming the fixture
    // or the child test means changing it here as well. The skip message in the child names this
    // test in the same way.
    runUnderWindowManager ("TypingTest.DISABLED_UnderAWindowManagerEveryDialogChild");
}

TEST (TypingUnderAWindowManager, CancellingTheBoxPictureChooserReturnsToItsDialog)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;
    runUnderWindowManager ("TypingTest.DISABLED_UnderAWindowManagerBoxChooserChild");
}

TEST (TypingUnderAWindowManager, ControlOAndATypedPathOpenThePicture)
{
    if (const auto missing = windowManagerMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing;
    runUnderWindowManager ("TypingTest.DISABLED_UnderAWindowManagerTypedPathChild");
}
