/*
 * Loads and saves the export choices as prefixed keys in a property set, compares two sets of
 * choices, and supplies the names and display order for choosers. Load and save must spell each
 * key alike, or a saved choice comes back as its default. Loading forces values into range while
 * saving writes them unchanged. Style and preset numbers are what gets stored, so the display
 * order lives in separate lists. A new field has to be added to load, save and operator==.
 */
#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvPropertySet.h"

#include <cmath>

namespace
{
    const juce::String keyPrefix { "VeltraSvg" };

    juce::String key (const char* name)
    {
        return keyPrefix + name;
    }

    int readInt (const juce::PropertySet& settings, const char* name, int fallback)
    {
        return KvPropertySet::intIn (settings, key (name), fallback);
    }

    double readDouble (const juce::PropertySet& settings, const char* name, double fallback)
    {
        const auto value = KvPropertySet::doubleIn (settings, key (name), fallback);
        // A NaN fails both comparisons in jlimit and would pass through unclamped, so it is
        // replaced here. An infinity also becomes the default instead of the nearest limit.
        return std::isfinite (value) ? value : fallback;
    }

    bool readBool (const juce::PropertySet& settings, const char* name, bool fallback)
    {
        return KvPropertySet::boolIn (settings, key (name), fallback);
    }
}

void VeltraSvgExportOptions::loadFromPropertySet (const juce::PropertySet& settings)
{
    // The fallbacks repeat the member initialisers in the header, so an empty property set gives
    // the same options as a new object. Change both together.
    box = readBool (settings, "Box", false);
    lightHole = readBool (settings, "LightHole", true);
    // A number out of range moves to the nearest limit: a stored 9 becomes 3 and a stored -1
    // becomes 0.
    spacers = juce::jlimit (0, 3, readInt (settings, "Spacers", 0));
    backdrop = readBool (settings, "Backdrop", false);
    bottomAsBack = readBool (settings, "BottomAsBack", false);
    jig = readBool (settings, "Jig", false);
    materialPreset = juce::jlimit (0, 7, readInt (settings, "MaterialPreset", 0));
    // Loaded independently of the preset, which does not change these two sizes here.
    materialWidthMM = juce::jlimit (20.0, 2000.0, readDouble (settings, "MaterialWidthMM", 300.0));
    materialHeightMM = juce::jlimit (20.0, 2000.0, readDouble (settings, "MaterialHeightMM", 300.0));
    materialMM = juce::jlimit (1.0, 10.0, readDouble (settings, "MaterialMM", 3.0));
    lightSpaceMM = juce::jlimit (0.0, 50.0, readDouble (settings, "LightSpaceMM", 20.0));
    engraving = juce::jlimit (0, 2, readInt (settings, "Engraving", 0));
    // Any positive number counts as 1 and everything else as 0.
    colours = readInt (settings, "Colours", 0) > 0 ? 1 : 0;

    // Clamped first; the step below then removes the one value in 0 to 7 that the Style enum
    // lacks.
    style = juce::jlimit (0, 7, readInt (settings, "Style", 0));

    // Style 1 was never offered; whatever stored it meant the lightbox.
    if (style == 1)
        style = styleLightbox;

    borderMM = juce::jlimit (0.0, 10.0, readDouble (settings, "BorderMM", 3.0));
    mirrorCling = readBool (settings, "MirrorCling", false);
    knockOut = readBool (settings, "KnockOut", true);
    baseTabMM = juce::jlimit (3.0, 30.0, readDouble (settings, "BaseTabMM", 8.0));
    edgeLitBase = readBool (settings, "EdgeLitBase", false);
    edgeLitBaseWoodMM = juce::jlimit (2.0, 6.0, readDouble (settings, "EdgeLitBaseWoodMM", 3.0));
}

void VeltraSvgExportOptions::saveToPropertySet (juce::PropertySet& settings) const
{
    // A value out of range is stored as it is and corrected on the next load: a materialMM of 12.0
    // comes back as 10.0.
    settings.setValue (key ("Box"), box);
    settings.setValue (key ("LightHole"), lightHole);
    settings.setValue (key ("Spacers"), spacers);
    settings.setValue (key ("Backdrop"), backdrop);
    settings.setValue (key ("BottomAsBack"), bottomAsBack);
    settings.setValue (key ("Jig"), jig);
    settings.setValue (key ("MaterialPreset"), materialPreset);
    settings.setValue (key ("MaterialWidthMM"), materialWidthMM);
    settings.setValue (key ("MaterialHeightMM"), materialHeightMM);
    settings.setValue (key ("MaterialMM"), materialMM);
    settings.setValue (key ("LightSpaceMM"), lightSpaceMM);
    settings.setValue (key ("Engraving"), engraving);
    settings.setValue (key ("Colours"), colours);
    settings.setValue (key ("Style"), style);
    settings.setValue (key ("BorderMM"), borderMM);
    settings.setValue (key ("MirrorCling"), mirrorCling);
    settings.setValue (key ("KnockOut"), knockOut);
    settings.setValue (key ("BaseTabMM"), baseTabMM);
    settings.setValue (key ("EdgeLitBase"), edgeLitBase);
    settings.setValue (key ("EdgeLitBaseWoodMM"), edgeLitBaseWoodMM);
}

bool VeltraSvgExportOptions::operator== (const VeltraSvgExportOptions& o) const
{
    // Every field takes part, and the doubles are compared exactly, so even a tiny difference in a
    // size makes two sets unequal.
    return style == o.style && borderMM == o.borderMM && mirrorCling == o.mirrorCling && knockOut == o.knockOut
        && baseTabMM == o.baseTabMM && edgeLitBase == o.edgeLitBase && edgeLitBaseWoodMM == o.edgeLitBaseWoodMM
        && engraving == o.engraving && colours == o.colours && box == o.box && lightHole == o.lightHole
        && spacers == o.spacers && backdrop == o.backdrop && bottomAsBack == o.bottomAsBack && jig == o.jig
        && materialMM == o.materialMM && lightSpaceMM == o.lightSpaceMM && materialPreset == o.materialPreset
        && materialWidthMM == o.materialWidthMM && materialHeightMM == o.materialHeightMM;
}

juce::String projectStyleName (int style)
{
    switch (style)
    {
        case 2:  return "Edge-Lit Acrylic Sign";
        case 3:  return "Papercut Layers (Cricut)";
        case 4:  return "Sticker";
        case 5:  return "Magnet";
        case 6:  return "Window Cling";
        case 7:  return "Image Transfer (Iron-on / Sublimation)";
        // Covers 0, and also 1, which loading turns into the lightbox.
        default: return "Laser Cut Lightbox";
    }
}

juce::String spacerKindName (int kind)
{
    switch (kind)
    {
        // The summary text reads the plan's spacerKind with these same numbers, so they must stay
        // in step.
        case 1:  return "Square";
        case 2:  return "Top/Bottom";
        case 3:  return "Left/Right";
        default: return "None";
    }
}

juce::String materialPresetName (int preset)
{
    switch (preset)
    {
        case 1:  return "3 x 24 in strip";
        case 2:  return "4 x 24 in strip";
        case 3:  return "4 x 36 in strip";
        case 4:  return "6 x 24 in sheet";
        case 5:  return "12 x 12 in sheet";
        case 6:  return "Custom size";
        case 7:  return "150 x 150 mm square";
        default: return "300 x 300 mm square";
    }
}

std::vector<int> offeredProjectStyles()
{
    // 1 is left out because loading replaces it with 0.
    return { 0, 2, 3, 4, 5, 6, 7 };
}

std::vector<int> offeredMaterialPresets()
{
    // A position in this list is not a preset number: position 1 holds preset 7. A chooser has to
    // translate through the list in both directions.
    return { 0, 7, 1, 2, 3, 4, 5, 6 };
}
