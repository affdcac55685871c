/*
 * Checks that the sides a picture file declares are read correctly from its header, compares them
 * with what the TIFF decoder produces, and covers GIF decoding and size-limited file reading as
 * well. Helpers assemble PNG, JPEG and TIFF bytes by hand and GIFs through giflib; the tests pass
 * them as memory to readImageHeaderSize or as a file to readImageFileHeaderSize. Both return false
 * when they find no size. The in-memory reader reports sides past its limit as 8193 x 8193, while
 * KvImageDecoders::declaredSize gives the true ones. Many of the inputs are also offered as fuzz
 * seeds.
 */
#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageFileLoading.h"

#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <gif_lib.h>
#include <sys/stat.h>

int veltraFuzzFoundationImageHeader (const std::uint8_t* data, std::size_t size);
int veltraFuzzFoundationImageFile (const std::uint8_t* data, std::size_t size);

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    juce::MemoryBlock block (const Bytes& bytes)     { return juce::MemoryBlock (bytes.data(), bytes.size()); }

    /** A PNG signature and IHDR claiming the sides; nothing follows. */
    Bytes pngHeader (std::uint32_t width, std::uint32_t height)
    {
        Bytes b { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        for (auto v : { width, height })
            for (int i = 0; i < 4; ++i)
                b.push_back ((std::uint8_t) (v >> (24 - 8 * i)));
        // Depth 8, colour type 6 (RGBA) and three zero method bytes finish the 13 bytes of data.
        // The last four zeros stand where the checksum belongs and are not computed, so the size
        // must be read without verifying it.
        b.insert (b.end(), { 8, 6, 0, 0, 0, 0, 0, 0, 0 });
        return b;
    }

    /** A JPEG of markers only: APP0 and a comment before the frame header, or a scan first. */
    Bytes jpegHeader (int width, int height, bool scanFirst)
    {
        // Segment lengths count their own two bytes: 4 covers 'J' and 'F', 3 covers 'x'. The
        // doubled 0xff before 0xfe is a fill byte, which JPEG allows in front of a marker and a
        // reader has to skip.
        Bytes b { 0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F', 0xff, 0xff, 0xfe, 0, 3, 'x' };
        if (scanFirst)
            b.insert (b.end(), { 0xff, 0xda, 0, 2 });
        // In a frame header the height comes before the width. The length is 11: 2 for itself, 1
        // for precision, 4 for the sides, 1 for the component count and 3 for the one component.
        b.insert (b.end(), { 0xff, 0xc0, 0, 11, 8, (std::uint8_t) (height >> 8), (std::uint8_t) height,
                             (std::uint8_t) (width >> 8), (std::uint8_t) width, 1, 1, 0x11, 0 });
        return b;
    }

    // giflib's output callback. UserData is the stream pointer given to EGifOpen, and returning
    // the full count reports success.
    int writeGifBytes (GifFileType* gif, const GifByteType* data, int count)
    {
        static_cast<juce::MemoryOutputStream*> (gif->UserData)->write (data, (size_t) count);
        return count;
    }

    /** A GIF with a 4-colour table (black, red, green, blue) whose logical screen is larger than
        its one image; pixel (x, y) takes index (x + y) % 4, index 0 transparent when asked. */
    juce::MemoryBlock gifPicture (int width, int height, bool interlaced, bool transparentBlack)
    {
        juce::MemoryOutputStream out;
        int error = 0;
        auto* gif = EGifOpen (&out, writeGifBytes, &error);
        // Selects GIF89a, the version that has the transparency extension; it must be set before
        // the screen descriptor writes the header.
        EGifSetGifVersion (gif, true);
        GifColorType colours[4] { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        auto* map = GifMakeMapObject (4, colours);
        // A 7 x 5 picture gets a 17 x 25 screen, so a reader that took the screen's sides would be
        // caught.
        EGifPutScreenDesc (gif, width + 10, height + 20, 8, 0, map);
        if (transparentBlack)
        {
            GraphicsControlBlock control {};
            control.TransparentColor = 0;
            GifByteType extension[4];
            const auto length = EGifGCBToExtension (&control, extension);
            // A graphics control block applies to the image after it, so it has to precede the
            // image descriptor.
            EGifPutExtension (gif, GRAPHICS_EXT_FUNC_CODE, (int) length, extension);
        }
        EGifPutImageDesc (gif, 0, 0, width, height, interlaced, nullptr);
        std::vector<GifPixelType> row ((size_t) width);
        auto putRow = [&] (int y)
        {
            for (int x = 0; x < width; ++x)
                row[(size_t) x] = (GifPixelType) ((x + y) % 4);
            EGifPutLine (gif, row.data(), width);
        };
        if (interlaced)
        {
            // giflib stores lines in the order they are given, so the interlaced order is made
            // here in four passes. For 11 rows that is 0, 8, then 4, then 2, 6, 10, then 1, 3, 5,
            // 7, 9.
            for (auto [start, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
                for (int y = start; y < height; y += step)
                    putRow (y);
        }
        else
        {
            for (int y = 0; y < height; ++y)
                putRow (y);
        }
        // Closing writes the trailer, so the stream is complete from here on. giflib copied the
        // colour map, which leaves this one to be freed by hand.
        EGifCloseFile (gif, &error);
        GifFreeMapObject (map);
        return out.getMemoryBlock();
    }

    juce::File scratchFile (const juce::String& name)
    {
        return VeltraTest::freshFolder ("headers").getChildFile (name);
    }
}

TEST (KvImageHeaderSize, ReadsEachFormatsDeclaredSize)
{
    const auto gif = gifPicture (7, 5, false, false);
    struct Case { const char* what; juce::MemoryBlock bytes; bool known; int width, height; };
    // One side past 8192 turns both into 8193, even when the other is just 10. A side of
    // 0xffffffff, which would be -1 as an int, therefore cannot pass for a small picture. The last
    // case keeps 23 bytes, one short of the end of the height.
    const Case cases[] {
        { "png", block (pngHeader (640, 480)), true, 640, 480 },
        { "png at the side limit", block (pngHeader (8192, 2048)), true, 8192, 2048 },
        { "png one past the side limit", block (pngHeader (9000, 10)), true, 8193, 8193 },
        { "png beyond 32 bits of int", block (pngHeader (0xffffffffu, 1)), true, 8193, 8193 },
        { "gif: the image, not the screen", gif, true, 7, 5 },
        { "jpeg after other segments", block (jpegHeader (1234, 567, false)), true, 1234, 567 },
        { "jpeg whose scan comes first", block (jpegHeader (1234, 567, true)), false, 0, 0 },
        { "three bytes", block ({ 0xff, 0xd8, 0xff }), false, 0, 0 },
        { "text", block ({ 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }), false, 0, 0 },
        { "png cut inside IHDR", juce::MemoryBlock (pngHeader (5, 5).data(), 23), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        EXPECT_EQ (readImageHeaderSize (c.bytes, width, height), c.known) << c.what;
        if (c.known)
        {
            EXPECT_EQ (width, c.width) << c.what;
            EXPECT_EQ (height, c.height) << c.what;
        }
        VeltraTest::offerFuzzSeed ("foundation_image_header", &veltraFuzzFoundationImageHeader,
                                   juce::String (c.what).replaceCharacter (' ', '-').replaceCharacter (':', '-'), c.bytes);
    }

    // The decoders' own walk answers the true size, which the wizard's pixel limit needs.
    juce::int64 width = 0, height = 0;
    const auto wide = pngHeader (57041, 561);
    ASSERT_TRUE (KvImageDecoders::declaredSize (wide.data(), wide.size(), width, height));
    // 57041 is far beyond 8192 and still comes back unchanged; capped sides would give 8193 x 8193
    // = 67125249.
    EXPECT_EQ (width * height, 32000001);
}

namespace
{
    /** A grey 8-bit TIFF of one strip, in either byte order, its directory before or (as
        most writers put it) after the pixels; sideType 3 stores the sides as SHORT, 4 as
        LONG, anything else as that type. */
    Bytes tiffPicture (int width, int height, bool bigEndian, bool directoryFirst, int sideType = 4,
                       bool withWidth = true)
    {
        struct Entry { int tag, type; std::uint32_t value; };
        // TIFF requires ascending tags, so a new entry has to go in at its place.
        std::vector<Entry> entries;
        if (withWidth)
            entries.push_back ({ 256, sideType, (std::uint32_t) width });
        entries.push_back ({ 257, sideType, (std::uint32_t) height });
        entries.push_back ({ 258, 3, 8 });      // bits per sample
        entries.push_back ({ 259, 3, 1 });      // no compression
        entries.push_back ({ 262, 3, 1 });      // black is zero
        entries.push_back ({ 273, 4, 0 });      // strip offset, filled in below
        entries.push_back ({ 277, 3, 1 });      // samples per pixel
        entries.push_back ({ 278, 4, (std::uint32_t) height });
        entries.push_back ({ 279, 4, (std::uint32_t) (width * height) });

        // A 2-byte count, 12 bytes per entry and a 4-byte offset to the next directory: nine
        // entries take 114 bytes.
        const auto directorySize = (std::uint32_t) (2 + entries.size() * 12 + 4);
        const auto pixelBytes = (std::uint32_t) (width * height);
        // For 30 x 70 there are 2100 pixel bytes. With the directory first the pixels start at 8 +
        // 114 = 122; otherwise the directory starts at 8 + 2100 = 2108.
        const std::uint32_t directoryAt = directoryFirst ? 8 : 8 + pixelBytes;
        const std::uint32_t pixelsAt = directoryFirst ? 8 + directorySize : 8;
        // Counted from the end, so that it still hits the strip offset when the width is left out:
        // index 5 of nine entries, 4 of eight. An entry added after tag 273 would shift it.
        entries[entries.size() - 4].value = pixelsAt;

        Bytes b;
        auto put = [&] (std::uint32_t v, int bytes)
        {
            // The value 300 in two bytes is 01 2c in big-endian and 2c 01 in little-endian order.
            for (int i = 0; i < bytes; ++i)
                b.push_back ((std::uint8_t) (v >> (bigEndian ? 8 * (bytes - 1 - i) : 8 * i)));
        };
        auto putDirectory = [&]
        {
            put ((std::uint32_t) entries.size(), 2);
            for (const auto& e : entries)
            {
                put ((std::uint32_t) e.tag, 2);
                put ((std::uint32_t) e.type, 2);
                put (1, 4);
                // A SHORT fills the first two bytes of the four-byte value field, followed by
                // padding. Written as four bytes in big-endian order it would land in the wrong
                // half and read as 0.
                if (e.type == 3)
                {
                    put (e.value, 2);
                    put (0, 2);
                }
                else
                {
                    put (e.value, 4);
                }
            }
            put (0, 4);
        };

        b.insert (b.end(), bigEndian ? std::initializer_list<std::uint8_t> { 'M', 'M', 0, 42 }
                                     : std::initializer_list<std::uint8_t> { 'I', 'I', 42, 0 });
        put (directoryAt, 4);
        // The two parts must be written in the order that directoryAt and pixelsAt were computed
        // for.
        if (directoryFirst)
            putDirectory();
        for (std::uint32_t i = 0; i < pixelBytes; ++i)
            b.push_back ((std::uint8_t) (i % 251));
        if (! directoryFirst)
            putDirectory();
        return b;
    }
}

TEST (KvImageHeaderSize, ATiffIsSizedFromItsFirstDirectoryWhereverItLies)
{
    // 1100 x 1000 puts a directory written after the pixels past the first megabyte.
    struct Case { const char* what; Bytes bytes; bool known; int width, height; };
    // The cut case loses the next-directory offset, the whole last entry and 4 bytes of the one
    // before. Width and height are still intact, yet no size may be reported. BigTIFF differs by
    // its version number, 43 instead of 42.
    const Case cases[] {
        { "little-endian, directory after the pixels", tiffPicture (1100, 1000, false, false), true, 1100, 1000 },
        { "big-endian, directory after the pixels", tiffPicture (1000, 1100, true, false), true, 1000, 1100 },
        { "directory first, sides as SHORT", tiffPicture (30, 70, false, true, 3), true, 30, 70 },
        { "big-endian, sides as SHORT", tiffPicture (70, 30, true, true, 3), true, 70, 30 },
        { "sides as RATIONAL", tiffPicture (30, 70, false, true, 5), false, 0, 0 },
        { "no width", tiffPicture (30, 70, false, true, 4, false), false, 0, 0 },
        { "cut inside the directory", [] { auto b = tiffPicture (30, 70, false, false); b.resize (b.size() - 20); return b; }(),
          false, 0, 0 },
        { "BigTIFF", Bytes { 'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0 }, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratchFile ("picture.tif");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        juce::int64 width = 0, height = 0;
        EXPECT_EQ (readImageFileHeaderSize (file, width, height), c.known);

        KvImageDecoders::Decoded decoded;
        // Runs for the refused inputs as well, but its answer is checked just where the size is
        // known.
        const bool decodes = KvImageDecoders::decodeTiff (c.bytes.data(), c.bytes.size(), decoded);

        if (c.known)
        {
            EXPECT_EQ (width, c.width);
            EXPECT_EQ (height, c.height);
            ASSERT_TRUE (decodes);
            EXPECT_EQ (decoded.image->getWidth(), c.width);
            EXPECT_EQ (decoded.image->getHeight(), c.height);
        }

        // Keeps the two pictures of over a megabyte out of the seeds; the 30 x 70 ones take about
        // 2200 bytes.
        if (c.bytes.size() < 4096)
            VeltraTest::offerFuzzSeed ("foundation_image_header", &veltraFuzzFoundationImageHeader,
                                       juce::String (c.what).replaceCharacter (' ', '-').removeCharacters (","),
                                       block (c.bytes));
    }
}

TEST (KvImageHeaderSize, GifWalkFailsOnRunawayBlocks)
{
    // Header, a 2-entry global table, then an extension whose sub-block runs past the end.
    Bytes b { 'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x21, 0xf9, 40, 1, 2 };
    int width = 0, height = 0;
    EXPECT_FALSE (readImageHeaderSize (block (b), width, height));

    // The same extension ended properly, then an image descriptor with one byte too few.
    b.resize (19);
    b.insert (b.end(), { 0x21, 0xfe, 1, 'x', 0, 0x2c, 0, 0, 0, 0, 3, 0, 2 });
    EXPECT_FALSE (readImageHeaderSize (block (b), width, height));
    // The first zero is the high byte of the height, 2; the second is the flag byte that completes
    // the descriptor.
    b.push_back (0);
    b.push_back (0);
    ASSERT_TRUE (readImageHeaderSize (block (b), width, height));
    EXPECT_EQ (width, 3);
    EXPECT_EQ (height, 2);
}

TEST (KvImageHeaderSize, GifDecodesItsFirstFrameWithTransparency)
{
    for (const bool interlaced : { false, true })
    {
        const auto bytes = gifPicture (9, 11, interlaced, true);
        juce::MemoryBlock seed;
        // The same leading flag byte as for other seeds of this target, 0 for a picture that is
        // not camera raw.
        seed.append ("\x00", 1);
        seed.append (bytes.getData(), bytes.getSize());
        VeltraTest::offerFuzzSeed ("foundation_image_file", &veltraFuzzFoundationImageFile,
                                   interlaced ? "interlaced.gif" : "plain.gif", seed);

        const auto image = decodeImageBytesRgba (bytes);
        ASSERT_TRUE (image);
        ASSERT_EQ (image->getWidth(), 9);
        ASSERT_EQ (image->getHeight(), 11);
        // Indexed by (x + y) % 4, as alpha, red, green, blue. Index 0 has to come back as all
        // zeros rather than as opaque black.
        const int expected[4][4] { { 0, 0, 0, 0 }, { 255, 255, 0, 0 }, { 255, 0, 255, 0 }, { 255, 0, 0, 255 } };
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 9; ++x)
            {
                const auto* p = image->rowPointer (y) + x * 4;
                const auto* e = expected[(x + y) % 4];
                // The interlaced file stores row 8 second. Left there, pixel (0, 1) would have
                // index 0 instead of 1, so a decoder that does not reorder rows fails here.
                ASSERT_EQ ((int) p[0], e[0]) << x << "," << y << (interlaced ? " interlaced" : "");
                ASSERT_EQ ((int) p[1], e[1]);
                ASSERT_EQ ((int) p[2], e[2]);
                ASSERT_EQ ((int) p[3], e[3]);
            }
    }

    // Cut short inside the picture data: no picture, no crash.
    auto truncated = gifPicture (40, 40, false, false);
    truncated.setSize (truncated.getSize() - 20);
    const auto broken = decodeImageBytesRgba (truncated);
    // This failure is an image without pixels, not null.
    ASSERT_TRUE (broken);
    EXPECT_EQ (broken->getWidth(), 0);
}

TEST (KvImageHeaderSize, RegularFileBytesStopOneBytePastTheLimit)
{
    constexpr juce::int64 limit = 1000;
    struct Case { juce::int64 size; KvFileBytes expected; };
    for (const auto& c : { Case { limit, KvFileBytes::read }, Case { limit + 1, KvFileBytes::tooLarge },
                           Case { 0, KvFileBytes::read } })
    {
        auto file = scratchFile ("bytes.bin");
        juce::MemoryBlock content ((size_t) c.size, true);
        ASSERT_TRUE (file.create());
        // JUCE's replaceWithData deletes the file when given no bytes, so the empty case relies on
        // create() and skips this call.
        ASSERT_TRUE (c.size == 0 || file.replaceWithData (content.getData(), content.getSize()));
        juce::MemoryBlock bytes;
        EXPECT_EQ (readRegularFileBytes (file, limit, bytes), c.expected) << c.size;
        // A file that is too large must leave the block empty, not holding its first 1000 bytes.
        EXPECT_EQ ((juce::int64) bytes.getSize(), c.expected == KvFileBytes::read ? c.size : 0) << c.size;
    }

    juce::MemoryBlock bytes;
    EXPECT_EQ (readRegularFileBytes (scratchFile ("missing.png"), limit, bytes), KvFileBytes::unavailable);
    EXPECT_EQ (readRegularFileBytes (VeltraTest::freshFolder ("a-folder.png"), limit, bytes), KvFileBytes::unavailable);

    // A FIFO nobody writes to would block a plain read for ever.
    const auto fifo = scratchFile ("pipe.png");
    // mkfifo fails when the path already exists, so the name has to be unused.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readRegularFileBytes (fifo, limit, bytes), KvFileBytes::unavailable);
    // A device has no end to reach; it must count as unavailable, like the folder and the FIFO,
    // and not as too large.
    EXPECT_EQ (readRegularFileBytes (juce::File ("/dev/zero"), limit, bytes), KvFileBytes::unavailable);
}
