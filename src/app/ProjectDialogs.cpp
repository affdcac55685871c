/*
 * Puts up the alert boxes and file choosers of the project operations. Each box built here is
 * handed over to the modal call, which reports the number of the pressed button, and a lambda
 * turns that number into the caller's answer. The choosers share one launch call and differ in
 * mode and pattern. The lambdas capture the caller's callback but not this object, which keeps no
 * state between calls.
 */
#include "app/ProjectDialogs.h"

#include "foundation/VeltraUserNotifier.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

PlatformProjectDialogs::PlatformProjectDialogs() = default;
PlatformProjectDialogs::~PlatformProjectDialogs() = default;

void PlatformProjectDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    // The application's alerts drop down over the main component.
    VeltraUserNotifier::tell ("projectWarning", title, message);
}

void PlatformProjectDialogs::showInfo (const juce::String& title, const juce::String& message)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    // Return and Escape both press the only button, and since there is nothing to decide, no
    // callback is passed.
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    KvDialogLookAndFeel::showModal (std::move (box), nullptr);
}

void PlatformProjectDialogs::showInfoWithAction (const juce::String& title, const juce::String& message,
                                                 const juce::String& actionText, std::function<void()> action)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    // The action has no shortcut key: Return and Escape both give 1 below, so only pressing this
    // button gives the 2 that runs it.
    box->addButton (actionText, 2);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    KvDialogLookAndFeel::showModal (std::move (box), [action] (int result)
    {
        if (result == 2 && action != nullptr)
            action();
    });
}

void PlatformProjectDialogs::askToSaveChanges (std::function<void (SaveAnswer)> answer)
{
    // Built by hand so that Escape cancels. Yes, Cancel and No stand from the right edge
    // leftwards, as Linux desktops order them: No | Cancel | Yes.
    auto box = std::make_unique<juce::AlertWindow> ("Save Project?", "You have unsaved changes. Would you like to save?",
                                       juce::MessageBoxIconType::NoIcon);
    box->addButton ("No", 2);
    KvDialogLookAndFeel::addAnswers (*box, "Yes");

    // The button numbers are mapped here: 1 is yes, 2 is no, and whatever else comes back, such as
    // 0, counts as cancel, so an unexpected result never discards the changes. The callback is
    // called unchecked and must not be empty.
    KvDialogLookAndFeel::showModal (std::move (box), [answer] (int result)
    {
        answer (result == 1 ? SaveAnswer::yes : result == 2 ? SaveAnswer::no : SaveAnswer::cancel);
    });
}

void PlatformProjectDialogs::askOkCancel (const juce::String& title, const juce::String& message,
                                          std::function<void (bool)> answer)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    KvDialogLookAndFeel::addAnswers (*box, "OK");
    KvDialogLookAndFeel::showModal (std::move (box), [answer] (int result)
    {
        // Here 0 alone means cancel; a result of 1 answers true.
        if (answer)
            answer (result != 0);
    });
}

void PlatformProjectDialogs::chooseFileToOpen (const juce::String& title, const juce::File& startFolder,
                                               const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    // The callback goes to the chooser as it is, so the caller itself tells a cancel from a
    // choice.
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::open, startFolder, pattern, std::move (chosen));
}

void PlatformProjectDialogs::chooseFileToSave (const juce::String& title, const juce::File& proposed,
                                               const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    // The proposal is passed where the open chooser takes its start folder.
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::save, proposed, pattern, std::move (chosen));
}

void PlatformProjectDialogs::chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                                                 std::function<void (const juce::File&)> chosen)
{
    // A save chooser that also takes folders: the user may name a new one or pick one.
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::saveFolder, proposed, "*", std::move (chosen));
}
