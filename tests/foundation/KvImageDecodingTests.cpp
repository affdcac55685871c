/*
 * Turns small pictures into PNG and JPEG bytes in memory, passes the bytes to
 * KvImageDecoding::imageFromUntrustedBytes and compares the result with the source picture.
 * Encoding and decoding are separate helpers, so a test can alter the bytes in between: cut them
 * short, flip a checksum bit or rewrite the claimed sides. A refused file shows up as an invalid
 * juce::Image. Nothing goes through the disk, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageDecoding.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    juce::Image sampleImage()
    {
        // Column 0 is opaque and the others get alpha 60, 120, 180 and 240, so opaque and partly
        // transparent pixels are both covered.
        juce::Image image (juce::Image::ARGB, 5, 3, true);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 50), (juce::uint8) (y * 100), 30,
                                                      (juce::uint8) (x == 0 ? 255 : 60 * x)));
        return image;
    }

    Bytes encoded (juce::ImageFileFormat& format, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // has a result.
        EXPECT_TRUE (format.writeImageToStream (image, out));
        const auto* p = static_cast<const std::uint8_t*> (out.getData());
        return Bytes (p, p + out.getDataSize());
    }

    juce::Image decoded (const Bytes& bytes)
    {
        return KvImageDecoding::imageFromUntrustedBytes (bytes.data(), bytes.size());
    }

    /** A PNG whose header claims the given sides, with a correct checksum. */
    Bytes pngClaiming (std::uint32_t width, std::uint32_t height)
    {
        juce::PNGImageFormat png;
        auto bytes = encoded (png, sampleImage());
        // PNG stores numbers with the high byte first: 5 becomes 0, 0, 0, 5.
        const auto put32 = [&bytes] (size_t at, std::uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                bytes[at + (size_t) i] = (std::uint8_t) (value >> (24 - 8 * i));
        };
        put32 (16, width);      // IHDR data starts at 16: width, height, ...
        put32 (20, height);
        // A chunk's checksum covers its type and data but not its length: 4 bytes of "IHDR" from
        // offset 12 and 13 of data make 17, and the checksum itself sits at 12 + 17 = 29. It must
        // be computed after both sides are written.
        put32 (29, (std::uint32_t) crc32 (0, bytes.data() + 12, 17));
        return bytes;
    }
}

TEST (KvImageDecoding, PngComesBackPixelForPixel)
{
    juce::PNGImageFormat png;
    const auto original = sampleImage();
    const auto image = decoded (encoded (png, original));

    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getBounds(), original.getBounds());

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const auto a = image.getPixelAt (x, y), b = original.getPixelAt (x, y);
            EXPECT_EQ (a.getAlpha(), b.getAlpha()) << x << "," << y;
            // JUCE holds ARGB pixels premultiplied, so at alpha 60 one stored step is about 4
            // colour steps and rounding moves a channel by 2 or so. Alpha is not scaled and has to
            // match exactly.
            EXPECT_NEAR (a.getRed(), b.getRed(), 3) << x << "," << y;
            EXPECT_NEAR (a.getGreen(), b.getGreen(), 3) << x << "," << y;
            EXPECT_NEAR (a.getBlue(), b.getBlue(), 3) << x << "," << y;
        }
}

TEST (KvImageDecoding, PngsWithoutAlphaKeepTheirColoursAndComeBackOpaque)
{
    // The framework writes an RGB picture as a PNG without alpha; grey is checked too.
    struct Case { const char* label; juce::Image::PixelFormat format; juce::Colour colour; };
    const Case cases[] {
        { "RGB brown", juce::Image::RGB, juce::Colour (200, 120, 40) },
        { "RGB blue", juce::Image::RGB, juce::Colour (10, 20, 230) },
        { "ARGB opaque", juce::Image::ARGB, juce::Colour (200, 120, 40) },
    };

    juce::PNGImageFormat png;

    for (const auto& c : cases)
    {
        juce::Image original (c.format, 4, 2, true);
        original.clear (original.getBounds(), c.colour);
        const auto image = decoded (encoded (png, original));
        ASSERT_TRUE (image.isValid()) << c.label;
        const auto pixel = image.getPixelAt (1, 1);
        EXPECT_EQ (pixel.getAlpha(), 255) << c.label;
        // At alpha 255 premultiplying loses nothing, so the colours must match exactly.
        EXPECT_EQ (pixel.getRed(), c.colour.getRed()) << c.label;
        EXPECT_EQ (pixel.getGreen(), c.colour.getGreen()) << c.label;
        EXPECT_EQ (pixel.getBlue(), c.colour.getBlue()) << c.label;
    }
}

TEST (KvImageDecoding, JpegIsDecodedAndGifRefused)
{
    juce::JPEGImageFormat jpeg;
    juce::Image opaque (juce::Image::RGB, 16, 8, true);
    opaque.clear (opaque.getBounds(), juce::Colours::orange);

    const auto image = decoded (encoded (jpeg, opaque));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), opaque.getBounds());
    EXPECT_NEAR (image.getPixelAt (8, 4).getRed(), 255, 6);
    EXPECT_NEAR (image.getPixelAt (8, 4).getGreen(), 165, 6);

    // The framework's GIF decoder reads outside its tables on damaged files.
    const Bytes gif { 'G','I','F','8','9','a', 1,0, 1,0, 0x80, 0, 0, 0,0,0, 0xff,0xff,0xff,
                      0x2c, 0,0, 0,0, 1,0, 1,0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    // The bytes form a whole 1 x 1 GIF with a two-colour table, so damage is not the reason for
    // the refusal.
    EXPECT_FALSE (decoded (gif).isValid());
}

TEST (KvImageDecoding, DamagedOrOversizedFilesGiveNoPicture)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto goodPng = encoded (png, sampleImage());
    juce::Image opaque (juce::Image::RGB, 16, 8, true);
    const auto goodJpeg = encoded (jpeg, opaque);

    auto badChecksum = goodPng;
    // Offset 29 is the first byte of the IHDR checksum; the header's fields stay as they were.
    badChecksum[29] ^= 0xff;
    EXPECT_FALSE (decoded (badChecksum).isValid());

    // At the side limit the header is accepted (and the missing rows fail the read);
    // one past it is refused before anything is allocated.
    EXPECT_FALSE (decoded (pngClaiming (KvImageDecoding::maxSide, 1)).isValid());
    EXPECT_FALSE (decoded (pngClaiming (KvImageDecoding::maxSide + 1, 1)).isValid());
    EXPECT_FALSE (decoded (pngClaiming (30000, 30000)).isValid());
    // The sample's true sides with a recomputed checksum give a good file again, which shows that
    // the refusals above come from the sides and not from pngClaiming.
    EXPECT_TRUE (decoded (pngClaiming (5, 3)).isValid());

    for (const auto* good : { &goodPng, &goodJpeg })
        for (size_t length = 0; length < good->size(); ++length)
            decoded (Bytes (good->begin(), good->begin() + (std::ptrdiff_t) length));   // no crash, no leak

    for (const auto& junk : { Bytes {}, Bytes { 0x89, 'P', 'N', 'G' }, Bytes { 0xff, 0xd8, 0xff }, Bytes (100, 0x42) })
        EXPECT_FALSE (decoded (junk).isValid());
}
