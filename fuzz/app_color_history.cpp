// Entry of the colour history reader for a fuzzing engine: the bytes are read as the
// colour history file at start-up.

#include "VeltraFuzz.h"

#include "app/ColorHistoryAddon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzAppColorHistory (const std::uint8_t* data, std::size_t size)
{
    juce::TemporaryFile file (".plist");

    if (! file.getFile().replaceWithData (data, size) && size > 0)
        return 0;

    ColorHistoryAddon history;
    history.loadColorHistoryFrom (file.getFile());

    // Whatever the file holds, start-up gives exactly the start-up count.
    if (history.getColorHistory().size() != (size_t) ColorHistoryAddon::startupCount)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppColorHistory)
