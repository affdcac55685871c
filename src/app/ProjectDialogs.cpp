#include "app/ProjectDialogs.h"

#include "foundation/VeltraUserNotifier.h"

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
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
}

void PlatformProjectDialogs::askToSaveChanges (std::function<void (SaveAnswer)> answer)
{
    // Built by hand so that the buttons stand in the order Yes, Cancel, No and Escape cancels.
    auto* box = new juce::AlertWindow ("Save Project?", "You have unsaved changes. Would you like to save?",
                                       juce::MessageBoxIconType::NoIcon);
    box->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    box->addButton ("No", 2);

    box->enterModalState (true, juce::ModalCallbackFunction::create ([answer] (int result)
    {
        answer (result == 1 ? SaveAnswer::yes : result == 2 ? SaveAnswer::no : SaveAnswer::cancel);
    }), true);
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
    chooser = std::make_unique<juce::FileChooser> (title, startFolder, pattern);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}

void PlatformProjectDialogs::chooseFileToSave (const juce::String& title, const juce::File& proposed,
                                               const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}

void PlatformProjectDialogs::chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                                                 std::function<void (const juce::File&)> chosen)
{
    // A save chooser that also takes folders: the user may name a new one or pick one.
    chooser = std::make_unique<juce::FileChooser> (title, proposed, "*");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}
