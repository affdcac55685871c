/*
 * Checks the text form of a juce::Path in both directions. The expected text is built without
 * pathToText: streamBytes lays out the path's elements as bytes, and encodeBlock turns those bytes
 * into characters. The first test compares that text with what pathToText writes, the second sends
 * paths through pathToText and pathFromText, and the third feeds pathFromText damaged text made
 * with the same helpers. The last test hands written paths to the fuzz function as seeds, after
 * checking that they can be read back.
 */
#include "design/VeltraPathText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "support/VeltraFuzzReplay.h"

int veltraFuzzDesignPathText (const std::uint8_t*, std::size_t);

namespace
{
    /** The memory-block text written out bit by bit, independently of the framework's encoder. */
    juce::String encodeBlock (const juce::MemoryBlock& block)
    {
        // A character's index is the six-bit value it stands for, so '.' is zero as well as the
        // mark after the count. Only the first dot separates the two parts.
        const char* digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        auto* bytes = static_cast<const juce::uint8*> (block.getData());
        const size_t numBits = block.getSize() * 8;
        // The byte count has to lead, because the digits alone don't give the exact length: one
        // byte needs two digits, which hold 12 bits.
        juce::String text = juce::String ((int) block.getSize()) + ".";

        for (size_t bit = 0; bit < numBits; bit += 6)
        {
            // Bits are taken lowest first, in the bytes and in the digit. A block starting with
            // 'n' (binary 01101110) has 101110 as its low six bits, which is 46, so the first
            // digit is 't'.
            int value = 0;

            // The second condition stops at the block's last bit, so the unused high bits of the
            // final digit stay zero and no byte past the end is read.
            for (int i = 0; i < 6 && bit + (size_t) i < numBits; ++i)
                value |= ((bytes[(bit + (size_t) i) / 8] >> ((bit + (size_t) i) % 8)) & 1) << i;

            text << digits[value];
        }

        return text;
    }

    struct Element
    {
        char type;
        std::vector<float> values;
    };

    // Each element becomes its marker byte followed directly by its floats, with no count. A
    // reader has to know from the marker how many floats follow, which is what the cut-short and
    // unknown elements below rely on.
    juce::MemoryBlock streamBytes (const std::vector<Element>& elements)
    {
        juce::MemoryOutputStream out;

        for (auto& element : elements)
        {
            out.writeByte (element.type);

            for (auto v : element.values)
                out.writeFloat (v);
        }

        return out.getMemoryBlock();
    }

    /** A closed path with a line, a quadratic and a cubic segment. */
    juce::Path everySegmentKind()
    {
        juce::Path path;
        path.startNewSubPath (1.0f, 2.0f);
        path.lineTo (3.5f, -4.25f);
        path.quadraticTo (5.0f, 6.0f, 7.0f, 8.0f);
        path.cubicTo (9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f);
        path.closeSubPath();
        return path;
    }
}

TEST (VeltraPathText, WritesTheFrameworkStreamInSixBitText)
{
    const auto path = everySegmentKind();

    // 'n' gives the non-zero winding rule and 'e' ends the stream. The elements take 1 + 9 + 9 +
    // 17 + 25 + 1 + 1 = 63 bytes, or 504 bits, so the text is "63." and exactly 84 digits.
    auto expected = streamBytes ({ { 'n', {} }, { 'm', { 1.0f, 2.0f } }, { 'l', { 3.5f, -4.25f } },
                                   { 'q', { 5.0f, 6.0f, 7.0f, 8.0f } },
                                   { 'b', { 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f } },
                                   { 'c', {} }, { 'e', {} } });

    EXPECT_EQ (pathToText (path), encodeBlock (expected));
}

TEST (VeltraPathText, PathsComeBackEqual)
{
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.75f);

    juce::Path curves;
    curves.addEllipse (0.1f, 0.2f, 0.3f, 0.4f);
    curves.addRoundedRectangle (0.0f, 0.0f, 1.0f, 1.0f, 0.2f);

    juce::Path evenOdd (triangle);
    evenOdd.addRectangle (0.2f, 0.2f, 0.1f, 0.1f);
    // The fill rule has to survive the trip too, so one path departs from the non-zero default.
    evenOdd.setUsingNonZeroWinding (false);

    juce::Path open;
    open.startNewSubPath (0.25f, 0.5f);
    // The comparison below is exact. Values this far apart would show a loss if the text held
    // rounded decimals instead of the floats' bits.
    open.lineTo (1.0e-7f, 1.0e7f);

    const juce::Path paths[] = { juce::Path(), triangle, curves, evenOdd, open };

    for (auto& path : paths)
    {
        auto back = pathFromText (pathToText (path));
        EXPECT_TRUE (back == path) << pathToText (path);
        EXPECT_EQ (back.isUsingNonZeroWinding(), path.isUsingNonZeroWinding());
    }
}

TEST (VeltraPathText, DamagedTextGivesAnEmptyPath)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    auto good = encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { 1, 2 } }, { 'l', { 3, 4 } }, { 'l', { 5, 0 } }, { 'e', {} } }));
    // Without this check a reader that returned an empty path for everything would pass all the
    // cases below.
    ASSERT_FALSE (pathFromText (good).isEmpty());

    struct Case { const char* what; juce::String text; };

    // The good block has 29 bytes, so its text is "29." and 39 digits. A count of 40 would need 54
    // digits, and dropping three leaves 36, enough for only 27 bytes. Position 5 is the third
    // digit, behind the count and the dot. In the element cut short, 'b' needs six floats and gets
    // three.
    const Case cases[] =
    {
        { "empty text",             "" },
        { "no count",               ".ABCD" },
        { "no dot",                 "12" },
        { "negative count",         "-3.ABCD" },
        { "huge count",             "99999999999999." + good.fromFirstOccurrenceOf (".", false, false) },
        { "count above the text",   "40." + good.fromFirstOccurrenceOf (".", false, false) },
        { "text cut short",         good.dropLastCharacters (3) },
        { "foreign character",      good.replaceSection (5, 1, "*") },
        { "NaN coordinate",         encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { nan, 2 } }, { 'l', { 3, 4 } }, { 'e', {} } })) },
        { "infinite coordinate",    encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { 1, 2 } }, { 'l', { 3, -inf } }, { 'e', {} } })) },
        { "no end marker",          encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { 1, 2 } }, { 'l', { 3, 4 } } })) },
        { "element cut short",      encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { 1, 2 } }, { 'b', { 3, 4, 5 } } })) },
        { "unknown element",        encodeBlock (streamBytes ({ { 'n', {} }, { 'm', { 1, 2 } }, { 'x', {} }, { 'e', {} } })) },
    };

    for (auto& c : cases)
        EXPECT_TRUE (pathFromText (c.text).isEmpty()) << c.what;
}

TEST (PathText, FuzzSeedsAreWrittenPaths)
{
    juce::Path ring;
    ring.addEllipse (0.0f, 0.0f, 20.0f, 10.0f);
    ring.addEllipse (5.0f, 2.5f, 10.0f, 5.0f);
    // With the even-odd rule the inner ellipse is a hole, so this seed also carries the winding
    // rule that mixed.txt lacks.
    ring.setUsingNonZeroWinding (false);

    const std::pair<const char*, juce::Path> seeds[] = { { "ring.txt", ring }, { "mixed.txt", everySegmentKind() } };

    for (const auto& [name, path] : seeds)
    {
        const auto text = pathToText (path);
        EXPECT_EQ (pathFromText (text).getBounds(), path.getBounds()) << name;
        // The seed is the plain UTF-8 text; the byte count leaves out the terminating zero.
        VeltraTest::offerFuzzSeed ("design_path_text", veltraFuzzDesignPathText, name,
                                   juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
}
