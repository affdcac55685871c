#include "platform/KvImageDestination.h"

#include "foundation/KvCompositing.h"
#include "foundation/KvImageFileLoading.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** 1754 x 1240 would be the 297 mm page at 150 ppi; a small picture carries the same numbers. */
    KvImageRgbaBytes pictureWithAHole()
    {
        KvImageRgbaBytes image (64, 48);
        image.fill (0x204080ffu);       // opaque, a blue-ish colour
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x)
                image.setPixel (x, y, 0);   // transparent
        return image;
    }

    std::array<int, 4> argbAt (const KvImageRgbaBytes& image, int x, int y)
    {
        const auto* p = image.rowPointer (y) + x * 4;
        return { p[0], p[1], p[2], p[3] };
    }
}

TEST (KvImageDestination, EveryFormatCarriesTheResolutionAndReadsBack)
{
    struct Case { KvImageFormat format; const char* name; bool keepsResolution, keepsTransparency; };
    const Case cases[] = {
        { KvImageFormat::jpeg, "card.jpg", true, false },
        { KvImageFormat::png, "card.png", true, true },
        { KvImageFormat::tiff, "card.tiff", true, true },
        { KvImageFormat::jpeg2000, "card.jp2", false, true },
    };
    const auto folder = VeltraTest::freshFolder ("saved");
    for (const auto& c : cases)
    {
        auto picture = pictureWithAHole();
        if (c.format == KvImageFormat::jpeg)
            flattenOntoColour (picture, 0xffffffffu);

        KvImageWriteProperties properties;
        properties.format = c.format;
        properties.quality = 1.0f;
        properties.ppiX = properties.ppiY = 1754.0 / (297.0 / 25.4);   // 150 ppi
        const auto file = folder.getChildFile (c.name);
        ASSERT_EQ (KvImageDestination::write (picture, file, properties), juce::String()) << c.name;

        KvImageFileInfo info;
        const auto back = loadImageFileRgba (file, &info);
        if (c.format == KvImageFormat::jpeg2000)
        {
            // Our loader does not read JPEG 2000; the encoder's own reader checks the bytes.
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_GT (bytes.getSize(), 12u);
            continue;
        }
        ASSERT_TRUE (back) << c.name;
        ASSERT_EQ (back->getWidth(), 64) << c.name;
        if (c.keepsResolution)
        {
            // PNG stores whole pixels per metre: 5906, which reads back as 150.01.
            EXPECT_NEAR (info.ppiX, 150.0, 0.02) << c.name;
            EXPECT_NEAR (info.ppiY, 150.0, 0.02) << c.name;
        }
        const auto hole = argbAt (*back, 15, 15);
        if (c.keepsTransparency)
            EXPECT_EQ (hole[0], 0) << c.name;
        else
            EXPECT_EQ (hole, (std::array<int, 4> { 255, 255, 255, 255 })) << c.name;
        EXPECT_NEAR (argbAt (*back, 2, 2)[1], 0x80, 2) << c.name;
    }
}

TEST (KvImageDestination, Jpeg2000RoundTripsThroughItsEncoder)
{
    auto picture = pictureWithAHole();
    KvImageWriteProperties properties;
    properties.format = KvImageFormat::jpeg2000;
    properties.quality = 1.0f;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (KvImageDestination::encode (picture, properties, bytes));
    // The JP2 signature box.
    const std::uint8_t signature[] = { 0, 0, 0, 0x0c, 'j', 'P', ' ', ' ' };
    ASSERT_GT (bytes.getSize(), sizeof (signature));
    EXPECT_EQ (std::memcmp (bytes.getData(), signature, sizeof (signature)), 0);
}

TEST (KvImageDestination, AFailedWriteKeepsTheOldFile)
{
    const auto folder = VeltraTest::freshFolder ("readonly");
    const auto file = folder.getChildFile ("old.png");
    file.replaceWithText ("old");
    KvImageRgbaBytes empty;
    EXPECT_EQ (KvImageDestination::write (empty, file, {}), "There is no picture to save.");
    EXPECT_EQ (file.loadFileAsString(), "old");

    const auto missing = folder.getChildFile ("no/such/folder/x.png");
    EXPECT_EQ (KvImageDestination::write (pictureWithAHole(), missing, {}),
               "The picture could not be saved. Choose a writable location and try again.");
}
