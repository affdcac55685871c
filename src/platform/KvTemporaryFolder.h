#pragma once

#include <juce_core/juce_core.h>

/**
    The application's temporary folder: $XDG_CACHE_HOME (when it is an absolute path) or
    ~/.cache, followed by the application's folder.

    A plug-in session of one of the maker's sibling applications gets a folder of its own
    per process inside it, so that two sessions never share scratch files. A session is a
    run whose bundle identifier is one of the siblings' and whose environment holds the
    session variable (its value is not read). This product is not a sibling, so its runs
    never are sessions; the rule still decides on every call.
*/
namespace KvTemporaryFolder
{
    /** This product's bundle identifier. */
    inline const char* const bundleIdentifier = "com.quorveltra.studio";

    /** Set by a sibling's host when it starts the sibling as a plug-in session. */
    inline const char* const sessionVariable = "QUOR_PELLURA_PLUGIN_SESSION";

    /** The sibling applications' bundle identifiers, compared exactly. */
    const juce::StringArray& siblingBundleIdentifiers();

    /** What the rule reads from the process. */
    struct Environment
    {
        const char* cacheHome = nullptr;    // $XDG_CACHE_HOME, null when unset
        const char* home = nullptr;         // $HOME, null when unset
        juce::String bundleIdentifier;
        bool sessionVariableSet = false;
        int processId = 0;
    };

    /** The process's own environment, with this product's bundle identifier. */
    Environment current();

    /** Whether a run with this identifier and variable is a sibling's plug-in session. */
    bool isPluginSession (const juce::String& bundleIdentifier, bool sessionVariableSet);

    /** The folder the rule gives for an environment; nothing is created. */
    juce::File locationFor (const Environment& environment);

    /** The folder for this process, made with any missing parents; the folders this
        creates are readable by their owner only. An invalid file when it cannot be made. */
    juce::File get();

    /** A temporary file in the folder that removes itself when it goes, as
        juce::TemporaryFile does (the system's shared folder when ours cannot be made). */
    std::unique_ptr<juce::TemporaryFile> makeFile (const juce::String& suffix);
}
