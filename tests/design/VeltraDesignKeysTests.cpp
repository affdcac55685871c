/*
 * Pins how designs, their items, the text sheet and solved bridges are written to a KvPropertySet
 * and read back. Most tests put values into a set as text, load a record from it and compare one
 * field with a table of expected results. The rest save a filled record and load it into another,
 * which must then compare equal. Two habits of the loaders run through the tables: a finite number
 * outside its range moves to the nearest limit, while text that is no finite number gives way to
 * the field's default. Several targets start with stale contents, so a loader that merely adds to
 * what is there fails.
 */
#include "design/VeltraDesign.h"
#include "design/VeltraDesignKeys.h"
#include "design/VeltraPathText.h"
#include "design/VeltraSheetResult.h"
#include "foundation/KvClampedValues.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace
{
    // Builds a set from text values, so a test can store damaged numbers such as "nan" or "12abc"
    // that a typed setter could not express.
    KvPropertySet setWith (std::initializer_list<std::pair<const char*, juce::String>> entries)
    {
        KvPropertySet set;

        for (auto& [key, value] : entries)
            set.setString (key, value);

        return set;
    }

    // Gives the 64 bits of a double as hex, the form expected under DesignRotationBits; 1.0
    // becomes 3ff0000000000000. The bytes are copied with memcpy because reading a double through
    // an integer pointer is undefined behaviour.
    juce::String bitsOf (double value)
    {
        juce::uint64 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return juce::String::toHexString ((juce::int64) bits);
    }

    // Compares doubles more strictly than ==, since 0.0 and -0.0 have different bits although they
    // are equal as numbers.
    juce::uint64 rawBits (double value)
    {
        juce::uint64 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // Makes a wood loader that needs no texture file. The flag is captured by value, so the
    // returned function stays valid after this call ends.
    VeltraDesign::WoodLoader fakeWood (bool available)
    {
        return [available] (VeltraDesign& design, const juce::String& name)
        {
            // Refusing before touching the design matters: whatever woodName and useWood hold
            // afterwards was then decided by loadFromPropertySet, not by this loader.
            if (! available)
                return false;

            design.woodName = name;
            design.woodImage = juce::Image (juce::Image::ARGB, 8, 8, true);
            design.useWood = true;
            return true;
        };
    }
}

// The digit count means significant digits. Nine are enough to bring back a float and seventeen a
// double, while fifteen keep short decimals short, so 297.0 is written as "297" with no trailing
// zeros.
TEST (VeltraDesignKeys, NumbersAreWrittenWithTheirKeysDigits)
{
    struct Case { double value; int digits; const char* text; };

    // A float widened to double shows its rounding: 0.65f at 15 digits is 0.649999976158142. In
    // the same way 0.1 gains a visible tail at 17 digits, which it would not have at 15.
    const Case cases[] =
    {
        { (double) 0.65f, 15, "0.649999976158142" },
        { 297.0,          15, "297" },
        { 0.1,            17, "0.10000000000000001" },
        { (double) 0.1f,   9, "0.100000001" },
        { -2.5e-7,        15, "-2.5e-07" },
        { 0.0,            15, "0" },
    };

    for (auto& c : cases)
        EXPECT_EQ (VeltraDesignKeys::numberText (c.value, c.digits), c.text);
}

// A number is accepted when the whole text, apart from blanks around it, is one finite decimal
// number. Hex text and trailing letters are refused, and so is "1e999", which overflows a double.
TEST (VeltraDesignKeys, OnlyWholeFiniteNumbersAreRead)
{
    struct Case { const char* text; bool accepted; double value; };

    const Case cases[] =
    {
        { "0.649999976158142", true,  0.649999976158142 },
        { " 12 ",              true,  12.0 },
        { "-1e-3",             true,  -0.001 },
        { "",                  false, 0.0 },
        { "abc",               false, 0.0 },
        { "12abc",             false, 0.0 },
        { "nan",               false, 0.0 },
        { "inf",               false, 0.0 },
        { "-inf",              false, 0.0 },
        { "1e999",             false, 0.0 },
        { "0x10",              false, 0.0 },
        { "1.5.5",             false, 0.0 },
    };

    for (auto& c : cases)
    {
        // No accepted case reads as 42, so finding it afterwards proves that a refused text left
        // the caller's variable alone. Callers can therefore put their default in first.
        double value = 42.0;
        EXPECT_EQ (VeltraDesignKeys::parseNumber (c.text, value), c.accepted) << c.text;
        EXPECT_EQ (value, c.accepted ? c.value : 42.0) << c.text;
    }
}

// Pattern numbers that can no longer be built must still load from stored sets. In this table 6 is
// read as 3, the other retired, unknown or negative numbers become 0, and the rest pass unchanged.
TEST (VeltraDesignKeys, SupportPatternsMapToThoseStillBuilt)
{
    struct Case { int stored; int read; };

    const Case cases[] =
    {
        { 0, 0 }, { 3, 3 }, { 5, 5 }, { 6, 3 }, { 7, 0 }, { 8, 0 }, { 9, 0 }, { 10, 10 }, { 14, 14 },
        { 15, 0 }, { 17, 0 }, { 19, 0 }, { 20, 20 }, { 21, 21 }, { 22, 22 }, { 23, 0 }, { 1000, 0 },
        { -1, 0 }, { -20, 0 },
    };

    for (auto& c : cases)
    {
        KvPropertySet set;
        set.setInt ("TextSupportPattern", c.stored);
        VeltraTextSheet sheet;
        // None of the cases expects 4, so a load that skipped the field would fail in each of
        // them.
        sheet.supportPattern = 4;
        sheet.loadFromPropertySet (set);
        EXPECT_EQ (sheet.supportPattern, c.read) << c.stored;
    }
}

// A side without its own key takes TextBorderMM, and without that the default of 4. The result is
// held between 0 and 100 mm.
TEST (VeltraDesignKeys, BordersFallBackToTheCommonBorderAndAreClamped)
{
    struct Case { KvPropertySet set; double left, top, right, bottom; };

    // In the last row left and bottom have no key and take the common 6, top keeps its own 2, and
    // right is cut from 500 to 100. The "nan" and "inf" rows give 4 rather than a limit, because
    // they are not numbers that can be clamped.
    const Case cases[] =
    {
        { setWith ({}),                                                   4, 4, 4, 4 },
        { setWith ({ { "TextBorderMM", "7" } }),                          7, 7, 7, 7 },
        { setWith ({ { "TextBorderMM", "150" } }),                        100, 100, 100, 100 },
        { setWith ({ { "TextBorderMM", "-3" } }),                         0, 0, 0, 0 },
        { setWith ({ { "TextBorderMM", "nan" } }),                        4, 4, 4, 4 },
        { setWith ({ { "TextBorderMM", "inf" } }),                        4, 4, 4, 4 },
        { setWith ({ { "TextBorderMM", "6" }, { "TextBorderTopMM", "2" }, { "TextBorderRightMM", "500" } }), 6, 2, 100, 6 },
    };

    for (auto& c : cases)
    {
        VeltraTextSheet sheet;
        sheet.loadFromPropertySet (c.set);
        EXPECT_EQ (sheet.borderLeftMM, c.left);
        EXPECT_EQ (sheet.borderTopMM, c.top);
        EXPECT_EQ (sheet.borderRightMM, c.right);
        EXPECT_EQ (sheet.borderBottomMM, c.bottom);
    }
}

// Checks the value and the report together. The line between clamping and defaulting is whether
// the text is finite as a double: "1e308" is, so a width becomes 10000, but "1e999" is not, so a
// height becomes 210.
TEST (VeltraDesignKeys, SheetNumbersAreClampedAndDamagedOnesTakeTheirDefaults)
{
    // The last member tells whether the report should count the read. It is false for the two
    // limits themselves, 1 and 10000, and for empty text, which gives the default silently as if
    // the key were absent.
    struct Case { const char* key; const char* text; std::function<double (const VeltraDesign&)> field; double expected; bool said = true; };

    const Case cases[] =
    {
        { "TextBridgeMM",          "0.1",   [] (auto& d) { return d.textSheet.bridgeMM; },    0.25 },
        { "TextBridgeMM",          "80",    [] (auto& d) { return d.textSheet.bridgeMM; },    50.0 },
        { "TextBridgeMM",          "x",     [] (auto& d) { return d.textSheet.bridgeMM; },    1.5 },
        { "TextLineSpacing",       "9",     [] (auto& d) { return d.textSheet.lineSpacing; }, 3.0 },
        { "TextLineSpacing",       "0.1",   [] (auto& d) { return d.textSheet.lineSpacing; }, 0.5 },
        { "DesignWidthMM",         "0.5",   [] (auto& d) { return d.widthMM; },               1.0 },
        { "DesignWidthMM",         "20000", [] (auto& d) { return d.widthMM; },               10000.0 },
        { "DesignWidthMM",         "nan",   [] (auto& d) { return d.widthMM; },               297.0 },
        { "DesignHeightMM",        "1e999", [] (auto& d) { return d.heightMM; },              210.0 },
        { "DesignHeightMM",        "-inf",  [] (auto& d) { return d.heightMM; },              210.0 },
        { "DesignSurfaceStrength", "2",     [] (auto& d) { return d.surfaceStrength; },       1.0 },
        { "DesignTintStrength",    "-1",    [] (auto& d) { return d.tintStrength; },          0.0 },
        { "DesignWidthMM",         "1e308", [] (auto& d) { return d.widthMM; },               10000.0 },
        { "DesignWidthMM",         "-1e308", [] (auto& d) { return d.widthMM; },              1.0 },
        { "DesignHeightMM",        "inf",   [] (auto& d) { return d.heightMM; },              210.0 },
        { "DesignWidthMM",         "10000", [] (auto& d) { return d.widthMM; },               10000.0, false },
        { "DesignWidthMM",         "1",     [] (auto& d) { return d.widthMM; },               1.0,     false },
        { "DesignWidthMM",         "",      [] (auto& d) { return d.widthMM; },               297.0,   false },
    };

    for (auto& c : cases)
    {
        auto set = setWith ({ { c.key, c.text } });
        VeltraDesign design;
        // Neither default is 5, so a width of 297 or a height of 210 after loading must have been
        // set by the loader and cannot be left over.
        design.widthMM = design.heightMM = 5.0;

        // The report has to exist before the load, because clamps are counted only while one is in
        // scope. A fresh one for each case keeps the expected count at 0 or 1.
        KvClampedValues::Report report ("a test design");
        design.loadFromPropertySet (set);
        EXPECT_EQ (c.field (design), c.expected) << c.key << " " << c.text;
        EXPECT_EQ (report.count(), c.said ? 1 : 0) << c.key << " " << c.text;
    }
}

// Covers reads that have a lower limit but no upper one, then the way reports gather their counts.
// The value is a float here, so a number that fits a double can still be too large.
TEST (VeltraDesignKeys, NegativeSizesReadAsTheSmallestAndEveryClampIsCounted)
{
    struct Case { const char* text; float expected; bool said; };
    const Case cases[] = {
        { "-5",     0.0f, true },
        { "-1e308", 0.0f, true },
        { "1e308",  0.0f, true },       // beyond float: the default
        { "nan",    0.0f, true },
        { "0",      0.0f, false },
        { "12.5",   12.5f, false },
    };

    for (const auto& c : cases)
    {
        const auto set = setWith ({ { "Size", c.text } });
        KvClampedValues::Report report ("a test set");
        // Both numbers passed in are zero, the default as well as the lower limit, so "-5" and
        // "nan" give the same value by different routes; in both cases the report counts one.
        EXPECT_EQ (VeltraDesignKeys::readAtLeast (set, "Size", 0.0f, 0.0f), c.expected) << c.text;
        EXPECT_EQ (report.count(), c.said ? 1 : 0) << c.text;
    }

    // Nested reports count into the outermost, which alone writes its one line.
    VeltraTest::LogCapture log;
    {
        KvClampedValues::Report outer ("twenty presets");
        for (int i = 0; i < 20; ++i)
        {
            KvClampedValues::Report inner ("one preset");
            // The numbers are the default 1 and the range 0 to 2. Since "nan" takes the default,
            // each pass counts one, which makes 20 in the outer report.
            VeltraDesignKeys::readClamped (setWith ({ { "Width", "nan" } }), "Width", 1.0, 0.0, 2.0);
        }
        EXPECT_EQ (outer.count(), 20);
    }
    // The log is read after the block has closed, when the outer report has gone out of scope and
    // its summary has been written. The summary names the key of the first clamp, not the latest.
    EXPECT_EQ (log.taken(), juce::StringArray ("Clamped 20 values outside their ranges in twenty presets (first: Width)"));

    // Without a report nothing is counted or logged.
    VeltraDesignKeys::readClamped (setWith ({ { "Width", "nan" } }), "Width", 1.0, 0.0, 2.0);
    // The captured log still holds the summary from above, so a size of one means that this read
    // added no line.
    EXPECT_EQ (log.taken().size(), 1);
}

// A colour is stored as hex digits with alpha first. Either letter case is read, and the default
// colour replaces text that is empty, is not hex or has more than eight digits.
TEST (VeltraDesignKeys, ColoursAreWrittenAsHexText)
{
    VeltraDesign design;
    KvPropertySet set;
    design.saveToPropertySet (set);
    EXPECT_EQ (set.getValue ("DesignColor"), "ffad824e");

    struct Case { const char* text; juce::uint32 read; };

    // Short text is read as a plain number, so "a0b" becomes 0x00000a0b, whose alpha is zero. It
    // is not filled up to an opaque colour.
    const Case cases[] =
    {
        { "ff102030",   0xff102030 },
        { "FF102030",   0xff102030 },
        { "a0b",        0x00000a0b },
        { "zz",         0xffad824e },
        { "",           0xffad824e },
        { "1ff102030",  0xffad824e },
    };

    for (auto& c : cases)
    {
        auto stored = setWith ({ { "DesignColor", c.text } });
        VeltraDesign loaded;
        loaded.loadFromPropertySet (stored);
        EXPECT_EQ (loaded.colour.getARGB(), c.read) << c.text;
    }
}

// The stored count decides how long a list becomes, not the number of entries found. It is held
// between 0 and 4096, so a damaged count cannot make the loader build a list of arbitrary size.
TEST (VeltraDesignKeys, ListsAreReadUpToTheirLimit)
{
    struct Case { int stored; int present; size_t read; };

    const Case cases[] =
    {
        { 3, 3, 3 },
        { 5000, 3, 4096 },      // entries past those written take their defaults
        { -5, 2, 0 },
        { 2, 0, 2 },
    };

    for (auto& c : cases)
    {
        VeltraTextSheet written;

        for (int i = 0; i < c.present; ++i)
        {
            // The numbers are multiples of powers of two where entries must match exactly: i /
            // 8192 has no rounding in a float, so the comparison after the trip through text can
            // use ==.
            written.bridges.push_back ({ 0.5f, (float) i / 8192.0f, 0.25f, 0.75f, (i % 2) == 1, 0.5f });
            written.setAsideBridges.push_back ({});
            written.openings.push_back ({ true, 0.1f, 0.2f, 0.3f, (float) (i + 1) / 4.0f });
        }

        KvPropertySet set;
        written.saveToPropertySet (set);
        // The counts are replaced after saving, so that they disagree with the entries. With 3
        // entries and a count of 5000, indexes 3 to 4095 have no keys and must come back as
        // defaults.
        set.setInt ("TextBridgeCount", c.stored);
        set.setInt ("TextOpeningCount", c.stored);
        set.setInt ("TextSetAsideBridgeCount", c.stored);

        VeltraTextSheet read;
        // The seven old bridges have to disappear. With a stored count of -5 the list must end up
        // empty, not keep its former length.
        read.bridges.resize (7);
        read.loadFromPropertySet (set);
        ASSERT_EQ (read.bridges.size(), c.read) << c.stored;
        EXPECT_EQ (read.openings.size(), c.read);
        EXPECT_EQ (read.setAsideBridges.size(), c.read);

        for (size_t i = 0; i < read.bridges.size(); ++i)
        {
            // Past the written entries the reference is a default bridge, and an opening's height
            // is 0. Within them the heights run 0.25, 0.5 and 0.75, so swapped entries would be
            // noticed.
            auto expected = i < written.bridges.size() ? written.bridges[i] : VeltraSheetBridge();
            EXPECT_TRUE (read.bridges[i] == expected) << i;
            EXPECT_EQ (read.openings[i].h, i < written.openings.size() ? written.openings[i].h : 0.0f);
        }
    }
}

// One bad number must not spoil its neighbours or drop the entry. Each field is checked by itself,
// so a bridge with three unreadable coordinates still keeps its good one.
TEST (VeltraDesignKeys, BridgeAndOpeningEntriesAreCheckedOneByOne)
{
    auto set = setWith ({ { "TextBridgeCount", "1" }, { "TextBridge0X1", "nan" }, { "TextBridge0Y1", "1e300" },
                          { "TextBridge0X2", "0.5" }, { "TextBridge0Y2", "junk" }, { "TextBridge0Width", "7" },
                          { "TextSetAsideBridgeCount", "1" }, { "TextSetAsideBridge0Width", "0" },
                          { "TextOpeningCount", "1" }, { "TextOpening0W", "-0.5" }, { "TextOpening0H", "inf" },
                          { "TextOpening0X", "0.25" } });
    VeltraTextSheet sheet;
    sheet.loadFromPropertySet (set);

    ASSERT_EQ (sheet.bridges.size(), 1u);
    // X1 and Y2 are no finite numbers and Y1 is too large for a float, so these three become 0. X2
    // keeps 0.5, and the width of 7 is cut to its upper limit of 1.
    EXPECT_TRUE (sheet.bridges[0] == VeltraSheetBridge ({ 0.0f, 0.0f, 0.5f, 0.0f, false, 1.0f }));
    ASSERT_EQ (sheet.setAsideBridges.size(), 1u);
    // A width of 0 is raised to 0.1, so a bridge read from a set cannot vanish.
    EXPECT_EQ (sheet.setAsideBridges[0].width, 0.1f);
    ASSERT_EQ (sheet.openings.size(), 1u);
    EXPECT_EQ (sheet.openings[0].x, 0.25f);
    // The two zeros arise differently: the width -0.5 is clamped up to 0, while the infinite
    // height takes the default, which is also 0.
    EXPECT_EQ (sheet.openings[0].w, 0.0f);
    EXPECT_EQ (sheet.openings[0].h, 0.0f);
}

// Pins the key names and the digits used, since sets already stored depend on both. Entries are
// numbered from 0 inside the name. The coordinate is written with 15 digits, but the width factor
// with 9, so 0.3f becomes 0.300000012.
TEST (VeltraDesignKeys, TextSheetKeysUseTheirNumberedNames)
{
    VeltraTextSheet sheet;
    sheet.bridges = { { 0.65f, 0.0f, 1.0f, 1.0f, true, 0.3f } };
    // Only the top border is changed. The common key then carries 9 while the left key keeps its
    // own 4, which works on reading because a side's key wins over the common one.
    sheet.borderTopMM = 9.0;
    KvPropertySet set;
    sheet.saveToPropertySet (set);

    struct Entry { const char* key; const char* text; };

    const Entry entries[] =
    {
        { "TextBridge0X1",        "0.649999976158142" },
        { "TextBridge0Automatic", "1" },
        { "TextBridge0Width",     "0.300000012" },
        { "TextBorderMM",         "9" },
        { "TextBorderLeftMM",     "4" },
    };

    for (auto& entry : entries)
        EXPECT_EQ (set.getValue (entry.key), entry.text) << entry.key;

    // The unit scale is not stored with the sheet, so it does not survive saving and loading.
    EXPECT_FALSE (set.containsKey ("TextUnitScale"));
}

// Fields are set away from their defaults so that a key missing from either the save or the load
// makes the two designs unequal.
TEST (VeltraDesignKeys, ADesignComesBackEqualToItself)
{
    VeltraDesign design;
    // This has exactly 15 significant digits, as many as the text keeps, so it reads back as the
    // same double and can be compared with ==.
    design.widthMM = 123.456789012345;
    design.heightMM = 87.5;
    design.fullSheet = false;
    design.paperFlipY = true;
    design.woodName = "Walnut";
    design.useWood = true;
    design.grainHorizontal = true;
    design.surfaceSeed = -17;
    design.surfaceStrength = 0.5f;
    design.tintStrength = 0.25f;
    design.colour = juce::Colour (0x80123456);
    design.textSheet.autoSupports = false;
    design.textSheet.supportPattern = 21;
    design.textSheet.borderLeftMM = 2.5;
    design.textSheet.borderBottomMM = 7.25;
    design.textSheet.bridgeMM = 0.75;
    design.textSheet.bridges = { { 0.123456789f, 0.9f, 0.3f, 0.4f, true, 0.7f } };
    design.textSheet.setAsideBridges = { { 0.01f, 0.02f, 0.03f, 0.04f, false, 0.1f } };

    KvPropertySet set;
    design.saveToPropertySet (set);

    VeltraDesign loaded;
    // Loading a design empties its item list. Items are read separately, through their own
    // loadFromPropertySet.
    loaded.items.resize (3);
    loaded.loadFromPropertySet (set, fakeWood (true));
    EXPECT_TRUE (loaded == design);
    EXPECT_TRUE (loaded.items.empty());
    // The sheet flag takes no part in design equality, so the comparison above would not notice if
    // it were lost.
    EXPECT_TRUE (loaded.textSheet.sheet);

    // Without the texture the sheet falls back to plain material, keeping the wood's name
    // so that the next save does not lose it.
    VeltraDesign plain;
    plain.loadFromPropertySet (set, fakeWood (false));
    EXPECT_FALSE (plain.useWood);
    EXPECT_EQ (plain.woodName, "Walnut");
    EXPECT_EQ (plain.colour, design.colour);
}

// Sets without DesignTintStrength may carry the older paper tint keys. The old strength is then
// taken over with or without the wood, but the old colour replaces DesignColor only if the wood
// could be loaded.
TEST (VeltraDesignKeys, OldPaperTintColoursTheWood)
{
    struct Case { bool withTintKey; bool woodAvailable; juce::uint32 colour; float tint; };

    // In the first row the old colour 80102030 becomes ff102030, so its alpha is made opaque. In
    // the second the wood is missing and DesignColor stays, though the strength is still 0.4.
    const Case cases[] =
    {
        { false, true,  0xff102030, 0.4f },
        { false, false, 0xffad824e, 0.4f },
        { true,  true,  0xffad824e, 0.2f },
    };

    for (auto& c : cases)
    {
        auto set = setWith ({ { "DesignWood", "Birch" }, { "DesignUseWood", "1" }, { "DesignColor", "ffad824e" },
                              { "DesignPaperTintStrength", "0.4" }, { "DesignPaperTintColor", "80102030" } });

        // The mere presence of the newer key switches the older ones off: the strength is then 0.2
        // and the colour comes from DesignColor.
        if (c.withTintKey)
            set.setString ("DesignTintStrength", "0.2");

        VeltraDesign design;
        design.loadFromPropertySet (set, fakeWood (c.woodAvailable));
        EXPECT_EQ (design.useWood, c.woodAvailable);
        EXPECT_EQ (design.colour.getARGB(), c.colour);
        EXPECT_FLOAT_EQ (design.tintStrength, c.tint);
    }
}

// Kinds are held between 1 and 5 and the generated state between 0 and 3, while a shape number
// such as 123 passes unchanged. A previous support pattern goes through the same mapping as the
// sheet's, so 6 becomes 3 and 23 becomes 0.
TEST (VeltraDesignKeys, ItemKindsAndEnumsAreClamped)
{
    struct Case { const char* key; const char* text; std::function<int (const VeltraDesignItem&)> field; int expected; };

    // For the previous pattern -1 means that none was recorded. It must come through as -1, where
    // the sheet's own pattern would turn it into 0, and the row that stores just a name shows that
    // a missing key gives it too.
    const Case cases[] =
    {
        { "DesignItemType",  "0",   [] (auto& i) { return i.kind; },           1 },
        { "DesignItemType",  "9",   [] (auto& i) { return i.kind; },           5 },
        { "DesignItemType",  "-4",  [] (auto& i) { return i.kind; },           1 },
        { "DesignItemType",  "3",   [] (auto& i) { return i.kind; },           3 },
        { "DesignGenerated", "7",   [] (auto& i) { return i.generated; },      3 },
        { "DesignGenerated", "-1",  [] (auto& i) { return i.generated; },      0 },
        { "DesignPreviousSupportPattern", "22", [] (auto& i) { return i.previousSupportPattern; }, 22 },
        { "DesignPreviousSupportPattern", "23", [] (auto& i) { return i.previousSupportPattern; }, 0 },
        { "DesignPreviousSupportPattern", "6",  [] (auto& i) { return i.previousSupportPattern; }, 3 },
        { "DesignPreviousSupportPattern", "-1", [] (auto& i) { return i.previousSupportPattern; }, -1 },
        { "DesignItemName", "older file",       [] (auto& i) { return i.previousSupportPattern; }, -1 },
        { "DesignStyle",     "5",   [] (auto& i) { return i.text.style; },     3 },
        { "DesignAlignment", "-2",  [] (auto& i) { return i.text.alignment; }, 0 },
        { "DesignShape",     "123", [] (auto& i) { return i.shape; },          123 },
    };

    for (auto& c : cases)
    {
        VeltraDesignItem item;
        item.loadFromPropertySet (setWith ({ { c.key, c.text } }), false);
        EXPECT_EQ (c.field (item), c.expected) << c.key << " " << c.text;
    }
}

// Some defaults can be chosen only after the shape is known, so the loader has to read DesignShape
// before them. Shape 4 turns the frame on and narrows the opening to 0.625, and shape 1 gets
// rounded corners.
TEST (VeltraDesignKeys, ItemDefaultsDependOnTheShape)
{
    struct Case { int shape; bool frame; float opening; float roundness; };

    const Case cases[] =
    {
        { 1, false, 0.65f,  0.1875f },
        { 2, false, 0.65f,  0.0f },
        { 4, true,  0.625f, 0.0f },
    };

    for (auto& c : cases)
    {
        VeltraDesignItem item;
        auto set = setWith ({});
        set.setInt ("DesignShape", c.shape);
        item.loadFromPropertySet (set, false);
        EXPECT_EQ (item.frameEnabled, c.frame);
        EXPECT_EQ (item.openingWidth, c.opening);
        EXPECT_EQ (item.openingHeight, c.opening);
        EXPECT_EQ (item.cornerRoundness, c.roundness);
        // Defaults on loading are not those of a newly made item, which is called "Text" and sits
        // at 0 with a scale of 1.
        EXPECT_EQ (item.name, "Item");
        EXPECT_EQ (item.placement.center.x, 0.5f);
        EXPECT_EQ (item.placement.scale.y, 0.3f);
        // The set holds no id, so the item must still end up with one of 32 characters.
        EXPECT_EQ (item.id.length(), 32);
    }
}

// Placement numbers are floats, so "1e300" counts as unreadable and takes the default. A size of 0
// is raised to 0.00001, which keeps the scale above zero for code that divides by it. Tracking has
// no such lower limit: -7.5 is read as it stands.
TEST (VeltraDesignKeys, DamagedItemNumbersNeverReachThePlacement)
{
    struct Case { const char* key; const char* text; std::function<float (const VeltraDesignItem&)> field; float expected; };

    const Case cases[] =
    {
        { "DesignX",             "nan",   [] (auto& i) { return i.placement.center.x; }, 0.5f },
        { "DesignY",             "1e300", [] (auto& i) { return i.placement.center.y; }, 0.5f },
        { "DesignW",             "0",     [] (auto& i) { return i.placement.scale.x; },  0.00001f },
        { "DesignH",             "-inf",  [] (auto& i) { return i.placement.scale.y; },  0.3f },
        { "DesignRotation",      "inf",   [] (auto& i) { return (float) i.placement.orientation; }, 0.0f },
        { "DesignOpeningWidth",  "2",     [] (auto& i) { return i.openingWidth; },       0.95f },
        { "DesignOpeningHeight", "0",     [] (auto& i) { return i.openingHeight; },      0.05f },
        { "DesignOpeningOffsetX","-3",    [] (auto& i) { return i.openingOffsetX; },     -1.0f },
        { "DesignCornerRoundness","nan",  [] (auto& i) { return i.cornerRoundness; },    0.0f },
        { "DesignTracking",      "nan",   [] (auto& i) { return i.text.tracking; },      0.0f },
        { "DesignTracking",      "-7.5",  [] (auto& i) { return i.text.tracking; },      -7.5f },
        { "DesignLines",         "inf",   [] (auto& i) { return (float) i.text.sheet.lineSpacing; }, 1.15f },
    };

    for (auto& c : cases)
    {
        VeltraDesignItem item;
        item.loadFromPropertySet (setWith ({ { c.key, c.text } }), false);
        EXPECT_EQ (c.field (item), c.expected) << c.key << " " << c.text;
    }
}

// When both flags are stored, subtracting wins and the engrave flag is dropped, so a loaded item
// does not have the two together.
TEST (VeltraDesignKeys, EngravingNeverSubtracts)
{
    struct Case { bool subtract; bool engrave; bool read; };
    const Case cases[] = { { true, true, false }, { false, true, true }, { true, false, false } };

    for (auto& c : cases)
    {
        KvPropertySet set;
        set.setBool ("DesignSubtract", c.subtract);
        set.setBool ("DesignEngraveLayer", c.engrave);
        VeltraDesignItem item;
        item.loadFromPropertySet (set, false);
        EXPECT_EQ (item.engraveLayer, c.read);
        EXPECT_EQ (item.subtract, c.subtract);
    }
}

// The angle is stored twice, as a readable number and as its bits, because 15 digits cannot bring
// back every double. Values such as pi / 3 would otherwise shift slightly with a save and a load.
TEST (VeltraDesignKeys, OrientationComesBackBitExact)
{
    const double orientations[] = { 0.0, 0.1, -0.1, juce::MathConstants<double>::pi / 3.0, 1.0e-300, -2.718281828459045, 1234.5678 };

    for (auto orientation : orientations)
    {
        VeltraDesignItem item;
        item.placement.orientation = orientation;
        KvPropertySet set;
        item.saveToPropertySet (set);
        EXPECT_EQ (set.getValue ("DesignRotationBits"), bitsOf (orientation));

        VeltraDesignItem loaded;
        loaded.loadFromPropertySet (set, false);
        EXPECT_EQ (rawBits (loaded.placement.orientation), rawBits (orientation)) << orientation;
    }
}

// The bits count only if they are valid hex, stand for a finite number and lie very close to the
// written angle. If someone changes the number alone, the stale bits are thus ignored.
TEST (VeltraDesignKeys, RotationBitsAreUsedOnlyWhenTheyAgreeWithTheNumber)
{
    struct Case { const char* rotation; juce::String bits; double read; };

    // A difference of 0.0000009 is accepted and the more exact bits are used, but one of 0.000001
    // is refused. The last text has 17 hex digits, one more than 64 bits can hold.
    const Case cases[] =
    {
        { "0.1",    bitsOf (0.1),                                   0.1 },
        { "0.1",    bitsOf (std::numeric_limits<double>::quiet_NaN()), 0.1 },
        { "0.1",    bitsOf (0.100001),                              0.1 },
        { "0.1",    bitsOf (0.1000009),                             0.1000009 },
        { "0.5",    "zz",                                           0.5 },
        { "0.5",    "12345678901234567",                            0.5 },
    };

    for (auto& c : cases)
    {
        VeltraDesignItem item;
        item.loadFromPropertySet (setWith ({ { "DesignRotation", c.rotation }, { "DesignRotationBits", c.bits } }), false);
        EXPECT_EQ (item.placement.orientation, c.read) << c.rotation << " " << c.bits;
    }
}

TEST (VeltraDesignKeys, AnItemComesBackEqualToItself)
{
    VeltraDesignItem item;
    item.kind = VeltraDesignItem::kindShape;
    // Characters with a meaning in markup, and the line break in the text further down, must come
    // back unchanged.
    item.name = "Star & <moon>";
    item.subtract = true;
    item.visible = false;
    item.flipX = item.flipY = true;
    item.lockAspect = false;
    item.silhouette = true;
    item.generated = VeltraDesignItem::closedHiddenCuts;
    item.shapeAsset = "stars/five";
    item.shape = 99;
    item.outline.addStar ({ 0.5f, 0.5f }, 5, 0.2f, 0.5f);
    item.engrave.addEllipse (0.1f, 0.1f, 0.3f, 0.2f);
    item.frameEnabled = true;
    item.separateOpeningSize = true;
    item.openingWidth = 0.65f;
    item.openingHeight = 0.123f;
    item.openingOffsetX = -0.33f;
    item.openingOffsetY = 0.7f;
    item.cornerRoundness = 0.9f;
    item.placement.center.x = 0.123456f;
    item.placement.center.y = 0.87654f;
    item.placement.scale.x = 0.31f;
    // Just above the smallest size of 0.00001, so the loader must keep it and not raise it.
    item.placement.scale.y = 0.00002f;
    item.placement.orientation = 0.1;
    item.text.text = "Two\nlines";
    item.text.fontName = "DejaVu Sans";
    item.text.style = 2;
    item.text.alignment = 0;
    item.text.tracking = 0.05f;
    item.text.sheet.lineSpacing = 1.23456789012345;

    KvPropertySet set;
    item.saveToPropertySet (set);
    EXPECT_EQ (set.getValue ("DesignOpeningWidth"), "0.649999976158142");
    EXPECT_EQ (set.getValue ("DesignGenerated"), "2");
    // The engrave flag is written only when set; reading a set without the key gives false.
    EXPECT_FALSE (set.containsKey ("DesignEngraveLayer"));

    // With false as the second argument the stored id is kept, which the comparison needs because
    // ids are part of item equality.
    VeltraDesignItem loaded;
    loaded.loadFromPropertySet (set, false);
    EXPECT_TRUE (loaded == item);

    // With true the item gets a fresh id, as a duplicate needs. Putting the old id back shows that
    // nothing else was changed by that choice.
    VeltraDesignItem renamed;
    renamed.loadFromPropertySet (set, true);
    EXPECT_NE (renamed.id, item.id);
    renamed.id = item.id;
    EXPECT_TRUE (renamed == item);
}

// An item remembers the text of its paths between saves. These steps check that the remembered
// text is dropped when a path changes and kept when it does not.
TEST (VeltraDesignKeys, PathTextsAreRemadeOnlyWhenThePathChanges)
{
    VeltraDesignItem item;
    KvPropertySet fresh;
    item.saveToPropertySet (fresh);
    EXPECT_EQ (fresh.getValue ("DesignOutline"), "");
    EXPECT_EQ (fresh.getValue ("DesignEngrave"), "");
    // Both keys are left out while they hold their defaults, which a load without them restores.
    EXPECT_FALSE (fresh.containsKey ("DesignGenerated"));
    EXPECT_FALSE (fresh.containsKey ("DesignPreviousSupportPattern"));

    // The item has been saved already, so it may hold text for the empty paths. The next save must
    // notice the change and encode the paths again.
    item.outline.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    item.engrave.addRectangle (0.25f, 0.25f, 0.5f, 0.5f);
    KvPropertySet drawn;
    item.saveToPropertySet (drawn);
    EXPECT_EQ (drawn.getValue ("DesignOutline"), pathToText (item.outline));
    EXPECT_EQ (drawn.getValue ("DesignEngrave"), pathToText (item.engrave));

    // Clearing counts as a change too; otherwise the rectangle's text would be written for a path
    // that is now empty.
    item.engrave.clear();
    KvPropertySet cleared;
    item.saveToPropertySet (cleared);
    EXPECT_EQ (cleared.getValue ("DesignEngrave"), "");

    // Text read from a file is written back as it was, even where it would encode differently.
    auto stored = drawn;
    // This reads as an empty path, which would itself be encoded as "". Getting "0." back
    // therefore proves that the stored text was reused.
    stored.setString ("DesignOutline", "0.");
    VeltraDesignItem loaded;
    loaded.loadFromPropertySet (stored, false);
    EXPECT_TRUE (loaded.outline.isEmpty());
    KvPropertySet again;
    loaded.saveToPropertySet (again);
    EXPECT_EQ (again.getValue ("DesignOutline"), "0.");
    EXPECT_EQ (again.getValue ("DesignEngrave"), drawn.getValue ("DesignEngrave"));
}

// The count doubles as a flag: -1 records that the sheet was not solved, while 0 means it was
// solved and needed no bridges. The load's return value carries this difference, since the list is
// empty in both cases.
TEST (VeltraDesignKeys, SolvedBridgesRecordWhetherTheSheetWasSolved)
{
    VeltraSheetResult result;
    result.solvedBridges = { { 0.1f, 0.2f, 0.3f, 0.4f, false, 0.55f }, { 0.65f, 0.5f, 0.5f, 0.5f, true, 2.0f } };
    result.internalSupports = 4;

    struct Case { bool solved; int storedCount; bool reportsSolved; size_t read; };
    const Case cases[] = { { true, 2, true, 2 }, { false, -1, false, 0 } };

    for (auto& c : cases)
    {
        KvPropertySet set;
        result.saveBridgesToPropertySet (set, c.solved);
        // The fallback of 99 matches neither case, so a missing count cannot pass for a stored
        // one.
        EXPECT_EQ (set.getIntValue ("DesignSolvedBridgeCount", 99), c.storedCount);
        EXPECT_EQ (set.containsKey ("DesignSolvedBridge0X1"), c.solved);

        VeltraSheetResult loaded;
        loaded.solvedBridges.resize (5);
        EXPECT_EQ (loaded.loadBridgesFromPropertySet (set), c.reportsSolved);
        ASSERT_EQ (loaded.solvedBridges.size(), c.read);
        // The number of internal supports is saved even for an unsolved sheet; a new result would
        // hold 0.
        EXPECT_EQ (loaded.internalSupports, 4);

        for (size_t i = 0; i < loaded.solvedBridges.size(); ++i)
        {
            auto expected = result.solvedBridges[i];
            // Solved bridges are marked automatic on loading whatever was stored, and their width
            // is limited to 1. So the first changes its flag and keeps 0.55, and the second goes
            // from 2.0 to 1.0.
            expected.automatic = true;
            expected.width = juce::jmin (expected.width, 1.0f);
            EXPECT_TRUE (loaded.solvedBridges[i] == expected) << i;
        }
    }

    struct Stored { const char* count; bool solved; size_t read; };
    // Other negative counts are treated like -1. A count of 9999 still reports a solved sheet but
    // is cut to 4096 entries, filled with defaults because none are stored.
    const Stored stored[] = { { "0", true, 0 }, { "-7", false, 0 }, { "9999", true, 4096 } };

    for (auto& s : stored)
    {
        VeltraSheetResult loaded;
        EXPECT_EQ (loaded.loadBridgesFromPropertySet (setWith ({ { "DesignSolvedBridgeCount", s.count } })), s.solved);
        EXPECT_EQ (loaded.solvedBridges.size(), s.read);
    }

    // A set without the count reads as unsolved.
    VeltraSheetResult absent;
    EXPECT_FALSE (absent.loadBridgesFromPropertySet (KvPropertySet()));
}
