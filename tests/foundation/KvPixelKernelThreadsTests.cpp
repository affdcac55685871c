/*
 * Checks the compositing and scaling kernels by comparing whole pictures byte for byte. For
 * compositing, a ReferenceCompositing function works once on a copy of the destination, then the
 * kernel works on fresh copies under several thread limits, and in some tests with each vector
 * setting too. Scaling is compared with its own result under a limit of one thread. The kernels
 * write into their destination and read the thread limit from shared state, so each run needs a
 * new copy and setRenderThreadLimit must come before the call. Inputs come from seeded generators,
 * so a failure can be repeated.
 */
#include "foundation/KvCompositing.h"
#include "foundation/KvImageScaling.h"
#include "foundation/KvParallelFor.h"
#include "ReferenceCompositing.h"

#include "support/ScopedPixelLanes.h"
#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

// The kernels split their rows over threads and work on whole pixel words: the pictures
// they make must not depend on the thread count, and must match the one-pixel-at-a-time
// kernels bit for bit.

namespace
{
    // One must stay first, because the scaling test keeps the result of that round as its expected
    // picture. The values are upper limits: on a machine with fewer than 8 processors the last one
    // gives only as many threads as there are processors.
    constexpr int threadCounts[] = { 1, 2, 8 };

    /** Each test starts with no thread limit and leaves the limit as it found it. */
    class KvPixelKernelThreads : public ::testing::Test
    {
    protected:
        VeltraTest::ScopedThreadLimit threadLimit;
    };

    /** Random pixels whose alphas often hit 0 and 255, where the kernels take short cuts. */
    KvImageRgbaBytes randomPicture (int width, int height, unsigned seed)
    {
        // The standard fixes the output of mt19937 for a given seed, so the same size and seed
        // give the same picture everywhere.
        std::mt19937 random (seed);
        KvImageRgbaBytes image (width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto word = (std::uint32_t) random();
                const auto pick = word % 8;
                // The low three bits choose the alpha: 0 gives a clear pixel, 1 an opaque one, and
                // the other six use the top byte of the word. For 0x80402011 the remainder is 1,
                // so the stored pixel is 0x804020ff.
                const auto alpha = pick == 0 ? 0u : (pick == 1 ? 255u : (word >> 24));
                image.setPixel (x, y, (word & 0xffffff00u) | alpha);
            }

        return image;
    }

    KvImageAlphaByte randomMask (int width, int height, unsigned seed)
    {
        std::mt19937 random (seed);
        KvImageAlphaByte mask (width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto value = random() % 300;
                // Values 0 to 254 are stored as they are, 255 to 279 become 255 and 280 to 299
                // become 0. So 260 gives 255 and 290 gives 0, and full and empty coverage turn up
                // far more often than in an even spread.
                mask.rowPointer (y)[x] = (std::uint8_t) (value >= 255 ? (value >= 280 ? 0 : 255) : value);
            }

        return mask;
    }

    // Gives each run its own destination. The single memcpy relies on rows that follow each other
    // without gaps, at four bytes a pixel.
    KvImageRgbaBytes copyOf (const KvImageRgbaBytes& image)
    {
        KvImageRgbaBytes copy (image.getWidth(), image.getHeight());
        std::memcpy (copy.getPixels(), image.getPixels(), (size_t) image.getWidth() * (size_t) image.getHeight() * 4);
        return copy;
    }

    bool samePixels (const KvImageRgbaBytes& a, const KvImageRgbaBytes& b)
    {
        // The sizes are compared first, and && stops there when they differ, so memcmp never reads
        // past the end of the smaller picture.
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
            && std::memcmp (a.getPixels(), b.getPixels(), (size_t) a.getWidth() * (size_t) a.getHeight() * 4) == 0;
    }

    bool samePixels (const KvImageAlphaByte& a, const KvImageAlphaByte& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;

        // Goes row by row through rowPointer, so bytes between the rows, if there are any, take no
        // part in the comparison.
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (a.rowPointer (y), b.rowPointer (y), (size_t) a.getWidth()) != 0)
                return false;

        return true;
    }

    /** Rectangles: none, the whole picture, a part, one reaching past the edges, a sliver, an empty one. */
    std::vector<std::pair<std::string, const KvPixelRect*>> rectangles()
    {
        // These are static because the returned list holds pointers to them, which must stay valid
        // after the function returns. The sizes fit 613 x 411 pictures, so a test with another
        // size needs its own rectangles.
        static const KvPixelRect whole = KvPixelRect::wholeImage (613, 411);
        static const KvPixelRect part { 17.5f, 3.0f, 600.2f, 390.9f };
        static const KvPixelRect beyond { -40.0f, -7.0f, 9000.0f, 9000.0f };
        static const KvPixelRect sliver { 0.0f, 200.0f, 612.0f, 200.0f };
        static const KvPixelRect empty { 300.0f, 300.0f, 100.0f, 100.0f };

        return { { "none", nullptr }, { "whole", &whole }, { "part", &part },
                 { "beyond", &beyond }, { "sliver", &sliver }, { "empty", &empty } };
    }
}

TEST_F (KvPixelKernelThreads, CompositingMatchesThePixelByPixelKernelsOnAnyThreadCount)
{
    // 613 x 411 is large enough to be split into several bands.
    const auto source = randomPicture (613, 411, 1);
    const auto below = randomPicture (613, 411, 2);
    const auto mask = randomMask (613, 411, 3);

    // Pairs a kernel with its reference under one signature, so a single loop can drive functions
    // that take different arguments. Both members of a pair must be bound to the same inputs.
    struct Kernel
    {
        const char* name;
        std::function<void (KvImageRgbaBytes&, const KvPixelRect*)> run, reference;
    };

    // Alpha is the lowest byte, so these are an opaque colour, one of alpha 128 and one that is
    // fully clear.
    const std::uint32_t colours[] = { 0x336699ffu, 0x12345680u, 0xabcdef00u };
    std::vector<Kernel> kernels {
        { "compositeNormal",
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { compositeNormal (d, source, r); },
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { ReferenceCompositing::compositeNormal (d, source, r); } },
        { "compositeMasked",
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { compositeMasked (d, source, mask, r); },
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { ReferenceCompositing::compositeMasked (d, source, mask, r); } },
        { "multiplyAlpha",
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { multiplyAlpha (d, source, r); },
          [&] (KvImageRgbaBytes& d, const KvPixelRect* r) { ReferenceCompositing::multiplyAlpha (d, source, r); } },
    };

    for (const auto colour : colours)
    {
        // The colour is captured by value because the loop variable is gone by the time the
        // function runs. The pictures and the mask outlive the list and can be captured by
        // reference.
        kernels.push_back ({ "paintThroughMask",
                             [&, colour] (KvImageRgbaBytes& d, const KvPixelRect* r) { paintThroughMask (d, colour, mask, r); },
                             [&, colour] (KvImageRgbaBytes& d, const KvPixelRect* r) { ReferenceCompositing::paintThroughMask (d, colour, mask, r); } });
        // Flattening takes no rectangle. The parameter is accepted and ignored to fit the common
        // signature, so the six rectangles repeat the same comparison.
        kernels.push_back ({ "flattenOntoColour",
                             [&, colour] (KvImageRgbaBytes& d, const KvPixelRect*) { flattenOntoColour (d, colour); },
                             [&, colour] (KvImageRgbaBytes& d, const KvPixelRect*) { ReferenceCompositing::flattenOntoColour (d, colour); } });
    }

    // Three fixed kernels and two for each of three colours make 9. With 6 rectangles and 3 thread
    // limits that is 162 comparisons.
    for (const auto& kernel : kernels)
        for (const auto& [rectName, rect] : rectangles())
        {
            auto expected = copyOf (below);
            kernel.reference (expected, rect);

            for (const auto threads : threadCounts)
            {
                setRenderThreadLimit (threads);
                auto actual = copyOf (below);
                kernel.run (actual, rect);
                EXPECT_TRUE (samePixels (expected, actual)) << kernel.name << ", rectangle " << rectName << ", " << threads << " threads";
            }
        }
}

// Source and destination are the same object here, so a kernel that reads a source pixel after
// overwriting it would give another picture.
TEST_F (KvPixelKernelThreads, CompositingAPictureOverItselfMatchesTheReference)
{
    const auto picture = randomPicture (300, 257, 4);
    auto expected = copyOf (picture);
    // The reference works in place as well, so both sides face the same overlap.
    ReferenceCompositing::compositeNormal (expected, expected);

    for (const auto threads : threadCounts)
    {
        setRenderThreadLimit (threads);
        auto actual = copyOf (picture);
        compositeNormal (actual, actual);
        EXPECT_TRUE (samePixels (expected, actual)) << threads << " threads";
    }
}

TEST_F (KvPixelKernelThreads, ScaledCopiesDoNotDependOnTheThreadCount)
{
    const auto small = randomPicture (331, 227, 5);
    const auto large = randomPicture (997, 613, 6);
    const auto smallMask = randomMask (331, 227, 7);
    const auto largeMask = randomMask (997, 613, 8);

    struct Case { const char* what; const KvImageRgbaBytes* source; const KvImageAlphaByte* mask; int width, height, kind; };
    const Case cases[] = {
        { "enlarge, bilinear", &small, &smallMask, 1024, 700, KvImageScaling::bilinear },
        { "shrink, box", &large, &largeMask, 400, 251, KvImageScaling::boxAverage },
        { "shrink, bilinear", &large, &largeMask, 512, 300, KvImageScaling::bilinear },
        { "enlarge, box", &small, &smallMask, 900, 650, KvImageScaling::boxAverage },
    };

    for (const auto& c : cases)
    {
        // Placeholders of one pixel, replaced in the first round by the result for one thread.
        KvImageRgbaBytes expected (1, 1);
        KvImageAlphaByte expectedMask (1, 1);

        for (const auto threads : threadCounts)
        {
            setRenderThreadLimit (threads);

            KvImageRgbaBytes picture (c.width, c.height);
            // The target rectangle starts inside the picture and reaches past its bottom: for a
            // height of 700 the last value is 710. The copy therefore has to clip as well as
            // scale.
            KvImageScaling::copyScaled (picture, *c.source,
                                        KvPixelRect::wholeImage (c.source->getWidth(), c.source->getHeight()),
                                        { 3.0f, 2.0f, (float) c.width - 5.0f, (float) c.height + 10.0f }, c.kind);

            KvImageAlphaByte mask (c.width, c.height);
            KvPixelRect from { 0.0f, 0.0f, (float) c.mask->getWidth(), (float) c.mask->getHeight() };
            KvPixelRect to { 1.0f, 0.0f, (float) c.width - 1.0f, (float) c.height };
            KvImageScaling::copyAlphaImageScaled (mask, *c.mask, from, to, c.kind);

            if (threads == 1)
            {
                // The local picture and mask are not used again in this round, so it does not
                // matter what state they are left in.
                expected.takePixelsFrom (picture);
                expectedMask.takeDataFrom (mask);
                continue;
            }

            EXPECT_TRUE (samePixels (expected, picture)) << c.what << ", " << threads << " threads";
            EXPECT_TRUE (samePixels (expectedMask, mask)) << c.what << " (mask), " << threads << " threads";
        }
    }
}

namespace
{
    /** compositeNormal on a copy of below matches the reference on every thread count,
        with the wide vector loops and without. */
    void expectCompositeMatchesTheReference (const KvImageRgbaBytes& below, const KvImageRgbaBytes& source,
                                             const KvPixelRect* rect, const std::string& what)
    {
        auto expected = copyOf (below);
        // Runs before the loops and only once, as the expected picture depends on neither the
        // thread limit nor the vector setting.
        ReferenceCompositing::compositeNormal (expected, source, rect);
        VeltraTest::ScopedPixelLanes lanes;

        for (const auto wide : VeltraTest::laneWidths)
            for (const auto threads : threadCounts)
            {
                // Both settings have to be in place before compositeNormal is called, as neither
                // is passed to it as an argument.
                lanes.set (wide);
                setRenderThreadLimit (threads);
                auto actual = copyOf (below);
                compositeNormal (actual, source, rect);
                EXPECT_TRUE (samePixels (expected, actual)) << what << ", " << threads << " threads, wide " << wide;
            }
    }
}

TEST_F (KvPixelKernelThreads, CompositingRunsOfClearAndOpaquePixelsMatchesTheReference)
{
    // Runs of clear, opaque and partly covered source pixels of every length, so that blocks
    // of pixels are wholly clear, wholly opaque or mixed, and rows end in every remainder.
    auto runsPicture = [] (int width, int height, unsigned seed)
    {
        std::mt19937 random (seed);
        KvImageRgbaBytes image (width, height);
        // The run length and kind carry over from one row to the next, so runs begin at shifting
        // columns instead of lining up with the row starts.
        int left = 0;
        std::uint32_t kind = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The test looks at the value before the decrement, so a draw of k gives a run of
                // k + 1 pixels. Draws of 0 to 39 thus give runs of 1 to 40.
                if (left-- <= 0)
                {
                    left = (int) (random() % 40);
                    kind = random() % 3;
                }

                const auto word = (std::uint32_t) random();
                image.setPixel (x, y, (word & 0xffffff00u) | (kind == 0 ? 0u : (kind == 1 ? 255u : (word >> 24))));
            }

        return image;
    };

    struct Case { int width, height; KvPixelRect rect; };
    // The narrow widths leave little or no room for whole blocks of pixels, while the two wide
    // ones mix blocks with a remainder. In the rectangles that start at 0, 0 the last two numbers
    // are width - 1 and height - 1. The others leave out a border whose pixels must stay
    // unchanged.
    const Case cases[] = {
        { 1, 9, { 0, 0, 0, 8 } },
        { 3, 40, { 0, 0, 2, 39 } },
        { 4, 33, { 0, 0, 3, 32 } },
        { 5, 70, { 1, 0, 4, 69 } },
        { 7, 51, { 0, 0, 6, 50 } },
        { 613, 233, { 3, 1, 611, 230 } },
        { 1001, 97, { 0, 0, 1000, 96 } },
    };

    for (const auto& c : cases)
    {
        // Width and height serve as seeds. They differ in each case, so source and destination
        // never come from the same sequence.
        const auto source = runsPicture (c.width, c.height, (unsigned) c.width);
        const auto below = randomPicture (c.width, c.height, (unsigned) c.height);
        expectCompositeMatchesTheReference (below, source, &c.rect, std::to_string (c.width) + " x " + std::to_string (c.height));
    }
}

TEST_F (KvPixelKernelThreads, CompositingEveryPairOfAlphasMatchesTheReference)
{
    // Source alpha along x, destination alpha along y: every pair, with random colours.
    std::mt19937 random (11);
    // One pixel for each of the 256 x 256 = 65536 pairs: at x = 200, y = 10 a source alpha of 200
    // meets a destination alpha of 10.
    KvImageRgbaBytes source (256, 256), below (256, 256);

    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            source.setPixel (x, y, ((std::uint32_t) random() & 0xffffff00u) | (std::uint32_t) x);
            below.setPixel (x, y, ((std::uint32_t) random() & 0xffffff00u) | (std::uint32_t) y);
        }

    expectCompositeMatchesTheReference (below, source, nullptr, "every alpha pair");
}

TEST_F (KvPixelKernelThreads, PlacedPicturesMatchTheReferenceAtEveryOpacity)
{
    // Pictures placed inside, across each edge and off the target, faded or not, on rows
    // of every remainder of the vector width.
    const auto below = randomPicture (613, 411, 12);
    const auto picture = randomPicture (301, 203, 13);

    struct Case { int x, y; KvPixelRect rect; double opacity; };
    // The picture is 301 x 203. At -17, -9 it hangs over the left and top edges, at 400, 300 it
    // runs past the right and bottom ones, and at 700, 0 it lies wholly outside the 613 columns.
    // The narrow rectangle from 101 to 107 leaves only a few pixels in a row, and an opacity of 0
    // tests a picture that is faded out completely.
    const Case cases[] = {
        { 40, 30, KvPixelRect::wholeImage (613, 411), 1.0 },
        { 40, 30, KvPixelRect::wholeImage (613, 411), 0.5 },
        { -17, -9, { 0.0f, 0.0f, 612.0f, 410.0f }, 0.73 },
        { 400, 300, { 5.5f, 2.0f, 607.9f, 400.0f }, 1.0 },
        { 3, 250, { 0.0f, 0.0f, 612.0f, 410.0f }, 0.999 },
        { 100, 50, { 101.0f, 51.0f, 107.0f, 60.0f }, 0.2 },
        { 700, 0, { 0.0f, 0.0f, 612.0f, 410.0f }, 1.0 },
        { 100, 50, { 0.0f, 0.0f, 612.0f, 410.0f }, 0.0 },
    };

    VeltraTest::ScopedPixelLanes lanes;

    for (const auto& c : cases)
    {
        auto expected = copyOf (below);
        // The clip rectangle, position and opacity are the same as in the kernel call below, so
        // only the way of computing differs.
        ReferenceCompositing::compositePictureOver (expected, c.rect, picture, c.x, c.y, c.opacity);

        for (const auto wide : VeltraTest::laneWidths)
            for (const auto threads : threadCounts)
            {
                lanes.set (wide);
                setRenderThreadLimit (threads);
                auto actual = copyOf (below);
                compositePictureOver (actual, c.rect, picture, c.x, c.y, c.opacity);
                EXPECT_TRUE (samePixels (expected, actual)) << "at " << c.x << ", " << c.y << ", opacity " << c.opacity
                                                            << ", " << threads << " threads, wide " << wide;
            }
    }
}
