/*
 * Checks how trace settings pass through a property set: defaults for missing keys, clamping on
 * load, and the text and order written on save. Values are stored as text, so the tests also cover
 * text that is not a number. Two helpers flatten the integers and the flags of a record into
 * vectors, so that two comparisons cover the whole record. The last test offers saved settings to
 * the fuzz entry point as seeds.
 */
#include "vectorize/VeltraTraceSettings.h"

#include "foundation/KvPropertySet.h"

#include <gtest/gtest.h>

#include "support/VeltraFuzzReplay.h"

int veltraFuzzVectorizeTraceSettings (const std::uint8_t*, std::size_t);

namespace
{
    // The literal list of defaults in the first test relies on this order: colors is second and 5,
    // detail is fourth and 1024. A new integer field belongs in both places.
    std::vector<juce::int32> integersOf (const VeltraTraceSettings& s)
    {
        return { s.mode, s.colors, s.threshold, s.detail, s.speckles, s.smoothing, s.simplification, s.regionSimplification };
    }

    std::vector<bool> flagsOf (const VeltraTraceSettings& s)
    {
        return { s.removeLightest, s.invert, s.shapeCleanup };
    }
}

TEST (VeltraTraceSettings, DefaultRecordHoldsTheDefaults)
{
    VeltraTraceSettings s;
    EXPECT_EQ ((std::vector<juce::int32> { 0, 5, 128, 1024, 8, 100, 20, 50 }), integersOf (s));
    EXPECT_EQ ((std::vector<bool> { false, false, false }), flagsOf (s));
}

// Four fields are changed first, so a load that merely skipped missing keys would leave 2, 9, 300
// and true behind.
TEST (VeltraTraceSettings, LoadingAnEmptySetGivesTheDefaults)
{
    VeltraTraceSettings s;
    s.mode = 2;
    s.colors = 9;
    s.detail = 300;
    s.invert = true;
    s.loadFromPropertySet (KvPropertySet());

    EXPECT_EQ (integersOf (VeltraTraceSettings()), integersOf (s));
    EXPECT_EQ (flagsOf (VeltraTraceSettings()), flagsOf (s));
}

TEST (VeltraTraceSettings, LoadingClampsEveryInteger)
{
    struct Case { const char* key; const char* stored; juce::int32 VeltraTraceSettings::* field; juce::int32 expected; };
    // Each row stores one value and names the field to look at through a member pointer. Values
    // out of range go to the nearest limit: detail runs from 256 to 1600, so 5000 gives 1600 and
    // 100 gives 256. The text abc counts as 0 and is then clamped, so colors becomes 2, not the
    // default 5.
    const Case cases[] = {
        { "TraceDetail",               "5000", &VeltraTraceSettings::detail, 1600 },
        { "TraceDetail",               "100",  &VeltraTraceSettings::detail, 256 },
        { "TraceColors",               "1",    &VeltraTraceSettings::colors, 2 },
        { "TraceColors",               "40",   &VeltraTraceSettings::colors, 12 },
        { "TraceSmoothing",            "200",  &VeltraTraceSettings::smoothing, 133 },
        { "TraceSpeckles",             "-5",   &VeltraTraceSettings::speckles, 0 },
        { "TraceSpeckles",             "2001", &VeltraTraceSettings::speckles, 2000 },
        { "TraceMode",                 "3",    &VeltraTraceSettings::mode, 2 },
        { "TraceMode",                 "-1",   &VeltraTraceSettings::mode, 0 },
        { "TraceThreshold",            "300",  &VeltraTraceSettings::threshold, 255 },
        { "TraceThreshold",            "-3",   &VeltraTraceSettings::threshold, 0 },
        { "TraceSimplification",       "101",  &VeltraTraceSettings::simplification, 100 },
        { "TraceRegionSimplification", "-1",   &VeltraTraceSettings::regionSimplification, 0 },
        { "TraceRegionSimplification", "77",   &VeltraTraceSettings::regionSimplification, 77 },
        { "TraceColors",               "abc",  &VeltraTraceSettings::colors, 2 },
    };

    for (auto& c : cases)
    {
        KvPropertySet set;
        set.setValue (c.key, c.stored);

        VeltraTraceSettings s;
        s.loadFromPropertySet (set);
        EXPECT_EQ (c.expected, s.*c.field) << c.key << " = " << c.stored;
    }
}

// The text is read as an integer and compared with zero: 7 and -1 are true, while the word no
// reads as 0 and is false.
TEST (VeltraTraceSettings, FlagsReadAsNonZeroIntegers)
{
    struct Case { const char* stored; bool expected; };
    const Case cases[] = { { "0", false }, { "1", true }, { "7", true }, { "-1", true }, { "no", false } };

    for (auto& c : cases)
    {
        KvPropertySet set;
        set.setValue ("TraceRemoveLightest", c.stored);
        set.setValue ("TraceInvert", c.stored);
        set.setValue ("TraceShapeCleanup", c.stored);

        VeltraTraceSettings s;
        s.loadFromPropertySet (set);
        EXPECT_EQ ((std::vector<bool> (3, c.expected)), flagsOf (s)) << c.stored;
    }
}

TEST (VeltraTraceSettings, SavingWritesElevenKeysAsText)
{
    VeltraTraceSettings s;
    s.mode = 1;
    s.colors = 7;
    s.threshold = 90;
    s.detail = 800;
    s.speckles = 12;
    s.smoothing = 65;
    s.simplification = 35;
    s.regionSimplification = 44;
    s.removeLightest = true;
    s.invert = false;
    s.shapeCleanup = true;

    KvPropertySet set;
    // A foreign key placed first must survive the save and keep its place at index 0.
    set.setValue ("Unrelated", "kept");
    s.saveToPropertySet (set);

    auto& all = set.getAllProperties();
    const juce::StringArray expectedKeys { "Unrelated", "TraceMode", "TraceColors", "TraceThreshold", "TraceDetail", "TraceSpeckles",
                                           "TraceSmoothing", "TraceSimplification", "TraceRegionSimplification",
                                           "TraceRemoveLightest", "TraceInvert", "TraceShapeCleanup" };
    const juce::StringArray expectedValues { "kept", "1", "7", "90", "800", "12", "65", "35", "44", "1", "0", "1" };

    ASSERT_EQ (expectedKeys.size(), all.size());

    // Compares by index, so the order of the keys is part of the check. invert is false and still
    // has to be written, as 0.
    for (int i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (expectedKeys[i], all.getAllKeys()[i]);
        EXPECT_EQ (expectedValues[i], all.getAllValues()[i]) << expectedKeys[i];
    }

    // The round trip is exact because the saved values lie within the limits applied on load.
    VeltraTraceSettings loaded;
    loaded.loadFromPropertySet (set);
    EXPECT_EQ (integersOf (s), integersOf (loaded));
    EXPECT_EQ (flagsOf (s), flagsOf (loaded));
}

TEST (VeltraTraceSettings, FuzzSeedsAreSavedSettings)
{
    VeltraTraceSettings settings;
    settings.mode = 2;
    settings.colors = 12;
    settings.invert = true;

    KvPropertySet saved;
    settings.saveToPropertySet (saved);
    juce::MemoryOutputStream plain;
    saved.writeToStream (plain);
    const auto xmlText = saved.createXml()->toString();

    KvPropertySet read;
    // Passing true makes the stream keep its own copy: getMemoryBlock returns a temporary that is
    // gone after this line.
    juce::MemoryInputStream in (plain.getMemoryBlock(), true);
    ASSERT_TRUE (read.readFromStream (in));
    VeltraTraceSettings loaded;
    loaded.loadFromPropertySet (read);
    EXPECT_EQ (integersOf (loaded), integersOf (settings));
    EXPECT_EQ (flagsOf (loaded), flagsOf (settings));

    VeltraTest::offerFuzzSeed ("vectorize_trace_settings", veltraFuzzVectorizeTraceSettings, "settings.bin",
                               plain.getMemoryBlock());
    // The byte count leaves out the terminating null, so the seed holds just the XML text.
    VeltraTest::offerFuzzSeed ("vectorize_trace_settings", veltraFuzzVectorizeTraceSettings, "settings.xml",
                               juce::MemoryBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()));
}
