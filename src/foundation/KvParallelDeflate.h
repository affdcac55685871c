#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/** One zlib stream (RFC 1950) of large data, compressed and inflated on all cores: the data is
    cut into pieces that are deflated side by side, each on its own, and joined into one
    stream that any inflater reads like the output of a single deflate call. After the
    stream's checksum comes an index of the pieces (which a plain inflater never reaches),
    so a reader can inflate them side by side as well. */
namespace KvParallelDeflate
{
    /** Inputs smaller than this gain nothing from threads. */
    constexpr size_t minimumParallelBytes = 4u << 20;

    /** Compresses prefix followed by data at the level into output (replacing it).
        False when zlib refused; the output is then empty. */
    bool compress (const std::uint8_t* prefix, size_t prefixSize,
                   const std::uint8_t* data, size_t dataSize, int level, juce::MemoryBlock& output);

    /** One piece of an indexed stream: where its deflate data lies and how much it inflates to. */
    struct Piece
    {
        size_t offset = 0, size = 0, inflatedSize = 0;
    };

    /** The pieces of a stream that compress() wrote, in order; empty for any other block
        (a stream without the index, or one whose index does not fit the block). */
    std::vector<Piece> findPieces (const std::uint8_t* stream, size_t streamSize);

    /** Inflates pieces [first, end of list) of an indexed stream on all cores, each into
        output at its place (output holds the inflated sizes of those pieces in a row), and
        checks every piece against its sizes. False when a piece does not inflate exactly. */
    bool inflatePieces (const std::uint8_t* stream, const std::vector<Piece>& pieces, size_t first, std::uint8_t* output);

    /** Inflates one piece into output, which holds its inflated size. */
    bool inflatePiece (const std::uint8_t* stream, const Piece& piece, std::uint8_t* output);

    /** Whether the checksum at the end of an indexed stream matches its inflated bytes:
        head (the first piece) followed by rest. */
    bool checksumMatches (const std::uint8_t* stream, const std::vector<Piece>& pieces,
                          const std::uint8_t* head, size_t headSize, const std::uint8_t* rest, size_t restSize);
}
