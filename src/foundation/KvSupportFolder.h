#pragma once

#include <juce_core/juce_core.h>

/** The application's own folder for settings, caches and exchange files. */
namespace KvSupportFolder
{
    /** The name of the application's folder inside the configuration folder. */
    inline const char* const folderName = "Quor Veltra Studio";

    /** $XDG_CONFIG_HOME (when it is an absolute path) or ~/.config, followed by the
        application's folder; nothing is created. */
    juce::File location();

    /** The folder, created with mode 0700 (only its owner may enter it) when it is
        missing; an existing folder keeps its mode. */
    juce::File get();
}
