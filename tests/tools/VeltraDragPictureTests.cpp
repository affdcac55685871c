/*
 * Checks the picture made from the difference between two images: it must be cut to the smallest
 * box around the changed pixels, report where that box lies, and be transparent wherever nothing
 * changed. Each case paints a few pixels on a plain background and compares the result with the
 * unpainted picture.
 */
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelMath.h"
#include "tools/VeltraDragPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr auto paper = KvPixelMath::makeWord (255, 224, 216, 200), ink = KvPixelMath::makeWord (255, 32, 48, 64),
                   halfInk = KvPixelMath::makeWord (128, 32, 48, 64);

    KvImageRgbaBytes pictureWith (const std::vector<std::pair<juce::Point<int>, std::uint32_t>>& pixels)
    {
        KvImageRgbaBytes picture (40, 30);
        picture.fill (paper);
        for (auto& [at, value] : pixels)
            picture.setPixel (at.x, at.y, value);
        return picture;
    }
}

TEST (DragPicture, TheDifferenceIsCutToTheChangedPixelsAndPremultiplied)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::Point<int>, std::uint32_t>> changed;
        juce::Rectangle<int> bounds;
    };

    // Bounds include both end pixels: columns 3 to 20 give 20 - 3 + 1 = 18, and rows 4 to 25 give
    // 22.
    const Case cases[] = {
        { "alike", {}, {} },
        { "one pixel in a corner", { { { 39, 29 }, ink } }, { 39, 29, 1, 1 } },
        { "two far apart", { { { 3, 4 }, ink }, { { 20, 25 }, halfInk } }, { 3, 4, 18, 22 } },
        { "the first column", { { { 0, 10 }, ink } }, { 0, 10, 1, 1 } },
    };

    const auto below = pictureWith ({});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto above = pictureWith (c.changed);
        // Starts outside the picture, so an origin that was never written would fail the bounds
        // check.
        juce::Point<int> origin { -1, -1 };
        const auto part = VeltraDragPicture::differenceOver (above, below, origin);

        // Two equal pictures must give an invalid image, which has no pixels to compare.
        ASSERT_EQ (part.isValid(), ! c.bounds.isEmpty());
        if (! part.isValid())
            continue;

        EXPECT_EQ (part.getBounds() + origin, c.bounds);

        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
            {
                // Maps back to the full picture: (17, 21) in a part with origin (3, 4) is pixel
                // (20, 25).
                const auto p = origin + juce::Point<int> (x, y);
                const auto colour = part.getPixelAt (x, y);
                const auto value = above.getPixel (p.x, p.y);

                if (value == paper)
                {
                    EXPECT_TRUE (colour.isTransparent()) << "an unchanged pixel at " << p.toString();
                }
                else
                {
                    // The framework's colour of a premultiplied pixel is the straight one again.
                    EXPECT_EQ (colour.getAlpha(), (int) (value & 0xff)) << p.toString();
                    // Premultiplying loses precision: 32 at alpha 128 is stored as 16 and comes
                    // back as about 31.9, hence the tolerance of 2.
                    EXPECT_NEAR (colour.getRed(), (int) ((value >> 8) & 0xff), 2) << p.toString();
                    EXPECT_NEAR (colour.getBlue(), (int) (value >> 24), 2) << p.toString();
                }
            }
    }
}
