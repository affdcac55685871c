#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace VeltraTest
{
    using FuzzEntry = int (*) (const std::uint8_t* data, std::size_t size);

    /** Feeds every file under tests/data/fuzz/<target>/ (inputs the fuzzers once found)
        and fuzz/corpus/<target>/ (the seeds) to the target's entry function. A crash, a
        sanitizer report or a leak fails the run. Returns how many seeds there were. */
    int replayFuzzInputs (const juce::String& target, FuzzEntry entry);

    /** Hands a valid input built by a test to the target's entry function; with
        VELTRA_WRITE_FUZZ_CORPUS=1 in the environment it is also written to
        fuzz/corpus/<target>/<name>, where the fuzzers start from. */
    void offerFuzzSeed (const juce::String& target, FuzzEntry entry,
                        const juce::String& name, const juce::MemoryBlock& bytes);
}
