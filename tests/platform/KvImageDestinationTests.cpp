/*
 * Saves small pictures through KvImageDestination and reads them back to compare pixels,
 * resolution and transparency. JPEG, PNG and TIFF come back through the program's own loader; JPEG
 * 2000 goes through decodeJp2(), which drives OpenJPEG over a block of memory by way of Jp2Input.
 * The later tests cover lossless and lossy JPEG 2000 in memory, and what a failed write returns
 * and leaves on disk. Pixels are four bytes in the order alpha, red, green, blue throughout.
 */
#include "platform/KvImageDestination.h"

#include "foundation/KvCompositing.h"
#include "foundation/KvImageFileLoading.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <memory>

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

    // A read cursor over bytes it does not own, in the shape of OpenJPEG's stream callbacks. The
    // codec hands the object back through the user pointer, so both it and the bytes must outlive
    // the stream.
    struct Jp2Input
    {
        const std::uint8_t* data;
        size_t size, position = 0;

        static OPJ_SIZE_T read (void* target, OPJ_SIZE_T count, void* user)
        {
            auto& in = *static_cast<Jp2Input*> (user);
            // read, skip and seek all clamp position to size, so this unsigned subtraction cannot
            // wrap. A request past the end is cut short: with 10 bytes left, asking for 64 copies
            // 10.
            const auto n = std::min (count, in.size - in.position);
            if (n == 0)
                return (OPJ_SIZE_T) -1;
            std::memcpy (target, in.data + in.position, n);
            in.position += n;
            return n;
        }
        static OPJ_OFF_T skip (OPJ_OFF_T count, void* user)
        {
            auto& in = *static_cast<Jp2Input*> (user);
            in.position = std::min (in.size, in.position + (size_t) count);
            return count;
        }
        static OPJ_BOOL seek (OPJ_OFF_T target, void* user)
        {
            auto& in = *static_cast<Jp2Input*> (user);
            in.position = std::min (in.size, (size_t) target);
            return OPJ_TRUE;
        }
    };

    /** The codec's own decoder, so the test reads what any JPEG 2000 reader would. */
    KvRetained<KvImageRgbaBytes> decodeJp2 (const juce::MemoryBlock& bytes)
    {
        // Declared before the stream that points to it, so it is destroyed after it. The null
        // passed with the user data means the stream has no function for freeing it.
        Jp2Input input { static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize() };
        std::unique_ptr<opj_stream_t, void (*) (opj_stream_t*)> stream (opj_stream_default_create (OPJ_TRUE), opj_stream_destroy);
        opj_stream_set_user_data (stream.get(), &input, nullptr);
        // The codec works out how many bytes remain from this length, so it has to be set before
        // the header is read.
        opj_stream_set_user_data_length (stream.get(), input.size);
        opj_stream_set_read_function (stream.get(), Jp2Input::read);
        opj_stream_set_skip_function (stream.get(), Jp2Input::skip);
        opj_stream_set_seek_function (stream.get(), Jp2Input::seek);
        std::unique_ptr<opj_codec_t, void (*) (opj_codec_t*)> codec (opj_create_decompress (OPJ_CODEC_JP2), opj_destroy_codec);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters (&parameters);
        opj_image_t* raw = nullptr;
        if (! opj_setup_decoder (codec.get(), &parameters) || ! opj_read_header (stream.get(), codec.get(), &raw))
            return {};
        std::unique_ptr<opj_image_t, void (*) (opj_image_t*)> picture (raw, opj_image_destroy);
        // A picture that decodes but lacks four components, the sRGB colour space or the alpha
        // mark on the fourth also gives an empty result, so the callers' ASSERT_TRUE (back) checks
        // these properties as well.
        if (! opj_decode (codec.get(), stream.get(), picture.get()) || ! opj_end_decompress (codec.get(), stream.get())
            || picture->numcomps != 4 || picture->color_space != OPJ_CLRSPC_SRGB || picture->comps[3].alpha == 0)
            return {};
        const auto width = (int) picture->comps[0].w, height = (int) picture->comps[0].h;
        auto image = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto i = (size_t) y * (size_t) width + (size_t) x;
                auto* p = image->rowPointer (y) + x * 4;
                // OpenJPEG keeps each component in a plane of its own, ordered red, green, blue,
                // alpha; here they are interleaved with alpha first.
                p[0] = (std::uint8_t) picture->comps[3].data[i];
                p[1] = (std::uint8_t) picture->comps[0].data[i];
                p[2] = (std::uint8_t) picture->comps[1].data[i];
                p[3] = (std::uint8_t) picture->comps[2].data[i];
            }
        return image;
    }
}

TEST (KvImageDestination, EveryFormatCarriesTheResolutionAndReadsBack)
{
    // keepsResolution is false for JPEG 2000 because decodeJp2() returns pixels only and leaves
    // info unfilled, so there is no resolution to compare.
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
        // JPEG has no alpha channel. Laying the picture over white first gives the hole a known
        // colour, which the check below expects as opaque white.
        if (c.format == KvImageFormat::jpeg)
            flattenOntoColour (picture, 0xffffffffu);

        KvImageWriteProperties properties;
        properties.format = c.format;
        properties.quality = 1.0f;
        // 297 mm is 11.693 inches, and 1754 / 11.693 is about 150.005, so the value is not a whole
        // number. The tolerance of 0.02 below leaves room for this and for the rounding in the
        // file.
        properties.ppiX = properties.ppiY = 1754.0 / (297.0 / 25.4);   // 150 ppi
        const auto file = folder.getChildFile (c.name);
        // write() answers with the text of an error, so an empty string means success.
        ASSERT_EQ (KvImageDestination::write (picture, file, properties), juce::String()) << c.name;

        KvImageFileInfo info;
        KvRetained<KvImageRgbaBytes> back;
        if (c.format == KvImageFormat::jpeg2000)
        {
            // Our loader does not read JPEG 2000: the codec's own reader does.
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            back = decodeJp2 (bytes);
        }
        else
        {
            back = loadImageFileRgba (file, &info);
        }
        ASSERT_TRUE (back) << c.name;
        ASSERT_EQ (back->getWidth(), 64) << c.name;
        if (c.keepsResolution)
        {
            // PNG stores whole pixels per metre: 5906, which reads back as 150.01.
            EXPECT_NEAR (info.ppiX, 150.0, 0.02) << c.name;
            EXPECT_NEAR (info.ppiY, 150.0, 0.02) << c.name;
        }
        // Point (15, 15) lies inside the hole, which covers 10 to 19 both ways, and (2, 2) lies
        // well outside it.
        const auto hole = argbAt (*back, 15, 15);
        if (c.keepsTransparency)
            EXPECT_EQ (hole[0], 0) << c.name;
        else
            EXPECT_EQ (hole, (std::array<int, 4> { 255, 255, 255, 255 })) << c.name;
        // Index 1 is red, the second lowest byte of the fill colour 0x204080ff. The margin of 2
        // allows for JPEG's loss.
        EXPECT_NEAR (argbAt (*back, 2, 2)[1], 0x80, 2) << c.name;
    }
}

TEST (KvImageDestination, Jpeg2000KeepsEveryPixelAtFullQualityAtAnySize)
{
    // Sizes below the codec's default 32 pixels need fewer wavelet levels, down to one pixel.
    for (const auto& size : { std::pair { 64, 48 }, std::pair { 31, 7 }, std::pair { 5, 3 }, std::pair { 1, 1 } })
    {
        KvImageRgbaBytes picture (size.first, size.second);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
            {
                // Alpha and colour vary independently and alpha wraps at 256. At x = 7, y = 0
                // alpha is 259 - 256 = 3 while red is 35, so an encoder that multiplied colour by
                // alpha, or dropped the colour of faint pixels, would fail the exact comparison
                // below.
                auto* p = picture.rowPointer (y) + x * 4;
                p[0] = (std::uint8_t) (x * 37 + y * 11);
                p[1] = (std::uint8_t) (x * 5);
                p[2] = (std::uint8_t) (y * 9);
                p[3] = (std::uint8_t) (x ^ y);
            }
        KvImageWriteProperties properties;
        properties.format = KvImageFormat::jpeg2000;
        properties.quality = 1.0f;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (KvImageDestination::encode (picture, properties, bytes)) << size.first << "x" << size.second;
        const auto back = decodeJp2 (bytes);
        ASSERT_TRUE (back) << size.first << "x" << size.second;
        ASSERT_EQ (back->getWidth(), size.first);
        ASSERT_EQ (back->getHeight(), size.second);
        // Compared row by row through rowPointer(), over the width * 4 bytes of pixels only, so
        // nothing is assumed about how rows follow each other in memory.
        for (int y = 0; y < size.second; ++y)
            ASSERT_EQ (std::memcmp (back->rowPointer (y), picture.rowPointer (y), (size_t) size.first * 4), 0)
                << "row " << y << " of " << size.first << "x" << size.second;
    }
}

TEST (KvImageDestination, Jpeg2000QualityTradesBytesForFidelity)
{
    KvImageRgbaBytes picture (96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
        {
            auto* p = picture.rowPointer (y) + x * 4;
            p[0] = 255;
            p[1] = (std::uint8_t) ((x * 7 + y * 3) & 0xff);
            p[2] = (std::uint8_t) ((x * y) & 0xff);
            p[3] = (std::uint8_t) (128 + ((x + y) % 17));
        }
    KvImageWriteProperties properties;
    properties.format = KvImageFormat::jpeg2000;
    properties.quality = 1.0f;
    juce::MemoryBlock full, small;
    ASSERT_TRUE (KvImageDestination::encode (picture, properties, full));
    properties.quality = 0.05f;
    ASSERT_TRUE (KvImageDestination::encode (picture, properties, small));
    // The low quality has to save real space: less than a quarter of the full-quality size.
    EXPECT_LT (small.getSize() * 4, full.getSize());
    const auto back = decodeJp2 (small);
    ASSERT_TRUE (back);
    // Lossy, yet still the same picture: the average error stays small.
    double error = 0.0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int c = 1; c < 4; ++c)
                error += std::abs ((int) back->rowPointer (y)[x * 4 + c] - (int) picture.rowPointer (y)[x * 4 + c]);
    // The mean is taken over 96 * 64 * 3 = 18432 colour values, so the summed error must stay
    // below 737280.
    EXPECT_LT (error / (96.0 * 64.0 * 3.0), 40.0);
}

TEST (KvImageDestination, AFailedWriteKeepsTheOldFile)
{
    const auto folder = VeltraTest::freshFolder ("readonly");
    const auto file = folder.getChildFile ("old.png");
    file.replaceWithText ("old");
    KvImageRgbaBytes empty;
    // An empty picture has to be turned down before the target is touched, as the old content must
    // survive. The message is compared word for word, so rewording it means changing this test.
    EXPECT_EQ (KvImageDestination::write (empty, file, {}), "There is no picture to save.");
    EXPECT_EQ (file.loadFileAsString(), "old");

    const auto missing = folder.getChildFile ("no/such/folder/x.png");
    // The parent folders do not exist: write() reports this instead of creating them.
    EXPECT_EQ (KvImageDestination::write (pictureWithAHole(), missing, {}),
               "The picture could not be saved. Choose a writable location and try again.");
}
