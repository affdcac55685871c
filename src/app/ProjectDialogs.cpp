#include "app/ProjectDialogs.h"

#include "foundation/VeltraUserNotifier.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** Shows the box modally in the dialog look; deletes it when it closes. */
    void showInDialogLook (juce::AlertWindow* box, std::function<void (int)> done)
    {
        juce::SharedResourcePointer<KvDialogLookAndFeel> look;
        box->setLookAndFeel (&look.get());

        // The look lives as long as the callback that takes it off the box.
        box->enterModalState (true, juce::ModalCallbackFunction::create ([box, look, done] (int result)
        {
            box->setLookAndFeel (nullptr);
            delete box;

            if (done != nullptr)
                done (result);
        }), false);
    }
}

PlatformProjectDialogs::PlatformProjectDialogs() = default;
PlatformProjectDialogs::~PlatformProjectDialogs() = default;

void PlatformProjectDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    // The application's alerts drop down over the main component.
    VeltraUserNotifier::tell ("projectWarning", title, message);
}

void PlatformProjectDialogs::showInfo (const juce::String& title, const juce::String& message)
{
    auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showInDialogLook (box, nullptr);
}

void PlatformProjectDialogs::askToSaveChanges (std::function<void (SaveAnswer)> answer)
{
    // Built by hand so that the buttons stand in the order Yes, Cancel, No and Escape cancels.
    auto* box = new juce::AlertWindow ("Save Project?", "You have unsaved changes. Would you like to save?",
                                       juce::MessageBoxIconType::NoIcon);
    box->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    box->addButton ("No", 2);

    showInDialogLook (box, [answer] (int result)
    {
        answer (result == 1 ? SaveAnswer::yes : result == 2 ? SaveAnswer::no : SaveAnswer::cancel);
    });
}

void PlatformProjectDialogs::askOkCancel (const juce::String& title, const juce::String& message,
                                          std::function<void (bool)> answer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, message, "OK", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([answer] (int result)
    {
        if (answer)
            answer (result != 0);
    }));
}

void PlatformProjectDialogs::chooseFileToOpen (const juce::String& title, const juce::File& startFolder,
                                               const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::open, startFolder, pattern, std::move (chosen));
}

void PlatformProjectDialogs::chooseFileToSave (const juce::String& title, const juce::File& proposed,
                                               const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::save, proposed, pattern, std::move (chosen));
}

void PlatformProjectDialogs::chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                                                 std::function<void (const juce::File&)> chosen)
{
    // A save chooser that also takes folders: the user may name a new one or pick one.
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::saveFolder, proposed, "*", std::move (chosen));
}
