#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** One zlib stream (RFC 1950) of large data, compressed on all cores: the data is cut into
    pieces that are deflated side by side, each primed with the 32 KiB before it so the
    result stays as small as one pass makes it, and joined into one stream. Any inflater
    reads it like the output of a single deflate call. */
namespace KvParallelDeflate
{
    /** Inputs smaller than this gain nothing from threads. */
    constexpr size_t minimumParallelBytes = 4u << 20;

    /** Compresses prefix followed by data at the level into output (replacing it).
        False when zlib refused; the output is then empty. */
    bool compress (const std::uint8_t* prefix, size_t prefixSize,
                   const std::uint8_t* data, size_t dataSize, int level, juce::MemoryBlock& output);
}
