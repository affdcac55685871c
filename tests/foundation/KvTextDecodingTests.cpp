/*
 * Checks the decoding of bytes that may not be valid UTF-8. Valid text has to come back unchanged,
 * and malformed parts turn into U+FFFD while the text around them is kept. The validity check is
 * tried on raw bytes and on framework strings, and must agree with what the decoder does.
 */
#include <gtest/gtest.h>

#include "foundation/KvTextDecoding.h"

#include <string>

namespace
{
    const std::string fffd = "\xef\xbf\xbd";

    std::string decoded (const std::string& bytes)
    {
        return stringFromUntrustedUtf8 (bytes.data(), bytes.size()).toStdString();
    }
}

TEST (KvTextDecoding, ValidTextComesBackByteForByte)
{
    // Several cases sit at the limits of a sequence length: U+07FF is the last character in two
    // bytes and U+0800 the first in three.
    const std::string cases[] = {
        "", "plain ascii", "caf\xc3\xa9", "\xe2\x82\xac 20", "\xf0\x9f\x98\x80",
        "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
        "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "<a b=\"\xe6\x97\xa5\xe6\x9c\xac\"/>",
    };

    for (const auto& text : cases)
    {
        EXPECT_TRUE (isValidUtf8 (text.data(), text.size())) << text;
        EXPECT_EQ (decoded (text), text);
    }
}

TEST (KvTextDecoding, MalformedSequencesBecomeReplacementCharacters)
{
    struct Case { std::string bytes, expected; };
    // A valid start that is cut off becomes one replacement, so e2 82 gives one. Bytes that cannot
    // belong together are replaced singly: 9f may not follow e0, so e0 9f bf gives three. Some
    // literals are split because a hex escape would also swallow a following 0, b or A.
    const Case cases[] = {
        { "M \xff" "0",              "M " + fffd + "0" },          // a byte never used in UTF-8
        { "a\x80" "b",               "a" + fffd + "b" },           // stray continuation byte
        { "\xc0\xaf",                fffd + fffd },                // overlong '/'
        { "\xc1\xbf",                fffd + fffd },
        { "\xe0\x9f\xbf",            fffd + fffd + fffd },         // overlong three-byte form
        { "\xed\xa0\x80",            fffd + fffd + fffd },         // a surrogate
        { "\xf4\x90\x80\x80",        fffd + fffd + fffd + fffd },  // beyond U+10FFFF
        { "\xf5\x80\x80\x80",        fffd + fffd + fffd + fffd },
        { "ok\xe2\x82",              "ok" + fffd },                // cut off at the end: one replacement
        { "\xf0\x9f\x98",            fffd },
        { "\xe2\x82" "A",            fffd + "A" },                 // cut off before an ASCII byte
        { "\xc3",                    fffd },
        { "x\xc3\xa9\xff\xc3\xa9",   "x\xc3\xa9" + fffd + "\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (isValidUtf8 (c.bytes.data(), c.bytes.size())) << testing::PrintToString (c.bytes);
        const auto text = stringFromUntrustedUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text.toStdString(), c.expected) << testing::PrintToString (c.bytes);
        // Replacement characters are themselves valid, so decoded text passes the check.
        EXPECT_TRUE (isValidUtf8 (text));

        // The framework keeps the bytes as they are; the check must still see them.
        const auto raw = juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size());
        EXPECT_FALSE (isValidUtf8 (raw)) << testing::PrintToString (c.bytes);
    }
}

TEST (KvTextDecoding, TextEndsAtTheFirstZeroByte)
{
    // The explicit length of 13 keeps the zero byte and what follows it. The bad byte after the
    // zero leaves no replacement character behind.
    const std::string bytes ("before\0after\xff", 13);
    EXPECT_EQ (decoded (bytes), "before");
    // A null pointer gives an empty string, even with a length other than zero.
    EXPECT_EQ (stringFromUntrustedUtf8 (nullptr, 10), juce::String());
}
