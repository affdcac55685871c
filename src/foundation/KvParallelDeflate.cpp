#include "foundation/KvParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace KvParallelDeflate
{
    namespace
    {
        constexpr size_t pieceSize = 1u << 20;
        constexpr size_t windowSize = 32u << 10;

        /** Deflates one piece as raw deflate data; all but the last end on a byte boundary
            without the final-block mark, so the pieces can follow one another. */
        bool deflatePiece (const std::uint8_t* dictionary, size_t dictionarySize,
                           const std::uint8_t* input, size_t inputSize, bool last, int level,
                           std::vector<std::uint8_t>& out)
        {
            z_stream stream {};

            if (deflateInit2 (&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return false;

            auto ok = dictionarySize == 0
                   || deflateSetDictionary (&stream, dictionary, (uInt) dictionarySize) == Z_OK;

            out.resize (deflateBound (&stream, (uLong) inputSize) + 16);
            stream.next_in = const_cast<Bytef*> (input);
            stream.avail_in = (uInt) inputSize;
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();

            ok = ok && deflate (&stream, last ? Z_FINISH : Z_SYNC_FLUSH) == (last ? Z_STREAM_END : Z_OK)
                    && stream.avail_in == 0;

            out.resize (out.size() - stream.avail_out);
            deflateEnd (&stream);
            return ok;
        }

        std::uint32_t adler (const std::uint8_t* prefix, size_t prefixSize, const std::uint8_t* data, size_t dataSize)
        {
            auto sum = adler32 (0L, Z_NULL, 0);
            sum = adler32 (sum, prefix, (uInt) prefixSize);

            for (size_t done = 0; done < dataSize;)
            {
                const auto step = std::min<size_t> (dataSize - done, 1u << 30);
                sum = adler32 (sum, data + done, (uInt) step);
                done += step;
            }

            return (std::uint32_t) sum;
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
        const auto pieceCount = 1 + (rest + pieceSize - 1) / pieceSize;
        std::vector<std::vector<std::uint8_t>> pieces (pieceCount);
        std::atomic<size_t> next { 0 };
        std::atomic<bool> failed { false };

        auto work = [&]
        {
            for (size_t i; (i = next++) < pieceCount && ! failed;)
            {
                const auto last = i + 1 == pieceCount;
                bool ok;

                if (i == 0)
                {
                    ok = deflatePiece (nullptr, 0, first.data(), first.size(), last, level, pieces[0]);
                }
                else
                {
                    const auto start = firstDataBytes + (i - 1) * pieceSize;
                    const auto size = std::min (pieceSize, dataSize - start);
                    const auto window = std::min (windowSize, start);
                    ok = deflatePiece (data + start - window, window, data + start, size, last, level, pieces[i]);
                }

                if (! ok)
                    failed = true;
            }
        };

        const auto threadCount = std::min<size_t> (pieceCount, std::max (1u, std::thread::hardware_concurrency()));
        std::vector<std::thread> threads;

        for (size_t t = 1; t < threadCount; ++t)
            threads.emplace_back (work);

        work();

        for (auto& thread : threads)
            thread.join();

        if (failed)
            return false;

        size_t total = 2 + 4;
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

        const auto sum = adler (prefix, prefixSize, data, dataSize);
        *out++ = (std::uint8_t) (sum >> 24);
        *out++ = (std::uint8_t) (sum >> 16);
        *out++ = (std::uint8_t) (sum >> 8);
        *out++ = (std::uint8_t) sum;
        return true;
    }
}
