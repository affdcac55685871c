#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    The choosers and message boxes of the project operations. The application shows the
    platform's; tests put a recording stand-in in their place. Every answer arrives through
    its callback on the message thread, possibly after the call has returned.
*/
class ProjectDialogs
{
public:
    virtual ~ProjectDialogs() = default;

    enum class SaveAnswer
    {
        yes,
        cancel,
        no
    };

    /** A warning box with an OK button. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** A note with an OK button that something did not need doing. */
    virtual void showInfo (const juce::String& title, const juce::String& message)   { showWarning (title, message); }

    /** A note with "OK" and a second button that does something more (opens a folder); a
        stand-in that cannot show one shows the note alone. */
    virtual void showInfoWithAction (const juce::String& title, const juce::String& message,
                                     const juce::String& actionText, std::function<void()> action)
    {
        juce::ignoreUnused (actionText, action);
        showInfo (title, message);
    }

    /** "Save Project?" with the buttons "Yes", "Cancel" and "No"; closing the box is Cancel. */
    virtual void askToSaveChanges (std::function<void (SaveAnswer)> answer) = 0;

    /** A question with the buttons "OK" and "Cancel"; the answer is true for OK. Closing the box is
        Cancel, and so is a stand-in that cannot ask. */
    virtual void askOkCancel (const juce::String& title, const juce::String& message, std::function<void (bool)> answer)
    {
        juce::ignoreUnused (title, message);
        if (answer)
            answer (false);
    }

    /** Asks for a file to open; the callback gets the file, or none when cancelled. */
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& startFolder,
                                   const juce::String& pattern, std::function<void (const juce::File&)> chosen) = 0;

    /** Asks where to save, proposing a file and warning before overwriting; none when cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& proposed,
                                   const juce::String& pattern, std::function<void (const juce::File&)> chosen) = 0;

    /** Asks for a folder to write into, an existing one or a new name, proposing one and
        warning before one that exists is written into; none when cancelled. */
    virtual void chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                                     std::function<void (const juce::File&)> chosen)
    {
        chooseFileToSave (title, proposed, "*", std::move (chosen));
    }
};

/** The application's file choosers and alert windows, in its dark look. */
class PlatformProjectDialogs final : public ProjectDialogs
{
public:
    PlatformProjectDialogs();
    ~PlatformProjectDialogs() override;

    void showWarning (const juce::String& title, const juce::String& message) override;
    void showInfo (const juce::String& title, const juce::String& message) override;
    void showInfoWithAction (const juce::String& title, const juce::String& message,
                             const juce::String& actionText, std::function<void()> action) override;
    void askToSaveChanges (std::function<void (SaveAnswer)> answer) override;
    void askOkCancel (const juce::String& title, const juce::String& message, std::function<void (bool)> answer) override;
    void chooseFileToOpen (const juce::String& title, const juce::File& startFolder,
                           const juce::String& pattern, std::function<void (const juce::File&)> chosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& proposed,
                           const juce::String& pattern, std::function<void (const juce::File&)> chosen) override;
    void chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                             std::function<void (const juce::File&)> chosen) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlatformProjectDialogs)
};
