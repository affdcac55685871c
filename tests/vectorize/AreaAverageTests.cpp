#include "vectorize/AreaAverage.h"
#include "vectorize/VeltraVectorizer.h"

#include "TraceTestImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TraceTestImages;

namespace
{
    /** Rings of rising frequency about the centre, up to 0.45 cycles a pixel in the corners:
        fine for the picture, far too fine for a grid a quarter of its size. */
    juce::Image zonePlate (int width, int height)
    {
        const auto cx = width / 2.0, cy = height / 2.0;
        const auto k = 0.45 * juce::MathConstants<double>::pi / std::hypot (cx, cy);

        return draw (width, height, [=] (int x, int y)
        {
            const auto r2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
            return juce::Colour::greyLevel ((float) (0.5 + 0.5 * std::cos (k * r2)));
        });
    }

    int outlineCount (const VeltraTraceResult& result)
    {
        std::vector<const juce::Path*> paths;
        for (const auto& piece : result.pieces)
            paths.push_back (&piece.path);

        int points = 0, contours = 0;
        countOutlineComplexity (paths.data(), (int) paths.size(), points, contours, [] { return false; });
        return contours;
    }
}

TEST (AreaAverage, EachGridPixelIsTheMeanOfTheAreaItCovers)
{
    // One-pixel checks shrink to their mean grey, not to one of their two colours.
    const auto checks = draw (400, 300, [] (int x, int y) { return (x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white; });
    const auto grid = AreaAverage::shrink (checks, 100, 75);
    ASSERT_EQ (grid.getWidth(), 100);
    ASSERT_EQ (grid.getHeight(), 75);

    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NEAR (grid.getPixelAt (x, y).getRed(), 128, 1) << x << ", " << y;

    // See-through pixels add no colour: opaque red beside clear white is half-covered red.
    const auto half = draw (2, 1, [] (int x, int) { return x == 0 ? juce::Colours::red : juce::Colours::white.withAlpha ((juce::uint8) 0); });
    const auto mean = AreaAverage::shrink (half, 1, 1).getPixelAt (0, 0);
    EXPECT_NEAR (mean.getAlpha(), 128, 1);
    EXPECT_NEAR (mean.getRed(), 255, 2);
    EXPECT_NEAR (mean.getGreen(), 0, 2);

    // A size that does not divide: 3 pixels into 2, each grid pixel one and a half of them.
    const auto ramp = draw (3, 1, [] (int x, int) { return juce::Colour::greyLevel (x / 2.0f); });
    const auto shrunk = AreaAverage::shrink (ramp, 2, 1);
    EXPECT_NEAR (shrunk.getPixelAt (0, 0).getRed(), (0 + 0.5 * 128) / 1.5, 1.5);
    EXPECT_NEAR (shrunk.getPixelAt (1, 0).getRed(), (0.5 * 128 + 255) / 1.5, 1.5);

    // The same size is the picture itself.
    EXPECT_TRUE (AreaAverage::shrink (checks, 400, 300) == checks);
}

TEST (AreaAverage, AFinePatternTracesIntoNoMoreOutlinesThanThePictureAveragedFirst)
{
    const auto picture = zonePlate (1200, 800);

    VeltraTraceSettings settings;
    settings.mode = 2;
    settings.threshold = 100;   // the mean grey of the fine rings is not traced
    settings.detail = 300;
    settings.shapeCleanup = false;
    const auto never = [] { return false; };

    const auto traced = VeltraVectorizer::trace (picture, settings, never, nullptr);
    ASSERT_EQ (traced.width, 300);
    ASSERT_EQ (traced.height, 200);

    // The grid of each 4 x 4 block's exact mean, made here, traced at its own size.
    const auto blockMeans = draw (300, 200, [&picture] (int gx, int gy)
    {
        int sum = 0;
        for (int y = 4 * gy; y < 4 * gy + 4; ++y)
            for (int x = 4 * gx; x < 4 * gx + 4; ++x)
                sum += picture.getPixelAt (x, y).getRed();
        return juce::Colour::greyLevel ((float) sum / (16.0f * 255.0f));
    });
    const auto averagedFirst = VeltraVectorizer::trace (blockMeans, settings, never, nullptr);

    // A grid that samples the rings instead makes false rings of its own.
    const auto sampledFirst = VeltraVectorizer::trace (picture.rescaled (300, 200, juce::Graphics::highResamplingQuality),
                                                       settings, never, nullptr);

    EXPECT_LE (outlineCount (traced), outlineCount (averagedFirst));
    EXPECT_GT (outlineCount (sampledFirst), outlineCount (averagedFirst)) << "the pattern is too coarse to tell the grids apart";
}
