/*
 * Derives the application's folder from the environment on each call; location() only computes the
 * path, and get() also creates the folder when it is missing.
 */
#include "foundation/KvSupportFolder.h"
#include "foundation/KvTextDecoding.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace KvSupportFolder
{
    juce::File location()
    {
        const auto* configHome = std::getenv ("XDG_CONFIG_HOME");

        // A relative configuration path is invalid and ignored, as other desktop programs do.
        if (configHome != nullptr && juce::File::isAbsolutePath (stringFromUntrustedUtf8 (configHome, std::strlen (configHome))))
            return juce::File (stringFromUntrustedUtf8 (configHome, std::strlen (configHome))).getChildFile (folderName);

        const auto* home = std::getenv ("HOME");
        // An unset or relative HOME falls back to the framework's own lookup.
        const auto homeFolder = home != nullptr && juce::File::isAbsolutePath (stringFromUntrustedUtf8 (home, std::strlen (home)))
                                  ? juce::File (stringFromUntrustedUtf8 (home, std::strlen (home)))
                                  : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        return homeFolder.getChildFile (".config").getChildFile (folderName);
    }

    juce::File get()
    {
        const auto folder = location();

        if (! folder.isDirectory())
        {
            // mkdir makes one level only, so the parents come first. Passing the mode at creation
            // leaves no moment when others could enter.
            folder.getParentDirectory().createDirectory();
            ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU);
        }

        // The path is returned whether or not creation succeeded.
        return folder;
    }
}
