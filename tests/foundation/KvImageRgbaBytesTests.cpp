/*
 * Checks the pixel picture and its one-byte-per-pixel mask by comparing results with values worked
 * out by hand or recomputed pixel by pixel. Pictures are mostly built from a position-dependent
 * pattern, passed through a fill, blit, framework image, property set or cache file, and then read
 * back as words or raw bytes. The stored form is opened with helpers that undo the text and zlib
 * layers, so the layout itself is tested and not just the round trip. Loaded objects are reference
 * counted and held by a smart pointer that releases them. The allocation counters near the end are
 * process-wide and have to be reset immediately before the code being measured.
 */
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvSupportFolder.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <array>
#include <atomic>
#include <functional>

#if defined (__SANITIZE_ADDRESS__)
// The address sanitizer's runtime has it; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
#endif

using KvPixelMath::makeWord;

namespace
{
    // A picture whose every byte differs from its neighbours, so misplaced copies show.
    KvImageRgbaBytes makePattern (int w, int h, int seed = 0)
    {
        // The four values go in as alpha, red, green, blue. Pixel (0, 0) with seed 0 is alpha 0,
        // red 40, green 80, blue 1: fully transparent, yet not the zero word. Seeds shift the
        // first two channels by x and y, so two patterns of the same size with different seeds can
        // be told apart.
        KvImageRgbaBytes image (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel (x, y, makeWord (x * 7 + y * 3 + seed, x + 40 + seed, y + 80, x * y + 1));
        return image;
    }

    // Undoes the two layers of the stored form: text to compressed bytes, then zlib to content. A
    // failed decode is recorded with EXPECT because ASSERT needs a function returning void; the
    // function then carries on and the caller's size check fails as well.
    juce::MemoryBlock inflate (const juce::String& text)
    {
        juce::MemoryBlock compressed;
        EXPECT_TRUE (KvMemoryBlockText::decode (text, compressed));
        // The stream reads straight from the block instead of copying it, so the block must
        // outlive the stream and keep its size.
        juce::MemoryInputStream source (compressed, false);
        // The false argument leaves ownership of the source with this function; passing true would
        // make the decompressor delete a stack object.
        juce::GZIPDecompressorInputStream in (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryBlock out;
        in.readIntoMemoryBlock (out);
        return out;
    }

    juce::String deflateToText (const juce::MemoryBlock& content)
    {
        // The inner scope matters. The compressor writes the end of its stream when it is
        // destroyed, so taking the memory block before the closing brace would give a truncated
        // zlib stream.
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zipper (compressed, 9);
            zipper.write (content.getData(), content.getSize());
        }
        return KvMemoryBlockText::encode (compressed.getMemoryBlock());
    }

    // The premultiplied blue, green, red, alpha bytes as 0xAARRGGBB.
    std::uint32_t rawPixel (const juce::Image& image, int x, int y)
    {
        // Reads the stored bytes directly because getPixelAt would divide the alpha out again and
        // hide rounding differences. The cast assumes four bytes per pixel, so the image has to be
        // in ARGB format; nothing here checks that.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
    }

    // Deleter for unique_ptr that gives up one reference instead of deleting, since a loaded
    // object may be shared through its count.
    struct Released
    {
        void operator() (KvSmartPtr* p) const { if (p != nullptr) p->release(); }
    };

    // Owns the one reference a load function hands back, and is null when the load failed. Calling
    // release on the object by hand while this holds it would drop the count twice.
    template <typename T>
    using Loaded = std::unique_ptr<T, Released>;
}

TEST (KvImageRgbaBytes, NewImageIsZeroedAndPixelWordsAreAlphaRedGreenBlue)
{
    KvImageRgbaBytes image (3, 2);
    ASSERT_NE (image.getPixels(), nullptr);
    for (size_t i = 0; i < image.getNumBytes(); ++i)
        EXPECT_EQ (image.getPixels()[i], 0);

    // The word has a blue of 0xFF and 0x7F elsewhere, so the byte order shows: blue is the first
    // byte in memory and green the second. Pixel (1, 1) starts 4 bytes into row 1.
    image.setPixel (1, 1, 0x7F7F7FFFu);
    const auto* p = image.rowPointer (1) + 4;
    EXPECT_EQ (p[0], 0xFF);
    EXPECT_EQ (p[1], 0x7F);
    EXPECT_EQ (image.getPixel (1, 1), 0x7F7F7FFFu);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<float> (0, 0, 3, 2));
}

TEST (KvImageRgbaBytes, GetPixelOutsideIsZero)
{
    auto image = makePattern (4, 3);
    // Filling with a non-zero word first makes sure a zero result comes from the bounds check and
    // not from the content. The point (4, 0) is the telling one: its linear position is that of
    // pixel (0, 1), so checking the offset alone would let it through.
    image.fill (0xFFFFFFFFu);
    const juce::Point<int> outside[] = { { -1, 0 }, { 0, -1 }, { 4, 0 }, { 0, 3 }, { 100000, 5 } };
    for (auto p : outside)
        EXPECT_EQ (image.getPixel (p.x, p.y), 0u) << p.x << "," << p.y;
}

TEST (KvImageRgbaBytes, CopiesAndClonesAreDeepAndCounted)
{
    auto image = makePattern (5, 4);
    // A clone starts with a count of 1 that belongs to the caller. The retain and release pair
    // below must leave it alive, and the release at the end of the test gives up the last
    // reference.
    auto* copy = image.clone();
    EXPECT_EQ (copy->getReferenceCount(), 1);
    copy->retain();
    EXPECT_EQ (copy->getReferenceCount(), 2);
    copy->release();

    // The source pixel is cleared after cloning. The pattern has 0x00285001 there, so the copy
    // still being non-zero proves that the two do not share memory.
    image.setPixel (0, 0, 0);
    EXPECT_NE (copy->getPixel (0, 0), 0u);
    EXPECT_EQ (copy->getPixel (4, 3), image.getPixel (4, 3));
    copy->release();
}

TEST (KvImageRgbaBytes, FillRectClampsToTheImage)
{
    // Rectangles are left, top, right, bottom with both ends included, so { 1, 1, 2, 2 } covers 2
    // x 2 = 4 pixels. Negative starts clamp to 0 and large ends to the last column or row: { 2, 1,
    // 1000, 1000 } becomes columns 2 to 4 and rows 1 to 3, which is 9. By the inclusive rule { 0,
    // 0, 0, 0 } would be one pixel, but it stands for the whole image.
    struct Case { KvPixelRect rect; int expectedCount; const char* what; };
    const Case cases[] = {
        { { 1, 1, 2, 2 }, 4, "inside" },
        { { -10, -10, 1, 0 }, 2, "cut at the top left" },
        { { 2, 1, 1000, 1000 }, 9, "cut at the bottom right" },
        { { 0, 0, 0, 0 }, 20, "all zeros means the whole image" },
        { { 50000, 50000, -50000, -50000 }, 20, "unset means the whole image" },
        { { 10, 1, 20, 1 }, 1, "right of the image collapses onto the last column" },
        { { 1.7f, 0.5f, 2.9f, 0.9f }, 2, "fractions truncate the start and floor the end" },
    };

    for (const auto& c : cases)
    {
        // A new zeroed image for each case, so the count covers this fill alone.
        KvImageRgbaBytes image (5, 4);
        image.fillRect (c.rect, 0x11223344u);
        int count = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                count += image.getPixel (x, y) == 0x11223344u ? 1 : 0;
        EXPECT_EQ (count, c.expectedCount) << c.what;
    }
}

TEST (KvImageRgbaBytes, CopyPixelsFromSmallerSourceKeepsTheRest)
{
    // Two identical patterns are built: one is overwritten and the other keeps the old values for
    // comparison. The source uses another seed, so copied and kept pixels cannot be confused.
    auto target = makePattern (6, 5, 1);
    const auto before = makePattern (6, 5, 1);
    const auto source = makePattern (3, 2, 9);
    target.copyPixelsFrom (source);

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (target.getPixel (x, y), (x < 3 && y < 2) ? source.getPixel (x, y) : before.getPixel (x, y)) << x << "," << y;
}

TEST (KvImageRgbaBytes, CopyFromAlphaMakesOpaqueGreyOverTheCommonRegion)
{
    // The mask is narrower but taller than the image, so the common region is 2 x 2. The 7 in mask
    // row 2 has no image row to land in, and image columns 2 and 3 have no mask value and keep
    // their fill. A mask value of 0 still writes opaque black.
    KvImageAlphaByte mask (2, 3);
    mask.rowPointer (0)[1] = 200;
    mask.rowPointer (2)[0] = 7;
    KvImageRgbaBytes image (4, 2);
    image.fill (0x01020304u);
    image.copyFromAlpha (mask);

    EXPECT_EQ (image.getPixel (1, 0), makeWord (255, 200, 200, 200));
    EXPECT_EQ (image.getPixel (0, 1), makeWord (255, 0, 0, 0));
    EXPECT_EQ (image.getPixel (2, 0), 0x01020304u);
}

TEST (KvImageRgbaBytes, BlitCopiesOnlyTheOverlapAndNeverReadsOutside)
{
    // The position is where the top left of the source rectangle lands, even when that corner lies
    // outside the source. With { -3, -2, 10, 10 } at (1, 1), source pixel (0, 0) lands on target
    // (4, 3). Clamping the rectangle without moving the position by the same amount would put it
    // at (1, 1).
    struct Case { KvPixelRect source; juce::Point<float> position; };
    const Case cases[] = {
        { { 0, 0, 3, 2 }, { 0, 0 } },
        { { 1, 1, 3, 2 }, { 4, 3 } },        // partly past the bottom right
        { { 0, 0, 3, 2 }, { -2, -1 } },      // partly past the top left
        { { -3, -2, 10, 10 }, { 1, 1 } },    // source rectangle larger than the source
        { { 0, 0, 3, 2 }, { 100, 0 } },      // entirely outside
        { { 2, 0, 3, 2 }, { 1.9f, 0.5f } },  // fractional position truncates
        { { 0, 0, 1e30f, 1e30f }, { -1e30f, 3 } },
    };

    const auto source = makePattern (4, 3, 5);

    for (const auto& c : cases)
    {
        auto target = makePattern (6, 5, 2);
        const auto before = makePattern (6, 5, 2);
        target.blit (source, c.source, c.position);

        // Expected: the plain definition, pixel by pixel.
        const auto dx = (int) std::max (-1e9f, std::min (1e9f, c.position.x));
        // The x position needs its clamp because the last case holds -1e30, and casting a float
        // beyond the range of int is undefined. At -1e9 the difference x - dx still fits an int.
        // The y positions here are small enough to cast directly.
        const auto dy = (int) c.position.y;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const float sx = c.source.left + (float) (x - dx);
                const float sy = c.source.top + (float) (y - dy);
                // The rectangle's far edges are inclusive while the source size in the next line
                // is exclusive. A pixel must pass both tests to be copied; otherwise the target
                // keeps its old value.
                const bool inRect = x >= dx && y >= dy && sx <= c.source.right && sy <= c.source.bottom;
                const bool inSource = sx >= 0 && sy >= 0 && sx < 4 && sy < 3;
                const auto expected = inRect && inSource ? source.getPixel ((int) sx, (int) sy) : before.getPixel (x, y);
                EXPECT_EQ (target.getPixel (x, y), expected) << "case at " << c.position.x << "," << c.position.y << " pixel " << x << "," << y;
            }
    }
}

TEST (KvImageRgbaBytes, AlphaZeroConvertsToTheZeroWordBothWays)
{
    KvImageRgbaBytes image (2, 1);
    // Colour under alpha 0 is lost in the conversion, as premultiplying gives 0 in each channel.
    // Going back, alpha 0 has to be handled apart from the division by alpha.
    image.setPixel (0, 0, makeWord (0, 200, 100, 50));
    image.setPixel (1, 0, makeWord (255, 255, 255, 255));

    auto framework = image.toImage();
    ASSERT_TRUE (framework.isValid());
    EXPECT_EQ (framework.getPixelAt (0, 0).getARGB(), 0u);
    EXPECT_EQ (framework.getPixelAt (1, 0).getARGB(), 0xFFFFFFFFu) << "an opaque 255 stays 255";

    juce::Image transparent (juce::Image::ARGB, 1, 1, true);
    const KvImageRgbaBytes back (transparent);
    EXPECT_EQ (back.getPixel (0, 0), 0u);
}

TEST (KvImageRgbaBytes, ConversionFromFrameworkFormats)
{
    // The translucent case rounds down: 64 * 255 / 128 is 127.5 and gives 127, 32 gives 63 and 16
    // gives 31. Single-channel images become opaque grey, so the value 90 ends up in the colours
    // while the alpha is 255.
    struct Case { juce::Image::PixelFormat format; juce::Colour colour; std::uint32_t expected; };
    const Case cases[] = {
        { juce::Image::RGB, juce::Colour (10, 20, 30), makeWord (255, 10, 20, 30) },
        { juce::Image::ARGB, juce::Colour (10, 20, 30), makeWord (255, 10, 20, 30) },
        // premultiplied (64, 32, 16) at alpha 128 reads back as c * 255 / 128
        { juce::Image::ARGB, juce::Colour (juce::PixelARGB (128, 64, 32, 16)), makeWord (128, 127, 63, 31) },
        { juce::Image::SingleChannel, juce::Colour::fromRGBA (0, 0, 0, 90), makeWord (255, 90, 90, 90) },
    };

    for (const auto& c : cases)
    {
        juce::Image image (c.format, 2, 1, true);
        // For this case the premultiplied bytes are written raw. Going through a colour would
        // divide by alpha and multiply again, which may not return the exact bytes the expected
        // value is based on. The colour in the table then serves just to choose this branch.
        if (c.format == juce::Image::ARGB && c.colour.getAlpha() != 255)
        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (1, 0)) = juce::PixelARGB (128, 64, 32, 16);
        }
        else
        {
            image.setPixelAt (1, 0, c.colour);
        }

        const KvImageRgbaBytes converted (image);
        EXPECT_EQ (converted.getPixel (1, 0), c.expected) << (int) c.format;
    }
}

TEST (KvImageRgbaBytes, PremultipliedCopiesAndRegionWritesAgreeByteForByte)
{
    // trunc(c * a/255) everywhere: an opaque pixel stays 255 whichever way it is shown.
    struct Case { int a, r, g, b; std::uint32_t expected; };
    // Worked for alpha 128: 255 stays at 128, 100 * 128 / 255 is 50.2 and becomes 50 (0x32), and 1
    // becomes 0. Rounding to nearest would turn that last one into 1, so these numbers pin down
    // truncation.
    const Case cases[] = {
        { 255, 255, 128, 0, 0xFFFF8000u },
        { 254, 255, 255, 255, 0xFEFEFEFEu },
        { 128, 255, 100, 1, 0x80803200u },
        { 1, 255, 128, 0, 0x01010000u },
        { 0, 99, 99, 99, 0u },
    };

    for (const auto& c : cases)
    {
        KvImageRgbaBytes image (3, 2);
        image.fill (makeWord (c.a, c.r, c.g, c.b));

        const auto copy = image.toImage();
        EXPECT_EQ (rawPixel (copy, 0, 0), c.expected) << c.a;

        juce::Image whole (juce::Image::ARGB, 3, 2, true);
        image.writeToImage (whole, nullptr, true);

        // The region image starts zeroed, which lets the check on (0, 0) detect writes outside the
        // rectangle. The inclusive rectangle { 1, 1, 2, 1 } covers pixels (1, 1) and (2, 1).
        juce::Image region (juce::Image::ARGB, 3, 2, true);
        const KvPixelRect rect { 1, 1, 2, 1 };
        image.writeToImage (region, &rect, true);

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ (rawPixel (whole, x, y), c.expected) << c.a << " at " << x << "," << y;

        EXPECT_EQ (rawPixel (region, 1, 1), c.expected) << c.a;
        EXPECT_EQ (rawPixel (region, 2, 1), c.expected) << c.a;
        EXPECT_EQ (rawPixel (region, 0, 0), 0u) << "outside the region nothing is written";

        // Works on a copy because this conversion premultiplies in place: the image uses the same
        // memory, so the picture's own straight colours are overwritten. Calling it on the
        // original would change what is being tested.
        KvImageRgbaBytes noCopy (image);
        const auto shared = noCopy.toImageNoCopy();
        const juce::Image::BitmapData sharedData (shared, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (sharedData.data, noCopy.getPixels());
        EXPECT_EQ (rawPixel (shared, 0, 0), c.expected) << c.a;
    }
}

TEST (KvImageRgbaBytes, ALargeCopyConvertsEveryBlockAsARegionWriteDoes)
{
    // 401 x 347 is 139,147 pixels: the parallel conversion splits it in two bands of rows.
    KvImageRgbaBytes image (401, 347);
    // The fixed seed keeps the picture the same on each run. Random bytes also give varied alphas,
    // so a band that was skipped or converted twice would be very unlikely to match.
    juce::Random random (7);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth() * 4; ++x)
            image.rowPointer (y)[x] = (std::uint8_t) random.nextInt (256);

    const auto copy = image.toImage();
    juce::Image written (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    image.writeToImage (written, nullptr, false);

    const juce::Image::BitmapData a (copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (written, juce::Image::BitmapData::readOnly);
    // Compared row by row and over width * 4 bytes, because the two images may pad their lines
    // differently.
    for (int y = 0; y < image.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) image.getWidth() * 4), 0) << "row " << y;
}

TEST (KvImageRgbaBytes, FrameworkImagesCanBeDrawnInto)
{
    auto image = makePattern (8, 6);
    auto framework = image.toImage();
    {
        // The graphics context lives in its own scope so that drawing has ended before the pixels
        // are read.
        juce::Graphics g (framework);
        g.fillAll (juce::Colours::red);
    }
    EXPECT_EQ (framework.getPixelAt (3, 3), juce::Colours::red);

    // A clone converts the source again: it shows the source, not what was drawn.
    const auto cloned = framework.createCopy();
    // The clone is compared with a fresh conversion of the picture, and the next check confirms
    // that it differs from the red image. Code that needs the drawn content cannot get it through
    // createCopy on such an image.
    EXPECT_EQ (rawPixel (cloned, 2, 2), rawPixel (image.toImage(), 2, 2));
    EXPECT_NE (rawPixel (cloned, 2, 2), rawPixel (framework, 2, 2));
}

TEST (KvImageRgbaBytes, ReadFromImageTakesTheRectangleOnly)
{
    juce::Image source (juce::Image::ARGB, 4, 3, true);
    source.clear (source.getBounds(), juce::Colour (200, 100, 50));
    KvImageRgbaBytes image (4, 3);
    // Inclusive again: columns 1 to 2 of row 1. The checks below look at both sides and the row
    // above, where the picture has to stay zero although the source is filled throughout.
    const KvPixelRect rect { 1, 1, 2, 1 };
    image.readFromImage (source, &rect);

    EXPECT_EQ (image.getPixel (1, 1), makeWord (255, 200, 100, 50));
    EXPECT_EQ (image.getPixel (2, 1), makeWord (255, 200, 100, 50));
    EXPECT_EQ (image.getPixel (0, 1), 0u);
    EXPECT_EQ (image.getPixel (3, 1), 0u);
    EXPECT_EQ (image.getPixel (1, 0), 0u);
}

//==============================================================================
TEST (KvImageRgbaBytes, StoredFormRoundTripsAndStartsWithFlagAndSizes)
{
    const auto image = makePattern (300, 200);
    juce::PropertySet set;
    ASSERT_TRUE (image.save (set, "Picture"));

    const auto text = set.getValue ("Picture_data");
    ASSERT_TRUE (text.isNotEmpty());
    const auto content = inflate (text);
    // The content is one flag byte, width and height as two bytes each with the low byte first,
    // then the pixels without row padding: 5 + 240,000 bytes. The width 300 is 0x012C and is
    // stored as 2C 01; the height 200 is stored as C8 00.
    ASSERT_EQ (content.getSize(), 5u + 300u * 200u * 4u);
    const auto* bytes = static_cast<const std::uint8_t*> (content.getData());
    const std::uint8_t header[] = { 0x00, 0x2C, 0x01, 0xC8, 0x00 };
    EXPECT_EQ (std::memcmp (bytes, header, 5), 0);
    EXPECT_EQ (std::memcmp (bytes + 5, image.getPixels(), image.getNumBytes()), 0);

    Loaded<KvImageRgbaBytes> back (KvImageRgbaBytes::loadFromPropertySet (set, "Picture"));
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getWidth(), 300);
    ASSERT_EQ (back->getHeight(), 200);
    EXPECT_EQ (std::memcmp (back->getPixels(), image.getPixels(), image.getNumBytes()), 0);
}

TEST (KvImageRgbaBytes, SwapFlagReversesEachPixel)
{
    // A 1 x 1 picture with the flag set. Read plainly the four bytes would form 0x40302010;
    // reversed within the pixel they form 0x10203040.
    const std::uint8_t content[] = { 1, 1, 0, 1, 0, 0x10, 0x20, 0x30, 0x40 };
    juce::PropertySet set;
    set.setValue ("P_data", deflateToText (juce::MemoryBlock (content, sizeof (content))));
    Loaded<KvImageRgbaBytes> image (KvImageRgbaBytes::loadFromPropertySet (set, "P"));
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getPixel (0, 0), 0x10203040u);
}

TEST (KvImageRgbaBytes, SwappedShortPicturesLeaveTheMissingPixelsUntouched)
{
    // A few bytes claiming a 64 x 64 picture with the swap flag set: only the pixels the
    // stream holds are swapped.
    const std::uint8_t content[] = { 1, 0x40, 0x00, 0x40, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60 };
    juce::PropertySet set;
    set.setValue ("P_data", deflateToText (juce::MemoryBlock (content, sizeof (content))));

    // The header claims 16,384 pixel bytes and the stream holds 6. The second pixel is 50 60
    // padded with two zeros, which reverses to 00 00 60 50 in memory and reads as 0x50600000.
    Loaded<KvImageRgbaBytes> image (KvImageRgbaBytes::loadFromPropertySet (set, "P"));
    ASSERT_NE (image, nullptr);
    ASSERT_EQ (image->getWidth(), 64);
    EXPECT_EQ (image->getPixel (0, 0), 0x10203040u);
    EXPECT_EQ (image->getPixel (1, 0), 0x50600000u) << "a pixel cut short is swapped too";
    EXPECT_EQ (image->getPixel (63, 63), 0u);

    Loaded<KvImageAlphaByte> mask (KvImageAlphaByte::loadFromPropertySet (set, "P"));
    ASSERT_NE (mask, nullptr);
    // The mask loader accepts the same stored data and also reverses in groups of four bytes,
    // although each byte is a pixel of its own there. Six bytes therefore affect eight mask
    // pixels.
    const std::uint8_t swapped[] = { 0x40, 0x30, 0x20, 0x10, 0, 0, 0x60, 0x50 };
    EXPECT_EQ (std::memcmp (mask->getData(), swapped, sizeof (swapped)), 0);
}

TEST (KvImageRgbaBytes, DamagedStoredFormsFailCleanly)
{
    struct Case { const char* what; juce::String text; bool loads; int width; int height; };

    // Sizes are read as signed 16-bit values: FF FF is -1 and 00 80 is -32768. The short picture
    // is 2 x 1 and needs 8 pixel bytes but has 5. The last two arrays end before the height is
    // complete.
    const std::uint8_t negativeWidth[] = { 0, 0xFF, 0xFF, 1, 0 };
    const std::uint8_t negativeHeight[] = { 0, 1, 0, 0x00, 0x80 };
    const std::uint8_t shortPixels[] = { 0, 2, 0, 1, 0, 9, 9, 9, 9, 7 };
    const std::uint8_t zeroSize[] = { 0, 0, 0 };
    const std::uint8_t noHeight[] = { 0, 5, 0 };

    auto text = [] (const std::uint8_t* bytes, size_t n) { return deflateToText (juce::MemoryBlock (bytes, n)); };
    const auto good = text (shortPixels, sizeof (shortPixels));

    // The cases follow the layers of loading: first the byte count and characters of the text,
    // then the zlib stream, then the header. The payload is taken after the first full stop
    // because a full stop is also a valid character inside it. Missing pixel bytes or an
    // incomplete header still load, the latter as an empty picture.
    const Case cases[] = {
        { "missing", {}, false, 0, 0 },
        { "no full stop", "12ABCDEFGHIJKLMNOP", false, 0, 0 },
        { "negative count", "-5." + good.fromFirstOccurrenceOf (".", false, false), false, 0, 0 },
        { "huge count", "99999999999." + good.fromFirstOccurrenceOf (".", false, false), false, 0, 0 },
        { "count larger than the characters", juce::String (good.upToFirstOccurrenceOf (".", false, false).getIntValue() + 3) + "." + good.fromFirstOccurrenceOf (".", false, false), false, 0, 0 },
        { "characters cut short", good.dropLastCharacters (2), false, 0, 0 },
        { "foreign character", good.replaceSection (good.indexOfChar ('.') + 2, 1, "*"), false, 0, 0 },
        { "not zlib", KvMemoryBlockText::encode (juce::MemoryBlock ("garbage!", 8)), false, 0, 0 },
        { "negative width", text (negativeWidth, sizeof (negativeWidth)), false, 0, 0 },
        { "negative height", text (negativeHeight, sizeof (negativeHeight)), false, 0, 0 },
        { "pixels cut short", good, true, 2, 1 },
        { "zero size", text (zeroSize, sizeof (zeroSize)), true, 0, 0 },
        { "no height", text (noHeight, sizeof (noHeight)), true, 0, 0 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet set;
        if (c.text.isNotEmpty())
            set.setValue ("P_data", c.text);

        Loaded<KvImageRgbaBytes> image (KvImageRgbaBytes::loadFromPropertySet (set, "P"));
        // Both loaders have to agree on what is accepted, so each case runs through the picture
        // and the mask.
        Loaded<KvImageAlphaByte> mask (KvImageAlphaByte::loadFromPropertySet (set, "P"));
        EXPECT_EQ (image != nullptr, c.loads) << c.what;
        EXPECT_EQ (mask != nullptr, c.loads) << c.what;
        if (image != nullptr)
        {
            EXPECT_EQ (image->getWidth(), c.width) << c.what;
            EXPECT_EQ (image->getHeight(), c.height) << c.what;
        }
    }

    juce::PropertySet set;
    set.setValue ("P_data", good);
    Loaded<KvImageRgbaBytes> image (KvImageRgbaBytes::loadFromPropertySet (set, "P"));
    ASSERT_NE (image, nullptr);
    // Four bytes of 9 fill the first pixel. The fifth byte, 7, becomes the blue of the second,
    // whose other bytes remain zero.
    EXPECT_EQ (image->getPixel (0, 0), 0x09090909u);
    EXPECT_EQ (image->getPixel (1, 0), 7u) << "the pixels the stream lacks stay zero";
}

TEST (KvImageRgbaBytes, SidesBeyondSixteenBitsAreRefused)
{
    struct Case { int width, height; bool stored; };
    // The largest storable side is 32767, the top of the signed 16-bit range. One more would read
    // back as negative, so saving refuses it and leaves neither a property nor a file behind.
    const Case cases[] = { { 32767, 1, true }, { 32768, 1, false }, { 1, 40000, false } };

    for (const auto& c : cases)
    {
        const KvImageRgbaBytes image (c.width, c.height);
        juce::PropertySet set;
        EXPECT_EQ (image.save (set, "P"), c.stored) << c.width << "x" << c.height;
        EXPECT_EQ (set.containsKey ("P_data"), c.stored);

        // The same file name is used for each case, so the folder must not still hold the file
        // written by the first one.
        const auto file = VeltraTest::freshFolder ("wide").getChildFile ("wide.tmp");
        EXPECT_EQ (image.saveCacheFile (file), c.stored);
        EXPECT_EQ (file.existsAsFile(), c.stored);
    }
}

TEST (KvImageAlphaByte, StoredFormRoundTripsOneBytePerPixel)
{
    KvImageAlphaByte mask (7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            mask.rowPointer (y)[x] = (std::uint8_t) (x * 30 + y);

    juce::PropertySet set;
    ASSERT_TRUE (mask.save (set, "Mask"));
    EXPECT_EQ (inflate (set.getValue ("Mask_data")).getSize(), 5u + 21u);

    Loaded<KvImageAlphaByte> back (KvImageAlphaByte::loadFromPropertySet (set, "Mask"));
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getNumBytes(), 21u);
    EXPECT_EQ (std::memcmp (back->getData(), mask.getData(), 21), 0);
}

TEST (KvImageAlphaByte, InvertAndFillAndBlit)
{
    KvImageAlphaByte mask (4, 3);
    // Columns 1 to 2 of rows 0 to 1 get 100, then columns 2 to 3 are inverted in all three rows.
    // The overlap becomes 255 - 100 = 155, untouched zeros in the region become 255, and column 1
    // keeps its values.
    mask.fillRect ({ 1, 0, 2, 1 }, 100);
    const KvPixelRect region { 2, 0, 3, 2 };
    invertMaskRegion (mask, &region);

    const std::uint8_t expected[3][4] = { { 0, 100, 155, 255 }, { 0, 100, 155, 255 }, { 0, 0, 255, 255 } };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (mask.getByte (x, y), expected[y][x]) << x << "," << y;

    // Source column 2 lands on x = -1 and is dropped, so column 3 arrives at x = 0, one row lower.
    // Target (1, 1) lies past the right edge of the source rectangle and keeps its 0.
    KvImageAlphaByte target (4, 3);
    blitAlphaImage (target, mask, { 2, 0, 3, 2 }, { -1, 1 });
    EXPECT_EQ (target.getByte (0, 1), 255);
    EXPECT_EQ (target.getByte (0, 2), 255);
    EXPECT_EQ (target.getByte (1, 1), 0);
}

TEST (KvImageRgbaBytes, CacheFileRoundTripsAndRefusesAWrongLength)
{
    const auto folder = VeltraTest::freshFolder ("cache");
    const auto file = folder.getChildFile ("origBeforeEdit.tmp");
    const auto image = makePattern (9, 4);
    ASSERT_TRUE (image.saveCacheFile (file));
    // The cache file has no flag byte and no compression: 4 bytes of sizes, then 144 bytes of
    // pixels.
    EXPECT_EQ (file.getSize(), 4 + 9 * 4 * 4);

    KvImageRgbaBytes back;
    // With true the file is deleted after loading, as the next check shows; the later cases pass
    // false.
    ASSERT_TRUE (back.loadCacheFile (file, true));
    EXPECT_FALSE (file.existsAsFile());
    ASSERT_EQ (back.getNumBytes(), image.getNumBytes());
    EXPECT_EQ (std::memcmp (back.getPixels(), image.getPixels(), image.getNumBytes()), 0);

    struct Case { const char* what; std::vector<std::uint8_t> bytes; bool loads; };
    // Unlike the stored form, a cache file must hold exactly width * height * 4 bytes after the
    // sizes. A 2 x 1 picture needs 8, so one byte is refused, and so is a single byte too many for
    // 1 x 1.
    const Case cases[] = {
        { "empty", {}, false },
        { "sizes only", { 2, 0, 1, 0 }, false },
        { "negative width", { 0xFE, 0xFF, 1, 0, 1, 2, 3, 4 }, false },
        { "one pixel byte", { 2, 0, 1, 0, 42 }, false },
        { "one byte too many", { 1, 0, 1, 0, 42, 0, 0, 0, 7 }, false },
        { "exactly the pixels", { 2, 0, 1, 0, 42, 0, 0, 0, 0, 0, 0, 0 }, true },
    };
    for (const auto& c : cases)
    {
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        KvImageRgbaBytes loaded (3, 3);
        EXPECT_EQ (loaded.loadCacheFile (file, false), c.loads) << c.what;
        if (c.loads)
        {
            EXPECT_EQ (loaded.getPixel (0, 0), 42u);
            EXPECT_EQ (loaded.getPixel (1, 0), 0u);
        }
    }

    KvImageRgbaBytes missing;
    EXPECT_FALSE (missing.loadCacheFile (folder.getChildFile ("nothing.tmp"), false));
    // Saving does not create missing parent folders; it reports failure instead.
    EXPECT_FALSE (image.saveCacheFile (folder.getChildFile ("no-folder").getChildFile ("x.tmp")));
}

TEST (KvImageRgbaBytes, NamedCacheFilesLiveInTheApplicationFolder)
{
    const auto file = KvImageRgbaBytes::cacheFileFor ("origBeforeEdit.tmp");
    EXPECT_EQ (file.getParentDirectory(), KvSupportFolder::location());
    // The folder has to exist before the save below, because saving into a missing folder fails.
    ASSERT_TRUE (KvSupportFolder::get().isDirectory());

    const auto image = makePattern (3, 3);
    ASSERT_TRUE (image.saveCacheFile ("origBeforeEdit.tmp"));
    KvImageRgbaBytes back;
    ASSERT_TRUE (back.loadCacheFile ("origBeforeEdit.tmp", false));
    EXPECT_EQ (back.getPixel (2, 2), image.getPixel (2, 2));
    EXPECT_TRUE (KvImageRgbaBytes::deleteCacheFile ("origBeforeEdit.tmp"));
    EXPECT_FALSE (file.existsAsFile());
}

TEST (KvImageRgbaBytes, RandomFloatStaysBelowOne)
{
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        // The range is 0 up to but not including 1, which matters to code that scales the result
        // to an index. With evenly spread values, 20,000 draws practically always reach below 0.01
        // and above 0.99.
        const auto v = randomFloat();
        ASSERT_GE (v, 0.0f);
        ASSERT_LT (v, 1.0f);
        low = std::min (low, v);
        high = std::max (high, v);
    }
    EXPECT_LT (low, 0.01f);
    EXPECT_GT (high, 0.99f);
}

TEST (KvMemoryBlockText, UsesTheFrameworkAlphabetLeastSignificantBitsFirst)
{
    struct Case { std::vector<std::uint8_t> bytes; const char* text; };
    // The text is the byte count, a full stop, then one character per 6 bits starting from the
    // lowest. The full stop doubles as the digit 0, A is 1 and + is 63. So 0xFF gives 63 and then
    // the remaining two bits, 3, which is "+C". The count is needed because two characters hold 12
    // bits and cannot tell by themselves where the data ends.
    const Case cases[] = {
        { {}, "0." },
        { { 0x00 }, "1..." },
        { { 0x01 }, "1.A." },
        { { 0x3F }, "1.+." },
        { { 0xFF }, "1.+C" },
        { { 0x00, 0x2C, 0x01 }, "3..vR." },
    };

    for (const auto& c : cases)
    {
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (KvMemoryBlockText::encode (block), juce::String (c.text));
        juce::MemoryBlock back;
        ASSERT_TRUE (KvMemoryBlockText::decode (c.text, back)) << c.text;
        ASSERT_EQ (back.getSize(), c.bytes.size()) << c.text;
        // An empty vector may return a null pointer, which memcmp must not be given even for a
        // length of 0.
        if (! c.bytes.empty())
            EXPECT_EQ (std::memcmp (back.getData(), c.bytes.data(), c.bytes.size()), 0) << c.text;
    }
}

namespace
{
    // The largest single block, and all the bytes, the process asked for since the last reset.
    std::atomic<size_t> largestAllocation { 0 }, allocatedBytes { 0 };

    // Runs inside the allocator and possibly on several threads at once, so it uses atomics and
    // must not allocate itself. The loop raises the maximum: a failed exchange reloads the current
    // value, and the loop ends once that value is at least as large as this size.
    void noteAllocation (const volatile void*, size_t size)
    {
        allocatedBytes += size;
        auto seen = largestAllocation.load();
        while (size > seen && ! largestAllocation.compare_exchange_weak (seen, size)) {}
    }

    // Does nothing, because the hooks are installed as a pair. The byte total therefore counts
    // what was requested and does not fall when memory is freed.
    void noteFree (const volatile void*) {}
}

TEST (KvImageRgbaBytes, TinyInputsClaimingHugePicturesAreRefusedWithoutAllocating)
{
  #if defined (__SANITIZE_ADDRESS__)
    // Static so that repeating the test in one process installs the hooks once. A second
    // installation would count each allocation twice.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks (&noteAllocation, &noteFree) != 0;
    ASSERT_TRUE (hooked);
    largestAllocation = 0;
    // A 2 MiB allocation as a self-check: if the hooks saw nothing, the limits further down would
    // pass without proving anything.
    std::vector<std::uint8_t> (2 << 20).swap (*std::make_unique<std::vector<std::uint8_t>>());
    ASSERT_GE (largestAllocation.load(), (size_t) 2 << 20) << "the hook sees allocations";

    // 32767 x 32767 pixels: 4 GiB.
    const auto file = VeltraTest::freshFolder ("claims").getChildFile ("cache.tmp");
    // Both sizes are 0x7FFF, the largest the format allows, followed by a single pixel byte.
    const std::uint8_t cacheBytes[] = { 0xff, 0x7f, 0xff, 0x7f, 42 };
    ASSERT_TRUE (file.replaceWithData (cacheBytes, sizeof (cacheBytes)));

    const std::uint8_t header[] = { 0, 0xff, 0x7f, 0xff, 0x7f };
    juce::PropertySet set;
    set.setValue ("P_data", deflateToText (juce::MemoryBlock (header, sizeof (header))));
    ASSERT_LE (set.getValue ("P_data").length(), 28);

    struct Case { const char* what; std::function<bool()> load; };
    const Case cases[] {
        { "5-byte cache file",      [&] { KvImageRgbaBytes image; return image.loadCacheFile (file, false); } },
        { "stored picture",         [&] { return Loaded<KvImageRgbaBytes> (KvImageRgbaBytes::loadFromPropertySet (set, "P")) != nullptr; } },
        { "stored mask",            [&] { return Loaded<KvImageAlphaByte> (KvImageAlphaByte::loadFromPropertySet (set, "P")) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        // Reset directly before the load, so that building the inputs and the table is not counted
        // against the 1 MiB limits.
        largestAllocation = 0;
        allocatedBytes = 0;
        EXPECT_FALSE (c.load()) << c.what;

        EXPECT_LT (largestAllocation.load(), (size_t) 1 << 20) << c.what;
        // Before, these took seconds; work that grows with the claimed size shows as memory
        // taken piece by piece, whatever the machine's speed.
        EXPECT_LT (allocatedBytes.load(), (size_t) 1 << 20) << c.what << ": " << allocatedBytes.load() << " bytes";
    }
  #else
    GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
  #endif
}

TEST (KvImageRgbaBytes, EveryAlphaAndChannelValuePremultipliesAsTheFloatStepSays)
{
    // Alpha along y, a channel value along x (the other two channels derived from it):
    // every pair, through the copy, the whole-image write and the in-place conversion.
    KvImageRgbaBytes image (256, 256);

    // Gives each pixel three different-looking channels from one value: 100 becomes 100, 155 and
    // 116. Mixed-up channels would then show.
    const auto channels = [] (int v) { return std::array<int, 3> { v, 255 - v, (v * 37) & 255 }; };

    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
        {
            const auto c = channels (v);
            image.setPixel (v, a, makeWord (a, c[0], c[1], c[2]));
        }

    const auto expected = [&channels] (int a, int v)
    {
        // Repeats the float steps in order: divide alpha by 255, multiply, then cut off the
        // fraction. For alpha 200 and value 100 that is 78.43, so 78.
        const auto f = (float) a / 255.0f;
        const auto c = channels (v);
        const auto scaled = [f] (int value) { return (std::uint32_t) (std::uint8_t) ((float) value * f); };
        return ((std::uint32_t) a << 24) | (scaled (c[0]) << 16) | (scaled (c[1]) << 8) | scaled (c[2]);
    };

    const auto copy = image.toImage();
    juce::Image written (juce::Image::ARGB, 256, 256, true);
    image.writeToImage (written, nullptr, false);
    KvImageRgbaBytes inPlace (image);
    const auto shared = inPlace.toImageNoCopy();

    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
        {
            // ASSERT stops at the first mismatch; otherwise one wrong formula could print a
            // message for each of the 65,536 pixels.
            ASSERT_EQ (rawPixel (copy, v, a), expected (a, v)) << "copy, alpha " << a << ", value " << v;
            ASSERT_EQ (rawPixel (written, v, a), expected (a, v)) << "write, alpha " << a << ", value " << v;
            ASSERT_EQ (rawPixel (shared, v, a), expected (a, v)) << "in place, alpha " << a << ", value " << v;
        }
}

TEST (KvImageRgbaBytes, EveryPremultipliedPixelComesBackAsTheIntegerQuotientSays)
{
    // The framework's premultiplied bytes for every alpha (along y) and channel byte (along
    // x), channels above their alpha included: c * 255 / a rounded down, at most 255.
    juce::Image image (juce::Image::ARGB, 256, 256, false);

    const auto channels = [] (int v) { return std::array<int, 3> { 255 - v, (v * 3) & 255, v }; };

    {
        // Writes the bytes directly in blue, green, red, alpha order, because going through
        // colours would not produce channels above their alpha. The image is created uncleared,
        // which is fine since the loops set each pixel.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int a = 0; a < 256; ++a)
            for (int v = 0; v < 256; ++v)
            {
                const auto c = channels (v);
                auto* p = data.getPixelPointer (v, a);
                p[0] = (std::uint8_t) c[2];
                p[1] = (std::uint8_t) c[1];
                p[2] = (std::uint8_t) c[0];
                p[3] = (std::uint8_t) a;
            }
    }

    const KvImageRgbaBytes converted (image);

    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
        {
            const auto c = channels (v);
            // Divides by alpha, so the next line has to sort out alpha 0 before calling it. With
            // alpha 200, 150 gives 191.25 and becomes 191; with alpha 128, 200 gives 398 and is
            // limited to 255.
            const auto straight = [a] (int value) { return std::min (255, value * 255 / a); };
            const auto expected = a == 0 ? 0u : makeWord (a, straight (c[0]), straight (c[1]), straight (c[2]));
            ASSERT_EQ (converted.getPixel (v, a), expected) << "alpha " << a << ", value " << v;
        }
}
