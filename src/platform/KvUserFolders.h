#pragma once

#include <juce_core/juce_core.h>

/**
    Where the file choosers start: the folder the user last used, else the desktop's
    documents folder, else home. Never a folder that does not exist.
*/
namespace KvUserFolders
{
    /**
        The documents folder named by the XDG_DOCUMENTS_DIR line of a user-dirs.dirs text,
        as the desktop writes it: "$HOME/..." or an absolute path in double quotes. None
        when the text names none in that form. No shell: nothing else is expanded.
    */
    juce::File documentsFromUserDirs (const juce::String& text, const juce::File& home);

    /** The desktop's documents folder (user-dirs.dirs in $XDG_CONFIG_HOME, else
        ~/.config), else ~/Documents, else home; the first that is an existing folder. */
    juce::File documents();

    /** The remembered folder when it is an existing folder (a full path), else documents(). */
    juce::File chooserStart (const juce::String& remembered);
}
