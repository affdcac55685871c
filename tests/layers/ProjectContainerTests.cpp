/*
 * Checks how canvas sizes in millimetres become pixels, and how a project file stores its payload
 * together with a JPEG thumbnail. The container tests write real files into fresh folders, then
 * read them both through ProjectContainer and as raw bytes, so the layout on disk is tested as
 * well as the round trip.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/ProjectContainer.h"
#include "layers/VeltraCanvasRule.h"
#include "support/VeltraTestSupport.h"

TEST (VeltraCanvasRule, MillimetreSizesMapToPixelsOrAreRefused)
{
    struct Case { double w, h; int pw, ph; };

    // Sizes convert at 150 pixels per inch: 297 / 25.4 * 150 is 1753.9, which rounds to 1754.
    // Results that are too small or too large are scaled with their shape kept, so 5000 x 100
    // becomes 6000 x 120. A 10000 x 1 strip is refused, since a height of 64 would need a width of
    // 640000. Both 1 and 10000 mm are still accepted, and the rows with 0.999 and 10000.001 sit
    // just outside.
    const Case cases[] = {
        { 297, 210, 1754, 1240 },
        { 1, 1, 64, 64 },
        { 10000, 10000, 2000, 2000 },
        { 5000, 100, 6000, 120 },
        { 10000, 1, 0, 0 },
        { 0.999, 10, 0, 0 },
        { 10000.001, 10, 0, 0 },
        { std::nan (""), 10, 0, 0 },
        { 10, std::numeric_limits<double>::infinity(), 0, 0 },
        { -297, 210, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto size = VeltraCanvasRule::pixelSize (c.w, c.h);

        // A zero width in the table stands for a refused size, which has no pixels to compare.
        if (c.pw == 0)
        {
            EXPECT_FALSE (size.has_value());
            continue;
        }

        ASSERT_TRUE (size.has_value());
        EXPECT_EQ (size->x, c.pw);
        EXPECT_EQ (size->y, c.ph);
    }
}

TEST (VeltraCanvasRule, PixelLimitsAtAndPastTheirEdges)
{
    EXPECT_TRUE (VeltraCanvasRule::pixelsAreUsable (64, 6000));
    EXPECT_FALSE (VeltraCanvasRule::pixelsAreUsable (63, 100));
    EXPECT_FALSE (VeltraCanvasRule::pixelsAreUsable (6001, 100));
    // Each side may be in range and the area still too large: 6000 * 4000 is 24,000,000 pixels and
    // passes, while one more row makes 24,006,000 and fails.
    EXPECT_TRUE (VeltraCanvasRule::pixelsAreUsable (6000, 4000));
    EXPECT_FALSE (VeltraCanvasRule::pixelsAreUsable (6000, 4001));
}

TEST (ProjectContainer, WritesAHeaderThatPointsAtAJpegEndingTheFile)
{
    const auto file = VeltraTest::freshFolder ("container").getChildFile ("a.vxp");

    KvPropertySet payload;
    payload.setString ("k", "v");

    KvImageRgbaBytes render (300, 200);
    render.fill (0x204080ffu);
    const auto jpeg = ProjectContainer::encodeThumbnail (*ProjectContainer::makeThumbnailPicture (render));
    ASSERT_TRUE (ProjectContainer::write (file, payload, jpeg));

    const auto header = ProjectContainer::readHeader (file);
    EXPECT_EQ (header.magic, ProjectContainer::magic);
    EXPECT_GE (header.thumbnailOffset, 13);
    EXPECT_TRUE (ProjectContainer::isWellFormed (header, file.getSize()));

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (juce::String ((const char*) bytes.getData(), 4), "VER3");

    // The stream reads from bytes without copying, so that block has to stay alive until the
    // picture is decoded.
    juce::MemoryInputStream thumbnail (static_cast<const char*> (bytes.getData()) + header.thumbnailOffset,
                                       (size_t) header.thumbnailLength, false);
    const auto decoded = juce::JPEGImageFormat().decodeImage (thumbnail);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 400);
    EXPECT_EQ (decoded.getHeight(), 400);

    // The JFIF density: unit 1 (per inch), 72 across and down.
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData()) + header.thumbnailOffset;
    EXPECT_EQ (b[13], 1);
    // JFIF stores the density with its high byte first, so 72 is the byte pair 0, 72.
    EXPECT_EQ (b[14] * 256 + b[15], 72);
    EXPECT_EQ (b[16] * 256 + b[17], 72);

    KvPropertySet back;
    EXPECT_EQ (ProjectContainer::readPayload (file, back), ProjectContainer::ReadResult::complete);
    EXPECT_EQ (back.getValue ("k"), "v");
}

TEST (ProjectContainer, ThumbnailsCoverTheSquareCentredOverGrey)
{
    // A panorama: red ends, a green middle; the ends are cut off equally.
    KvImageRgbaBytes panorama (1200, 200);
    panorama.fill (0xff0000ffu);
    // The right and bottom edges are inclusive. Scaled to a height of 400 the picture is 2400
    // wide, and the middle 400 columns come from source columns 500 to 699, well inside the green.
    panorama.fillRect ({ 400.0f, 0.0f, 799.0f, 199.0f }, 0x00ff00ffu);
    const auto wide = ProjectContainer::makeThumbnailPicture (panorama);
    ASSERT_EQ (wide->getWidth(), 400);
    EXPECT_EQ (wide->getPixel (0, 200), 0x00ff00ffu);
    EXPECT_EQ (wide->getPixel (399, 200), 0x00ff00ffu);

    // Transparent parts show grey 127.
    KvImageRgbaBytes clear (200, 500);
    const auto grey = ProjectContainer::makeThumbnailPicture (clear);
    EXPECT_EQ (grey->getPixel (200, 200), 0x7f7f7fffu);
}

TEST (ProjectContainer, ShortAndForeignFilesAreNotContainers)
{
    const auto folder = VeltraTest::freshFolder ("container-bad");

    // The size is given separately because the bytes may contain zeros, at which a string length
    // would stop.
    struct Case { const char* bytes; size_t size; };
    const Case cases[] = { { "", 0 }, { "VE", 2 }, { "VER2\0\0\0\0\0\0\0\0", 12 }, { "PNG\x89", 4 } };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("x.vxp");
        file.replaceWithData (c.bytes, c.size);
        KvPropertySet payload;
        EXPECT_EQ (ProjectContainer::readPayload (file, payload), ProjectContainer::ReadResult::notAContainer);
    }

    // A file that does not exist gives a header with a zero magic instead of an error.
    EXPECT_EQ (ProjectContainer::readHeader (folder.getChildFile ("missing.vxp")).magic, 0u);
}
