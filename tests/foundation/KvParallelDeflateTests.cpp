/*
 * Checks a zlib stream built from pieces that can be inflated on their own, and the pictures
 * stored in that form. compress puts a short prefix and the data into one stream and leaves an
 * index at the end of the block; findPieces reads that index, inflatePieces unpacks by it and
 * checksumMatches confirms the bytes. A block without a valid index has no pieces, and its picture
 * is read in one pass instead. The picture tests compare what is read with the original pixels or
 * with the output of a one-pass inflater.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvParallelDeflate.h"
#include "foundation/KvPropertySet.h"

#include <memory>

TEST (KvParallelDeflate, ProducesOneZlibStreamThatInflatesToTheInput)
{
    juce::Random random (5);

    for (size_t size : { (size_t) 0, (size_t) 1000, (size_t) (1u << 20), (size_t) (5u << 20) + 12345 })
    {
        std::vector<std::uint8_t> data (size);

        // Runs and noise, with repeats further back than one piece.
        for (size_t i = 0; i < size; ++i)
            data[i] = (std::uint8_t) ((i / 64) % 7 == 0 ? random.nextInt (256) : (i % 251));

        const std::uint8_t prefix[] = { 0, 0x2c, 0x01, 0xc8, 0x00 };
        juce::MemoryBlock compressed;
        ASSERT_TRUE (KvParallelDeflate::compress (prefix, sizeof (prefix), data.data(), size, 9, compressed));

        // The first two bytes, read as one number with the high byte first, must be a multiple of
        // 31 in a zlib stream.
        const auto* b = static_cast<const std::uint8_t*> (compressed.getData());
        EXPECT_EQ ((b[0] << 8 | b[1]) % 31, 0) << "a valid zlib header";

        juce::MemoryInputStream source (compressed, false);
        juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryBlock back;
        inflater.readIntoMemoryBlock (back);

        ASSERT_EQ (back.getSize(), size + sizeof (prefix)) << size;
        EXPECT_EQ (std::memcmp (back.getData(), prefix, sizeof (prefix)), 0);
        // An empty vector may give a null pointer, which memcmp must not get even for a length of
        // 0, so size 0 is settled first.
        EXPECT_TRUE (size == 0 || std::memcmp (static_cast<const char*> (back.getData()) + sizeof (prefix), data.data(), size) == 0) << size;
        EXPECT_TRUE (inflater.isExhausted());
    }
}

TEST (KvParallelDeflate, ALargePictureSurvivesItsStoredForm)
{
    KvImageRgbaBytes picture (1500, 1000);   // 6 MB: compressed on all cores

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixel (x, y, 0xffu | (std::uint32_t) (x & 0xff) << 8 | (std::uint32_t) ((x ^ y) & 0xff) << 16);

    KvPropertySet set;
    ASSERT_TRUE (picture.save (set, "ORIG_IMAGE"));

    // The loaded picture is handed back with release() instead of delete, also when one of the
    // assertions below leaves the test early.
    std::unique_ptr<KvImageRgbaBytes, void (*) (KvImageRgbaBytes*)> back (KvImageRgbaBytes::loadFromPropertySet (set, "ORIG_IMAGE"),
                                                                         [] (KvImageRgbaBytes* p) { if (p != nullptr) p->release(); });
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getWidth(), 1500);
    EXPECT_EQ (std::memcmp (back->getPixels(), picture.getPixels(), picture.getNumBytes()), 0);
}

namespace
{
    /** What a one-pass inflater (the reader before the piece index) makes of a stored picture:
        the head and as many pixel bytes as the stream gives, the rest zero. */
    std::vector<std::uint8_t> inflatedInOnePass (const juce::MemoryBlock& block, size_t pixelBytes)
    {
        juce::MemoryInputStream source (block, false);
        juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        // Five head bytes come before the pixels. Starting from zeros gives a stream that breaks
        // off a defined remainder to compare.
        std::vector<std::uint8_t> bytes (5 + pixelBytes, 0);
        KvImageStoredForm::readPixels (inflater, bytes.data(), bytes.size());
        return bytes;
    }

    /** The picture of the stored fixture: 1100 x 1000 ARGB in 4 x 4 steps, large enough to be cut in pieces. */
    KvImageRgbaBytes steppedPicture()
    {
        // 1100 x 1000 x 4 = 4400000 bytes. The pattern has to stay as it is, because the stored
        // fixture is compared with it.
        KvImageRgbaBytes picture (1100, 1000);

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixel (x, y, 0xffu | (std::uint32_t) ((x / 4) & 0xff) << 8 | (std::uint32_t) ((y / 4) & 0xff) << 16);

        return picture;
    }

    bool readsAs (const juce::MemoryBlock& block, const KvImageRgbaBytes& picture)
    {
        juce::PropertySet set;
        set.setValue (KvImageStoredForm::entryName ("ORIG_IMAGE"), KvMemoryBlockText::encode (block));
        KvImageStoredForm::Content content;

        // The sizes are compared first, so memcmp runs only when the content has the picture's
        // dimensions.
        return KvImageStoredForm::read (set, "ORIG_IMAGE", 4, content) && content.width == picture.getWidth()
            && content.height == picture.getHeight()
            && std::memcmp (content.bytes.get(), picture.getPixels(), picture.getNumBytes()) == 0;
    }

    // Saves the picture and turns the stored text back into the binary stream, so tests can look
    // at its pieces or damage single bytes. The block stays empty if saving fails.
    juce::MemoryBlock storedBlock (const KvImageRgbaBytes& picture)
    {
        KvPropertySet set;
        juce::MemoryBlock block;

        if (picture.save (set, "ORIG_IMAGE"))
            KvMemoryBlockText::decode (set.getValue (KvImageStoredForm::entryName ("ORIG_IMAGE")), block);

        return block;
    }
}

TEST (KvParallelDeflate, PiecesInflateOnTheirOwnToTheInput)
{
    juce::Random random (9);

    for (size_t size : { (size_t) 0, (size_t) (1u << 20) - 5, (size_t) (1u << 20), (size_t) (1u << 20) + 1, (size_t) (5u << 20) + 12345 })
    {
        std::vector<std::uint8_t> data (size);

        for (size_t i = 0; i < size; ++i)
            data[i] = (std::uint8_t) ((i / 64) % 7 == 0 ? random.nextInt (256) : (i % 251));

        const std::uint8_t prefix[] = { 1, 2, 3 };
        juce::MemoryBlock compressed;
        ASSERT_TRUE (KvParallelDeflate::compress (prefix, sizeof (prefix), data.data(), size, 9, compressed));

        const auto* stream = static_cast<const std::uint8_t*> (compressed.getData());
        const auto pieces = KvParallelDeflate::findPieces (stream, compressed.getSize());
        // The first piece takes up to 1 MiB of data on top of the prefix, each further one up to 1
        // MiB, and the added (1u << 20) - 1 rounds up. One byte over 1 MiB gives 1 + 1048576 /
        // 1048576 = 2 pieces, and 5 MiB + 12345 gives 6. Size 0 needs the separate branch, as the
        // unsigned sum would wrap around.
        ASSERT_EQ (pieces.size(), size <= (1u << 20) ? 1u : 1u + (size - (1u << 20) + (1u << 20) - 1) / (1u << 20)) << size;

        std::vector<std::uint8_t> back;
        for (const auto& piece : pieces)
            back.resize (back.size() + piece.inflatedSize);

        ASSERT_EQ (back.size(), size + sizeof (prefix));
        ASSERT_TRUE (KvParallelDeflate::inflatePieces (stream, pieces, 0, back.data())) << size;
        EXPECT_EQ (std::memcmp (back.data(), prefix, sizeof (prefix)), 0);
        EXPECT_TRUE (size == 0 || std::memcmp (back.data() + sizeof (prefix), data.data(), size) == 0) << size;

        const auto headSize = pieces[0].inflatedSize;
        // The checksum covers prefix and data together but accepts them in two buffers. Here they
        // are split after the first piece, and with a single piece the second part is empty.
        EXPECT_TRUE (KvParallelDeflate::checksumMatches (stream, pieces, back.data(), headSize,
                                                         back.data() + headSize, back.size() - headSize)) << size;
    }
}

TEST (KvParallelDeflate, AStreamWithoutTheIndexOrWithADamagedOneHasNoPieces)
{
    std::vector<std::uint8_t> data (3u << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (std::uint8_t) (i * 7 / 3);

    juce::MemoryBlock good;
    ASSERT_TRUE (KvParallelDeflate::compress (nullptr, 0, data.data(), data.size(), 6, good));
    const auto pieces = KvParallelDeflate::findPieces (static_cast<const std::uint8_t*> (good.getData()), good.getSize());
    // The cases below use pieces[2], so the test cannot go on with fewer.
    ASSERT_EQ (pieces.size(), 3u);

    // Offsets from the end of the block: the mark, the count, the last entry's sizes.
    struct Case { const char* what; size_t fromEnd; std::uint32_t value; bool keepsPieces; };
    // Each case overwrites one four-byte field of the index. The count has to agree with the
    // entries present, and the deflated size has to be exact to the byte. The inflated size is
    // held against a limit: deflate expands at most 1032 to 1, so 1032 times the deflated size is
    // still accepted and one byte more is refused.
    const Case cases[] {
        { "the same count", 8, 3, true },
        { "no mark", 4, 0x12345678, false },
        { "a count of 0", 8, 0, false },
        { "one piece too many", 8, 4, false },
        { "a count past the block", 8, 0x7fffffff, false },
        { "a deflated size one short", 16, (std::uint32_t) pieces[2].size - 1, false },
        { "a deflated size one long", 16, (std::uint32_t) pieces[2].size + 1, false },
        { "an inflated size at the ratio limit", 12, (std::uint32_t) pieces[2].size * 1032, true },
        { "an inflated size past it", 12, (std::uint32_t) pieces[2].size * 1032 + 1, false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock block (good);
        auto* end = static_cast<std::uint8_t*> (block.getData()) + block.getSize();

        // Writes the value with its lowest byte first. The offset is made signed before it is
        // negated, since a negated size_t would wrap to a huge index.
        for (int k = 0; k < 4; ++k)
            end[-(std::ptrdiff_t) c.fromEnd + k] = (std::uint8_t) (c.value >> (8 * k));

        EXPECT_EQ (! KvParallelDeflate::findPieces (static_cast<const std::uint8_t*> (block.getData()), block.getSize()).empty(),
                   c.keepsPieces) << c.what;
    }

    // Cut short, the index is gone; a one-byte stream or none has nothing to find.
    EXPECT_TRUE (KvParallelDeflate::findPieces (static_cast<const std::uint8_t*> (good.getData()), good.getSize() - 1).empty());
    const std::uint8_t one = 0x78;
    EXPECT_TRUE (KvParallelDeflate::findPieces (&one, 1).empty());
}

TEST (KvParallelDeflate, PicturesStoredBeforeThePieceIndexStillOpen)
{
    // Written by the one-stream form whose pieces each looked back into the one before.
    juce::MemoryBlock stored;
    ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR "/foundation/picture-1100x1000-before-piece-index.zlib").loadFileAsData (stored));
    // Finding no pieces here shows that the picture check below goes through the one-pass way of
    // reading.
    EXPECT_TRUE (KvParallelDeflate::findPieces (static_cast<const std::uint8_t*> (stored.getData()), stored.getSize()).empty());
    EXPECT_TRUE (readsAs (stored, steppedPicture()));
}

TEST (KvParallelDeflate, PicturesStoredWithThePieceIndexOpenInAOnePassReaderAndWhenDamaged)
{
    const auto picture = steppedPicture();
    const auto block = storedBlock (picture);
    const auto* stream = static_cast<const std::uint8_t*> (block.getData());
    const auto pieces = KvParallelDeflate::findPieces (stream, block.getSize());
    ASSERT_GT (pieces.size(), 2u);
    EXPECT_TRUE (readsAs (block, picture));

    // The pieces are read by the index alone: a spoilt stream head stops a one-pass inflater at once, not them.
    juce::MemoryBlock headless (block);
    static_cast<std::uint8_t*> (headless.getData())[0] = 0;
    EXPECT_TRUE (readsAs (headless, picture));
    // 5 head bytes and 16 pixel bytes make 21, and all stay zero because the inflater gets nothing
    // out of the stream. The picture read just above can therefore only have come through the
    // index.
    EXPECT_EQ (inflatedInOnePass (headless, 16), std::vector<std::uint8_t> (21, 0));

    // A one-pass inflater (the reader before the index) stops at the checksum and reads the same picture.
    const auto onePass = inflatedInOnePass (block, picture.getNumBytes());
    EXPECT_EQ (std::memcmp (onePass.data() + 5, picture.getPixels(), picture.getNumBytes()), 0);

    // Damage inside a middle piece: the picture reads as the one-pass reader reads it, not from the index.
    for (size_t at : { pieces[1].offset + pieces[1].size / 2, pieces[2].offset + 3, pieces.back().offset + pieces.back().size })
    {
        juce::MemoryBlock damaged (block);
        static_cast<std::uint8_t*> (damaged.getData())[at] ^= 0x5a;

        juce::PropertySet set;
        set.setValue (KvImageStoredForm::entryName ("P"), KvMemoryBlockText::encode (damaged));
        KvImageStoredForm::Content content;
        const auto expected = inflatedInOnePass (damaged, picture.getNumBytes());

        // Reading may also refuse the damaged block. If it does give a picture, its bytes must be
        // those of the one-pass inflater, with zeros where that one stopped.
        if (KvImageStoredForm::read (set, "P", 4, content) && content.bytes != nullptr)
        {
            ASSERT_EQ (content.width, picture.getWidth()) << at;
            std::vector<std::uint8_t> swapped (expected.begin() + 5, expected.end());

            // The stored form keeps pixels reversed when its flag says so.
            if (expected[0] != 0)
                for (size_t i = 0; i + 3 < swapped.size(); i += 4)
                {
                    // Reverses the four bytes of a pixel, so 1 2 3 4 becomes 4 3 2 1, to match the
                    // order in which read hands them out.
                    std::swap (swapped[i], swapped[i + 3]);
                    std::swap (swapped[i + 1], swapped[i + 2]);
                }

            EXPECT_EQ (std::memcmp (content.bytes.get(), swapped.data(), swapped.size()), 0) << at;
        }
    }
}
