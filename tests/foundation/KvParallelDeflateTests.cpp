#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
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

        const auto* b = static_cast<const std::uint8_t*> (compressed.getData());
        EXPECT_EQ ((b[0] << 8 | b[1]) % 31, 0) << "a valid zlib header";

        juce::MemoryInputStream source (compressed, false);
        juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryBlock back;
        inflater.readIntoMemoryBlock (back);

        ASSERT_EQ (back.getSize(), size + sizeof (prefix)) << size;
        EXPECT_EQ (std::memcmp (back.getData(), prefix, sizeof (prefix)), 0);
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

    std::unique_ptr<KvImageRgbaBytes, void (*) (KvImageRgbaBytes*)> back (KvImageRgbaBytes::loadFromPropertySet (set, "ORIG_IMAGE"),
                                                                         [] (KvImageRgbaBytes* p) { if (p != nullptr) p->release(); });
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getWidth(), 1500);
    EXPECT_EQ (std::memcmp (back->getPixels(), picture.getPixels(), picture.getNumBytes()), 0);
}
