/*
 * Checks the free functions of KvUtilities.h with tables of inputs and expected results, one test
 * for each group of functions. Most tests loop over a local array of cases and put the failing
 * input into the message, so a failure points to its row. The text functions are compared as whole
 * strings, which fixes their wording and number format too. The last test is different: it sets
 * the start mark, captures stderr and then logs, and it needs that order.
 */
#include <gtest/gtest.h>

#include "foundation/KvUtilities.h"

#include <cmath>
#include <limits>

namespace
{
    // NaN differs from every value, itself included, so a result that should be NaN has to be
    // checked with std::isnan and not with EXPECT_EQ.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    // Exact float equality is right here, because each expected edge is either an input edge or a
    // bounds edge, with no arithmetic between. The checks are non-fatal, so one failure still
    // reports the other edges.
    void expectRect (const KvPixelRect& actual, const KvPixelRect& expected)
    {
        EXPECT_EQ (actual.left, expected.left);
        EXPECT_EQ (actual.top, expected.top);
        EXPECT_EQ (actual.right, expected.right);
        EXPECT_EQ (actual.bottom, expected.bottom);
    }
}

TEST (KvUtilities, ClampRectToBounds)
{
    const KvPixelRect bounds { 0.0f, 0.0f, 1023.0f, 767.0f };

    struct Case { const char* what; KvPixelRect rect; KvPixelRect expected; };
    // The unset and the all-zero rectangle stand for "everything" and become the bounds. Otherwise
    // each edge is clamped on its own, so a rectangle wholly outside collapses onto the border:
    // left 1500 and right 1600 both become 1023, leaving no width.
    const Case cases[] {
        { "overhanging",          { -10.0f, 5.0f, 2000.0f, 900.0f },  { 0.0f, 5.0f, 1023.0f, 767.0f } },
        { "unset",                unsetPixelRect,                      bounds },
        { "all zero",             { 0.0f, 0.0f, 0.0f, 0.0f },          bounds },
        { "inside",               { 10.5f, 20.0f, 30.0f, 40.25f },     { 10.5f, 20.0f, 30.0f, 40.25f } },
        { "right of the bounds",  { 1500.0f, 10.0f, 1600.0f, 20.0f },  { 1023.0f, 10.0f, 1023.0f, 20.0f } },
        { "above the bounds",     { 10.0f, -90.0f, 20.0f, -50.0f },    { 10.0f, 0.0f, 20.0f, 0.0f } },
        { "zero but one edge",    { 0.0f, 0.0f, 5.0f, 0.0f },          { 0.0f, 0.0f, 5.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // clampRectToBounds changes its argument in place, so each const case is copied first.
        auto rect = c.rect;
        clampRectToBounds (rect, bounds);
        expectRect (rect, c.expected);
    }
}

TEST (KvUtilities, NullRectanglesAreTheUnsetAndTheZeroRectangle)
{
    struct Case { KvPixelRect rect; bool isNull; };
    // One edge different from zero is enough to stop a rectangle being null, and so is being
    // inverted without being the unset one, as with left 50000 and right -50000.
    const Case cases[] {
        { unsetPixelRect, true }, { { 0.0f, 0.0f, 0.0f, 0.0f }, true }, { { 0.0f, 0.0f, 1.0f, 0.0f }, false },
        { { 50000.0f, 50000.0f, -50000.0f, 0.0f }, false }, { { 1.0f, 2.0f, 3.0f, 4.0f }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNullRect (c.rect), c.isNull) << c.rect.left << " " << c.rect.bottom;
}

TEST (KvUtilities, MinimumAndMaximum)
{
    EXPECT_EQ (maxInt (-3, 2), 2);
    EXPECT_EQ (maxInt (7, 2), 7);
    EXPECT_EQ (minInt (-3, 2), -3);
    EXPECT_EQ (minInt (7, 2), 2);

    struct Case { float a, b, min, max; };
    const Case cases[] { { 1.0f, 2.0f, 1.0f, 2.0f }, { 2.0f, 1.0f, 1.0f, 2.0f }, { -0.5f, -0.5f, -0.5f, -0.5f } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (minFloat (c.a, c.b), c.min);
        EXPECT_EQ (maxFloat (c.a, c.b), c.max);
    }

    // Not-a-number on either side gives the second argument.
    EXPECT_EQ (minFloat (notANumber, 1.0f), 1.0f);
    // The order of the arguments matters: with 1 and NaN swapped the result changes from 1 to NaN.
    EXPECT_TRUE (std::isnan (minFloat (1.0f, notANumber)));
    EXPECT_EQ (maxFloat (notANumber, 1.0f), 1.0f);
    EXPECT_TRUE (std::isnan (maxFloat (1.0f, notANumber)));
}

TEST (KvUtilities, ClassNameFromTypeName)
{
    struct Case { juce::String typeName; juce::String expected; };
    // The number in front is the length of the name, as in 9 for KvSegment. The rows with 99 and
    // 100 letters cross from two digits to three, so a fixed prefix width would fail.
    const Case cases[] {
        { "16StaticImageLayer", "StaticImageLayer" },
        { "9KvSegment", "KvSegment" },
        { "1A", "A" },
        { "10VeltraItem", "VeltraItem" },
        { "99" + juce::String::repeatedString ("x", 99), juce::String::repeatedString ("x", 99) },
        { "100" + juce::String::repeatedString ("y", 100), juce::String::repeatedString ("y", 100) },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classNameFromTypeName (c.typeName), c.expected) << c.typeName;

    // The compiler's own names of classes at namespace scope follow the same form.
    EXPECT_EQ (classNameFromTypeName (typeid (::KvPixelRect).name()), "KvPixelRect");
}

TEST (KvUtilities, CountTextTakesTheSingularForOneOnly)
{
    struct Case { juce::int64 count; juce::String expected; };
    // Just the count 1 takes the singular; 11, 21 and -1 do not. Three billion does not fit a
    // 32-bit int, so the count has to stay 64 bits wide up to the text.
    const Case cases[] {
        { 0, "0 lines" },
        { 1, "1 line" },
        { 2, "2 lines" },
        { 11, "11 lines" },
        { 21, "21 lines" },
        { -1, "-1 lines" },
        { 3000000000LL, "3000000000 lines" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (countText (c.count, "line", "lines"), c.expected) << c.count;

    EXPECT_EQ (countText (1, "Falcon Wi-Fi device", "Falcon Wi-Fi devices"), "1 Falcon Wi-Fi device");
}

TEST (KvUtilities, TotalTimeLine)
{
    struct Case { juce::int64 mark, now; const char* label; const char* expected; };
    // Times are in milliseconds and the text is in seconds with six decimals: 3500 - 1000 = 2500
    // gives 2.500000. The second row has more digits than a float can hold.
    const Case cases[] {
        { 1000, 3500, "render", "Total: 2.500000 render" },
        { 0, 1700000000123, "first", "Total: 1700000000.123000 first" },
        { 5000, 5000, "caf\xc3\xa9", "Total: 0.000000 caf\xc3\xa9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (totalTimeLine (c.mark, c.now, juce::String::fromUTF8 (c.label)), juce::String::fromUTF8 (c.expected));
}

TEST (KvUtilities, LogTotalTimeWritesOneLineToStderr)
{
    markTotalStart();
    // Capturing has to begin before the log call, and GetCapturedStderr ends it and returns the
    // text.
    testing::internal::CaptureStderr();
    logTotalTime ("composite");
    const auto written = juce::String (testing::internal::GetCapturedStderr());

    EXPECT_TRUE (written.startsWith ("Total: ")) << written;
    EXPECT_TRUE (written.endsWith (" composite\n")) << written;
    // The first newline sits at the last index, so there is exactly one line.
    EXPECT_EQ (written.indexOfChar ('\n'), written.length() - 1);

    // Seconds since a mark just set, not since 1970.
    EXPECT_LT (written.fromFirstOccurrenceOf ("Total: ", false, false).getDoubleValue(), 1.0e6);
}
