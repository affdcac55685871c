// Fuzz entry: bytes read as a settings file, then loaded as export options and as both sets
// of box picture options. Whatever the file holds, every option must come out inside its
// range, and a wood name must be one the image pack lists or the set's default.

#include "VeltraFuzz.h"

#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Fills one property set from the input and passes that same set to three loaders in turn,
// checking what each returns against limits written out here. A value outside them aborts the
// process, which a fuzzing engine records as a crash, while a normal return means the input held.
// The limits are a second copy of the loaders' own rules, so a range changed on one side has to
// change on the other.
int veltraFuzzExportOptions (const std::uint8_t* data, std::size_t size)
{
    // Read as the application reads its settings file: through the one XML reader, into
    // the settings' own property set.
    KvPropertySet settings;
    const auto text = stringFromUntrustedUtf8 (data, size);

    // Input that does not parse as XML still reaches the loaders, as one key and value per line.
    // The split is at the first equals sign: "a=b=c" sets "a" to "b=c", and a line without one
    // becomes a key with an empty value.
    if (auto xml = KvPropertySet::parseXmlText (text))
        settings.restoreFromXml (*xml);
    else
        for (const auto& line : juce::StringArray::fromLines (text))
            settings.setValue (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    VeltraSvgExportOptions options;
    options.loadFromPropertySet (settings);

    // Both ends of each range are allowed, and style 1 is the one gap in 0 to 7. A NaN fails these
    // comparisons, so it counts as out of range.
    const bool inRange = options.style >= 0 && options.style <= 7 && options.style != 1
                      && options.borderMM >= 0.0 && options.borderMM <= 10.0
                      && options.baseTabMM >= 3.0 && options.baseTabMM <= 30.0
                      && options.edgeLitBaseWoodMM >= 2.0 && options.edgeLitBaseWoodMM <= 6.0
                      && options.engraving >= 0 && options.engraving <= 2
                      && (options.colours == 0 || options.colours == 1)
                      && options.spacers >= 0 && options.spacers <= 3
                      && options.materialMM >= 1.0 && options.materialMM <= 10.0
                      && options.lightSpaceMM >= 0.0 && options.lightSpaceMM <= 50.0
                      && options.materialPreset >= 0 && options.materialPreset <= 7
                      && options.materialWidthMM >= 20.0 && options.materialWidthMM <= 2000.0
                      && options.materialHeightMM >= 20.0 && options.materialHeightMM <= 2000.0;

    if (! inRange)
        std::abort();

    const auto woods = resourcePackItemNames ("WoodTextures");

    const auto pictureInRange = [&woods] (const VeltraBoxPictureOptions& o, double maxDistance, bool papercut)
    {
        auto within = [] (double v, double low, double high) { return v >= low && v <= high; };
        const auto knownWood = [&woods] (const juce::String& name, const char* fallback)
        {
            // The fallback passes even when the pack does not list it. With an empty fallback,
            // only an empty or a listed name passes.
            return name.isEmpty() || name == fallback || woods.contains (name);
        };

        // The papercut set is stricter: spacerMM of 0 fails, backdrop 1 fails and spacers must be
        // on. The seed has to come out as 0 in both sets, whatever the settings hold.
        return (o.lightStyle == 0 || o.lightStyle == 1) && within (o.lightFrom, 0, 2)
            && within (o.layerLightStrength, 0, 2) && within (o.lightSpread, 0, 1) && within (o.lightBrightness, 0, 2)
            && within (o.innerShadowSoftness, 0, 1) && within (o.shadowStrength, 0, 2)
            && within (o.seenShadowDistance, 0, maxDistance) && within (o.tableGlow, 0, 2)
            && within (o.tableShadowStrength, 0, 1) && within (o.frontShadowSoftness, 0, 1)
            && within (o.tableReflection, 0, 1) && within (o.spacerMM, 0, 30) && (! papercut || o.spacerMM > 0)
            && (o.studio == 0 || o.studio == 1) && (o.view == 0 || o.view == 1)
            && (papercut ? (o.backdrop == 0 || o.backdrop == 2) && o.spacers : within (o.backdrop, 0, 2))
            && o.seed == 0
            && knownWood (o.frameWood, papercut ? VeltraBoxPictureKeys::whiteFrame : "")
            && knownWood (o.tableWood, "white_oak_t");
    };

    // The shadow distance limit differs by set: 1.5 aborts for the first and passes for the
    // papercut one.
    if (! pictureInRange (loadBoxPictureOptions (settings), 1.0, false)
        || ! pictureInRange (loadPapercutBoxPictureOptions (settings), 2.0, true))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzExportOptions)
