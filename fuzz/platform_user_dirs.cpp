// Entry of the desktop's user-dirs.dirs for a fuzzing engine: the bytes are read as that
// file is read when a chooser looks for the documents folder.

#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "platform/KvUserFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzPlatformUserDirs (const std::uint8_t* data, std::size_t size)
{
    const juce::File home ("/home/maker");
    const auto folder = KvUserFolders::documentsFromUserDirs (stringFromUntrustedUtf8 (data, size), home);

    // Only a full path comes out: nothing relative, nothing a shell would expand.
    if (folder != juce::File() && ! juce::File::isAbsolutePath (folder.getFullPathName()))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPlatformUserDirs)
