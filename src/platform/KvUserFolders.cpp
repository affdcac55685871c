/*
 * Picks the folder a file chooser opens in by trying candidates from the most specific to the most
 * general. chooserStart takes the remembered path if it is a folder and otherwise asks
 * documents(), which reads the user-dirs file, has documentsFromUserDirs parse the text, and then
 * falls back to ~/Documents and home. The parser only turns text into a path; whether that folder
 * exists is checked by its caller.
 */
#include "platform/KvUserFolders.h"

#include "foundation/KvImageFileLoading.h"
#include "foundation/KvTextDecoding.h"

namespace KvUserFolders
{
namespace
{
    // A real user-dirs.dirs is a few hundred bytes.
    constexpr juce::int64 maxUserDirsBytes = 64 * 1024;

    juce::File home()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    juce::File userDirsFile()
    {
        // An unset or relative value falls back to ~/.config.
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto config = juce::File::isAbsolutePath (configHome) ? juce::File (configHome)
                                                                     : home().getChildFile (".config");
        return config.getChildFile ("user-dirs.dirs");
    }
}

juce::File documentsFromUserDirs (const juce::String& text, const juce::File& homeFolder)
{
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();

        // The whole key must match, so a line commented out with # is passed over.
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() != "XDG_DOCUMENTS_DIR")
            continue;

        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.length() < 2 || ! value.startsWithChar ('"') || ! value.endsWithChar ('"'))
            continue;

        const auto path = value.substring (1, value.length() - 1);

        if (path == "$HOME")
            return homeFolder;

        // Dropping five characters keeps the slash: "$HOME/Docs" with /home/me gives
        // /home/me/Docs. Without a home folder the result would be /Docs at the root, hence the
        // second test.
        if (path.startsWith ("$HOME/") && homeFolder != juce::File())
            return juce::File (homeFolder.getFullPathName() + path.substring (5));

        if (path.startsWithChar ('/'))
            return juce::File (path);
    }

    return {};
}

juce::File documents()
{
    juce::MemoryBlock bytes;

    if (readRegularFileBytes (userDirsFile(), maxUserDirsBytes, bytes) == KvFileBytes::read)
        if (const auto named = documentsFromUserDirs (stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize()), home());
            named.isDirectory())
            return named;

    if (const auto fallback = home().getChildFile ("Documents"); fallback.isDirectory())
        return fallback;

    return home();
}

juce::File chooserStart (const juce::String& remembered)
{
    // The path is tested before a File is made of it, since juce::File expects an absolute one.
    if (juce::File::isAbsolutePath (remembered))
        if (const juce::File folder (remembered); folder.isDirectory())
            return folder;

    return documents();
}
}
