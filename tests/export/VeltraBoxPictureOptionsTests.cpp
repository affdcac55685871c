/*
 * Checks how two sets of picture options, one for the box and one for the papercut, are read from
 * and written to a juce::PropertySet. The sets share one options type but have their own key
 * prefix, defaults and limits, so each table case says which loader it goes through. A value is
 * stored as text under prefix plus key, loaded, and compared with what should come out: the value
 * itself, the nearest allowed one or a default. Tests that compare wood names first set up a
 * ScopedWoods. The last test saves both sets into the same settings and loads them back.
 */
#include "export/VeltraBoxPictureOptions.h"
#include "ScopedWoodPack.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
    juce::PropertySet settingsWith (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        juce::PropertySet settings;

        for (const auto& v : values)
            settings.setValue (v.first, v.second);

        return settings;
    }
}

// Pins the defaults twice: loading empty settings must equal a default-constructed object, and the
// literal values below keep the two from drifting together.
TEST (VeltraBoxPictureOptions, EmptySettingsGiveTheDefaultsOfEachSet)
{
    // A named local lives until the test ends, whereas a temporary would be gone before the first
    // load. The table wood expected below is the name given here.
    const ScopedWoods woods { "white_oak_t" };
    const juce::PropertySet empty;

    const auto box = loadBoxPictureOptions (empty);
    EXPECT_EQ (VeltraBoxPictureOptions(), box);
    EXPECT_TRUE (box.lights);
    EXPECT_EQ (0, box.lightStyle);
    EXPECT_EQ (0, box.lightFrom);
    EXPECT_FALSE (box.lightEachLayer);
    EXPECT_EQ (1.0, box.layerLightStrength);
    EXPECT_EQ (0.5, box.lightSpread);
    EXPECT_EQ (0.7, box.innerShadowSoftness);
    EXPECT_EQ (1.0, box.shadowStrength);
    EXPECT_EQ (0.3, box.seenShadowDistance);
    EXPECT_EQ (1.0, box.tableGlow);
    EXPECT_EQ (0.5, box.tableShadowStrength);
    EXPECT_EQ (0.3, box.frontShadowSoftness);
    EXPECT_EQ (0.6, box.tableReflection);
    EXPECT_TRUE (box.spacers);
    EXPECT_EQ (0.0, box.spacerMM);
    EXPECT_EQ (0, box.studio);
    EXPECT_EQ (1, box.view);
    EXPECT_EQ (0, box.backdrop);
    EXPECT_EQ (juce::String(), box.frameWood);
    EXPECT_EQ (juce::String ("white_oak_t"), box.tableWood);

    // The papercut defaults are the box defaults with five changes. A new box default therefore
    // has to hold for the papercut too, unless it belongs to one of these five fields.
    auto expected = box;
    expected.lights = false;
    expected.innerShadowSoftness = 0.35;
    expected.shadowStrength = 1.7;
    // 1.05 lies above the 1.0 that caps this field in the box set, so the papercut needs its own
    // upper limit, which the next test puts at 2.
    expected.seenShadowDistance = 1.05;
    expected.spacerMM = 5.0;
    EXPECT_EQ (expected, papercutBoxPictureDefaults());
    EXPECT_EQ (expected, loadPapercutBoxPictureOptions (empty));
}

// Sends one stored text at a time through a loader. A finite number outside its range normally
// moves to the nearer end, as 2.01 becomes 2 for the papercut's SeenShadowDistance. Text that
// gives no finite number falls back to the default instead: nan gives the box 0.3, inf gives the
// papercut 1.05, and 1e999 gives a box SpacerMM of 0 rather than 30.
TEST (VeltraBoxPictureOptions, StoredValuesAreHeldToTheirRanges)
{
    // The expected value is a double for every key, so switches and numbered choices are written
    // as 0, 1 or 2.
    struct Case { const char* key; const char* stored; bool papercut; double expected; };
    // Some rules hold for the papercut alone. Its spacers stay on even when 0 is stored, a
    // SpacerMM of 0 or -2 becomes the default 5 instead of the lower end, and Backdrop 1 becomes 0
    // while 2 is kept. The box set takes a stored 0, 0 and 1 for these keys as they are.
    const Case cases[] = {
        { "SeenShadowDistance", "1.5", true, 1.5 },
        { "SeenShadowDistance", "1.5", false, 1.0 },
        { "SeenShadowDistance", "1", false, 1.0 },
        { "SeenShadowDistance", "2", true, 2.0 },
        { "SeenShadowDistance", "2.01", true, 2.0 },
        { "SeenShadowDistance", "-0.5", true, 0.0 },
        { "SeenShadowDistance", "nan", false, 0.3 },
        { "SeenShadowDistance", "inf", true, 1.05 },
        { "Backdrop", "1", true, 0 },
        { "Backdrop", "2", true, 2 },
        { "Backdrop", "1", false, 1 },
        { "Backdrop", "3", false, 2 },
        { "Backdrop", "-1", false, 0 },
        { "Backdrop", "3", true, 2 },
        { "Spacers", "0", true, 1 },
        { "Spacers", "0", false, 0 },
        { "SpacerMM", "0", true, 5 },
        { "SpacerMM", "-2", true, 5 },
        { "SpacerMM", "30", true, 30 },
        { "SpacerMM", "30.5", true, 30 },
        { "SpacerMM", "40", true, 30 },
        { "SpacerMM", "0", false, 0 },
        { "SpacerMM", "40", false, 30 },
        { "SpacerMM", "1e999", false, 0 },
        { "LightStyle", "7", false, 1 },
        { "LightStyle", "-7", false, 0 },
        { "LightFrom", "2", false, 2 },
        { "LightFrom", "3", false, 2 },
        { "LightFrom", "-1", true, 0 },
        { "View", "-3", false, 0 },
        { "View", "5", false, 1 },
        { "Studio", "2", true, 1 },
        { "LayerLightStrength", "2", false, 2 },
        { "LayerLightStrength", "2.5", false, 2 },
        { "LightSpread", "1.5", false, 1 },
        { "LightBrightness", "-1", false, 0 },
        { "InnerShadowSoftness", "1.01", true, 1 },
        { "ShadowStrength", "2.5", false, 2 },
        { "TableGlow", "3", false, 2 },
        { "TableShadowStrength", "1.5", false, 1 },
        { "FrontShadowSoftness", "-3", false, 0 },
        { "TableReflection", "7", false, 1 },
        // Each end of each range on the box, and one step either side of it.
        { "LightSpread", "1", false, 1 },
        { "LightSpread", "1.01", false, 1 },
        { "LightSpread", "0.99", false, 0.99 },
        { "LightSpread", "0", false, 0 },
        { "LightSpread", "-0.01", false, 0 },
        { "LightSpread", "0.01", false, 0.01 },
        { "InnerShadowSoftness", "1", false, 1 },
        { "InnerShadowSoftness", "1.01", false, 1 },
        { "InnerShadowSoftness", "0.99", false, 0.99 },
        { "InnerShadowSoftness", "0", false, 0 },
        { "InnerShadowSoftness", "-0.01", false, 0 },
        { "InnerShadowSoftness", "0.01", false, 0.01 },
        { "ShadowStrength", "2", false, 2 },
        { "ShadowStrength", "2.01", false, 2 },
        { "ShadowStrength", "1.99", false, 1.99 },
        { "ShadowStrength", "0", false, 0 },
        { "ShadowStrength", "-0.01", false, 0 },
        { "ShadowStrength", "0.01", false, 0.01 },
        { "LayerLightStrength", "2", false, 2 },
        { "LayerLightStrength", "2.01", false, 2 },
        { "LayerLightStrength", "1.99", false, 1.99 },
        { "LayerLightStrength", "0", false, 0 },
        { "LayerLightStrength", "-0.01", false, 0 },
        { "LayerLightStrength", "0.01", false, 0.01 },
        { "LightBrightness", "2", false, 2 },
        { "LightBrightness", "2.01", false, 2 },
        { "LightBrightness", "1.99", false, 1.99 },
        { "LightBrightness", "0", false, 0 },
        { "LightBrightness", "-0.01", false, 0 },
        { "LightBrightness", "0.01", false, 0.01 },
        { "TableGlow", "2", false, 2 },
        { "TableGlow", "2.01", false, 2 },
        { "TableGlow", "1.99", false, 1.99 },
        { "TableGlow", "0", false, 0 },
        { "TableGlow", "-0.01", false, 0 },
        { "TableGlow", "0.01", false, 0.01 },
        { "TableShadowStrength", "1", false, 1 },
        { "TableShadowStrength", "1.01", false, 1 },
        { "TableShadowStrength", "0.99", false, 0.99 },
        { "TableShadowStrength", "0", false, 0 },
        { "TableShadowStrength", "-0.01", false, 0 },
        { "TableShadowStrength", "0.01", false, 0.01 },
        { "FrontShadowSoftness", "1", false, 1 },
        { "FrontShadowSoftness", "1.01", false, 1 },
        { "FrontShadowSoftness", "0.99", false, 0.99 },
        { "FrontShadowSoftness", "0", false, 0 },
        { "FrontShadowSoftness", "-0.01", false, 0 },
        { "FrontShadowSoftness", "0.01", false, 0.01 },
        { "TableReflection", "1", false, 1 },
        { "TableReflection", "1.01", false, 1 },
        { "TableReflection", "0.99", false, 0.99 },
        { "TableReflection", "0", false, 0 },
        { "TableReflection", "-0.01", false, 0 },
        { "TableReflection", "0.01", false, 0.01 },
        { "SpacerMM", "29.9", false, 29.9 },
        { "SpacerMM", "30.1", false, 30 },
        { "SeenShadowDistance", "1.01", false, 1 },
        { "SeenShadowDistance", "0.99", false, 0.99 },
        { "SeenShadowDistance", "0", false, 0 },
        { "LightFrom", "0", false, 0 },
        { "LightFrom", "1", false, 1 },
        { "Backdrop", "0", false, 0 },
    };

    for (const auto& c : cases)
    {
        // The prefix has to match the loader chosen below. Under the other set's prefix the value
        // would go unread and the case would compare a default.
        const auto prefix = juce::String (c.papercut ? VeltraBoxPictureKeys::papercut : VeltraBoxPictureKeys::box);
        // Fresh settings for each case, so a key stored by an earlier one cannot affect this
        // result.
        juce::PropertySet settings;
        settings.setValue (prefix + c.key, c.stored);
        const auto o = c.papercut ? loadPapercutBoxPictureOptions (settings) : loadBoxPictureOptions (settings);

        // Ties each key to the field it should fill, widened to double. A case for a key that is
        // not in this list fails at the check after the loop, so a new key needs a row here too.
        const std::pair<const char*, double> fields[] = {
            { "SeenShadowDistance", o.seenShadowDistance }, { "Backdrop", o.backdrop }, { "Spacers", o.spacers ? 1 : 0 },
            { "SpacerMM", o.spacerMM }, { "LightStyle", o.lightStyle }, { "LightFrom", o.lightFrom }, { "View", o.view },
            { "Studio", o.studio }, { "LayerLightStrength", o.layerLightStrength }, { "LightSpread", o.lightSpread },
            { "LightBrightness", o.lightBrightness }, { "InnerShadowSoftness", o.innerShadowSoftness },
            { "ShadowStrength", o.shadowStrength }, { "TableGlow", o.tableGlow }, { "TableShadowStrength", o.tableShadowStrength },
            { "FrontShadowSoftness", o.frontShadowSoftness }, { "TableReflection", o.tableReflection },
        };

        // Without this flag a misspelt key would match no row, compare nothing and pass.
        auto found = false;

        // Wrapping one side in juce::String compares the text; two plain char pointers would
        // compare addresses.
        for (const auto& f : fields)
            if (juce::String (f.first) == c.key)
            {
                found = true;
                EXPECT_DOUBLE_EQ (c.expected, f.second) << prefix << c.key << " = " << c.stored;
            }

        EXPECT_TRUE (found) << c.key;
    }
}

// A stored wood counts only if the whole name, in the same case, is known: WALNUT_T and names with
// path parts are turned down. What replaces them depends on the field, white_oak_t for the table
// and no wood for the frame.
TEST (VeltraBoxPictureOptions, OnlyKnownWoodsAreRead)
{
    const ScopedWoods woods { "white_oak_t", "walnut_t" };

    struct Case { const char* key; const char* stored; bool papercut; const char* expected; };
    // "White" is no wood of the pack, yet the papercut frame accepts it. The box frame and the
    // papercut table do not, so the extra name belongs to one field of one set.
    const Case cases[] = {
        { "TableWood", "walnut_t", false, "walnut_t" },
        { "TableWood", "", false, "" },
        { "TableWood", "no_such_wood", false, "white_oak_t" },
        { "TableWood", "../x", true, "white_oak_t" },
        { "TableWood", "white_oak_t/../../y", false, "white_oak_t" },
        { "TableWood", "/etc/passwd", false, "white_oak_t" },
        { "TableWood", "White", true, "white_oak_t" },
        { "TableWood", "WALNUT_T", false, "white_oak_t" },
        { "FrameWood", "walnut_t", false, "walnut_t" },
        { "FrameWood", "walnut_t", true, "walnut_t" },
        { "FrameWood", "White", true, "White" },
        { "FrameWood", "White", false, "" },
        { "FrameWood", "../x", false, "" },
        { "FrameWood", "white_oak_t/../../y", true, "" },
        { "FrameWood", "VeltraWood/walnut_t", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto prefix = juce::String (c.papercut ? VeltraBoxPictureKeys::papercut : VeltraBoxPictureKeys::box);
        juce::PropertySet settings;
        settings.setValue (prefix + c.key, c.stored);
        const auto o = c.papercut ? loadPapercutBoxPictureOptions (settings) : loadBoxPictureOptions (settings);
        // Any key other than TableWood is read from the frame, so a third kind of key would need
        // its own branch.
        EXPECT_EQ (juce::String (c.expected), juce::String (c.key) == "TableWood" ? o.tableWood : o.frameWood)
            << prefix << c.key << " = " << c.stored;
    }
}

// Saves and reloads both sets through one PropertySet, to show that they neither overwrite nor
// read each other's keys.
TEST (VeltraBoxPictureOptions, EachSetIsSavedUnderItsOwnPrefixWithoutTheSeed)
{
    // Both names must be known here, or loading would replace the saved walnut_t and the round
    // trip would fail.
    const ScopedWoods woods { "white_oak_t", "walnut_t" };

    // The values sit inside the box ranges and away from the defaults checked above, so a field
    // that is not saved or not read back shows up. The fractions are exact in binary, which lets
    // the whole objects be compared with ==.
    VeltraBoxPictureOptions box;
    box.lights = false;
    box.lightStyle = 1;
    box.lightFrom = 2;
    box.lightEachLayer = true;
    box.layerLightStrength = 1.5;
    box.lightSpread = 0.25;
    box.lightBrightness = 1.75;
    box.innerShadowSoftness = 0.125;
    box.shadowStrength = 0.5;
    box.seenShadowDistance = 0.75;
    box.tableGlow = 1.25;
    box.tableShadowStrength = 0.375;
    box.frontShadowSoftness = 0.625;
    box.tableReflection = 0.875;
    box.spacers = false;
    box.spacerMM = 12.5;
    box.studio = 1;
    box.view = 0;
    box.backdrop = 1;
    box.seed = 42;
    box.frameWood = "walnut_t";
    box.tableWood = "walnut_t";

    juce::PropertySet settings;
    saveBoxPictureOptions (box, settings);

    const auto keys = settings.getAllProperties().getAllKeys();
    // One key for each field set above except the seed, so a newly saved option changes this
    // number and the total at the end.
    EXPECT_EQ (21, keys.size());

    for (const auto& key : keys)
    {
        EXPECT_TRUE (key.startsWith (VeltraBoxPictureKeys::box)) << key;
        EXPECT_FALSE (key.containsIgnoreCase ("seed")) << key;
    }

    auto expected = box;
    // The seed 42 is not stored, so the loaded object has 0 there.
    expected.seed = 0;
    EXPECT_EQ (expected, loadBoxPictureOptions (settings));
    // Only box keys exist so far, so the papercut loader must still find nothing of its own.
    EXPECT_EQ (papercutBoxPictureDefaults(), loadPapercutBoxPictureOptions (settings));

    // Saving the papercut set leaves the box set as it was.
    auto papercut = papercutBoxPictureDefaults();
    // The box loader would drop this frame, so getting it back shows that the papercut's own rules
    // are applied on loading.
    papercut.frameWood = "White";
    papercut.backdrop = 2;
    savePapercutBoxPictureOptions (papercut, settings);
    EXPECT_EQ (expected, loadBoxPictureOptions (settings));
    EXPECT_EQ (papercut, loadPapercutBoxPictureOptions (settings));
    // Two sets of 21 keys; the match with the seed above is chance.
    EXPECT_EQ (42, settings.getAllProperties().size());
}
