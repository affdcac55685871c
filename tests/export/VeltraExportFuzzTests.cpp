#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvPropertySet.h"
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

int veltraFuzzExportOptions (const std::uint8_t*, std::size_t);

TEST (VeltraExportFuzz, OptionsStayInRangeWhateverTheSettingsHold)
{
    const char* inputs[] {
        "",
        "VeltraSvgStyle=1\nVeltraSvgMaterialMM=nan\nVeltraSvgLightSpaceMM=inf",
        "VeltraSvgMaterialWidthMM=-1e308\nVeltraSvgMaterialHeightMM=1e999\nVeltraSvgColours=99999999999",
        "VeltraSvgBorderMM=-inf\nVeltraSvgBaseTabMM=NaN\nVeltraSvgSpacers=-2147483648",
        "<PROPERTIES><VALUE name=\"VeltraSvgStyle\" val=\"9\"/><VALUE name=\"VeltraSvgEngraving\" val=\"x\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"VeltraSvgMaterialMM\" val=\"0x10\"/>",
        "<plist><dict><key>VeltraSvgStyle</key><string>9</string><key>VeltraSvgMaterialMM</key><string>-5</string></dict></plist>",
        "<plist><dict><key>VeltraSvgBorderMM</key><string>1e999</string><?p?>x</dict></plist>",
        "\xff\xfe not text",
    };

    for (auto* input : inputs)
        EXPECT_EQ (veltraFuzzExportOptions (reinterpret_cast<const std::uint8_t*> (input), std::strlen (input)), 0) << input;

    // Seeds: the settings file as the application writes it.
    VeltraSvgExportOptions options;
    options.box = options.jig = true;
    options.style = 3;
    KvPropertySet settings;
    options.saveToPropertySet (settings);
    const auto xml = settings.createXml()->toString();
    VeltraTest::offerFuzzSeed ("export_options", veltraFuzzExportOptions, "settings.xml",
                               juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()));
}
