#include "../fuzz/export_options.cpp"

#include <gtest/gtest.h>

TEST (VeltraExportFuzz, OptionsStayInRangeWhateverTheSettingsHold)
{
    const char* inputs[] {
        "",
        "VeltraSvgStyle=1\nVeltraSvgMaterialMM=nan\nVeltraSvgLightSpaceMM=inf",
        "VeltraSvgMaterialWidthMM=-1e308\nVeltraSvgMaterialHeightMM=1e999\nVeltraSvgColours=99999999999",
        "VeltraSvgBorderMM=-inf\nVeltraSvgBaseTabMM=NaN\nVeltraSvgSpacers=-2147483648",
        "<PROPERTIES><VALUE name=\"VeltraSvgStyle\" val=\"9\"/><VALUE name=\"VeltraSvgEngraving\" val=\"x\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"VeltraSvgMaterialMM\" val=\"0x10\"/>",
        "\xff\xfe not text",
    };

    for (auto* input : inputs)
        EXPECT_EQ (fuzzExportOptions (reinterpret_cast<const std::uint8_t*> (input), std::strlen (input)), 0) << input;
}
