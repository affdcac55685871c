/*
 * Checks that loadImageFileRgba turns picture files on disk into 8-bit pixels with alpha stored
 * first and colours not multiplied by it. Helpers make the files, byte by byte or through libpng,
 * libjpeg, libtiff and Little CMS; the tests write them out, load them and read single pixels back
 * with argbAt. Other tests cover the camera raw path, oversized claims, cut files and the
 * remembered chooser folder. A load can fail in two ways, with a null image or with one that has
 * no pixels, and the tests tell these apart where it matters. Several valid files are also offered
 * as seeds to the fuzz functions declared below.
 */
#include "foundation/KvImageFileLoading.h"

#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <jpeglib.h>
#include <png.h>
#include <lcms2.h>
#include <tiffio.h>

int veltraFuzzFoundationImageFile (const std::uint8_t* data, std::size_t size);
int veltraFuzzFoundationImageOpen (const std::uint8_t* data, std::size_t size);
int veltraFuzzFoundationColourProfile (const std::uint8_t* data, std::size_t size);

namespace
{
    /** Hands a valid picture file to the image file fuzzer as a seed. */
    void offerSeed (const juce::String& name, const juce::MemoryBlock& bytes, bool cameraRaw = false)
    {
        juce::MemoryBlock input;
        // The fuzzer's input starts with a flag byte, 1 for camera raw and 0 otherwise, and the
        // picture follows. The explicit length of 1 is needed because "\x00" taken as a C string
        // would be empty.
        input.append (cameraRaw ? "\x01" : "\x00", 1);
        input.append (bytes.getData(), bytes.getSize());
        VeltraTest::offerFuzzSeed ("foundation_image_file", &veltraFuzzFoundationImageFile, name, input);
    }

    // Takes the length apart from the data, so a caller can write just the front of a block, as
    // the truncation test does.
    juce::File writeFile (const juce::String& name, const void* data, size_t size)
    {
        auto file = VeltraTest::freshFolder ("pictures").getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        return writeFile (name, bytes.getData(), bytes.getSize());
    }

    // Returns a pixel's four bytes in memory order, which is alpha, red, green, blue; the expected
    // arrays in the tests use the same order. The caller must keep x and y inside the image, as
    // nothing is checked here.
    std::array<int, 4> argbAt (const KvImageRgbaBytes& image, int x, int y)
    {
        const auto* p = image.rowPointer (y) + x * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    // Treats null and a zero side alike, for tests that care that nothing was decoded but not how
    // the failure was reported.
    bool hasNoPixels (const KvRetained<KvImageRgbaBytes>& image)
    {
        return ! image || image->getWidth() == 0 || image->getHeight() == 0;
    }

    /** Written straight, so the half-transparent red is exactly 255, 0, 0 at 128. */
    juce::MemoryBlock pngWithHalfTransparentRed()
    {
        // Zeroed, so the four pixels not set below stay fully transparent.
        std::uint8_t rgba[3 * 2 * 4] {};
        const std::uint8_t blue[] { 0, 0, 255, 255 }, red[] { 255, 0, 0, 128 };
        std::memcpy (rgba, blue, 4);
        // Pixel (1, 1): one row of 3 pixels plus 1, times 4 bytes, is offset 16.
        std::memcpy (rgba + (1 * 3 + 1) * 4, red, 4);

        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = 3;
        image.height = 2;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With no buffer libpng just works out the size; the second call then writes into a block
        // of that size. The row stride of 0 means tightly packed rows.
        png_image_write_to_memory (&image, nullptr, &size, 0, rgba, 0, nullptr);
        juce::MemoryBlock bytes (size);
        png_image_write_to_memory (&image, bytes.getData(), &size, 0, rgba, 0, nullptr);
        return bytes;
    }

    /** A wide-gamut profile, so the same numbers mean other colours than in sRGB. */
    juce::MemoryBlock wideGamutProfile()
    {
        cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        cmsCIExyYTRIPLE primaries { { 0.7347, 0.2653, 1.0 }, { 0.1596, 0.8404, 1.0 }, { 0.0366, 0.0001, 1.0 } };
        cmsToneCurve* gamma = cmsBuildGamma (nullptr, 1.8);
        cmsToneCurve* curves[] = { gamma, gamma, gamma };
        auto* profile = cmsCreateRGBProfile (&white, &primaries, curves);
        // One curve serves all three channels, so it is freed once. The profile holds its own
        // copies by now.
        cmsFreeToneCurve (gamma);
        cmsUInt32Number size = 0;
        // The first save, without a buffer, reports the size; the second fills the block.
        cmsSaveProfileToMem (profile, nullptr, &size);
        juce::MemoryBlock bytes (size);
        cmsSaveProfileToMem (profile, bytes.getData(), &size);
        cmsCloseProfile (profile);
        return bytes;
    }

    // Compresses a 16 x 16 picture of one colour at quality 100, so a pixel in the middle comes
    // back within a few steps of the input. With a profile the file carries it as ICC data; null
    // leaves the file untagged.
    juce::MemoryBlock jpegOfColour (juce::uint8 r, juce::uint8 g, juce::uint8 b, const juce::MemoryBlock* profile)
    {
        jpeg_compress_struct info {};
        jpeg_error_mgr error {};
        info.err = jpeg_std_error (&error);
        jpeg_create_compress (&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // Given a null buffer, libjpeg allocates the output itself and may replace it as it grows.
        // Both buffer and size are final after jpeg_finish_compress, and the memory has to be
        // released with free.
        jpeg_mem_dest (&info, &buffer, &size);
        info.image_width = 16;
        info.image_height = 16;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults (&info);
        jpeg_set_quality (&info, 100, TRUE);
        jpeg_start_compress (&info, TRUE);
        // libjpeg takes the profile markers after jpeg_start_compress and before the first
        // scanline, so this call cannot move.
        if (profile != nullptr)
            jpeg_write_icc_profile (&info, static_cast<const JOCTET*> (profile->getData()), (unsigned) profile->getSize());
        std::vector<unsigned char> row (16 * 3);
        for (int x = 0; x < 16; ++x)
        {
            row[(size_t) x * 3] = r;
            row[(size_t) x * 3 + 1] = g;
            row[(size_t) x * 3 + 2] = b;
        }
        // The library advances next_scanline itself; the same row is handed over 16 times.
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }
        jpeg_finish_compress (&info);
        jpeg_destroy_compress (&info);
        juce::MemoryBlock bytes (buffer, size);
        std::free (buffer);
        return bytes;
    }

    juce::File tiff16 (const juce::String& name)
    {
        auto file = VeltraTest::freshFolder ("tiff").getChildFile (name);
        auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
        TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, 3);
        TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField (tiff, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField (tiff, TIFFTAG_YRESOLUTION, 150.0f);
        TIFFSetField (tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        for (uint32_t y = 0; y < 3; ++y)
        {
            // Red is full in column 0 and about half elsewhere, green is constant and blue rises
            // by row through 0, 0x3000 and 0x6000. Brought down to 8 bits, 0xffff is 255, 0x8000
            // is 128, 0x4000 is 64 and 0x6000 is 96, the numbers the TIFF test expects.
            uint16_t row[4 * 3];
            for (int x = 0; x < 4; ++x)
            {
                row[x * 3] = (uint16_t) (x == 0 ? 0xffff : 0x8000);
                row[x * 3 + 1] = 0x4000;
                row[x * 3 + 2] = (uint16_t) (y * 0x3000);
            }
            TIFFWriteScanline (tiff, row, y, 0);
        }
        // Closing writes out the directory, so the file is not readable before this.
        TIFFClose (tiff);
        return file;
    }

    void be16 (juce::MemoryOutputStream& out, int v)  { out.writeShortBigEndian ((short) v); }
    void be32 (juce::MemoryOutputStream& out, int v)  { out.writeIntBigEndian (v); }

    /** A 3 x 2 RGB document with transparency, the composite packed with PackBits. */
    juce::MemoryBlock psdWithRle (int claimedWidth = 3, int claimedHeight = 2)
    {
        juce::MemoryOutputStream out;
        out.write ("8BPS", 4);
        be16 (out, 1);
        out.writeRepeatedByte (0, 6);
        be16 (out, 4);
        // Height comes before width in a PSD header. The claimed sides go nowhere else: the rows
        // below stay 3 x 2, so larger claims give a header that its data cannot fill.
        be32 (out, claimedHeight);
        be32 (out, claimedWidth);
        be16 (out, 8);
        be16 (out, 3);
        be32 (out, 0);   // colour mode data
        be32 (out, 0);   // resources
        be32 (out, 0);   // layers
        be16 (out, 1);   // PackBits
        // Rows: red = 10 20 30 (literal), green = 3 x 99 (run), blue 0, alpha 255 then 128.
        const std::vector<std::vector<int>> rows {
            { 2, 10, 20, 30 }, { 2, 10, 20, 30 }, { -2, 99 }, { -2, 99 }, { -2, 0 }, { -2, 0 }, { -2, 255 }, { -2, 128 } };
        // The byte counts of all rows come first, 4 channels x 2 rows = 8 of them, and then the
        // packed rows, channel after channel. In PackBits a leading 2 means "copy the next 3
        // bytes", giving a count of 4, and -2 means "repeat the next byte 3 times", giving a count
        // of 2.
        for (auto& row : rows)
            be16 (out, (int) row.size());
        for (auto& row : rows)
            for (auto v : row)
                out.writeByte ((char) v);
        return out.getMemoryBlock();
    }
}

TEST (KvImageFileLoading, PngKeepsStraightAlphaAndDecodesByContent)
{
    offerSeed ("red.png", pngWithHalfTransparentRed());
    // The same PNG bytes under a .jpg name must give the same pixels, so the format has to come
    // from the content.
    for (auto* name : { "red.png", "red.jpg" })
    {
        const auto image = loadImageFileRgba (writeFile (name, pngWithHalfTransparentRed()));
        ASSERT_TRUE (image);
        EXPECT_EQ (image->getWidth(), 3);
        EXPECT_EQ (image->getHeight(), 2);
        const auto red = argbAt (*image, 1, 1);
        EXPECT_EQ (red[0], 128);
        // Premultiplied pixels would show about 128 here instead of 255.
        EXPECT_EQ (red[1], 255);
        EXPECT_EQ (red[2], 0);
        EXPECT_EQ (red[3], 0);
        EXPECT_EQ (argbAt (*image, 0, 0), (std::array<int, 4> { 255, 0, 0, 255 }));
        EXPECT_EQ (argbAt (*image, 2, 0)[0], 0);
    }
}

TEST (KvImageFileLoading, JpegWithAWideGamutProfileIsConvertedToSrgb)
{
    const auto profile = wideGamutProfile();
    offerSeed ("tagged.jpg", jpegOfColour (40, 160, 60, &profile));
    KvImageFileInfo info;
    const auto plain = loadImageFileRgba (writeFile ("plain.jpg", jpegOfColour (40, 160, 60, nullptr)));
    const auto tagged = loadImageFileRgba (writeFile ("tagged.jpg", jpegOfColour (40, 160, 60, &profile)), &info);
    ASSERT_TRUE (plain && tagged);
    EXPECT_TRUE (info.convertedFromProfile);

    // The expected colour, worked out on its own through the same engine.
    auto* from = cmsOpenProfileFromMem (profile.getData(), (cmsUInt32Number) profile.getSize());
    auto* to = cmsCreate_sRGBProfile();
    auto* transform = cmsCreateTransform (from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const unsigned char in[3] { 40, 160, 60 };
    unsigned char out[3] {};
    cmsDoTransform (transform, in, out, 1);
    cmsDeleteTransform (transform);
    cmsCloseProfile (from);
    cmsCloseProfile (to);

    const auto converted = argbAt (*tagged, 8, 8);
    const auto untouched = argbAt (*plain, 8, 8);
    // Index c + 1 steps over the alpha byte; the tolerance of 3 leaves room for JPEG loss.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (converted[(size_t) c + 1], out[c], 3) << c;
    EXPECT_NEAR (untouched[1], 40, 3);
    // Guards the test itself: if the profile hardly moved the colour, the comparison with the
    // expected colour would pass without any conversion.
    EXPECT_GT (std::abs (converted[2] - untouched[2]) + std::abs (converted[1] - untouched[1]), 20);
}

TEST (KvImageFileLoading, SixteenBitTiffWithItsResolution)
{
    KvImageFileInfo info;
    const auto file = tiff16 ("deep.tif");
    juce::MemoryBlock tiffBytes;
    file.loadFileAsData (tiffBytes);
    offerSeed ("deep.tif", tiffBytes);
    const auto image = loadImageFileRgba (file, &info);
    ASSERT_TRUE (image);
    EXPECT_EQ (image->getWidth(), 4);
    EXPECT_EQ (image->getHeight(), 3);
    EXPECT_EQ (argbAt (*image, 0, 0), (std::array<int, 4> { 255, 255, 64, 0 }));
    EXPECT_EQ (argbAt (*image, 1, 2), (std::array<int, 4> { 255, 128, 64, 96 }));
    // The two resolutions differ, so a swap of the axes would show.
    EXPECT_DOUBLE_EQ (info.ppiX, 300.0);
    EXPECT_DOUBLE_EQ (info.ppiY, 150.0);
}

TEST (KvImageFileLoading, PsdCompositeWithPackBits)
{
    offerSeed ("layers.psd", psdWithRle());
    const auto image = loadImageFileRgba (writeFile ("layers.psd", psdWithRle()));
    ASSERT_TRUE (image);
    ASSERT_EQ (image->getWidth(), 3);
    ASSERT_EQ (image->getHeight(), 2);
    EXPECT_EQ (argbAt (*image, 0, 0), (std::array<int, 4> { 255, 10, 99, 0 }));
    // Gathers one byte from each channel's second row: the third literal of red is 30, the runs
    // give 99 and 0, and alpha is 128 there.
    EXPECT_EQ (argbAt (*image, 2, 1), (std::array<int, 4> { 128, 30, 99, 0 }));
}

TEST (KvImageFileLoading, CameraRawGoesByExtension)
{
    // These paths need not exist: the answer depends on the name, in upper, lower or mixed case.
    EXPECT_TRUE (isCameraRawFile (juce::File ("/x/a.nef")));
    EXPECT_TRUE (isCameraRawFile (juce::File ("/x/a.NEF")));
    EXPECT_TRUE (isCameraRawFile (juce::File ("/x/a.Cr2")));
    EXPECT_FALSE (isCameraRawFile (juce::File ("/x/a.tif")));
    EXPECT_FALSE (isCameraRawFile (juce::File ("/x/a.psd")));

    // PNG bytes behind a raw name take the raw path, which cannot read them.
    const auto image = loadImageFileRgba (writeFile ("photo.Cr2", pngWithHalfTransparentRed()));
    ASSERT_TRUE (image);
    EXPECT_EQ (image->getWidth(), 0);

    EXPECT_TRUE (loadImageFileRgba (juce::File ("/nonexistent/photo.NEF")));   // empty, not null
    EXPECT_FALSE (loadImageFileRgba (juce::File ("/nonexistent/photo.png")));
}

TEST (KvImageFileLoading, HugeClaimsAreRefusedBeforeAllocating)
{
    // Each header claims 100000 x 100000; nothing may try to allocate that.
    auto psd = psdWithRle (100000, 100000);

    juce::MemoryOutputStream gif;   // never decoded at all
    gif.write ("GIF89a", 6);
    // GIF sides have 16 bits, so 65535 is the largest claim possible. The JPEG below has the same
    // limit.
    gif.writeShort ((short) 0xffff);
    gif.writeShort ((short) 0xffff);
    gif.writeRepeatedByte (0, 20);

    juce::MemoryOutputStream tiff;
    // A little-endian TIFF whose directory starts at offset 8 and holds two entries, width (256)
    // and height (257), both of type LONG with a count of 1. The closing zero says that no
    // directory follows.
    tiff.write ("II*\0", 4);
    tiff.writeInt (8);
    tiff.writeShort (2);
    tiff.writeShort (256); tiff.writeShort (4); tiff.writeInt (1); tiff.writeInt (100000);
    tiff.writeShort (257); tiff.writeShort (4); tiff.writeInt (1); tiff.writeInt (100000);
    tiff.writeInt (0);

    auto jpeg = jpegOfColour (1, 2, 3, nullptr);
    auto* header = static_cast<unsigned char*> (jpeg.getData());
    // Finds the baseline frame header, ff c0. Two length bytes and one precision byte follow it,
    // then the height at i + 5 and the width at i + 7. The bound i + 8 keeps the last write inside
    // the block.
    for (size_t i = 0; i + 8 < jpeg.getSize(); ++i)
        if (header[i] == 0xff && header[i + 1] == 0xc0)
        {
            header[i + 5] = header[i + 7] = 0xff;   // 65535 x 65535
            header[i + 6] = header[i + 8] = 0xff;
            break;
        }

    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "huge.psd", psd }, { "huge.gif", gif.getMemoryBlock() }, { "huge.tif", tiff.getMemoryBlock() }, { "huge.jpg", jpeg } };
    for (auto& [name, bytes] : files)
        EXPECT_TRUE (hasNoPixels (loadImageFileRgba (writeFile (name, bytes)))) << name;
}

TEST (KvImageFileLoading, TruncatedFilesNeverCrash)
{
    const auto profile = wideGamutProfile();
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "cut.png", pngWithHalfTransparentRed() }, { "cut.jpg", jpegOfColour (9, 9, 9, &profile) },
        { "cut.psd", psdWithRle() }, { "cut.tif", [] { juce::MemoryBlock b; tiff16 ("whole.tif").loadFileAsData (b); return b; }() } };

    for (auto& [name, bytes] : files)
    {
        // Tries roughly 40 cuts per file: 1000 bytes give steps of 25. Below 40 bytes the division
        // yields 0, and jmax keeps the loop moving.
        for (size_t length = 0; length < bytes.getSize(); length += juce::jmax ((size_t) 1, bytes.getSize() / 40))
        {
            const auto image = loadImageFileRgba (writeFile (name, bytes.getData(), length));
            // Null and partial pictures are both acceptable. The largest whole picture here takes
            // 16 x 16 x 4 = 1024 bytes, so more than 1 MiB would mean that a cut file led to false
            // sides.
            if (image)
                EXPECT_LE (image->getNumBytes(), (size_t) 1 << 20) << name << " at " << length;
        }
    }
}

TEST (KvImageFileLoading, TheChooserRemembersTheFolderOfTheChosenFile)
{
    juce::PropertySet settings;
    EXPECT_EQ (imageChooserStartFolder (settings), juce::File());

    const auto folder = VeltraTest::freshFolder ("chosen");
    // The picture itself is not written here; its parent folder is what gets remembered.
    rememberChosenImageFolder (settings, folder.getChildFile ("a.png"));
    EXPECT_EQ (imageChooserStartFolder (settings), folder);

    // A remembered folder that is gone counts as none. This also pins the key's name: under
    // another key the folder remembered above would still come back.
    settings.setValue ("LastDirectory", "/no/such/folder");
    EXPECT_EQ (imageChooserStartFolder (settings), juce::File());
    EXPECT_TRUE (juce::String (imageFilePatterns).contains ("*.psd"));
}

TEST (KvImageFileLoading, SeedsForOpeningFilesAndReadingProfiles)
{
    // The first byte picks the extension: 0 ".png", 1 ".jpg", 4 ".nef".
    const auto profile = wideGamutProfile();
    // Here the leading byte is an index into extensions, unlike the raw flag that offerSeed puts
    // in front.
    const auto withExtension = [] (char extension, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock seed (&extension, 1);
        seed.append (bytes.getData(), bytes.getSize());
        return seed;
    };

    VeltraTest::offerFuzzSeed ("foundation_image_open", veltraFuzzFoundationImageOpen, "red.png",
                               withExtension (0, pngWithHalfTransparentRed()));
    VeltraTest::offerFuzzSeed ("foundation_image_open", veltraFuzzFoundationImageOpen, "tagged.jpg",
                               withExtension (1, jpegOfColour (40, 160, 60, &profile)));
    VeltraTest::offerFuzzSeed ("foundation_image_open", veltraFuzzFoundationImageOpen, "png-named-nef",
                               withExtension (4, pngWithHalfTransparentRed()));

    auto* srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem (srgb, nullptr, &size);
    juce::MemoryBlock srgbBytes (size);
    cmsSaveProfileToMem (srgb, srgbBytes.getData(), &size);
    cmsCloseProfile (srgb);

    // Profile seeds are bare ICC bytes without a leading selector byte.
    VeltraTest::offerFuzzSeed ("foundation_colour_profile", veltraFuzzFoundationColourProfile, "wide-gamut.icc", profile);
    VeltraTest::offerFuzzSeed ("foundation_colour_profile", veltraFuzzFoundationColourProfile, "srgb.icc", srgbBytes);

    // What the seeds are for: the picture opens through its extension's path.
    const auto opened = loadImageFileRgba (writeFile ("red.png", pngWithHalfTransparentRed()));
    ASSERT_TRUE (opened);
    EXPECT_EQ (opened->getWidth(), 3);
}
