/*
 * Pins the path from raw device bytes to usable values: fromDeviceBytes makes valid text of them,
 * label cuts text down for display, and parseJson turns text into a var or refuses it. A refusal
 * must leave the result void, so a caller cannot go on with an older value. The tests share no
 * state, and the last one sends stored replies through decoding and parsing together.
 */
#include "laser/transport/VeltraDeviceText.h"

#include <gtest/gtest.h>

namespace
{
TEST (VeltraDeviceText, RepairsWhatIsNotUtf8)
{
    // The three bytes encode U+FFFD, the replacement character.
    const juce::String bad = juce::String::fromUTF8 ("\xef\xbf\xbd");
    struct Case { std::string bytes; juce::String expected; };
    // Each offending byte gets its own replacement: the three bytes of an overlong form give
    // three, and a sequence cut after two bytes gives two. The literal "a\xff" "b" is split
    // because the hex escape would otherwise take in the b, and the row with a NUL passes its
    // length so that the string does not stop there.
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
        { "\xf0\x9f\x94\xa5", juce::String::fromUTF8 ("\xf0\x9f\x94\xa5") },
        { "a\xff" "b", "a" + bad + "b" },
        { "\xc0\xaf", bad + bad },                              // overlong "/"
        { "\xe0\x80\xaf", bad + bad + bad },                    // overlong, three bytes
        { "\xed\xa0\x80", bad + bad + bad },                    // a surrogate
        { "\xf4\x90\x80\x80", bad + bad + bad + bad },          // past U+10FFFF
        { "ab\xe2\x82", "ab" + bad + bad },                     // cut short
        { std::string ("a\0b", 3), "a" + bad + "b" },           // NUL never ends the text early
    };
    for (const auto& c : cases)
    {
        const auto text = VeltraDeviceText::fromDeviceBytes (c.bytes);
        EXPECT_EQ (text, c.expected) << c.bytes;
        // Checked apart from the expected text: the result must be valid UTF-8 whatever the input
        // was.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    }
}

TEST (VeltraDeviceText, ReducesLabelsToTheAllowedCharacters)
{
    EXPECT_EQ (VeltraDeviceText::label ("Falcon A1C (v2)/x_y-z.1"), "Falcon A1C (v2)/x_y-z.1");
    // Colon, semicolon, angle brackets, quote, accented letter and tab are dropped, not replaced,
    // so the letters close up.
    EXPECT_EQ (VeltraDeviceText::label (juce::String::fromUTF8 ("a:b;c<d>\"e\xc3\xa9\tf")), "abcdef");
    // One character over the limit of 120 is cut off, not refused.
    EXPECT_EQ (VeltraDeviceText::label (juce::String::repeatedString ("x", 121)).length(), 120);
}

TEST (VeltraDeviceText, RefusesJsonNestedTooDeep)
{
    juce::var result;
    // 32 levels are the deepest nesting accepted; 33 are refused.
    EXPECT_TRUE (VeltraDeviceText::parseJson (juce::String::repeatedString ("[", 32) + juce::String::repeatedString ("]", 32), result));
    EXPECT_FALSE (VeltraDeviceText::parseJson (juce::String::repeatedString ("[", 33) + juce::String::repeatedString ("]", 33), result));
    // The accepted text before left an array in result, so this shows that a refusal clears it.
    EXPECT_TRUE (result.isVoid());
    // Closing brackets hidden from the count cannot buy depth.
    EXPECT_FALSE (VeltraDeviceText::parseJson ("]]]]" + juce::String::repeatedString ("[", 40), result));
    // The escaped quote does not end the string, so the brackets after it are still text; the real
    // nesting is two levels.
    EXPECT_TRUE (VeltraDeviceText::parseJson (R"({"a":"[[[[\"[[[","b":[1]})", result));
    EXPECT_FALSE (VeltraDeviceText::parseJson ("{\"a\":", result));
}

TEST (VeltraDeviceText, ReadsNumbersOfAnyLengthAndRefusesWhatIsNotJson)
{
    struct Case { const char* text; bool parses; };
    // A tiny exponent such as 1.5E-9999 is accepted, while one too large for a double is refused.
    // Digits and exponents inside strings or names are plain text and do not count. The literals
    // with raw bytes are split so that the digit 8 is not read as part of the hex escape.
    const Case cases[] = {
        { R"({"a":1e300})", true },        { R"({"a":1.5E-9999})", true },  { R"({"a":-1.7e308})", true },
        // Past the range of a double: no device means infinity.
        { R"({"a":2.5e+1234})", false },   { R"({"a":[1e+12345]})", false }, { R"({"a":-1E88888888888})", false },
        { R"({"a":99999999999999999999999999999999})", true },
        { R"({"a":-99999999999999999999999999999999})", true },
        { R"({"e":"1e99999"})", true },    { R"({"a":1e300,"e12345":2})", true },
        // A minus sign before a quoted run of digits hid them from the old digit guard.
        { R"({"a":-"99999999999999999999999999999999"})", false },
        { R"({"a":-"1"})", false },        { R"({"a":--1})", false },       { R"({"a":-})", false },
        { R"({'a':1})", false },           { R"({"a":01})", false },        { R"({"a":1,})", false },
        { "{\"a\":-\xfc" "8888888888888888880}", false },
        { "{\"a\":-\xef\xbf\xbd" "888888888888888880}", false },
        { "{\"\xc3\xa9\":\"\xc3\xa9\"}", true },
    };

    for (const auto& c : cases)
    {
        juce::var result;
        EXPECT_EQ (VeltraDeviceText::parseJson (juce::String::fromUTF8 (c.text), result), c.parses) << c.text;
        // Void exactly when refused, so no accepted row may be a bare null.
        EXPECT_EQ (result.isVoid(), ! c.parses) << c.text;
    }
}

TEST (VeltraDeviceText, KeepsTheKindsOfValues)
{
    juce::var result;
    ASSERT_TRUE (VeltraDeviceText::parseJson (R"({"i":7,"big":5000000000,"huge":18446744073709551615,"f":0.5,)"
                                              R"("t":true,"s":"caf\u00e9","n":null,"list":[1,"x"],"":3})", result));
    EXPECT_TRUE (result["i"].isInt());
    EXPECT_EQ ((int) result["i"], 7);
    // 5000000000 is past the 32-bit limit of 2147483647, so it must widen instead of wrapping.
    EXPECT_TRUE (result["big"].isInt64());
    EXPECT_EQ ((juce::int64) result["big"], 5000000000LL);
    // 2^64 - 1 does not fit a signed 64-bit integer either, so it becomes a double and loses its
    // last digits.
    EXPECT_TRUE (result["huge"].isDouble());
    EXPECT_DOUBLE_EQ ((double) result["f"], 0.5);
    EXPECT_TRUE (result["t"].isBool());
    EXPECT_EQ (result["s"].toString(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    // A name that is absent reads as void too, so this alone does not show that n was stored.
    EXPECT_TRUE (result["n"].isVoid());
    ASSERT_TRUE (result["list"].isArray());
    EXPECT_EQ (result["list"].size(), 2);
    EXPECT_EQ (result["list"][1].toString(), "x");
    EXPECT_EQ (result.getDynamicObject()->getProperties().size(), 8);
}

TEST (VeltraDeviceText, TheRepliesTheFuzzerFoundAreRefused)
{
    const auto folder = juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/laser_replies");

    for (const auto* name : { "minus-before-quoted-digits-in-an-announcement", "minus-before-quoted-digits-in-a-model-reply" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (bytes)) << name;
        // Parsing starts at the second byte, so a file of one byte would leave nothing to test.
        ASSERT_GT (bytes.getSize(), 1u);
        juce::var result;
        EXPECT_FALSE (VeltraDeviceText::parseJson (VeltraDeviceText::fromDeviceBytes (static_cast<const char*> (bytes.getData()) + 1,
                                                                                      bytes.getSize() - 1), result)) << name;
    }
}
}
