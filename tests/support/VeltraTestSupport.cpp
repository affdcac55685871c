/*
 * Implements the test helpers that touch the disk and the process: scratch folders below HOME, a
 * capability check and a file with a raw byte name. HOME is read at each call, so it must already
 * point at the scratch folder.
 */
#include "support/VeltraTestSupport.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace VeltraTest
{
    juce::File scratchHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto folder = scratchHome().getChildFile ("scratch").getChildFile (name);
        // Clears what an earlier use of the same name left; two users of one name at a time would
        // wipe each other's files.
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    bool hasSuperuserPowers()
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto effective = status.fromFirstOccurrenceOf ("CapEff:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        // The value is a hexadecimal mask, so all zeros means no capability. Without that line the
        // effective user id decides.
        return effective.isEmpty() ? ::geteuid() == 0 : effective.getHexValue64() != 0;
    }

    ScopedBadlyNamedFile::ScopedBadlyNamedFile (const juce::File& folder, const std::string& rawName, const juce::String& content)
        : path (folder.getFullPathName().toStdString() + "/" + rawName)
    {
        if (auto* file = std::fopen (path.c_str(), "wb"))
        {
            std::fputs (content.toRawUTF8(), file);
            std::fclose (file);
        }
    }

    ScopedBadlyNamedFile::~ScopedBadlyNamedFile()
    {
        ::unlink (path.c_str());
    }

    bool ScopedBadlyNamedFile::exists() const
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0;
    }
}
