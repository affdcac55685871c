#include "foundation/KvImageStoredForm.h"
#include "foundation/KvParallelDeflate.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvMemoryBlockText.h"

namespace KvImageStoredForm
{
    namespace
    {
        constexpr int compressionLevel = 9;
        const juce::String dataSuffix ("_data");
        constexpr size_t headSize = 5;     // the swap flag and the two sides

        void reverseGroupsOfFour (std::uint8_t* p, size_t groups) noexcept
        {
            for (size_t i = 0; i < groups; ++i, p += 4)
            {
                std::swap (p[0], p[3]);
                std::swap (p[1], p[2]);
            }
        }

        /** Reads a stream with a piece index on all cores, straight into the picture. False,
            leaving the content to be reset, when the stream has no index or any piece, size or
            checksum does not check out: the one-pass reader then decides what the stream holds. */
        bool readIndexed (const std::uint8_t* stream, size_t streamSize, int bytesPerPixel, Content& content)
        {
            const auto pieces = KvParallelDeflate::findPieces (stream, streamSize);

            if (pieces.empty() || pieces[0].inflatedSize < headSize)
                return false;

            std::vector<std::uint8_t> first (pieces[0].inflatedSize);

            if (! KvParallelDeflate::inflatePiece (stream, pieces[0], first.data()))
                return false;

            const auto width = (int) (std::int16_t) (std::uint16_t) (first[1] | (first[2] << 8));
            const auto height = (int) (std::int16_t) (std::uint16_t) (first[3] | (first[4] << 8));

            if (width <= 0 || height <= 0)
                return false;

            const auto numBytes = (size_t) width * (size_t) height * (size_t) bytesPerPixel;
            const auto firstBytes = first.size() - headSize;
            size_t restBytes = 0;

            for (size_t i = 1; i < pieces.size(); ++i)
                restBytes += pieces[i].inflatedSize;

            if (firstBytes + restBytes != numBytes)
                return false;

            // Every byte is written below, so the picture needs no zeroing.
            content.bytes.reset (static_cast<std::uint8_t*> (std::malloc (std::max<size_t> (numBytes, 1))));
            if (content.bytes == nullptr)
                throw std::bad_alloc();

            auto* pixels = content.bytes.get();
            std::copy (first.begin() + (std::ptrdiff_t) headSize, first.end(), pixels);

            if (! KvParallelDeflate::inflatePieces (stream, pieces, 1, pixels + firstBytes)
                 || ! KvParallelDeflate::checksumMatches (stream, pieces, first.data(), first.size(), pixels + firstBytes, restBytes))
                return false;

            if (first[0] != 0)
                reverseGroupsOfFour (pixels, numBytes / 4);

            content.width = width;
            content.height = height;
            return true;
        }
    }

    juce::String entryName (const juce::String& key)
    {
        return key + dataSuffix;
    }

    bool writeSize (juce::OutputStream& out, int width, int height)
    {
        return out.writeShort ((short) width) && out.writeShort ((short) height);
    }

    int readSide (juce::InputStream& in)
    {
        std::uint8_t bytes[2];
        if (in.read (bytes, 2) != 2)
            return 0;
        return (int) (std::int16_t) (std::uint16_t) (bytes[0] | (bytes[1] << 8));
    }

    size_t readPixels (juce::InputStream& in, std::uint8_t* bytes, size_t numBytes)
    {
        constexpr size_t chunk = 1 << 20;
        size_t done = 0;

        while (done < numBytes)
        {
            const auto wanted = (int) std::min (chunk, numBytes - done);
            const auto got = in.read (bytes + done, wanted);
            if (got <= 0)
                break;
            done += (size_t) got;
        }

        return done;
    }

    bool write (juce::PropertySet& set, const juce::String& key,
                int width, int height, const std::uint8_t* bytes, size_t numBytes)
    {
        if (width < 0 || height < 0 || width > KvImageRgbaBytes::maxStoredSide || height > KvImageRgbaBytes::maxStoredSide)
            return false;

        // Large pictures (a canvas is up to 96 MB) are compressed on all cores.
        if (numBytes >= KvParallelDeflate::minimumParallelBytes)
        {
            juce::MemoryOutputStream head;

            if (head.writeByte (0) && writeSize (head, width, height))
            {
                juce::MemoryBlock block;

                if (KvParallelDeflate::compress (static_cast<const std::uint8_t*> (head.getData()), head.getDataSize(),
                                                 bytes, numBytes, compressionLevel, block))
                {
                    set.setValue (entryName (key), KvMemoryBlockText::encode (block));
                    return true;
                }
            }
        }

        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zipper (compressed, compressionLevel);
            const bool written = zipper.writeByte (0)
                              && writeSize (zipper, width, height)
                              && (numBytes == 0 || zipper.write (bytes, numBytes));
            zipper.flush();
            if (! written)
                return false;
        }

        set.setValue (entryName (key), KvMemoryBlockText::encode (compressed.getMemoryBlock()));
        return true;
    }

    std::optional<Sides> readSize (const juce::PropertySet& set, const juce::String& key)
    {
        juce::MemoryBlock block;

        if (! KvMemoryBlockText::decode (set.getValue (entryName (key)), block) || block.isEmpty())
            return std::nullopt;

        juce::MemoryInputStream source (block, false);
        juce::GZIPDecompressorInputStream in (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        std::uint8_t flag = 0;

        if (in.read (&flag, 1) != 1)
            return std::nullopt;

        const auto width = readSide (in);
        const auto height = readSide (in);

        if (in.getPosition() != (juce::int64) headSize)
            return std::nullopt;

        return Sides { width, height };
    }

    bool read (const juce::PropertySet& set, const juce::String& key, int bytesPerPixel, Content& content)
    {
        content = Content();
        const auto text = set.getValue (entryName (key));
        if (text.isEmpty())
            return false;

        juce::MemoryBlock block;
        if (! KvMemoryBlockText::decode (text, block))
            return false;

        if (readIndexed (static_cast<const std::uint8_t*> (block.getData()), block.getSize(), bytesPerPixel, content))
            return true;

        // Streams without the piece index (or whose pieces do not check out) inflate in one pass.
        content = Content();
        juce::MemoryInputStream source (block, false);
        juce::GZIPDecompressorInputStream in (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

        std::uint8_t flag = 0;
        if (in.read (&flag, 1) != 1)
            return false;

        const auto width = readSide (in);
        const auto height = width != 0 ? readSide (in) : 0;
        if (width < 0 || height < 0)
            return false;

        if (width == 0 || height == 0)
            return true;

        const auto numBytes = (size_t) width * (size_t) height * (size_t) bytesPerPixel;

        // Deflate grows its data at most 1032-fold: a picture larger than that could be
        // is damaged, and is refused before anything is allocated for it.
        if (numBytes > block.getSize() * maxDeflateRatio)
            return false;

        // Zeroed by calloc: a short stream leaves the rest zero without touching the
        // pages, so a small file claiming a huge picture costs address space, not memory.
        content.bytes.reset (static_cast<std::uint8_t*> (std::calloc (numBytes, 1)));
        if (content.bytes == nullptr)
            throw std::bad_alloc();
        const auto bytesRead = readPixels (in, content.bytes.get(), numBytes);

        // Reversed zeros stay zeros: only what the stream delivered is swapped, so the
        // untouched pages of a short stream stay untouched.
        if (flag != 0)
            reverseGroupsOfFour (content.bytes.get(), std::min (numBytes / 4, (bytesRead + 3) / 4));

        content.width = width;
        content.height = height;
        return true;
    }
}
