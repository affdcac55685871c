/*
 * Checks that KvMemoryBlockText writes the same text as JUCE's own MemoryBlock encoding, reads
 * that text back, and refuses text that is too short or has foreign characters.
 */
#include <gtest/gtest.h>

#include "foundation/KvMemoryBlockText.h"

TEST (KvMemoryBlockText, MatchesTheFrameworkFormBothWaysForEverySizeRemainder)
{
    juce::Random random (11);

    // Three bytes fill four characters of six bits, so 0 to 8 meets each remainder more than once.
    for (size_t size : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 31, 32, 33, 1000, 65537 })
    {
        juce::MemoryBlock block (size);

        for (size_t i = 0; i < size; ++i)
            static_cast<std::uint8_t*> (block.getData())[i] = (std::uint8_t) random.nextInt (256);

        const auto text = KvMemoryBlockText::encode (block);
        EXPECT_EQ (text, block.toBase64Encoding()) << size;

        juce::MemoryBlock back;
        ASSERT_TRUE (KvMemoryBlockText::decode (block.toBase64Encoding(), back)) << size;
        ASSERT_EQ (back.getSize(), size);
        EXPECT_TRUE (size == 0 || std::memcmp (back.getData(), block.getData(), size) == 0) << size;
    }
}

TEST (KvMemoryBlockText, RefusesForeignAndMissingCharacters)
{
    juce::MemoryBlock block;
    EXPECT_FALSE (KvMemoryBlockText::decode ("3.ABC", block));      // four characters needed
    EXPECT_FALSE (KvMemoryBlockText::decode ("3.ABC/", block));     // '/' is not in the alphabet
    // The accented letter is one character but two bytes, so counting bytes would find the four
    // that are needed.
    EXPECT_FALSE (KvMemoryBlockText::decode (juce::String::fromUTF8 ("3.AB\xc3\xa9"), block));
    EXPECT_TRUE (KvMemoryBlockText::decode ("3.ABCD", block));
    EXPECT_EQ (block.getSize(), 3u);
}
