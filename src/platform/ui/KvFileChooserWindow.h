#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The application's file chooser: the framework's browser in a dialog of the main look,
    with the file-name field focused and its text selected on opening, so a name can be
    typed at once. One is open at a time; it deletes itself when it closes.
*/
class KvFileChooserWindow
{
public:
    /** saveFolder also takes a folder, named or picked, and never asks before replacing. */
    enum class Mode { open, save, saveFolder };

    /** Shows the chooser; the callback hears the chosen file, or none when cancelled.
        Saving warns before replacing a file. */
    static void launch (const juce::String& title, Mode mode, const juce::File& initial, const juce::String& pattern,
                        std::function<void (const juce::File&)> chosen);

    /** The chooser on screen, or null. */
    static juce::FileChooserDialogBox* current();

    /** The browser's file-name field. */
    static juce::TextEditor* fileNameField (juce::Component& browser);
};
