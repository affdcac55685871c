/*
 * Checks what a property set stores and reads: its plain and compressed binary forms, its XML
 * form, the typed readings of its text values, and the sets nested in it. Expected bytes are put
 * together by hand or with the framework's own compression classes, so the set's writer and reader
 * are held against something independent. Results are mostly compared as lists of name and value
 * pairs, which makes order part of the comparison. Much of the code feeds in cut, altered,
 * oversized or deeply nested input, where a call must report failure and leave a set with limited
 * contents.
 */
#include <gtest/gtest.h>

#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Copies the bytes, so the result stays valid after the stream is gone.
    Bytes bytesOf (const juce::MemoryOutputStream& stream)
    {
        const auto* data = static_cast<const std::uint8_t*> (stream.getData());
        return Bytes (data, data + stream.getDataSize());
    }

    Bytes plainBytes (const KvPropertySet& set)
    {
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        return bytesOf (out);
    }

    Bytes compressedBytes (const KvPropertySet& set)
    {
        juce::MemoryOutputStream out;
        set.writeToStreamCompressed (out);
        return bytesOf (out);
    }

    /** Builds binary forms byte by byte, independently of the writer. */
    struct ByteWriter
    {
        Bytes bytes;

        ByteWriter& int32 (std::int32_t value)
        {
            // Writes the lowest byte first. The value is made unsigned before shifting, so -3
            // gives fd ff ff ff.
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((std::uint8_t) (((std::uint32_t) value >> (8 * i)) & 0xff));
            return *this;
        }

        // Adds the characters without a terminator, for streams that are meant to end in the
        // middle of a string.
        ByteWriter& text (const std::string& s)          { bytes.insert (bytes.end(), s.begin(), s.end()); return *this; }
        // A string followed by one zero byte, the way names and values are stored; an empty string
        // is just the zero.
        ByteWriter& field (const std::string& s)         { text (s); bytes.push_back (0); return *this; }
        ByteWriter& raw (const Bytes& more)              { bytes.insert (bytes.end(), more.begin(), more.end()); return *this; }
    };

    Bytes zlibCompress (const Bytes& plain)
    {
        juce::MemoryOutputStream out;
        {
            // The compressor writes its last block when it is destroyed, so it has to go out of
            // scope before the bytes are taken from out.
            juce::GZIPCompressorOutputStream deflater (out, 9);
            deflater.write (plain.data(), plain.size());
        }
        return bytesOf (out);
    }

    Bytes zlibInflate (const Bytes& compressed)
    {
        juce::MemoryInputStream in (compressed.data(), compressed.size(), false);
        juce::GZIPDecompressorInputStream inflater (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryOutputStream out;
        // -1 reads until the decompressor has nothing more to give.
        out.writeFromInputStream (inflater, -1);
        return bytesOf (out);
    }

    // Passes on the reader's verdict; after false the set may still hold the pairs read before the
    // damage.
    bool readBytes (KvPropertySet& set, const Bytes& bytes)
    {
        // The stream reads the caller's bytes in place without copying them.
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        return set.readFromStream (in);
    }

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    Pairs pairsOf (const KvPropertySet& set)
    {
        Pairs pairs;
        // getAllProperties is not a const method in the framework, and the list is only read here,
        // hence the cast. The result covers the set's own entries, not its nested sets or its
        // fallback.
        auto& properties = const_cast<KvPropertySet&> (set).getAllProperties();

        for (int i = 0; i < properties.size(); ++i)
            pairs.emplace_back (properties.getAllKeys()[i].toStdString(), properties.getAllValues()[i].toStdString());

        return pairs;
    }

    KvPropertySet setOf (const Pairs& pairs)
    {
        KvPropertySet set;

        // Goes through setString, so a repeated name replaces the earlier value in place and an
        // empty name is dropped.
        for (const auto& [name, value] : pairs)
            set.setString (name, value);

        return set;
    }

    std::string oneLineXml (const juce::XmlElement& element)
    {
        // Drops the declaration and the layout between elements so that the output can be compared
        // with a short literal.
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    }

    // Chosen for what can go wrong in storage: an empty value, names that differ only in case,
    // characters of two and three bytes, and line breaks inside a value.
    const Pairs samplePairs { { "name", "value" }, { "empty", "" }, { "Name", "case matters" },
                              { "unicode", "caf\xc3\xa9 \xe2\x82\xac" }, { "lines", "one\ntwo\r\n" } };
}

//==============================================================================
TEST (KvPropertySetBinary, EmptySetWritesFourZeroBytesAndReadsBackEmpty)
{
    KvPropertySet empty;
    // The count alone: zero as four bytes, with no pairs after it.
    EXPECT_EQ (plainBytes (empty), (Bytes { 0, 0, 0, 0 }));

    KvPropertySet read;
    EXPECT_TRUE (readBytes (read, { 0, 0, 0, 0 }));
    EXPECT_EQ (read.getAllProperties().size(), 0);
}

TEST (KvPropertySetBinary, PlainFormIsCountThenTerminatedNamesAndValues)
{
    const auto set = setOf ({ { "a", "1" }, { "bc", "" }, { "d", "caf\xc3\xa9" } });
    // The count 3 is written as 03 00 00 00, and bc is followed by two zero bytes: its own
    // terminator and that of its empty value.
    const auto expected = ByteWriter().int32 (3).field ("a").field ("1").field ("bc").field ("")
                                      .field ("d").field ("caf\xc3\xa9").bytes;
    EXPECT_EQ (plainBytes (set), expected);
}

TEST (KvPropertySetBinary, CompressedFormIsTagThenZlibStreamOfThePlainForm)
{
    const auto set = setOf (samplePairs);
    const auto bytes = compressedBytes (set);

    // Four tag bytes and two header bytes are indexed below, so there must be more than these.
    ASSERT_GT (bytes.size(), 6u);
    EXPECT_EQ (Bytes (bytes.begin(), bytes.begin() + 4), (Bytes { 0x43, 0x50, 0x52, 0x50 }));

    // RFC 1950 header: deflate with a 32 KiB window, and a check value over both bytes.
    EXPECT_EQ (bytes[4], 0x78);
    // The two bytes, taken with the first one high, must be a multiple of 31: 0x78 0xDA, for
    // instance, is 30938 = 31 x 998.
    EXPECT_EQ (((bytes[4] << 8) | bytes[5]) % 31, 0);

    // What follows the tag must inflate to the whole plain form, count included.
    EXPECT_EQ (zlibInflate (Bytes (bytes.begin() + 4, bytes.end())), plainBytes (set));
}

TEST (KvPropertySetBinary, BothFormsReadBackTheSamePairsInOrder)
{
    const auto set = setOf (samplePairs);

    for (const auto& bytes : { plainBytes (set), compressedBytes (set) })
    {
        KvPropertySet read;
        EXPECT_TRUE (readBytes (read, bytes));
        EXPECT_EQ (pairsOf (read), samplePairs);
    }
}

TEST (KvPropertySetBinary, ReadingMergesIntoTheSetInPlace)
{
    const auto stream = ByteWriter().int32 (2).field ("a").field ("2").field ("b").field ("3").bytes;

    // Both forms are read, the second made by wrapping the same plain bytes in the tag and a zlib
    // stream.
    for (const auto& bytes : { stream, ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag)
                                                     .raw (zlibCompress (stream)).bytes })
    {
        auto set = setOf ({ { "first", "x" }, { "a", "1" }, { "last", "y" } });
        EXPECT_TRUE (readBytes (set, bytes));
        // a keeps its second place and takes the new value, while b, not held before, goes after
        // last.
        EXPECT_EQ (pairsOf (set), (Pairs { { "first", "x" }, { "a", "2" }, { "last", "y" }, { "b", "3" } }));
    }
}

TEST (KvPropertySetBinary, CompressedFormNestedInACompressedFormIsRead)
{
    const auto set = setOf (samplePairs);
    auto bytes = compressedBytes (set);

    // compressedBytes is already one level, so starting at 1 ends with exactly
    // maxCompressedNesting levels. A tag inside an inflated body stands where its count would be.
    for (int level = 1; level < KvPropertySet::maxCompressedNesting; ++level)
        bytes = ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag).raw (zlibCompress (bytes)).bytes;

    KvPropertySet read;
    EXPECT_TRUE (readBytes (read, bytes));
    EXPECT_EQ (pairsOf (read), samplePairs);

    // One level more than allowed: the read fails and stores nothing.
    const auto tooDeep = ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag).raw (zlibCompress (bytes)).bytes;
    KvPropertySet refused;
    EXPECT_FALSE (readBytes (refused, tooDeep));
    EXPECT_EQ (refused.getAllProperties().size(), 0);
}

TEST (KvPropertySetBinary, ReadSetsBehaveLikeSetsFilledBySetters)
{
    Pairs pairs;
    for (int i = 0; i < 2000; ++i)
        pairs.emplace_back ("key" + std::to_string (i), std::to_string (i * 7));

    const auto filled = setOf (pairs);

    for (const auto& bytes : { plainBytes (filled), compressedBytes (filled) })
    {
        // A name already held keeps its place: key5 stays first.
        auto read = setOf ({ { "key5", "old" } });
        ASSERT_TRUE (readBytes (read, bytes));

        auto expected = pairs;
        // Moves key5 from index 5 to the front and key0 to key4 one place back, matching the set,
        // where key5 was held first. From index 6 on nothing moves.
        std::rotate (expected.begin(), expected.begin() + 5, expected.begin() + 6);
        EXPECT_EQ (pairsOf (read), expected);

        // Lookups, replacement and removal see the read pairs exactly as stored.
        EXPECT_EQ (read.getValue ("key1999"), "13993");
        EXPECT_EQ (read.getIntValue ("key5"), 35);
        read.setString ("key1000", "changed");
        read.removeValue ("key0");
        read.setString ("new", "last");

        // The order of this and the next step matters: index 1000 is key1000 only until key0, now
        // at index 1, is erased.
        expected[1000].second = "changed";
        expected.erase (expected.begin() + 1);
        expected.emplace_back ("new", "last");
        EXPECT_EQ (pairsOf (read), expected);
    }
}

TEST (KvPropertySetBinary, EmptyNamesAreSkippedAndLaterDuplicatesWin)
{
    // The pair with the empty name counts towards the 4 and must be read past, or the pairs after
    // it would be taken out of step.
    const auto bytes = ByteWriter().int32 (4).field ("").field ("lost").field ("k").field ("1")
                                   .field ("j").field ("2").field ("k").field ("3").bytes;
    KvPropertySet set;
    EXPECT_TRUE (readBytes (set, bytes));
    // k keeps the place of its first appearance with the value of its last.
    EXPECT_EQ (pairsOf (set), (Pairs { { "k", "3" }, { "j", "2" } }));
}

TEST (KvPropertySetBinary, ReadingDoesNotNeedTheEndOfTheStream)
{
    const auto set = setOf (samplePairs);
    auto bytes = plainBytes (set);
    // The count tells the reader where to stop, so bytes after the last pair must neither be read
    // as pairs nor fail the read.
    bytes.insert (bytes.end(), 1000, 0xab);

    KvPropertySet read;
    EXPECT_TRUE (readBytes (read, bytes));
    EXPECT_EQ (pairsOf (read), samplePairs);
}

TEST (KvPropertySetBinary, PicturesAndNestedSetsDoNotSurviveTheBinaryForm)
{
    auto set = setOf ({ { "a", "1" } });
    // The nested set is held beside the entries, and the binary form writes only the entries.
    set.addPropertySet (setOf ({ { "inner", "2" } }), "child");

    for (const auto& bytes : { plainBytes (set), compressedBytes (set) })
    {
        KvPropertySet read;
        EXPECT_TRUE (readBytes (read, bytes));
        EXPECT_EQ (pairsOf (read), (Pairs { { "a", "1" } }));
        EXPECT_TRUE (read.getPropertySetNames().isEmpty());
    }
}

//==============================================================================
TEST (KvPropertySetBinary, DamagedStreamsFailAndKeepWhatWasReadBefore)
{
    const auto compressedTag = (std::int32_t) KvPropertySet::compressedTag;
    const auto goodBody = ByteWriter().int32 (2).field ("a").field ("1").field ("b").field ("2").bytes;
    auto truncatedZlib = zlibCompress (goodBody);
    // Half of the compressed body ends before the stream is complete, so inflating it cannot
    // finish.
    truncatedZlib.resize (truncatedZlib.size() / 2);
    auto corruptZlib = zlibCompress (goodBody);
    // Starts at 2 to leave the zlib header intact, so that the failure comes from the compressed
    // data and not from the header check.
    for (size_t i = 2; i < corruptZlib.size(); ++i)
        corruptZlib[i] ^= 0x5a;

    struct Case
    {
        const char* what;
        Bytes bytes;
        Pairs expected;
    };

    // The expected pairs are those read before the damage shows. Text cut off by the end of the
    // stream is kept: 12 without its terminator is stored as 12, and a final name b gets an empty
    // value. A count that is negative or above maxPropertyCount is refused before any pair is
    // read, so a is not stored; maxPropertyCount itself is accepted and fails only when the data
    // runs out.
    const Case cases[] {
        { "empty stream",                 {},                                                     {} },
        { "count cut short",              { 1, 0 },                                               {} },
        { "count larger than the data",   ByteWriter().int32 (5).field ("a").field ("1").bytes,   { { "a", "1" } } },
        { "value without terminator",     ByteWriter().int32 (1).field ("a").text ("12").bytes,   { { "a", "12" } } },
        { "name at the very end",         ByteWriter().int32 (2).field ("a").field ("1").text ("b").bytes,
                                          { { "a", "1" }, { "b", "" } } },
        { "negative count",               ByteWriter().int32 (-3).field ("a").field ("1").bytes,  {} },
        { "count beyond the limit",       ByteWriter().int32 (KvPropertySet::maxPropertyCount + 1).field ("a").field ("1").bytes, {} },
        { "largest count read",           ByteWriter().int32 (KvPropertySet::maxPropertyCount).field ("a").field ("1").bytes, { { "a", "1" } } },
        { "largest integer as count",     ByteWriter().int32 (INT32_MAX).field ("a").field ("1").bytes, {} },
        { "tag without a body",           ByteWriter().int32 (compressedTag).bytes,               {} },
        { "tag and garbage",              ByteWriter().int32 (compressedTag).text ("not zlib at all").bytes, {} },
        { "truncated zlib body",          ByteWriter().int32 (compressedTag).raw (truncatedZlib).bytes, {} },
        { "corrupt zlib body",            ByteWriter().int32 (compressedTag).raw (corruptZlib).bytes, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KvPropertySet set;
        // Each of these must report failure, even where pairs were stored.
        EXPECT_FALSE (readBytes (set, c.bytes));

        // A body cut in half may still yield its first pair; nothing else may appear.
        const auto read = pairsOf (set);
        if (std::string (c.what) == "truncated zlib body")
            EXPECT_LE (read.size(), 1u);
        else
            EXPECT_EQ (read, c.expected);
    }
}

TEST (KvPropertySetBinary, EveryTruncationOfAValidStreamFailsWithAPrefixOfItsPairs)
{
    const auto set = setOf (samplePairs);
    const auto full = plainBytes (set);

    // Stops one byte short of the full stream. Even losing just the final terminator, which leaves
    // all the text present, has to fail.
    for (size_t length = 0; length < full.size(); ++length)
    {
        SCOPED_TRACE (length);
        KvPropertySet read;
        EXPECT_FALSE (readBytes (read, Bytes (full.begin(), full.begin() + (std::ptrdiff_t) length)));

        const auto pairs = pairsOf (read);
        ASSERT_LE (pairs.size(), samplePairs.size());
        // Leaves out the last pair, whose name or value may be cut. Writing i + 1 avoids
        // subtracting from an unsigned size of zero.
        for (size_t i = 0; i + 1 < pairs.size(); ++i)
            EXPECT_EQ (pairs[i], samplePairs[i]);
    }
}

TEST (KvPropertySetBinary, FlippedBytesInACompressedStreamNeverCrash)
{
    const auto full = compressedBytes (setOf (samplePairs));
    // A fixed seed gives the same 300 damaged streams on each run, so a failure can be repeated.
    juce::Random random (20261216);

    for (int round = 0; round < 300; ++round)
    {
        auto damaged = full;
        // Skips the four tag bytes, so the damage falls in the compressed stream and the data is
        // still read as compressed.
        const auto index = 4 + (size_t) random.nextInt ((int) damaged.size() - 4);
        // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes.
        damaged[index] = (std::uint8_t) (damaged[index] ^ (1 + random.nextInt (255)));

        KvPropertySet read;
        // Either result is accepted; what is checked is that the call returns and that the number
        // of pairs stays limited.
        readBytes (read, damaged);
        EXPECT_LE (read.getAllProperties().size(), (int) samplePairs.size() + 1);
    }
}

TEST (KvPropertySetBinary, InflatedBodyBeyondTheLimitFails)
{
    // One pair whose value is all 'x' and far longer than the limit allows.
    juce::MemoryOutputStream body;
    {
        juce::GZIPCompressorOutputStream deflater (body, 9);
        const auto head = ByteWriter().int32 (1).field ("a").bytes;
        deflater.write (head.data(), head.size());
        // No terminating zero follows the value. The body comes to 65,542 bytes: 4 for the count,
        // 2 for the name and 65,536 for the value.
        deflater.writeRepeatedByte ('x', 64 * 1024);
    }

    const auto bomb = ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag).raw (bytesOf (body)).bytes;

    KvPropertySet::ReadLimits small;
    small.inflatedBytes = 4096;
    KvPropertySet limited;
    juce::MemoryInputStream in (bomb.data(), bomb.size(), false);
    // Going over the limit leaves nothing behind: the part of the value that lies within the 4,096
    // bytes is not kept either.
    EXPECT_FALSE (limited.readFromStream (in, small));
    EXPECT_EQ (limited.getAllProperties().size(), 0);

    KvPropertySet::ReadLimits generous;
    generous.inflatedBytes = 1024 * 1024;
    KvPropertySet whole;
    // A fresh stream is needed, since the first read moved the other one forward.
    juce::MemoryInputStream again (bomb.data(), bomb.size(), false);
    // Still false with enough room, because the value has no terminator; all 65,536 characters are
    // kept nevertheless.
    EXPECT_FALSE (whole.readFromStream (again, generous));
    EXPECT_EQ (whole.getValue ("a").length(), 64 * 1024);
}

TEST (KvPropertySetBinary, BodyOfExactlyTheLimitIsAccepted)
{
    // 11 bytes: 4 for the count, 2 for a and its terminator, 5 for 1234 and its terminator. A
    // limit of 11 passes and 10 fails.
    const auto body = ByteWriter().int32 (1).field ("a").field ("1234").bytes;
    const auto bytes = ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag).raw (zlibCompress (body)).bytes;

    KvPropertySet::ReadLimits exact;
    exact.inflatedBytes = (std::int64_t) body.size();
    KvPropertySet set;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    EXPECT_TRUE (set.readFromStream (in, exact));
    EXPECT_EQ (set.getValue ("a"), "1234");

    KvPropertySet::ReadLimits oneShort;
    oneShort.inflatedBytes = (std::int64_t) body.size() - 1;
    KvPropertySet shortSet;
    juce::MemoryInputStream again (bytes.data(), bytes.size(), false);
    EXPECT_FALSE (shortSet.readFromStream (again, oneShort));
}

//==============================================================================
TEST (KvPropertySetValues, FloatsAreStoredWithSixSignificantDigits)
{
    struct Case { float value; const char* text; };
    // Like the C format %g: trailing zeros are dropped, and the exponent form starts at a million,
    // so 100000 is written out but 1000000 becomes 1e+06. The sign of a negative zero is kept.
    const Case cases[] {
        { 1234567.0f, "1.23457e+06" }, { 297.0f, "297" }, { 0.0975f, "0.0975" }, { 0.5f, "0.5" },
        { 1e-05f, "1e-05" }, { -0.0f, "-0" }, { 0.1f, "0.1" }, { -12.25f, "-12.25" }, { 100000.0f, "100000" },
        { 1000000.0f, "1e+06" },
    };

    for (const auto& c : cases)
    {
        KvPropertySet set;
        set.setDouble ("v", c.value);
        EXPECT_EQ (set.getValue ("v"), juce::String (c.text)) << c.text;
    }

    KvPropertySet set;
    set.setDouble ("v", 1234567.0f);
    // The seventh digit was rounded away on writing, so 1234567 comes back as 1234570.
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("v"), 1234570.0);
}

TEST (KvPropertySetValues, IntegersAndBooleansHaveTheirTextForms)
{
    KvPropertySet set;
    set.setInt ("zero", 0);
    set.setInt ("negative", -12);
    set.setInt ("big", 300);
    set.setBool ("yes", true);
    set.setBool ("no", false);
    set.setString ("text", "hello");

    EXPECT_EQ (pairsOf (set), (Pairs { { "zero", "0" }, { "negative", "-12" }, { "big", "300" },
                                       { "yes", "1" }, { "no", "0" }, { "text", "hello" } }));
}

TEST (KvPropertySetValues, SettingReplacesInPlaceAndEmptyNamesAreIgnored)
{
    KvPropertySet set;
    set.setInt ("a", 1);
    set.setInt ("b", 2);
    // Replaces the value at a's first place instead of adding an entry at the end.
    set.setInt ("a", 3);
    set.setString ("", "ignored");
    set.setDouble ("", 1.0f);
    set.setValue ("", nullptr);

    EXPECT_EQ (pairsOf (set), (Pairs { { "a", "3" }, { "b", "2" } }));
}

namespace
{
    /** Each case's text stored under "n" reads as its expected value, and a missing name
        reads as the default of 42. */
    template <typename Case, size_t count, typename Read>
    void expectEachReading (const Case (&cases)[count], Read read)
    {
        for (const auto& c : cases)
        {
            KvPropertySet set;
            set.setString ("n", c.text);
            EXPECT_EQ (read (set, "n"), c.expected) << c.text;
        }

        // Tells absent from unreadable: text without a number gives 0, while a missing name gives
        // the default.
        EXPECT_EQ (read (KvPropertySet(), "missing"), 42);
    }
}

TEST (KvPropertySetValues, IntegerReadingFollowsAtoi)
{
    struct Case { const char* text; int expected; };
    // Leading blanks and one sign are taken, then digits up to the first other character: 12.7
    // gives 12, and 0x1f stops at the x with 0. Values outside int are held at its ends instead of
    // wrapping, so 2147483648 gives 2147483647.
    const Case cases[] {
        { "12.7", 12 }, { "abc", 0 }, { "", 0 }, { "  -12x", -12 }, { "+5", 5 }, { "300", 300 },
        { "99999999999", INT_MAX }, { "-99999999999", INT_MIN }, { "0x1f", 0 }, { "\t7", 7 },
        // The framework's reader negates in an int: these overflow it.
        { "-2147483648", INT_MIN }, { "-2147483649", INT_MIN }, { "2147483648", INT_MAX },
        { "-6442450944", INT_MIN },
    };

    expectEachReading (cases, [] (const KvPropertySet& set, const char* name) { return set.getIntValue (name, 42); });

    // The framework's own sets (the settings file) are read the same way, through a fallback too.
    juce::PropertySet plain;
    for (const auto& c : cases)
    {
        plain.setValue ("n", c.text);
        EXPECT_EQ (KvPropertySet::intIn (plain, "n", 42), c.expected) << c.text;
        // The default is the opposite of the expected answer, so a reading that fell back to it
        // would fail.
        EXPECT_EQ (KvPropertySet::boolIn (plain, "n", c.expected == 0), c.expected != 0) << c.text;
    }
    EXPECT_EQ (KvPropertySet::intIn (plain, "missing", 42), 42);
    EXPECT_TRUE (KvPropertySet::boolIn (plain, "missing", true));
    EXPECT_FALSE (KvPropertySet::boolIn (plain, "missing", false));

    plain.setValue ("n", "-2147483648");
    // Holds no entry of its own, so n can be found only through the fallback, and missing is in
    // neither set.
    juce::PropertySet withFallback;
    withFallback.setFallbackPropertySet (&plain);
    EXPECT_EQ (KvPropertySet::intIn (withFallback, "n", 42), INT_MIN);
    EXPECT_EQ (KvPropertySet::intIn (withFallback, "missing", 42), 42);
}

TEST (KvPropertySetValues, NumberReadingTakesTheLeadingNumberAndNeverOverflowsOnItsExponent)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double expected; };
    // Reading stops at the first character that cannot continue the number, so 1.5abc is 1.5, and
    // --5 and 0x1p3 give 0. Results too large become infinity with the sign kept, and too small
    // ones 0. Many exponent digits need not mean a large exponent: 5e00000000000000000001 has
    // exponent 1 and gives 50. 0e44444444444444 stays 0, because no power of ten changes zero.
    const Case cases[] {
        { "2.5", 2.5 }, { "  -0.5e1", -5.0 }, { "+3", 3.0 }, { "\t7x", 7.0 }, { "1.5abc", 1.5 },
        { "abc", 0.0 }, { "", 0.0 }, { "--5", 0.0 }, { "0x1p3", 0.0 }, { ".5", 0.5 },
        { "1e308", 1e308 }, { "1e309", inf }, { "-1e309", -inf }, { "1e-400", 0.0 },
        // Exponents past an int's digits: the framework's own reader overflows on these.
        { "0e44444444444444", 0.0 }, { "5e00000000000000000001", 50.0 }, { "1e99999999999999", inf },
        { "1e-99999999999999", 0.0 }, { "-2e99999999999999", -inf },
    };

    expectEachReading (cases, [] (const KvPropertySet& set, const char* name) { return set.getDoubleValue (name, 42.0); });

    // The framework's own sets (the settings file) are read the same way, and a name a set
    // lacks comes from its fallback set.
    juce::PropertySet plain;
    plain.setValue ("n", "1e99999999999999");
    plain.setValue ("z", "0e44444444444444");
    EXPECT_EQ (KvPropertySet::doubleIn (plain, "n", 42.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (KvPropertySet::doubleIn (plain, "z", 42.0), 0.0);
    EXPECT_EQ (KvPropertySet::doubleIn (plain, "missing", 42.0), 42.0);

    KvPropertySet withFallback;
    // plain is held by pointer and has to outlive this set.
    withFallback.setFallbackPropertySet (&plain);
    // The member function and the static one are both tried, to show that each of them follows the
    // fallback.
    EXPECT_EQ (withFallback.getDoubleValue ("z", 42.0), 0.0);
    EXPECT_EQ (KvPropertySet::doubleIn (withFallback, "n", 42.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (withFallback.getDoubleValue ("missing", 42.0), 42.0);
}

TEST (KvPropertySetValues, BooleanReadingIsTheIntegerReadingNotZero)
{
    struct Case { const char* text; bool expected; };
    // Words have no leading digits and read as 0, so the text true gives false, and 0.9 is cut to
    // 0 before the comparison.
    const Case cases[] {
        { "1", true }, { "2", true }, { "-1", true }, { "0", false }, { "", false },
        { "true", false }, { "yes", false }, { "0.9", false },
    };

    for (const auto& c : cases)
    {
        KvPropertySet set;
        set.setString ("b", c.text);
        EXPECT_EQ (set.getBoolValue ("b", ! c.expected), c.expected) << c.text;
    }

    KvPropertySet empty;
    EXPECT_TRUE (empty.getBoolValue ("missing", true));
    EXPECT_FALSE (empty.getBoolValue ("missing", false));
}

TEST (KvPropertySetValues, FloatReadingTakesTheLeadingNumber)
{
    struct Case { const char* text; double expected; };
    const Case cases[] {
        { "0.0975", 0.0975 }, { "1.5e3xyz", 1500.0 }, { "-2", -2.0 }, { "junk", 0.0 }, { "", 0.0 },
    };

    for (const auto& c : cases)
    {
        KvPropertySet set;
        set.setString ("f", c.text);
        // 9.0 would mean that the name was not found; junk and empty text are found and give 0.
        EXPECT_DOUBLE_EQ (set.getDoubleValue ("f", 9.0), c.expected) << c.text;
    }

    const auto infinity = std::numeric_limits<double>::infinity();
    // Infinity is recognised as a word, in upper or lower case and in its short or long form.
    const Case words[] { { "inf", infinity }, { "-INF", -infinity }, { "Infinity", infinity } };

    for (const auto& c : words)
    {
        KvPropertySet set;
        set.setString ("f", c.text);
        EXPECT_EQ (set.getDoubleValue ("f", 9.0), c.expected) << c.text;
    }

    KvPropertySet notANumber;
    notANumber.setString ("f", "nan");
    // NaN is unequal to itself, so it needs isnan rather than an equality check.
    EXPECT_TRUE (std::isnan (notANumber.getDoubleValue ("f", 9.0)));

    KvPropertySet empty;
    EXPECT_DOUBLE_EQ (empty.getDoubleValue ("missing", 9.0), 9.0);
}

TEST (KvPropertySetValues, ColoursAreFourComponentEntries)
{
    KvPropertySet set;
    // The packed value holds alpha in its lowest byte, then red, green and blue: 0x4E82ADFF is
    // blue 0x4E = 78, green 0x82 = 130, red 0xAD = 173 and alpha 0xFF = 255.
    set.setColour ("FillColor", 0x4E82ADFFu);

    EXPECT_EQ (pairsOf (set), (Pairs { { "FillColor.r", "173" }, { "FillColor.g", "130" },
                                       { "FillColor.b", "78" }, { "FillColor.a", "255" } }));
    EXPECT_EQ (set.getColour ("FillColor", 0), 0x4E82ADFFu);
}

TEST (KvPropertySetValues, ColourComponentsKeepTheirLowByteAndTakeDefaultsWhenMissing)
{
    struct Case { Pairs entries; std::uint32_t defaultColour; std::uint32_t expected; };
    // Each component is cut to its low byte: 300 becomes 300 - 256 = 44 and -1 becomes 255, both
    // then placed in bits 8 to 15, where red sits. In the third case only red is stored, so the
    // other three bytes come from the default: 0x44332211 becomes 0x44330111.
    const Case cases[] {
        { { { "c.r", "300" }, { "c.g", "0" }, { "c.b", "0" }, { "c.a", "0" } },  0,           300u % 256 << 8 },
        { { { "c.r", "-1" }, { "c.g", "0" }, { "c.b", "0" }, { "c.a", "0" } },   0,           0xffu << 8 },
        { { { "c.r", "1" } },                                                     0x44332211u, 0x44330111u },
        { {},                                                                     0x12345678u, 0x12345678u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (setOf (c.entries).getColour ("c", c.defaultColour), c.expected);
}

//==============================================================================
TEST (KvPropertySetXml, EmptySetIsAnEmptyDict)
{
    KvPropertySet set;
    EXPECT_EQ (oneLineXml (*set.createXml()), "<plist><dict/></plist>");
}

TEST (KvPropertySetXml, EveryValueIsAStringAfterItsKey)
{
    const auto set = setOf ({ { "a", "1" }, { "b", "" } });
    // An empty value is written as an opening and a closing tag, unlike the empty dict, which
    // closes itself.
    EXPECT_EQ (oneLineXml (*set.createXml()),
               "<plist><dict><key>a</key><string>1</string><key>b</key><string></string></dict></plist>");
}

TEST (KvPropertySetXml, SetStoredAsAValueIsOneLineWithTheDeclaration)
{
    const auto inner = setOf ({ { "k", "v" } });
    KvPropertySet outer;
    const auto element = inner.createXml();
    outer.setValue ("child", element.get());

    EXPECT_EQ (outer.getValue ("child"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>k</key><string>v</string></dict></plist>");

    const auto back = outer.getXmlValue ("child");
    ASSERT_NE (back, nullptr);
    KvPropertySet restored;
    EXPECT_TRUE (restored.restoreFromXml (*back));
    EXPECT_EQ (pairsOf (restored), pairsOf (inner));

    // A null element still makes an entry, with empty text, so the name is present and the default
    // is not used.
    outer.setValue ("none", static_cast<const juce::XmlElement*> (nullptr));
    EXPECT_TRUE (outer.containsKey ("none"));
    EXPECT_EQ (outer.getValue ("none", "default"), "");
    EXPECT_EQ (outer.getXmlValue ("none"), nullptr);
}

TEST (KvPropertySetXml, TextIsEscapedAsCharacterReferences)
{
    // A carriage return is written as it is, so an XML reader turns it into a line feed.
    struct Case { const char* value; const char* written; const char* readBack; };
    // Markup characters get named references and some others decimal ones: the accented e is code
    // point 233, the caret 94, the backquote 96 and the tab 9. Line feeds, apostrophes and braces
    // are written as they are.
    const Case cases[] {
        { "a&b", "a&amp;b", "a&b" }, { "<x>", "&lt;x&gt;", "<x>" },
        { "say \"hi\"", "say &quot;hi&quot;", "say \"hi\"" }, { "caf\xc3\xa9", "caf&#233;", "caf\xc3\xa9" },
        { "^`", "&#94;&#96;", "^`" }, { "one\ntwo\r", "one\ntwo\r", "one\ntwo\n" },
        { "tab\there", "tab&#9;here", "tab\there" }, { "plain 'text' {ok}", "plain 'text' {ok}", "plain 'text' {ok}" },
    };

    for (const auto& c : cases)
    {
        KvPropertySet set;
        // The literals hold UTF-8 bytes, which the framework's plain char constructor does not
        // decode.
        set.setString ("v", juce::String::fromUTF8 (c.value));
        const auto text = oneLineXml (*set.createXml());
        EXPECT_EQ (text, std::string ("<plist><dict><key>v</key><string>") + c.written + "</string></dict></plist>");

        const auto parsed = KvPropertySet::parseXmlText (text);
        ASSERT_NE (parsed, nullptr);
        KvPropertySet back;
        back.restoreFromXml (*parsed);
        EXPECT_EQ (back.getValue ("v"), juce::String::fromUTF8 (c.readBack));
    }
}

TEST (KvPropertySetXml, RestoreWalksChildrenInPairsWhateverTheirTags)
{
    struct Case { const char* what; const char* xml; Pairs expected; };
    // Only position counts: children are taken two by two as name and value, with the text of
    // nested elements joined, so 2 and 3 give 23. A last name without a partner gets an empty
    // value. Unlike setString, restoring keeps an entry with an empty name. White space between
    // elements is not counted as a child.
    const Case cases[] {
        { "plist form",           "<plist><dict><key>a</key><string>1</string></dict></plist>",          { { "a", "1" } } },
        { "indented",             "<?xml version=\"1.0\"?>\n<plist>\n  <dict>\n    <key>a</key>\n    <string>1</string>\n"
                                  "    <key>b</key>\n    <string>x y</string>\n  </dict>\n</plist>\n", { { "a", "1" }, { "b", "x y" } } },
        { "odd child count",      "<plist><dict><key>a</key><string>1</string><key>b</key></dict></plist>",
                                  { { "a", "1" }, { "b", "" } } },
        { "other tags",           "<r><d><x>a</x><y>1</y><z>b</z><w><i>2</i>3</w></d></r>",           { { "a", "1" }, { "b", "23" } } },
        { "later duplicate wins", "<p><d><k>a</k><s>1</s><k>b</k><s>2</s><k>a</k><s>3</s></d></p>",   { { "a", "3" }, { "b", "2" } } },
        { "empty name stored",    "<p><d><k></k><s>1</s></d></p>",                                      { { "", "1" } } },
        { "root without child",   "<plist/>",                                                            {} },
        { "empty dict",           "<plist><dict/></plist>",                                              {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = KvPropertySet::parseXmlText (c.xml);
        ASSERT_NE (root, nullptr);

        // The old entry must vanish in each case, even where the document has no entries to give.
        auto set = setOf ({ { "old", "gone" } });
        EXPECT_TRUE (set.restoreFromXml (*root));
        EXPECT_EQ (pairsOf (set), c.expected);
    }
}

TEST (KvPropertySetXml, RestoreKeepsNestedSets)
{
    auto set = setOf ({ { "a", "1" } });
    set.addPropertySet (setOf ({ { "n", "2" } }), "child");

    const auto xml = set.createXml();
    EXPECT_EQ (oneLineXml (*xml), "<plist><dict><key>a</key><string>1</string></dict></plist>");

    // Replaces the entries but leaves nested sets alone, since the XML form does not carry them.
    set.restoreFromXml (*KvPropertySet::parseXmlText ("<plist><dict><key>b</key><string>2</string></dict></plist>"));
    EXPECT_EQ (pairsOf (set), (Pairs { { "b", "2" } }));
    EXPECT_EQ (set.getPropertySet ("child").getValue ("n"), "2");

    KvPropertySet fromXml;
    fromXml.restoreFromXml (*xml);
    // The nested set was not in the written element, so a set made from it has none.
    EXPECT_TRUE (fromXml.getPropertySetNames().isEmpty());
}

TEST (KvPropertySetXml, MalformedOrHostileTextGivesNoElement)
{
    std::string deep;
    // A parser that calls itself for each level could use up the stack on 100,000 of these.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    std::string deepSelfClosingTrick;
    // The closing slash and bracket stand inside a quoted attribute, so these elements stay open;
    // a depth count that took them for an end would see no nesting at all.
    for (int i = 0; i < 5000; ++i)
        deepSelfClosingTrick += "<a x=\"/>\">";

    std::string deepLooseClosing;
    // Here a space parts the slash from the bracket, so a search for the two side by side does not
    // find them.
    for (int i = 0; i < 5000; ++i)
        deepLooseClosing += "<a x=\"1\"/ >";

    const std::string cases[] {
        "", "not xml", "<plist><dict><key>a</key>", "<plist><dict></plist>", "<<<>>>", "<?xml version=\"1.0\"?>",
        deep, deepSelfClosingTrick, deepLooseClosing,
    };

    for (const auto& text : cases)
    {
        // Only the first 40 characters are printed, as the longest case has 300,000.
        EXPECT_EQ (KvPropertySet::parseXmlText (text), nullptr) << text.substr (0, 40);

        KvPropertySet set;
        set.setString ("x", text);
        // The same text held as a value must meet the same refusal.
        EXPECT_EQ (set.getXmlValue ("x"), nullptr);
    }
}

TEST (KvPropertySetXml, NestingUpToTheLimitParses)
{
    std::string text;
    // Each level carries a bracket in an attribute, a tag in a comment and a tag in CDATA. None of
    // these opens an element, so each pass adds exactly one level.
    for (int i = 0; i < KvPropertySet::maxXmlDepth; ++i)
        text += "<a b=\"&lt;c>\"><!-- <d> --><![CDATA[<e>]]>";
    // The innermost element gets no f child, which would lie one level past the limit. Further
    // out, f stands at a level already reached.
    for (int i = 0; i < KvPropertySet::maxXmlDepth; ++i)
        text += i == 0 ? "</a>" : "<f/></a>";

    EXPECT_NE (KvPropertySet::parseXmlText (text), nullptr);
    // One more element around the same text goes past the limit.
    EXPECT_EQ (KvPropertySet::parseXmlText ("<z>" + text + "</z>"), nullptr);
}

TEST (KvPropertySetXml, ASetInAValueCountsItsNestingOnlyWhenItsValueIsParsed)
{
    const auto nested = [] (int depth)
    {
        juce::String text;
        for (int i = 0; i < depth; ++i)
            text << "<a>";
        text << "x";
        for (int i = 0; i < depth; ++i)
            text << "</a>";
        return text;
    };

    struct Case { int depth; bool valueParses; };
    // The limit applies to the text handed to the parser, so maxXmlDepth levels parse and one more
    // does not.
    const Case cases[] { { KvPropertySet::maxXmlDepth, true }, { KvPropertySet::maxXmlDepth + 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);

        // Two levels of sets in values above the deep text: each level is one escaped
        // text to the level above, three elements deep whatever it holds.
        KvPropertySet inner;
        inner.setString ("deep", nested (c.depth));
        KvPropertySet outer;
        outer.setValue ("inner", inner.createXml().get());

        // Passes although the innermost text is deep, because to this parse it is escaped
        // character data and not elements.
        const auto outerXml = KvPropertySet::parseXmlText (outer.createXml()->toString());
        ASSERT_NE (outerXml, nullptr);
        KvPropertySet outerBack;
        ASSERT_TRUE (outerBack.restoreFromXml (*outerXml));

        const auto innerXml = outerBack.getXmlValue ("inner");
        ASSERT_NE (innerXml, nullptr);
        KvPropertySet innerBack;
        ASSERT_TRUE (innerBack.restoreFromXml (*innerXml));
        // Even text too deep to parse is kept unchanged as a value.
        EXPECT_EQ (innerBack.getValue ("deep"), nested (c.depth));

        EXPECT_EQ (innerBack.getXmlValue ("deep") != nullptr, c.valueParses);
    }
}

TEST (KvPropertySetXml, RestoreStopsAtThePropertyLimit)
{
    const auto root = KvPropertySet::parseXmlText ("<plist><dict><key>a</key><string>1</string><key>b</key>"
                                                   "<string>2</string><key>c</key><string>3</string></dict></plist>");
    ASSERT_NE (root, nullptr);

    struct Case { int limit; bool complete; Pairs expected; };
    // A limit equal to the number of pairs is enough. A smaller one keeps the first pairs in
    // document order and reports false.
    const Case cases[] {
        { 3, true,  { { "a", "1" }, { "b", "2" }, { "c", "3" } } },
        { 2, false, { { "a", "1" }, { "b", "2" } } },
        { 0, false, {} },
    };

    for (const auto& c : cases)
    {
        KvPropertySet::ReadLimits limits;
        limits.propertyCount = c.limit;
        KvPropertySet set;
        EXPECT_EQ (set.restoreFromXml (*root, limits), c.complete) << c.limit;
        EXPECT_EQ (pairsOf (set), c.expected);
    }
}

//==============================================================================
TEST (KvPropertySetNested, AddedSetsAreIndependentCopiesAndNeverReplaced)
{
    auto child = setOf ({ { "n", "1" } });
    KvPropertySet set;
    set.addPropertySet (child, "child");
    // The name is taken, so this set is ignored and the first child stays.
    set.addPropertySet (setOf ({ { "n", "2" } }), "child");
    set.addPropertySet (setOf ({ { "m", "3" } }), "other");
    // Changes the local set after it was added; the copy inside must keep 1.
    child.setString ("n", "changed");

    EXPECT_EQ (set.getPropertySetNames(), juce::StringArray ({ "child", "other" }));
    EXPECT_EQ (set.getPropertySet ("child").getValue ("n"), "1");
    EXPECT_EQ (set.getPropertySet ("other").getValue ("m"), "3");
    // An unknown name gives an empty set to read from, not a failure.
    EXPECT_EQ (set.getPropertySet ("missing").getAllProperties().size(), 0);
}

TEST (KvPropertySetNested, CopyAndAssignmentCarryEverything)
{
    auto grandChild = setOf ({ { "g", "1" } });
    auto child = setOf ({ { "c", "2" } });
    child.addPropertySet (grandChild, "grand");
    auto source = setOf ({ { "a", "3" } });
    source.addPropertySet (child, "child");

    const KvPropertySet copied (source);
    auto assigned = setOf ({ { "stale", "x" } });
    // Gives the target a nested set of its own, so assignment has to clear old nested sets as well
    // as old entries.
    assigned.addPropertySet (setOf ({}), "stale");
    assigned = source;
    // Assigning a set to itself must not empty it: clearing before copying would lose the source.
    assigned = assigned;

    for (const KvPropertySet* set : { &copied, static_cast<const KvPropertySet*> (&assigned) })
    {
        EXPECT_EQ (pairsOf (*set), (Pairs { { "a", "3" } }));
        EXPECT_EQ (set->getPropertySetNames(), juce::StringArray ({ "child" }));
        EXPECT_EQ (set->getPropertySet ("child").getPropertySet ("grand").getValue ("g"), "1");
    }

    // A later change to the source must not reach the copy.
    source.setString ("a", "changed");
    EXPECT_EQ (copied.getValue ("a"), "3");
}

//==============================================================================
TEST (KvPropertySetUntrustedText, InvalidUtf8InAStoredValueLoadsAsReplacementText)
{
    const std::string fffd = "\xef\xbf\xbd";
    struct Case { std::string storedValue, loadedValue; };
    // One replacement character stands for each byte that cannot be part of a character, but a
    // sequence cut short counts once: c0 af gives two, ed a0 80 three and the cut e2 82 one.
    // Literals are split after a hex escape where the next character is itself a hex digit and
    // would be read as part of it.
    const Case cases[] = {
        { "plain",                      "plain" },
        { "caf\xc3\xa9",                "caf\xc3\xa9" },
        { "M \xff" "0",                 "M " + fffd + "0" },
        { "\xc0\xaf" "etc",             fffd + fffd + "etc" },
        { "cut \xe2\x82",               "cut " + fffd },
        { "\xed\xa0\x80",               fffd + fffd + fffd },
        { "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>\xff</string></dict></plist>",
          "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>" + fffd + "</string></dict></plist>" },
    };

    for (const auto& c : cases)
    {
        // Intact pairs on both sides show that replacing bytes does not shift where the next name
        // starts.
        const auto plain = ByteWriter().int32 (3).field ("before").field ("1")
                                       .field ("value").field (c.storedValue)
                                       .field ("after").field ("caf\xc3\xa9").bytes;

        for (const auto& bytes : { plain, ByteWriter().int32 ((std::int32_t) KvPropertySet::compressedTag)
                                                      .raw (zlibCompress (plain)).bytes })
        {
            KvPropertySet set;
            ASSERT_TRUE (readBytes (set, bytes)) << testing::PrintToString (c.storedValue);
            const Pairs expected { { "before", "1" }, { "value", c.loadedValue }, { "after", "caf\xc3\xa9" } };
            EXPECT_EQ (pairsOf (set), expected) << testing::PrintToString (c.storedValue);
        }
    }

    // Invalid bytes in a name are replaced the same way.
    KvPropertySet named;
    ASSERT_TRUE (readBytes (named, ByteWriter().int32 (1).field ("k\xfe").field ("v").bytes));
    EXPECT_EQ (pairsOf (named), (Pairs { { "k" + fffd, "v" } }));
}

TEST (KvPropertySetUntrustedText, TextThatIsNotValidUtf8IsNeverParsed)
{
    // The last two are well formed apart from their bytes, so only a check of the encoding can
    // refuse them.
    const char* hostile[] = {
        "<?xersion=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>M \xff" "0",
        "<?xml version=\"1.p\" encoding=\"UTF-8\"?on=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"DesiM g\xff",
        "<a b=\"\xe2\x82\"/>",
        "<a>\xc0\xaf</a>",
    };

    for (const auto* text : hostile)
    {
        const auto raw = juce::String::fromUTF8 (text, (int) std::strlen (text));
        EXPECT_EQ (KvPropertySet::parseXmlText (raw), nullptr) << testing::PrintToString (std::string (text));
    }

    // The same texts after the checked conversion are valid and parse (or fail) cleanly.
    for (const auto* text : hostile)
        KvPropertySet::parseXmlText (stringFromUntrustedUtf8 (text, std::strlen (text)));

    // Valid bytes beyond ASCII must still pass, so the check cannot simply refuse high bytes.
    const auto valid = KvPropertySet::parseXmlText (juce::CharPointer_UTF8 ("<a>caf\xc3\xa9</a>"));
    ASSERT_NE (valid, nullptr);
    EXPECT_EQ (valid->getAllSubText().toStdString(), "caf\xc3\xa9");
}

TEST (KvPropertySetUntrustedText, DeclaredEntitiesAreNeverExpanded)
{
    // One 5,000-character entity referred to 5,000 times would become 25 million characters.
    const std::string entity (5000, 'x');
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY big \"" + entity + "\"> ]>\n"
                       "<plist><dict><key>k</key><string>";
    for (int i = 0; i < 5000; ++i)
        text += "&big;";
    text += "</string></dict></plist>";

    const auto xml = KvPropertySet::parseXmlText (juce::String (text));
    // Declaring an entity does not get the document refused; only the expansion is left out.
    ASSERT_NE (xml, nullptr);

    KvPropertySet set;
    set.restoreFromXml (*xml);
    // Left as they stand, 5,000 references of 5 characters make 25,000; expanded, they would reach
    // 100,000 after 20.
    EXPECT_LT (set.getValue ("k").length(), 100000);
    // Looks for the entity's first 100 characters, so that even a single expansion would be
    // noticed.
    EXPECT_EQ (set.getValue ("k").indexOf (entity.substr (0, 100)), -1);
}

TEST (KvPropertySetUntrustedText, DocumentsCarryingADoctypeStillOpen)
{
    struct Case { const char* text; const char* expectedTag; };
    // A square or angle bracket inside a comment, a quoted value or a processing instruction does
    // not end the declaration, which is what the second and fourth cases try. Blanks and comments
    // before it are accepted.
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict/></plist>", "plist" },
        { "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
          "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n  <!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
          "  <!-- a ] and a > inside a comment -->\n  <!ENTITY ns_x 'a > b ]'>\n]>\n"
          "<svg xmlns=\"&ns_svg;\" width=\"10\"><rect/></svg>", "svg" },
        { "<!DOCTYPE a><a/>", "a" },
        { "  \n<!DOCTYPE a [ <?pi ] > ?> ]><a/>", "a" },
    };

    for (const auto& c : cases)
    {
        const auto xml = KvPropertySet::parseXmlText (juce::String (juce::CharPointer_UTF8 (c.text)));
        ASSERT_NE (xml, nullptr) << c.text;
        // The root's tag shows that parsing went on at the right place after the declaration.
        EXPECT_EQ (xml->getTagName(), juce::String (c.expectedTag)) << c.text;
    }

    // A declaration that never ends is refused.
    EXPECT_EQ (KvPropertySet::parseXmlText ("<!DOCTYPE a [ <!ENTITY e \"x\"> <a/>"), nullptr);
}

TEST (KvPropertySetUntrustedText, ProcessingInstructionsBeforeTextDoNotStallTheParser)
{
    // The framework's parser loops forever on a processing instruction followed by text
    // inside an element; ours skips them, and keeps a "<?" that stands in CDATA.
    struct Case { const char* text; const char* subText; };
    // Inside a comment or CDATA an instruction is left alone, so the third case keeps its q. The
    // fifth is built so that taking out the p instruction joins the rest into a new one, q, and it
    // must give no element. The last one does not close its instruction.
    const Case cases[] = {
        { "<a><?p?>x</a>",                                          "x" },
        { "<a><?xml version=\"1.0\"?>-\n<b>y</b></a>",              "-\ny" },
        { "<a><!-- <?p?> --><![CDATA[x<?q?>]]></a>",                "x<?q?>" },
        { "<a></<![CDATA[ <b/>\n<?p?>\n<c/></a>",                   nullptr },
        { "<a><<?p?>?q?>t</a>",                                     nullptr },
        { "<?xml version=\"1.0\"?><?style x?><a>z<?p unterminated", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto xml = KvPropertySet::parseXmlText (c.text);
        // A null expected text marks input that must be refused; there is then no element to look
        // into.
        if (c.subText == nullptr)
        {
            EXPECT_EQ (xml, nullptr) << c.text;
            continue;
        }

        ASSERT_NE (xml, nullptr) << c.text;
        EXPECT_EQ (xml->getAllSubText().toStdString(), c.subText) << c.text;
    }
}
