// Fuzz entry: bytes read as a settings file, then loaded as export options. Whatever the
// file holds, every option must come out inside its range.

#include "VeltraFuzz.h"

#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzExportOptions (const std::uint8_t* data, std::size_t size)
{
    // Read as the application reads its settings file: through the one XML reader, into
    // the settings' own property set.
    KvPropertySet settings;
    const auto text = stringFromUntrustedUtf8 (data, size);

    if (auto xml = KvPropertySet::parseXmlText (text))
        settings.restoreFromXml (*xml);
    else
        for (const auto& line : juce::StringArray::fromLines (text))
            settings.setValue (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    VeltraSvgExportOptions options;
    options.loadFromPropertySet (settings);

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

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzExportOptions)
