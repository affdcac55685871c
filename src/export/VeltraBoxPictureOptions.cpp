/*
 * Keeps the box picture options in a property set and reads them back, with separate prefixes,
 * defaults and shadow distance limits for the box and the papercut. A load starts from the
 * defaults, looks up each stored field by prefix plus name and brings it into range. A save writes
 * the fields as they stand, so the ranges are enforced on reading. The papercut load then applies
 * rules of its own on top of the common one.
 */
#include "export/VeltraBoxPictureOptions.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvResourcePack.h"

#include <cmath>

namespace
{
    constexpr double maxSpacerMM = 30.0;
    // Serves both as the papercut default and as the replacement when a load ends with no
    // thickness.
    constexpr double papercutFoamMM = 5.0;
    constexpr double boxShadowDistance = 1.0, papercutShadowDistance = 2.0;

    // Holds references only, so it must not outlive the settings and prefix it was made from.
    struct Reader
    {
        const juce::PropertySet& settings;
        const juce::String& prefix;

        bool flag (const char* name, bool fallback) const
        {
            return KvPropertySet::boolIn (settings, prefix + name, fallback);
        }

        int number (const char* name, int fallback) const
        {
            return KvPropertySet::intIn (settings, prefix + name, fallback);
        }

        double value (const char* name, double fallback, double low, double high) const
        {
            // The finite check must come before the clamp: NaN fails every comparison and would
            // pass through jlimit unchanged. With a range of 0 to 2, a stored 3 reads as 2, but
            // infinity reads as the fallback, not as 2.
            const auto v = KvPropertySet::doubleIn (settings, prefix + name, fallback);
            return std::isfinite (v) ? juce::jlimit (low, high, v) : fallback;
        }

        /** A stored wood name is only ever a cache key and a pack item: unknown names read as the default. */
        juce::String wood (const char* name, const juce::String& fallback, bool allowWhite) const
        {
            // An absent key yields the fallback, which then goes through the same tests as a
            // stored name. Empty is returned as it is, even where white is not allowed, and the
            // papercut frame default relies on that.
            const auto stored = settings.getValue (prefix + name, fallback);

            if (stored.isEmpty() || (allowWhite && stored == VeltraBoxPictureKeys::whiteFrame))
                return stored;

            return resourcePackItemNames ("WoodTextures").contains (stored) ? stored : fallback;
        }
    };
}

VeltraBoxPictureOptions VeltraBoxPictureOptions::loadFromPropertySet (const juce::PropertySet& settings, const juce::String& prefix,
                                                                      const VeltraBoxPictureOptions& defaults, double maxShadowDistance)
{
    const Reader read { settings, prefix };
    auto o = defaults;

    o.lights = read.flag ("Lights", defaults.lights);
    // Two-way choices fold instead of clamping: 7 reads as 1 and -3 as 0. Three-way choices such
    // as LightFrom clamp, so 5 reads as 2.
    o.lightStyle = read.number ("LightStyle", defaults.lightStyle) > 0 ? 1 : 0;
    o.lightFrom = juce::jlimit (0, 2, read.number ("LightFrom", defaults.lightFrom));
    o.lightEachLayer = read.flag ("LightEachLayer", defaults.lightEachLayer);
    o.innerShadowSoftness = read.value ("InnerShadowSoftness", defaults.innerShadowSoftness, 0.0, 1.0);
    o.shadowStrength = read.value ("ShadowStrength", defaults.shadowStrength, 0.0, 2.0);
    // The limit comes from the caller: a stored 1.5 reads as 1.0 for the box and stays 1.5 for the
    // papercut.
    o.seenShadowDistance = read.value ("SeenShadowDistance", defaults.seenShadowDistance, 0.0, maxShadowDistance);
    o.lightSpread = read.value ("LightSpread", defaults.lightSpread, 0.0, 1.0);
    o.layerLightStrength = read.value ("LayerLightStrength", defaults.layerLightStrength, 0.0, 2.0);
    o.lightBrightness = read.value ("LightBrightness", defaults.lightBrightness, 0.0, 2.0);
    o.tableGlow = read.value ("TableGlow", defaults.tableGlow, 0.0, 2.0);
    o.tableShadowStrength = read.value ("TableShadowStrength", defaults.tableShadowStrength, 0.0, 1.0);
    o.frontShadowSoftness = read.value ("FrontShadowSoftness", defaults.frontShadowSoftness, 0.0, 1.0);
    o.tableReflection = read.value ("TableReflection", defaults.tableReflection, 0.0, 1.0);
    o.spacers = read.flag ("Spacers", defaults.spacers);
    o.spacerMM = read.value ("SpacerMM", defaults.spacerMM, 0.0, maxSpacerMM);
    o.studio = read.number ("Studio", defaults.studio) > 0 ? 1 : 0;
    o.view = read.number ("View", defaults.view) > 0 ? 1 : 0;
    o.backdrop = juce::jlimit (0, 2, read.number ("Backdrop", defaults.backdrop));
    o.frameWood = read.wood ("FrameWood", defaults.frameWood, prefix == VeltraBoxPictureKeys::papercut);
    o.tableWood = read.wood ("TableWood", defaults.tableWood, false);
    // The seed has no key, so a save and load brings back the seed of the defaults. Options with
    // another seed then compare unequal to their reloaded copy.
    o.seed = defaults.seed;
    return o;
}

// The names must match those in loadFromPropertySet, or a field silently reads as its default. A
// new field belongs in the load, here and in operator==.
void VeltraBoxPictureOptions::saveToPropertySet (juce::PropertySet& settings, const juce::String& prefix) const
{
    settings.setValue (prefix + "Lights", lights);
    settings.setValue (prefix + "LightStyle", lightStyle);
    settings.setValue (prefix + "LightFrom", lightFrom);
    settings.setValue (prefix + "LightEachLayer", lightEachLayer);
    settings.setValue (prefix + "InnerShadowSoftness", innerShadowSoftness);
    settings.setValue (prefix + "ShadowStrength", shadowStrength);
    settings.setValue (prefix + "SeenShadowDistance", seenShadowDistance);
    settings.setValue (prefix + "LightSpread", lightSpread);
    settings.setValue (prefix + "LayerLightStrength", layerLightStrength);
    settings.setValue (prefix + "LightBrightness", lightBrightness);
    settings.setValue (prefix + "TableGlow", tableGlow);
    settings.setValue (prefix + "TableShadowStrength", tableShadowStrength);
    settings.setValue (prefix + "FrontShadowSoftness", frontShadowSoftness);
    settings.setValue (prefix + "TableReflection", tableReflection);
    settings.setValue (prefix + "Spacers", spacers);
    settings.setValue (prefix + "SpacerMM", spacerMM);
    settings.setValue (prefix + "Studio", studio);
    settings.setValue (prefix + "View", view);
    settings.setValue (prefix + "Backdrop", backdrop);
    settings.setValue (prefix + "FrameWood", frameWood);
    settings.setValue (prefix + "TableWood", tableWood);
}

// Doubles are compared exactly, with no tolerance, and a NaN in any of them makes the options
// unequal even to themselves.
bool VeltraBoxPictureOptions::operator== (const VeltraBoxPictureOptions& o) const
{
    return lights == o.lights && lightStyle == o.lightStyle && lightFrom == o.lightFrom && lightEachLayer == o.lightEachLayer
        && layerLightStrength == o.layerLightStrength && lightSpread == o.lightSpread && lightBrightness == o.lightBrightness
        && innerShadowSoftness == o.innerShadowSoftness && shadowStrength == o.shadowStrength
        && seenShadowDistance == o.seenShadowDistance && tableGlow == o.tableGlow && tableShadowStrength == o.tableShadowStrength
        && frontShadowSoftness == o.frontShadowSoftness && tableReflection == o.tableReflection && spacers == o.spacers
        && spacerMM == o.spacerMM && studio == o.studio && view == o.view && backdrop == o.backdrop && seed == o.seed
        && frameWood == o.frameWood && tableWood == o.tableWood;
}

// Fields not set here keep the defaults of the struct itself.
VeltraBoxPictureOptions papercutBoxPictureDefaults()
{
    VeltraBoxPictureOptions o;
    o.lights = false;
    o.innerShadowSoftness = 0.35;
    o.shadowStrength = 1.7;
    // Lies above the box limit of 1.0, so these defaults need the papercut limit when loaded.
    o.seenShadowDistance = 1.05;
    o.spacers = true;
    o.spacerMM = papercutFoamMM;
    o.frameWood = {};
    return o;
}

VeltraBoxPictureOptions loadBoxPictureOptions (const juce::PropertySet& settings)
{
    return VeltraBoxPictureOptions::loadFromPropertySet (settings, VeltraBoxPictureKeys::box, {}, boxShadowDistance);
}

VeltraBoxPictureOptions loadPapercutBoxPictureOptions (const juce::PropertySet& settings)
{
    auto o = VeltraBoxPictureOptions::loadFromPropertySet (settings, VeltraBoxPictureKeys::papercut,
                                                          papercutBoxPictureDefaults(), papercutShadowDistance);
    // The paper layers always stand on foam, and there is no workbench for paper.
    o.spacers = true;

    // The common load allows 0 to 2, so this only turns 1 into 0.
    if (o.backdrop != 2)
        o.backdrop = 0;

    // The common load lets zero through and clamps negatives to it: a stored -4 becomes 0 there
    // and 5 mm here, while 0.5 stays.
    if (! (o.spacerMM > 0.0))
        o.spacerMM = papercutFoamMM;

    return o;
}

void saveBoxPictureOptions (const VeltraBoxPictureOptions& options, juce::PropertySet& settings)
{
    options.saveToPropertySet (settings, VeltraBoxPictureKeys::box);
}

// Nothing is corrected on the way out: options saved with spacers off are stored that way, and
// loadPapercutBoxPictureOptions turns them on again.
void savePapercutBoxPictureOptions (const VeltraBoxPictureOptions& options, juce::PropertySet& settings)
{
    options.saveToPropertySet (settings, VeltraBoxPictureKeys::papercut);
}
