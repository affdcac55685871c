// Entry of a second start's command line for a fuzzing engine: the bytes are the line the
// running application is handed. Only project files come out, each as a whole path.

#include "VeltraFuzz.h"

#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvTextDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzAppCommandLine (const std::uint8_t* data, std::size_t size)
{
    for (const auto& file : VeltraStudioApp::projectFilesIn (stringFromUntrustedUtf8 (data, size)))
        if (! file.hasFileExtension (VeltraStudioAppComponent::projectExtension) || ! juce::File::isAbsolutePath (file.getFullPathName()))
            std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppCommandLine)
