/*
 * Checks how laser job settings are written as XML, read back, repaired and filled with defaults.
 * Setup text goes through writeLaserSetup and parseLaserSetup, and Defaults::openSheets matches
 * the stored sheets to the artwork by id and fills empty fields from remembered values.
 * Normalising brings each sheet to two operations, the cut at index 0 and the engraving at index
 * 1, and many expectations rely on that order. Other tests cover scale fitting, the device record,
 * the bed origin and the number limits. Numbers such as speed, power and scale are kept as text,
 * so blank or unreadable input can reach these functions.
 */
#include "laser/VeltraLaserSetup.h"

#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

// Declared here so that tests can hand its address to offerFuzzSeed together with their sample
// texts. Setup, defaults and device texts all go to this one function.
int veltraFuzzLaserSetup (const std::uint8_t* data, std::size_t size);

namespace
{
    using namespace VeltraLaserSetup;

    VeltraLaserSheetSource source (const juce::String& id, double width = 100.0, double height = 100.0, bool grey = false)
    {
        VeltraLaserSheetSource result;
        result.artworkId = id;
        result.name = "Sheet " + id;
        result.widthMM = width;
        result.heightMM = height;
        // Any region in materialEngrave makes openSheets switch the engraving on for a sheet with
        // no stored settings.
        if (grey)
            result.sheet.materialEngrave.addRectangle (1.0f, 1.0f, 5.0f, 5.0f);
        return result;
    }

    // Builds an engraving tied to one named item, the older form that normalising folds into a
    // single engraving of all the artwork. allArtwork keeps its default, which is false.
    LaserOperationSettings itemEngraving (const juce::String& item, bool enabled)
    {
        LaserOperationSettings operation;
        operation.item = item;
        operation.mode = LaserOperationSettings::lineEngrave;
        operation.enabled = enabled;
        return operation;
    }
}

TEST (VeltraLaserSetup, SetupTextIsOneLineAndRoundTrips)
{
    LaserSheetSettings sheet;
    sheet.id = "art-1";
    sheet.engraveWithCut = true;
    sheet.operations.push_back ({});
    sheet.operations[0].speed = "1200";
    sheet.operations[0].power = "50";
    // The item name holds characters that XML must escape, so the round trip fails if they are
    // written raw.
    sheet.operations.push_back (itemEngraving ("x<&\"", false));
    sheet.operations[1].interval = "0.25";

    const auto text = writeLaserSetup ({ sheet });
    // Fixes the version number and the attribute order of the written text, not just its meaning.
    // A change to either shows up here even if reading still works.
    EXPECT_TRUE (text.startsWith ("<LaserSetup version=\"3\"><Sheet scalePercent=\"100\" id=\"art-1\" enabled=\"1\" simple=\"0\" "
                                  "engraveWithCut=\"1\"><Operation item=\"\" mode=\"1\" allArtwork=\"0\" enabled=\"1\"")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto read = parseLaserSetup (text);
    ASSERT_EQ (read.size(), 1u);
    // Compares the whole record, which also covers the fields after the part of the text checked
    // above, such as the second operation's interval.
    EXPECT_EQ (read[0], sheet);

    VeltraTest::offerFuzzSeed ("laser_setup", &veltraFuzzLaserSetup, "setup.xml", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    const juce::String defaults ("<LaserDefaults speed=\"1200\" power=\"40\"><Layer id=\"a\" cutSpeed=\"900\"/></LaserDefaults>");
    VeltraTest::offerFuzzSeed ("laser_setup", &veltraFuzzLaserSetup, "defaults.xml", juce::MemoryBlock (defaults.toRawUTF8(), defaults.getNumBytesAsUTF8()));
}

TEST (VeltraLaserSetup, ReadingMapsModesBooleansAndLegacyScaling)
{
    // Attribute names match in any case, and "yes" counts as true even after spaces, while "no"
    // and an empty value count as false. Modes are clamped to 1 to 3, so 0 becomes 1 and 7 becomes
    // 3.
    const auto read = parseLaserSetup ("<LaserSetup version=\"2\"><Sheet ID=\"a\" Enabled=\"no\" simple=\"  yes\">"
                                       "<Operation mode=\"0\"/><Operation mode=\"7\" enabled=\"\"/><Operation mode=\"2\"/>"
                                       "<Operation mode=\"-2147483648\"/></Sheet>"
                                       "<Sheet id=\"b\" autoScale=\"0\"/></LaserSetup>");
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].id, "a");
    EXPECT_FALSE (read[0].enabled);
    EXPECT_TRUE (read[0].simple);
    EXPECT_TRUE (read[0].autoScale);     // version 2 without the attribute
    EXPECT_FALSE (read[1].autoScale);
    ASSERT_EQ (read[0].operations.size(), 4u);
    EXPECT_EQ (read[0].operations[0].mode, 1);
    EXPECT_EQ (read[0].operations[1].mode, 3);
    EXPECT_FALSE (read[0].operations[1].enabled);
    EXPECT_EQ (read[0].operations[2].mode, 2);
    EXPECT_EQ (read[0].operations[3].mode, 1);   // the int's least value, clamped

    // From version 3 on the old autoScale attribute is ignored, so even "1" reads as false. In
    // version 2 a missing attribute means true and "0" means false.
    const auto current = parseLaserSetup ("<LaserSetup version=\"3\"><Sheet id=\"a\" autoScale=\"1\"/></LaserSetup>");
    ASSERT_EQ (current.size(), 1u);
    EXPECT_FALSE (current[0].autoScale);
}

TEST (VeltraLaserSetup, DamagedSetupsGiveFreshRecords)
{
    // Several texts carry a believable sheet "a" at 5 percent, under a foreign root or cut off
    // before the end. Reading any of it would show as "5" instead of "100" below. The last text
    // nests 200000 elements, which would exhaust the stack of a parser that recurses without a
    // depth limit.
    const juce::String damaged[] = {
        "", "not xml", "<Other version=\"3\"><Sheet id=\"a\" scalePercent=\"5\"/></Other>",
        "<LaserSetup><Sheet id=\"a\" scalePercent=\"5\"", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"5\">]><LaserSetup",
        juce::String::repeatedString ("<LaserSetup>", 200000),
    };
    for (const auto& text : damaged)
    {
        // Empty defaults and no callback, so nothing but the artwork itself can influence the
        // fresh records.
        Defaults defaults ({}, {});
        const auto sheets = defaults.openSheets ({ source ("a"), source ("b", 100.0, 100.0, true) }, text);
        ASSERT_EQ (sheets.size(), 2u);
        for (const auto& sheet : sheets)
        {
            EXPECT_EQ (sheet.scalePercent, "100");
            ASSERT_EQ (sheet.operations.size(), 2u);
            EXPECT_TRUE (sheet.operations[0].enabled);
        }
        EXPECT_FALSE (sheets[0].operations[1].enabled);
        EXPECT_TRUE (sheets[1].operations[1].enabled);   // grey-marked regions are engraved
    }
}

TEST (VeltraLaserSetup, OpeningMatchesStoredSheetsByIdFirstOneWins)
{
    LaserSheetSettings first, second, stray;
    first.id = second.id = "a";
    first.scalePercent = "50";
    second.scalePercent = "20";
    stray.id = "gone";
    Defaults defaults ({}, {});
    // Two stored sheets share the id "a", with 50 and 20 percent, and the earlier one is used. The
    // sheet "gone" has no artwork, so it is dropped on opening and is not written out again.
    const auto sheets = defaults.openSheets ({ source ("a") }, writeLaserSetup ({ stray, first, second }));
    ASSERT_EQ (sheets.size(), 1u);
    EXPECT_EQ (sheets[0].scalePercent, "50");
    EXPECT_FALSE (writeLaserSetup (sheets).contains ("gone"));
}

TEST (VeltraLaserSetup, NormalisingLegacySheets)
{
    struct Case { const char* name; std::vector<LaserOperationSettings> operations; bool cutOn, engraveOn; };
    LaserOperationSettings cut;
    cut.speed = "900";
    // With no enabled operation stored, the cut is switched on so the sheet has something to do.
    // An enabled engraving without a cut leaves the cut off, so a job that only engraved does not
    // begin to cut.
    const Case cases[] = {
        { "nothing stored", {}, true, false },
        { "only disabled item engravings", { itemEngraving ("a", false), itemEngraving ("b", false) }, true, false },
        { "an enabled item engraving, no cut", { itemEngraving ("a", true) }, false, true },
        { "cut and enabled engraving", { cut, itemEngraving ("a", true) }, true, true },
    };
    for (const auto& c : cases)
    {
        LaserSheetSettings sheet;
        // Starts disabled to show that normalising a sheet that is not yet simple also enables it.
        sheet.enabled = false;
        sheet.operations = c.operations;
        normalizeSheetSettings (sheet);
        ASSERT_EQ (sheet.operations.size(), 2u) << c.name;
        EXPECT_TRUE (sheet.simple) << c.name;
        EXPECT_TRUE (sheet.enabled) << c.name;
        EXPECT_EQ (sheet.operations[0].mode, 1) << c.name;
        EXPECT_EQ (sheet.operations[1].mode, 3) << c.name;
        EXPECT_TRUE (sheet.operations[1].allArtwork) << c.name;
        EXPECT_TRUE (sheet.operations[1].item.isEmpty()) << c.name;
        EXPECT_EQ (sheet.operations[0].enabled, c.cutOn) << c.name;
        EXPECT_EQ (sheet.operations[1].enabled, c.engraveOn) << c.name;
    }

    // A stored line engraving stays an engraving of the whole artwork.
    LaserSheetSettings simple;
    // Already marked simple, so this takes a sheet that needs no conversion from the older form.
    // The cut must keep its stored speed of 900.
    simple.simple = true;
    simple.operations = { cut, itemEngraving ("a", true) };
    normalizeSheetSettings (simple);
    EXPECT_EQ (simple.operations[0].speed, "900");
    EXPECT_EQ (simple.operations[1].mode, 3);
}

TEST (VeltraLaserSetup, ScaleFitting)
{
    struct Case { const char* scale; bool autoScale; double factor; const char* expected; };
    // With autoScale the percentage is multiplied by the factor: 50 x 0.333 gives 16.65. Without
    // it the percentage is only capped at the factor: 100 drops to 33.3, but 20 already fits and
    // stays. Results do not go below 0.1, so a factor of 0.0001 gives 0.1 and not 0.01. Text that
    // is not a number is left as it was.
    const Case cases[] = {
        { "100", false, 0.333, "33.3" },  { "50", true, 0.333, "16.65" },  { "20", false, 0.333, "20" },
        { "50.5.5", false, 0.1, "50.5.5" }, { "", false, 0.1, "" },        { "100", false, 0.0001, "0.1" },
        { "80", true, 1.0, "80" },        { "100", false, 1.0, "100" },
    };
    for (const auto& c : cases)
    {
        LaserSheetSettings sheet;
        sheet.scalePercent = c.scale;
        sheet.autoScale = c.autoScale;
        fitSheetScale (sheet, c.factor);
        EXPECT_EQ (sheet.scalePercent, juce::String (c.expected)) << c.scale << " x " << c.factor;
        // The flag is cleared in every case, also when the text stays unchanged, so a second
        // fitting cannot multiply by the factor again.
        EXPECT_FALSE (sheet.autoScale);
    }

    std::vector<LaserSheetSettings> sheets (2);
    // The sheet 300 mm wide needs 50 percent on a 150 mm bed. The other would fit at full size but
    // takes the same 50, because all sheets share one scale.
    fitSharedScale (sheets, { source ("a", 300.0, 100.0), source ("b", 100.0, 100.0) }, "150", "150");
    EXPECT_EQ (sheets[0].scalePercent, "50");
    EXPECT_EQ (sheets[1].scalePercent, "50");

    std::vector<LaserSheetSettings> letters (1);
    fitSharedScale (letters, { source ("a", 300.0, 300.0) }, "abc", "0");   // a 150 mm bed
    EXPECT_EQ (letters[0].scalePercent, "50");

    // Only the second sheet has the unreadable scale, yet the first must end up with the same
    // text. The sheets stay alike and the bad entry is not replaced by a number.
    std::vector<LaserSheetSettings> broken (2);
    broken[1].scalePercent = "50.5.5";
    fitSharedScale (broken, { source ("a"), source ("b") }, "150", "150");
    EXPECT_EQ (broken[0].scalePercent, "50.5.5");
}

TEST (VeltraLaserSetup, DevicesReadWithDefaultsAndClamps)
{
    LaserDevice device;
    device.profile = LaserDevice::genericGrbl;
    device.connection = LaserDevice::falconHttp;
    device.endpoint = "/dev/ttyUSB0";
    device.width = "400";
    // Every field that equality covers must survive writing and reading, including those left at
    // their defaults.
    EXPECT_EQ (parseLaserDevice (writeLaserDevice (device)), device);

    // The root element's name is not checked for a device. Profile 9 is clamped to 2, connection 0
    // to 1, and the missing width becomes "150".
    const auto clamped = parseLaserDevice ("<Anything profile=\"9\" connection=\"0\"/>");
    EXPECT_EQ (clamped.profile, 2);
    EXPECT_EQ (clamped.connection, 1);
    EXPECT_EQ (clamped.width, "150");
    EXPECT_EQ (parseLaserDevice ("garbage"), LaserDevice());
}

TEST (VeltraLaserSetup, TheOriginIsStoredWithTheDeviceWithWhetherTheUserChoseIt)
{
    using VeltraLaserFrame::BedOrigin;
    LaserDevice device;
    device.profile = LaserDevice::genericGrbl;
    device.endpoint = "/dev/ttyUSB0";
    device.origin = BedOrigin::topLeft;
    device.originChosen = true;
    const auto text = writeLaserDevice (device);
    EXPECT_TRUE (text.contains ("origin=\"top left\" originChosen=\"1\"")) << text;
    EXPECT_EQ (parseLaserDevice (text), device);
    VeltraTest::offerFuzzSeed ("laser_setup", &veltraFuzzLaserSetup, "device.xml",
                               juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    struct Case { const char* text; BedOrigin origin; bool chosen; };
    // Origin names are matched after trimming and in any case, as are the attribute names.
    // Anything else, such as "bottom" or "2", falls back to the top left. An empty originChosen
    // counts as not chosen.
    const Case cases[] = {
        // Stored before the choice was recorded: the shown origin, not the user's.
        { "<LaserDevice profile=\"2\" connection=\"1\" endpoint=\"/dev/ttyUSB0\" origin=\"top left\"/>", BedOrigin::topLeft, false },
        { "<LaserDevice ORIGIN=\" Bottom Left \" ORIGINCHOSEN=\"yes\"/>", BedOrigin::bottomLeft, true },
        { "<LaserDevice origin=\"bottom\" originChosen=\"0\"/>", BedOrigin::topLeft, false },
        { "<LaserDevice origin=\"2\" originChosen=\"\"/>", BedOrigin::topLeft, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (parseLaserDevice (c.text).origin, c.origin) << c.text;
        EXPECT_EQ (parseLaserDevice (c.text).originChosen, c.chosen) << c.text;
    }
}

TEST (VeltraLaserSetup, TheDeviceDecidesItsOriginUnlessTheUserChoseOne)
{
    using VeltraLaserFrame::BedOrigin;
    // Built by the discovery code rather than by hand, so the case uses a device as a scan would
    // return it. The table below points into this vector, which must therefore stay unchanged
    // while the cases run.
    const auto found = VeltraLaserDiscovery::usbSerialPortsFrom ({ { "/dev/ttyUSB0", 0x1A86, 0x7523 } });
    ASSERT_EQ (found.size(), 1u);
    VeltraLaserDiscovery::Device falcon;
    falcon.connection = VeltraLaserDiscovery::falconHttp;
    falcon.verified = true;

    // An empty chosen value means the user made no choice, and a null device leaves only the
    // connection type to decide by. Serial and TCP connections then give the bottom left,
    // falconHttp the top left. A choice by the user wins over both, as the last two cases show.
    struct Case { const char* name; std::optional<BedOrigin> chosen; const VeltraLaserDiscovery::Device* device;
                  int connection; BedOrigin expected; };
    const Case cases[] = {
        { "a found GRBL port", std::nullopt, &found[0], LaserDevice::usbSerial, BedOrigin::bottomLeft },
        { "a checked Falcon", std::nullopt, &falcon, LaserDevice::falconHttp, BedOrigin::topLeft },
        { "a typed port, not yet checked", std::nullopt, nullptr, LaserDevice::usbSerial, BedOrigin::bottomLeft },
        { "a GRBL laser over TCP", std::nullopt, nullptr, LaserDevice::networkTcp, BedOrigin::bottomLeft },
        { "a stored Falcon address", std::nullopt, nullptr, LaserDevice::falconHttp, BedOrigin::topLeft },
        { "the user's choice for a port", BedOrigin::topLeft, &found[0], LaserDevice::usbSerial, BedOrigin::topLeft },
        { "the user's choice for a Falcon", BedOrigin::bottomLeft, nullptr, LaserDevice::falconHttp, BedOrigin::bottomLeft },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decideOrigin (c.chosen, c.device, c.connection), c.expected) << c.name;
}

TEST (VeltraLaserSetup, DefaultsRememberOnlyValidChangedValues)
{
    juce::StringArray handed;
    // The callback collects each text that is handed over for saving, so the size of the list
    // counts the saves. The unreadable speed is dropped on its own, and the valid power beside it
    // is kept.
    Defaults defaults ("<LaserDefaults speed=\"abc\" power=\"40\"/>", [&handed] (const juce::String& t) { handed.add (t); });
    EXPECT_TRUE (defaults.defaultSpeed().isEmpty());
    EXPECT_EQ (defaults.defaultPower(), "40");

    LaserSheetSettings sheet;
    sheet.id = "s1";
    normalizeSheetSettings (sheet);

    // 60000.5 is above the speed limit and 0 is below the power limit, so nothing is worth
    // remembering and no save may happen.
    defaults.rememberLayerDefaults (sheet, "60000.5", "0", false, true);
    EXPECT_TRUE (handed.isEmpty());

    // Each value is judged separately: the speed is now valid and gets saved, while the power of 0
    // is still left out of the text.
    defaults.rememberLayerDefaults (sheet, "60000", "0", false, true);
    ASSERT_EQ (handed.size(), 1);
    EXPECT_EQ (defaults.defaultSpeed(), "60000");
    EXPECT_TRUE (handed[0].contains ("cutSpeed=\"60000\""));
    EXPECT_FALSE (handed[0].contains ("cutPower"));

    // The same values again change nothing, so the count must stay at one.
    defaults.rememberLayerDefaults (sheet, "60000", "0", false, true);
    EXPECT_EQ (handed.size(), 1);

    // The first flag picks the engraving instead of the cut, and the second says whether the user
    // typed the values. The layer's own values are saved either way.
    defaults.rememberLayerDefaults (sheet, "300", "12", true, false);
    ASSERT_EQ (handed.size(), 2);
    EXPECT_TRUE (handed[1].contains ("engraveSpeed=\"300\""));
    EXPECT_EQ (defaults.defaultSpeed(), "60000");   // only the user's own typing moves the globals

    // Reopened, the remembered values fill the empty fields of that sheet.
    Defaults reopened (handed[1], {});
    // Sheet "s1" gets its remembered cut and engraving values. Sheet "s2" has none and takes the
    // global speed of 60000 and power of 40.
    const auto sheets = reopened.openSheets ({ source ("s1"), source ("s2") }, {});
    EXPECT_EQ (sheets[0].operations[0].speed, "60000");
    EXPECT_EQ (sheets[0].operations[1].speed, "300");
    EXPECT_EQ (sheets[0].operations[1].power, "12");
    EXPECT_EQ (sheets[1].operations[0].speed, "60000");
    EXPECT_EQ (sheets[1].operations[0].power, "40");
}

TEST (VeltraLaserSetup, NumberFieldsAllowBlankOnlyWhenAsked)
{
    EXPECT_TRUE (checkNumberField ("", true, 1.0, 2.0));
    EXPECT_FALSE (checkNumberField ("", false, 1.0, 2.0));
    EXPECT_TRUE (checkNumberField ("1.5", false, 1.0, 2.0));
    // Allowing blanks does not loosen the range: 2.5 is still refused when the limit is 2.0.
    EXPECT_FALSE (checkNumberField ("2.5", true, 1.0, 2.0));
}

TEST (VeltraLaserSetup, RememberedLayerValuesOutOfRangeGiveWayToTheGlobalDefaults)
{
    // Speeds run 0.01 to 60000 mm/min, powers 0.1 to 100 %; the globals are 1200 and 40.
    struct Case { const char* attribute; const char* value; juce::String speed, power; };
    // Each row sets one attribute, so the other field shows the global value. The limits
    // themselves are valid: 60000 is kept, while 60000.5 gives way to 1200. Text without a number,
    // such as "abc" or "-", is treated like a value out of range.
    const Case cases[] = {
        { "cutSpeed", "abc", "1200", "40" },
        { "cutSpeed", "60000", "60000", "40" },
        { "cutSpeed", "60000.5", "1200", "40" },
        { "cutSpeed", "0.01", "0.01", "40" },
        { "cutSpeed", "0", "1200", "40" },
        { "cutPower", "100", "1200", "100" },
        { "cutPower", "100.1", "1200", "40" },
        { "cutPower", "0.1", "1200", "0.1" },
        { "cutPower", "0.05", "1200", "40" },
        { "cutPower", "-", "1200", "40" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + "=" + c.value);
        Defaults defaults ("<LaserDefaults speed=\"1200\" power=\"40\"><Layer id=\"s1\" " + juce::String (c.attribute)
                           + "=\"" + c.value + "\"/></LaserDefaults>", {});
        const auto sheets = defaults.openSheets ({ source ("s1") }, {});
        ASSERT_EQ (sheets.size(), 1u);
        EXPECT_EQ (sheets[0].operations[0].speed, c.speed);
        EXPECT_EQ (sheets[0].operations[0].power, c.power);
    }

    // A value the sheet already holds in the stored setup outranks the remembered one.
    LaserSheetSettings stored;
    stored.id = "s1";
    normalizeSheetSettings (stored);
    stored.operations[0].speed = "500";
    Defaults defaults ("<LaserDefaults speed=\"1200\" power=\"40\"><Layer id=\"s1\" cutSpeed=\"900\" cutPower=\"30\"/></LaserDefaults>", {});
    const auto sheets = defaults.openSheets ({ source ("s1") }, writeLaserSetup ({ stored }));
    // Each field is filled on its own, from the stored sheet first, then the remembered layer,
    // then the globals. The speed comes from the sheet, 500 before 900, and the empty power from
    // the layer, 30 before 40.
    EXPECT_EQ (sheets[0].operations[0].speed, "500");
    EXPECT_EQ (sheets[0].operations[0].power, "30");
}

TEST (VeltraLaserSetup, NormalisingKeepsAnEngraveOnlyJobAndFindsTheCutWhereItStands)
{
    LaserOperationSettings disabledCut;
    disabledCut.enabled = false;
    disabledCut.speed = "900";

    struct Case { const char* name; std::vector<LaserOperationSettings> operations; bool cutOn, engraveOn; };
    // A disabled cut is switched back on only if the sheet would otherwise do nothing. Beside an
    // enabled engraving it stays off, since switching it on would cut material the job was only
    // meant to mark.
    const Case cases[] = {
        { "a disabled cut alone", { disabledCut }, true, false },
        { "a disabled cut and an enabled engraving", { disabledCut, itemEngraving ("a", true) }, false, true },
    };
    for (const auto& c : cases)
    {
        LaserSheetSettings sheet;
        sheet.operations = c.operations;
        normalizeSheetSettings (sheet);
        ASSERT_EQ (sheet.operations.size(), 2u) << c.name;
        EXPECT_EQ (sheet.operations[0].enabled, c.cutOn) << c.name;
        EXPECT_EQ (sheet.operations[1].enabled, c.engraveOn) << c.name;
    }

    // An engraving of the whole artwork stored before the cut is not taken for it.
    LaserOperationSettings wholeEngraving;
    wholeEngraving.mode = LaserOperationSettings::lineEngrave;
    wholeEngraving.allArtwork = true;
    wholeEngraving.speed = "300";
    LaserSheetSettings legacy;
    // Both operations have an empty item, so the item alone cannot tell the cut from the
    // engraving, and neither can the position. After normalising, the cut's 900 must stand at
    // index 0 and the engraving's 300 at index 1, the reverse of the stored order.
    legacy.operations = { wholeEngraving, disabledCut };
    legacy.operations[1].enabled = true;
    normalizeSheetSettings (legacy);
    EXPECT_EQ (legacy.operations[0].speed, "900");
    EXPECT_EQ (legacy.operations[1].speed, "300");
}
