/*
 * Cuts a buffer into pieces, deflates them side by side and lays them end to end as one zlib
 * stream with an index behind the checksum. Reading goes in a fixed order: findPieces turns the
 * index into offsets and sizes, the inflate functions fill the caller's memory, and
 * checksumMatches compares the result with the stored Adler-32. The later steps take the offsets
 * as given, so the list must come from findPieces on the same block. Parallel steps need no lock
 * because each index writes only its own slot.
 */
#include "foundation/KvParallelDeflate.h"
#include "foundation/KvParallelFor.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace KvParallelDeflate
{
    namespace
    {
        // Input bytes per piece. The reader takes sizes from the index, not from this constant, so
        // changing it leaves existing streams readable.
        constexpr size_t pieceSize = 1u << 20;

        // The index after the checksum: per piece its deflated and inflated sizes, then the
        // count and this mark, all 32-bit little-endian.
        constexpr std::uint32_t indexMark = 0x5850564b;    // "KVPX"
        constexpr size_t zlibHeaderSize = 2, checksumSize = 4, indexEntrySize = 8, indexTailSize = 8;

        // Deflate never shrinks data by more than about 1032 to 1: a larger claim is damage.
        constexpr size_t maxInflateRatio = 1032;

        // Lowest byte first whatever the processor's order: indexMark is stored as 4b 56 50 58.
        void putWord (std::uint8_t* out, std::uint32_t v) noexcept
        {
            out[0] = (std::uint8_t) v;  out[1] = (std::uint8_t) (v >> 8);  out[2] = (std::uint8_t) (v >> 16);  out[3] = (std::uint8_t) (v >> 24);
        }

        std::uint32_t getWord (const std::uint8_t* in) noexcept
        {
            // The casts come before the shifts because a byte promoted to int could overflow when
            // shifted by 24.
            return (std::uint32_t) in[0] | (std::uint32_t) in[1] << 8 | (std::uint32_t) in[2] << 16 | (std::uint32_t) in[3] << 24;
        }

        /** Runs work (i) for i in [0, count) on up to every core; false when any call was. */
        template <typename Work>
        bool onAllCores (size_t count, Work&& work)
        {
            // Shared by all threads, hence atomic; an exception from work bypasses it and leaves
            // through parallelFor.
            std::atomic<bool> failed { false };

            // Once a call has failed, the rest are passed over.
            parallelFor ((int) count, [&] (int i)
            {
                if (! failed && ! work ((size_t) i))
                    failed = true;
            });

            return ! failed;
        }

        uLong adlerOf (uLong sum, const std::uint8_t* data, size_t size)
        {
            for (size_t done = 0; done < size;)
            {
                // adler32 takes a 32-bit length, so larger data is fed in steps of at most 1 GiB,
                // carrying the sum along.
                const auto step = std::min<size_t> (size - done, 1u << 30);
                sum = adler32 (sum, data + done, (uInt) step);
                done += step;
            }

            return sum;
        }

        /** Deflates one piece as raw deflate data; all but the last end on a byte boundary
            without the final-block mark, so the pieces can follow one another. No piece looks
            back into the one before, so each inflates on its own. */
        bool deflatePiece (const std::uint8_t* input, size_t inputSize, bool last, int level,
                           std::vector<std::uint8_t>& out)
        {
            z_stream stream {};

            // Negative window bits give raw deflate: compress writes the only header and checksum,
            // which cover all pieces together.
            if (deflateInit2 (&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return false;

            auto ok = true;
            // One deflate call must hold everything. The extra 16 bytes leave room for the empty
            // stored block that a sync flush appends.
            out.resize (deflateBound (&stream, (uLong) inputSize) + 16);
            stream.next_in = const_cast<Bytef*> (input);
            stream.avail_in = (uInt) inputSize;
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();

            // Only Z_FINISH ends in Z_STREAM_END; a sync flush that went well reports Z_OK.
            ok = ok && deflate (&stream, last ? Z_FINISH : Z_SYNC_FLUSH) == (last ? Z_STREAM_END : Z_OK)
                    && stream.avail_in == 0;

            // Cuts off the unused tail, since the vector's size is later both the copy length and
            // the index entry.
            out.resize (out.size() - stream.avail_out);
            deflateEnd (&stream);
            return ok;
        }

        std::uint32_t adler (const std::uint8_t* prefix, size_t prefixSize, const std::uint8_t* data, size_t dataSize)
        {
            return (std::uint32_t) adlerOf (adlerOf (adler32 (0L, Z_NULL, 0), prefix, prefixSize), data, dataSize);
        }
    }

    bool compress (const std::uint8_t* prefix, size_t prefixSize,
                   const std::uint8_t* data, size_t dataSize, int level, juce::MemoryBlock& output)
    {
        output.reset();

        // The first piece carries the prefix, so it is the one copied.
        const auto firstDataBytes = std::min (dataSize, pieceSize);
        std::vector<std::uint8_t> first (prefix, prefix + prefixSize);
        first.insert (first.end(), data, data + firstDataBytes);

        const auto rest = dataSize - firstDataBytes;
        // Rounds the rest up to whole pieces: 2.5 MiB of data leaves 1.5 MiB after the first,
        // giving 1 + 2 = 3 pieces. Empty data still gives one piece, which is also the last.
        const auto pieceCount = 1 + (rest + pieceSize - 1) / pieceSize;
        std::vector<std::vector<std::uint8_t>> pieces (pieceCount);

        const auto deflated = onAllCores (pieceCount, [&] (size_t i)
        {
            const auto last = i + 1 == pieceCount;

            if (i == 0)
                return deflatePiece (first.data(), first.size(), last, level, pieces[0]);

            // With 2.5 MiB of data, piece 2 starts at 2 MiB and takes the remaining 0.5 MiB.
            const auto start = firstDataBytes + (i - 1) * pieceSize;
            return deflatePiece (data + start, std::min (pieceSize, dataSize - start), last, level, pieces[i]);
        });

        if (! deflated)
            return false;

        // Three pieces need 2 + 4 + 24 + 8 = 38 bytes besides their deflate data.
        size_t total = zlibHeaderSize + checksumSize + pieceCount * indexEntrySize + indexTailSize;
        for (const auto& piece : pieces)
            total += piece.size();

        output.setSize (total, false);
        auto* out = static_cast<std::uint8_t*> (output.getData());

        // The header of a zlib stream with a 32 KiB window at the strongest level.
        *out++ = 0x78;
        *out++ = 0xda;

        for (const auto& piece : pieces)
        {
            std::copy (piece.begin(), piece.end(), out);
            out += piece.size();
        }

        // Covers prefix and data as one run of bytes. The zlib format wants it highest byte first,
        // unlike the words of the index.
        const auto sum = adler (prefix, prefixSize, data, dataSize);
        *out++ = (std::uint8_t) (sum >> 24);
        *out++ = (std::uint8_t) (sum >> 16);
        *out++ = (std::uint8_t) (sum >> 8);
        *out++ = (std::uint8_t) sum;

        for (size_t i = 0; i < pieceCount; ++i, out += indexEntrySize)
        {
            putWord (out, (std::uint32_t) pieces[i].size());
            // The first entry counts the prefix too, because that piece inflates to prefix and
            // data together.
            putWord (out + 4, (std::uint32_t) (i == 0 ? first.size() : std::min (pieceSize, dataSize - (firstDataBytes + (i - 1) * pieceSize))));
        }

        putWord (out, (std::uint32_t) pieceCount);
        putWord (out + 4, indexMark);
        return true;
    }

    std::vector<Piece> findPieces (const std::uint8_t* stream, size_t streamSize)
    {
        constexpr size_t framing = zlibHeaderSize + checksumSize + indexTailSize;

        // The length test must come first, or reading the mark could start before the block.
        if (streamSize < framing || getWord (stream + streamSize - 4) != indexMark)
            return {};

        const size_t count = getWord (stream + streamSize - indexTailSize);

        // Dividing bounds the count before anything is allocated or subtracted: a 30-byte block
        // has room for at most (30 - 14) / 8 = 2 entries.
        if (count == 0 || count > (streamSize - framing) / indexEntrySize)
            return {};

        const auto* entry = stream + streamSize - indexTailSize - count * indexEntrySize;
        std::vector<Piece> pieces (count);
        size_t offset = zlibHeaderSize;

        for (size_t i = 0; i < count; ++i, entry += indexEntrySize)
        {
            pieces[i].offset = offset;
            pieces[i].size = getWord (entry);
            pieces[i].inflatedSize = getWord (entry + 4);
            // The index stores no offsets; each one is the sum of the sizes before it.
            offset += pieces[i].size;

            // The count check above keeps this subtraction from wrapping below zero. A 10-byte
            // piece may claim at most 10320 inflated bytes.
            if (pieces[i].size == 0 || pieces[i].inflatedSize > pieces[i].size * maxInflateRatio
                 || offset > streamSize - checksumSize - count * indexEntrySize - indexTailSize)
                return {};
        }

        // The pieces, the checksum and the index fill the block exactly.
        if (offset + checksumSize + count * indexEntrySize + indexTailSize != streamSize)
            return {};

        return pieces;
    }

    bool inflatePiece (const std::uint8_t* stream, const Piece& piece, std::uint8_t* output)
    {
        z_stream z {};

        if (inflateInit2 (&z, -MAX_WBITS) != Z_OK)
            return false;

        z.next_in = const_cast<Bytef*> (stream + piece.offset);
        z.avail_in = (uInt) piece.size;
        z.next_out = output;
        // Caps what inflate can write at the piece's own place, so a neighbour being filled at the
        // same time stays untouched.
        z.avail_out = (uInt) piece.inflatedSize;

        // Every piece must use up its data and fill its place; only the last one ends the stream.
        const auto result = inflate (&z, Z_SYNC_FLUSH);
        // Pieces before the last carry no final block and so end in Z_OK. The two counts decide
        // whether the sizes were met exactly.
        const bool ok = (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR)
                     && z.avail_in == 0 && z.avail_out == 0;
        inflateEnd (&z);
        return ok;
    }

    bool inflatePieces (const std::uint8_t* stream, const std::vector<Piece>& pieces, size_t first, std::uint8_t* output)
    {
        std::vector<std::uint8_t*> places;

        // A place depends on all sizes before it, so they are worked out here, before the threads
        // start. Output begins with piece first, not piece 0; a first at or past the end does
        // nothing and returns true.
        for (size_t i = first; i < pieces.size(); ++i)
        {
            places.push_back (output);
            output += pieces[i].inflatedSize;
        }

        return onAllCores (places.size(), [&] (size_t k) { return inflatePiece (stream, pieces[first + k], places[k]); });
    }

    bool checksumMatches (const std::uint8_t* stream, const std::vector<Piece>& pieces,
                          const std::uint8_t* head, size_t headSize, const std::uint8_t* rest, size_t restSize)
    {
        // Head must be exactly the first piece, since the sums are taken per piece.
        if (pieces.empty() || pieces[0].inflatedSize != headSize)
            return false;

        // Each piece's sum on its own core, then joined in order.
        std::vector<const std::uint8_t*> places { head };
        size_t restTotal = 0;

        for (size_t i = 1; i < pieces.size(); ++i)
        {
            places.push_back (rest + restTotal);
            restTotal += pieces[i].inflatedSize;
        }

        // Checked before any byte of rest is read, as the places above come from the index alone.
        if (restTotal != restSize)
            return false;

        // Sized up front so that each thread stores into its own element.
        std::vector<uLong> sums (pieces.size());
        onAllCores (pieces.size(), [&] (size_t i)
        {
            sums[i] = adlerOf (adler32 (0L, Z_NULL, 0), places[i], pieces[i].inflatedSize);
            return true;
        });

        auto sum = sums[0];
        // Combining needs the length of the right-hand part, and the order matters: Adler-32
        // depends on byte positions.
        for (size_t i = 1; i < pieces.size(); ++i)
            sum = adler32_combine (sum, sums[i], (z_off_t) pieces[i].inflatedSize);

        // The checksum directly follows the last piece's deflate data.
        const auto* stored = stream + pieces.back().offset + pieces.back().size;
        return (std::uint32_t) sum == ((std::uint32_t) stored[0] << 24 | (std::uint32_t) stored[1] << 16
                                        | (std::uint32_t) stored[2] << 8 | (std::uint32_t) stored[3]);
    }
}
