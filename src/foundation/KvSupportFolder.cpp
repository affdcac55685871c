#include "foundation/KvSupportFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>

namespace KvSupportFolder
{
    juce::File location()
    {
        const auto* configHome = std::getenv ("XDG_CONFIG_HOME");

        // A relative configuration path is invalid and ignored, as other desktop programs do.
        if (configHome != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (configHome)))
            return juce::File (juce::String::fromUTF8 (configHome)).getChildFile (folderName);

        const auto* home = std::getenv ("HOME");
        const auto homeFolder = home != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (home))
                                  ? juce::File (juce::String::fromUTF8 (home))
                                  : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        return homeFolder.getChildFile (".config").getChildFile (folderName);
    }

    juce::File get()
    {
        const auto folder = location();

        if (! folder.isDirectory())
        {
            folder.getParentDirectory().createDirectory();
            ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU);
        }

        return folder;
    }
}
