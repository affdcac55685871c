/*
 * Pins how the export options record travels through a juce::PropertySet and how its numbers turn
 * into names. Loading replaces the fields and holds numbers to their ranges, while saving writes
 * them as they stand, so a value out of range can sit in the store until the next load corrects
 * it. The tests load through one helper that starts from a record already altered, which shows up
 * a value left over from before. The name lookups need no record and have a test of their own at
 * the end.
 */
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // Returns the record by value, so a test can compare it whole or read one field from it. The
    // settings are only read, and the same set may be loaded again.
    VeltraSvgExportOptions loaded (const juce::PropertySet& settings)
    {
        VeltraSvgExportOptions options;
        // 99 lies outside the 0 to 7 that a load can yield, so a leftover can't be mistaken for a
        // loaded value.
        options.style = 99;   // every field must come from the settings, not the old record
        options.loadFromPropertySet (settings);
        return options;
    }
}

// With no keys stored, each field has to fall back to its own default. The style must also drop
// from the helper's 99 to 0, which proves that a missing key resets the field instead of leaving
// it alone.
TEST (VeltraSvgExportOptions, EmptySettingsGiveTheDefaults)
{
    juce::PropertySet empty;
    const auto o = loaded (empty);

    EXPECT_EQ (o.style, 0);
    EXPECT_EQ (o.borderMM, 3.0);
    EXPECT_FALSE (o.mirrorCling);
    // This switch and lightHole are on by default, so the loader has to tell a missing key from a
    // stored "0". Reading a missing key as zero would turn both off.
    EXPECT_TRUE (o.knockOut);
    EXPECT_EQ (o.baseTabMM, 8.0);
    EXPECT_FALSE (o.edgeLitBase);
    EXPECT_EQ (o.edgeLitBaseWoodMM, 3.0);
    EXPECT_EQ (o.engraving, 0);
    EXPECT_EQ (o.colours, 0);
    EXPECT_FALSE (o.box);
    EXPECT_TRUE (o.lightHole);
    EXPECT_EQ (o.spacers, 0);
    EXPECT_FALSE (o.backdrop);
    EXPECT_FALSE (o.bottomAsBack);
    EXPECT_FALSE (o.jig);
    EXPECT_EQ (o.materialMM, 3.0);
    EXPECT_EQ (o.lightSpaceMM, 20.0);
    EXPECT_EQ (o.materialPreset, 0);
    EXPECT_EQ (o.materialWidthMM, 300.0);
    EXPECT_EQ (o.materialHeightMM, 300.0);
}

// Each row stores one key as text, loads it and reads one field back. Numbers past a limit move to
// that limit, so a width of "5000" loads as 2000 and "10" as 20, while values inside the range
// come through unchanged.
TEST (VeltraSvgExportOptions, StoredValuesAreHeldToTheirRangesOnLoad)
{
    // The getter returns double so that integer, switch and millimetre fields fit one table. A
    // switch that is on reads as 1 and one that is off as 0.
    struct Case { const char* key; const char* stored; std::function<double (const VeltraSvgExportOptions&)> field; double expected; };
    // Style 1 is the exception to plain limiting: it lies between 0 and 7 yet loads as 0, matching
    // its absence from offeredProjectStyles(). Switches take any text and go by its leading
    // number, so "2 sides" gives 2 and counts as on, while "no" gives 0 and counts as off.
    const Case cases[] {
        { "VeltraSvgStyle", "1", [] (auto& o) { return o.style; }, 0 },
        { "VeltraSvgStyle", "9", [] (auto& o) { return o.style; }, 7 },
        { "VeltraSvgStyle", "7", [] (auto& o) { return o.style; }, 7 },
        { "VeltraSvgStyle", "-2", [] (auto& o) { return o.style; }, 0 },
        { "VeltraSvgColours", "5", [] (auto& o) { return o.colours; }, 1 },
        { "VeltraSvgColours", "-1", [] (auto& o) { return o.colours; }, 0 },
        { "VeltraSvgLightSpaceMM", "80", [] (auto& o) { return o.lightSpaceMM; }, 50 },
        { "VeltraSvgLightSpaceMM", "50", [] (auto& o) { return o.lightSpaceMM; }, 50 },
        { "VeltraSvgMaterialMM", "0.5", [] (auto& o) { return o.materialMM; }, 1 },
        { "VeltraSvgMaterialMM", "25", [] (auto& o) { return o.materialMM; }, 10 },
        { "VeltraSvgMaterialWidthMM", "5000", [] (auto& o) { return o.materialWidthMM; }, 2000 },
        { "VeltraSvgMaterialWidthMM", "10", [] (auto& o) { return o.materialWidthMM; }, 20 },
        { "VeltraSvgMaterialHeightMM", "2000", [] (auto& o) { return o.materialHeightMM; }, 2000 },
        { "VeltraSvgSpacers", "4", [] (auto& o) { return o.spacers; }, 3 },
        { "VeltraSvgEngraving", "3", [] (auto& o) { return o.engraving; }, 2 },
        { "VeltraSvgMaterialPreset", "8", [] (auto& o) { return o.materialPreset; }, 7 },
        { "VeltraSvgBorderMM", "10.5", [] (auto& o) { return o.borderMM; }, 10 },
        { "VeltraSvgBaseTabMM", "2", [] (auto& o) { return o.baseTabMM; }, 3 },
        { "VeltraSvgEdgeLitBaseWoodMM", "7", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 6 },
        { "VeltraSvgBox", "1", [] (auto& o) { return o.box; }, 1 },
        { "VeltraSvgLightHole", "0", [] (auto& o) { return o.lightHole; }, 0 },
        { "VeltraSvgJig", "2 sides", [] (auto& o) { return o.jig; }, 1 },
        { "VeltraSvgKnockOut", "no", [] (auto& o) { return o.knockOut; }, 0 },
        // Each end of each range, and one step either side of it.
        { "VeltraSvgStyle", "8", [] (auto& o) { return o.style; }, 7 },
        { "VeltraSvgStyle", "0", [] (auto& o) { return o.style; }, 0 },
        { "VeltraSvgStyle", "-1", [] (auto& o) { return o.style; }, 0 },
        { "VeltraSvgColours", "1", [] (auto& o) { return o.colours; }, 1 },
        { "VeltraSvgColours", "0", [] (auto& o) { return o.colours; }, 0 },
        { "VeltraSvgSpacers", "3", [] (auto& o) { return o.spacers; }, 3 },
        { "VeltraSvgSpacers", "0", [] (auto& o) { return o.spacers; }, 0 },
        { "VeltraSvgSpacers", "-1", [] (auto& o) { return o.spacers; }, 0 },
        { "VeltraSvgMaterialPreset", "7", [] (auto& o) { return o.materialPreset; }, 7 },
        { "VeltraSvgMaterialPreset", "0", [] (auto& o) { return o.materialPreset; }, 0 },
        { "VeltraSvgMaterialPreset", "-1", [] (auto& o) { return o.materialPreset; }, 0 },
        { "VeltraSvgMaterialWidthMM", "2000", [] (auto& o) { return o.materialWidthMM; }, 2000 },
        { "VeltraSvgMaterialWidthMM", "2000.1", [] (auto& o) { return o.materialWidthMM; }, 2000 },
        { "VeltraSvgMaterialWidthMM", "1999.9", [] (auto& o) { return o.materialWidthMM; }, 1999.9 },
        { "VeltraSvgMaterialWidthMM", "20", [] (auto& o) { return o.materialWidthMM; }, 20 },
        { "VeltraSvgMaterialWidthMM", "19.9", [] (auto& o) { return o.materialWidthMM; }, 20 },
        { "VeltraSvgMaterialWidthMM", "20.1", [] (auto& o) { return o.materialWidthMM; }, 20.1 },
        { "VeltraSvgMaterialHeightMM", "2000.1", [] (auto& o) { return o.materialHeightMM; }, 2000 },
        { "VeltraSvgMaterialHeightMM", "1999.9", [] (auto& o) { return o.materialHeightMM; }, 1999.9 },
        { "VeltraSvgMaterialHeightMM", "20", [] (auto& o) { return o.materialHeightMM; }, 20 },
        { "VeltraSvgMaterialHeightMM", "19.9", [] (auto& o) { return o.materialHeightMM; }, 20 },
        { "VeltraSvgMaterialHeightMM", "20.1", [] (auto& o) { return o.materialHeightMM; }, 20.1 },
        { "VeltraSvgMaterialMM", "1", [] (auto& o) { return o.materialMM; }, 1 },
        { "VeltraSvgMaterialMM", "0.9", [] (auto& o) { return o.materialMM; }, 1 },
        { "VeltraSvgMaterialMM", "1.1", [] (auto& o) { return o.materialMM; }, 1.1 },
        { "VeltraSvgMaterialMM", "10", [] (auto& o) { return o.materialMM; }, 10 },
        { "VeltraSvgMaterialMM", "10.1", [] (auto& o) { return o.materialMM; }, 10 },
        { "VeltraSvgMaterialMM", "9.9", [] (auto& o) { return o.materialMM; }, 9.9 },
        { "VeltraSvgLightSpaceMM", "50.1", [] (auto& o) { return o.lightSpaceMM; }, 50 },
        { "VeltraSvgLightSpaceMM", "49.9", [] (auto& o) { return o.lightSpaceMM; }, 49.9 },
        { "VeltraSvgLightSpaceMM", "0", [] (auto& o) { return o.lightSpaceMM; }, 0 },
        { "VeltraSvgLightSpaceMM", "-0.1", [] (auto& o) { return o.lightSpaceMM; }, 0 },
        { "VeltraSvgEngraving", "2", [] (auto& o) { return o.engraving; }, 2 },
        { "VeltraSvgEngraving", "0", [] (auto& o) { return o.engraving; }, 0 },
        { "VeltraSvgEngraving", "-1", [] (auto& o) { return o.engraving; }, 0 },
        { "VeltraSvgBorderMM", "10", [] (auto& o) { return o.borderMM; }, 10 },
        { "VeltraSvgBorderMM", "10.1", [] (auto& o) { return o.borderMM; }, 10 },
        { "VeltraSvgBorderMM", "9.9", [] (auto& o) { return o.borderMM; }, 9.9 },
        { "VeltraSvgBorderMM", "0", [] (auto& o) { return o.borderMM; }, 0 },
        { "VeltraSvgBorderMM", "-0.1", [] (auto& o) { return o.borderMM; }, 0 },
        { "VeltraSvgBaseTabMM", "3", [] (auto& o) { return o.baseTabMM; }, 3 },
        { "VeltraSvgBaseTabMM", "2.9", [] (auto& o) { return o.baseTabMM; }, 3 },
        { "VeltraSvgBaseTabMM", "3.1", [] (auto& o) { return o.baseTabMM; }, 3.1 },
        { "VeltraSvgBaseTabMM", "30", [] (auto& o) { return o.baseTabMM; }, 30 },
        { "VeltraSvgBaseTabMM", "30.1", [] (auto& o) { return o.baseTabMM; }, 30 },
        { "VeltraSvgBaseTabMM", "29.9", [] (auto& o) { return o.baseTabMM; }, 29.9 },
        { "VeltraSvgEdgeLitBaseWoodMM", "2", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 2 },
        { "VeltraSvgEdgeLitBaseWoodMM", "1.9", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 2 },
        { "VeltraSvgEdgeLitBaseWoodMM", "2.1", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 2.1 },
        { "VeltraSvgEdgeLitBaseWoodMM", "6", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 6 },
        { "VeltraSvgEdgeLitBaseWoodMM", "6.1", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 6 },
        { "VeltraSvgEdgeLitBaseWoodMM", "5.9", [] (auto& o) { return o.edgeLitBaseWoodMM; }, 5.9 },
    };

    for (const auto& c : cases)
    {
        // A new set for each row keeps an earlier key from affecting a later one, and leaves the
        // other fields at their defaults.
        juce::PropertySet settings;
        settings.setValue (c.key, c.stored);
        // Values such as 1999.9 have no exact binary form, so the comparison allows the few
        // last-place steps of EXPECT_DOUBLE_EQ. The message names the key and stored text, since a
        // failure in the loop would otherwise not show its row.
        EXPECT_DOUBLE_EQ (c.field (loaded (settings)), c.expected) << c.key << " = " << c.stored;
    }
}

// A full round trip: what is saved must load back as an equal record. That holds only for values
// inside their ranges, because loading would change the others.
TEST (VeltraSvgExportOptions, SavingAndLoadingKeepsTheRecordAndStoresBooleansAsDigits)
{
    VeltraSvgExportOptions o;
    // Every value here differs from its default, so a field that was not saved or not loaded would
    // come back as the default and break the comparison. The height of 20.0 sits on its lower
    // limit, which must survive too.
    o.style = 3; o.borderMM = 2.5; o.mirrorCling = true; o.knockOut = false; o.baseTabMM = 12.25;
    o.edgeLitBase = true; o.edgeLitBaseWoodMM = 4.5; o.engraving = 2; o.colours = 1; o.box = true;
    o.lightHole = false; o.spacers = 3; o.backdrop = true; o.bottomAsBack = true; o.jig = true;
    o.materialMM = 6.35; o.lightSpaceMM = 33.3; o.materialPreset = 6; o.materialWidthMM = 812.8; o.materialHeightMM = 20.0;

    juce::PropertySet settings;
    o.saveToPropertySet (settings);

    EXPECT_EQ (loaded (settings), o);
    // Switches are compared as text because the stored form matters as well as the meaning: "1"
    // and "0", not words.
    EXPECT_EQ (settings.getValue ("VeltraSvgBox"), "1");
    EXPECT_EQ (settings.getValue ("VeltraSvgLightHole"), "0");
    EXPECT_EQ (settings.getValue ("VeltraSvgColours"), "1");
    // One key for each of the twenty fields set above. A new field needs its own key, a higher
    // count here and a value other than its default in the record.
    EXPECT_EQ (settings.getAllProperties().size(), 20);
}

// The counterpart of the range test: 80 is past the limit of 50 and is still stored as 80. Only a
// later load would bring it down to 50.
TEST (VeltraSvgExportOptions, SavingDoesNotClamp)
{
    VeltraSvgExportOptions o;
    o.lightSpaceMM = 80.0;
    juce::PropertySet settings;
    o.saveToPropertySet (settings);
    EXPECT_EQ (settings.getDoubleValue ("VeltraSvgLightSpaceMM"), 80.0);
}

// Numbers without a name of their own get a fallback instead of an empty string. Style 8 is one
// past the last and takes the name of style 0, spacer kind 4 gives "None", and preset -1 gives the
// 300 mm square that matches the default material size.
TEST (VeltraSvgExportOptions, NamesOfStylesKindsAndPresets)
{
    EXPECT_EQ (projectStyleName (0), "Laser Cut Lightbox");
    EXPECT_EQ (projectStyleName (1), "Laser Cut Lightbox");
    EXPECT_EQ (projectStyleName (3), "Papercut Layers (Cricut)");
    EXPECT_EQ (projectStyleName (7), "Image Transfer (Iron-on / Sublimation)");
    EXPECT_EQ (projectStyleName (8), "Laser Cut Lightbox");
    EXPECT_EQ (spacerKindName (2), "Top/Bottom");
    EXPECT_EQ (spacerKindName (4), "None");
    EXPECT_EQ (materialPresetName (1), "3 x 24 in strip");
    EXPECT_EQ (materialPresetName (-1), "300 x 300 mm square");
    // Style 1 is left out, so a position in this list is not a style number: position 1 holds
    // style 2. Code that shows the list has to translate between the two.
    EXPECT_EQ (offeredProjectStyles(), (std::vector<int> { 0, 2, 3, 4, 5, 6, 7 }));
}
