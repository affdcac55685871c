#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The application's file chooser: the framework's browser in a dialog of the main look,
    with the file-name field focused and its text selected on opening, so a name can be
    typed at once (KvFocusKeeper keeps it there). Escape cancels; a full path typed and
    Return opens (or saves to) that file at once. One is open at a time; it deletes
    itself when it closes.
*/
class KvFileChooserWindow
{
public:
    /** saveFolder also takes a folder, named or picked, and never asks before replacing. */
    enum class Mode { open, save, saveFolder };

    /** Shows the chooser; the callback hears the chosen file, or none when cancelled.
        Saving names the file the pattern's one extension gives (see fileToWrite) and asks
        before replacing that file; the chooser stays open when the answer is no. */
    static void launch (const juce::String& title, Mode mode, const juce::File& initial, const juce::String& pattern,
                        std::function<void (const juce::File&)> chosen);

    /** Where a chooser given this folder (open) or proposed file (save) starts: it as it
        is when its folder exists, else the documents folder (KvUserFolders), keeping a
        proposed file's name. */
    static juce::File startingPoint (Mode mode, const juce::File& initial);

    /** The file a save writes for the chosen name: with a pattern of one extension
        ("*.png") the name ends in it, in place of a different one typed ("Box.jpg" is
        written as "Box.png"); other patterns leave the name as typed. */
    static juce::File fileToWrite (const juce::File& chosen, const juce::String& pattern);

    /** Asks, in the dialog look, whether the existing file may be replaced: answer hears
        true for "Replace", false for "Cancel". The question deletes itself once answered. */
    static juce::AlertWindow* askToReplace (const juce::String& title, const juce::File& file,
                                            std::function<void (bool)> answer);

    /** The replace question of the open chooser, while it is asked. */
    static juce::AlertWindow* replaceQuestion();

    /** The chooser on screen, or null. */
    static juce::FileChooserDialogBox* current();

    /** The browser's file-name field. */
    static juce::TextEditor* fileNameField (juce::Component& browser);
};
