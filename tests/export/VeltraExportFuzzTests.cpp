/*
 * Feeds hand-written settings texts and stale-name requests to two fuzz entry points as ordinary
 * tests, then offers well-formed samples of both to the fuzz corpora. The entry points are only
 * declared here, take raw bytes with a length, and must return 0. Settings seeds are built by
 * saving real option objects to a property set and turning that into XML, so they follow the
 * format the savers produce.
 */
#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvPropertySet.h"
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

int veltraFuzzExportOptions (const std::uint8_t*, std::size_t);

TEST (VeltraExportFuzz, OptionsStayInRangeWhateverTheSettingsHold)
{
    // Three syntaxes are mixed: key=value lines, PROPERTIES XML and plist XML. The values include
    // NaN, infinities, numbers too large for a double such as 1e999, and integers outside the
    // choices. One PROPERTIES text is left unclosed on purpose.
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
        "VeltraBoxSeenShadowDistance=nan\nVeltraPapercutBoxSpacerMM=-inf\nVeltraBoxLightFrom=-2147483648",
        "VeltraBoxFrameWood=../x\nVeltraBoxTableWood=white_oak_t/../../y\nVeltraPapercutBoxFrameWood=/etc/passwd",
        "VeltraPapercutBoxBackdrop=1\nVeltraPapercutBoxSpacers=0\nVeltraPapercutBoxSpacerMM=1e999\nVeltraBoxView=-3",
        "<PROPERTIES><VALUE name=\"VeltraPapercutBoxTableWood\" val=\"White\"/><VALUE name=\"VeltraBoxLightStyle\" val=\"7\"/></PROPERTIES>",
    };

    // The length comes from strlen, so the terminating zero is not part of the input, and the
    // empty string arrives as zero bytes.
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

    // Both kinds of picture options are saved into one property set, so a single seed carries the
    // two groups of keys together.
    KvPropertySet pictures;
    auto box = VeltraBoxPictureOptions();
    box.backdrop = 2;
    box.frameWood = "../walnut";
    saveBoxPictureOptions (box, pictures);
    auto papercut = papercutBoxPictureDefaults();
    papercut.frameWood = VeltraBoxPictureKeys::whiteFrame;
    papercut.spacerMM = 31.0;
    savePapercutBoxPictureOptions (papercut, pictures);
    const auto pictureXml = pictures.createXml()->toString();
    VeltraTest::offerFuzzSeed ("export_options", veltraFuzzExportOptions, "picture_settings.xml",
                               juce::MemoryBlock (pictureXml.toRawUTF8(), pictureXml.getNumBytesAsUTF8()));
}

int veltraFuzzExportStaleNames (const std::uint8_t*, std::size_t);

TEST (VeltraExportFuzz, StaleNamesAreOnlyTheExportsOwn)
{
    // Joins the three fields with single zero bytes and puts none after the last. An empty folder,
    // "* Layers 1 of 2.svg" and "*" give 0 + 1 + 19 + 1 + 1 = 22 bytes, the first of them zero.
    const auto entry = [] (const char* folder, const char* file, const char* name)
    {
        juce::MemoryOutputStream bytes;
        bytes.write (folder, std::strlen (folder));
        bytes.writeByte (0);
        bytes.write (file, std::strlen (file));
        bytes.writeByte (0);
        bytes.write (name, std::strlen (name));
        return bytes.getMemoryBlock();
    };

    struct Seed { const char* fileName; juce::MemoryBlock bytes; };
    const Seed seeds[] = {
        { "sheet.bin", entry ("SVG Files/Single Layers", "Lamp Sheet 3 - Sky - Engraving.svg", "Lamp") },
        { "layers.bin", entry ("", "* Layers 1 of 2.svg", "*") },
        { "jig.bin", entry ("Assembly Jig", "Assembly Jig - 3D Print (150 mm, 3.1 mm material).stl", "a?") },
        { "pieces.bin", entry ("", "Lamp Pieces - Walls.jpg", "Lamp") },
    };

    for (const auto& seed : seeds)
    {
        EXPECT_EQ (veltraFuzzExportStaleNames (static_cast<const std::uint8_t*> (seed.bytes.getData()), seed.bytes.getSize()), 0);
        VeltraTest::offerFuzzSeed ("export_stale_names", veltraFuzzExportStaleNames, seed.fileName, seed.bytes);
    }

    // None of these contains a zero byte, so there is no separator between folder, file and name;
    // the entry point must still return 0.
    for (const char* odd : { "", "\xff\xfe", "SVG Files" })
        EXPECT_EQ (veltraFuzzExportStaleNames (reinterpret_cast<const std::uint8_t*> (odd), std::strlen (odd)), 0);
}
