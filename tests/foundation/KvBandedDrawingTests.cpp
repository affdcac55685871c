/*
 * Checks that a picture drawn in horizontal bands is byte for byte the picture drawn in one go.
 * Each case starts from two equal backgrounds, paints one through a single clipped graphics
 * context and the other through KvBandedDrawing::draw, then compares them row by row. The
 * callbacks only read the shared path, tile and transform, and the band counter is atomic because
 * bands may be drawn at the same time.
 */
#include "foundation/KvBandedDrawing.h"

#include "foundation/KvParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace
{
    using Paint = std::function<void (juce::Graphics&)>;

    /** A shape with curves, thin parts and a hole: edges in every row of a band seam. */
    juce::Path busyPath()
    {
        juce::Path path;
        path.addStar ({ 310.0f, 300.0f }, 23, 60.0f, 290.0f, 0.2f);
        path.addEllipse (150.7f, 120.3f, 300.1f, 333.9f);
        path.addRoundedRectangle (20.5f, 400.25f, 580.0f, 13.3f, 6.0f);
        // Even-odd filling turns places where two of the shapes overlap into holes, which adds
        // edges inside the outline.
        path.setUsingNonZeroWinding (false);
        return path;
    }

    juce::Image texture()
    {
        juce::Image image (juce::Image::ARGB, 37, 29, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::darkblue.withAlpha (0.6f), 37.0f, 29.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.drawLine (0.0f, 13.0f, 37.0f, 20.0f, 2.5f);
        return image;
    }

    bool sameBytes (const juce::Image& a, const juce::Image& b)
    {
        // Size and format must agree first, because the loop uses the height, width and pixel
        // stride of one picture for both.
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

        // Compares only width times pixel stride bytes of a row: a row may end in padding that is
        // not part of the picture.
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) a.getWidth() * (size_t) da.pixelStride) != 0)
                return false;

        return true;
    }

    /** A picture with something in every pixel, so a band that draws or clears too much shows. */
    juce::Image background (juce::Image::PixelFormat format)
    {
        juce::Image image (format, 640, 600, true);
        juce::Graphics g (image);
        // Alpha 0x80 over a cleared image leaves every pixel half covered, in the one-channel
        // format too, so both a stray clear and a stray paint change bytes.
        g.fillAll (juce::Colour (0x80336699));
        return image;
    }
}

TEST (BandedDrawing, BandsGiveTheBytesOfOneDrawing)
{
    const auto tile = texture();
    const auto path = busyPath();
    const auto turned = juce::AffineTransform::rotation (0.37f, 320.0f, 300.0f).scaled (1.07f, 0.93f).translated (3.3f, -4.1f);

    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        juce::Rectangle<int> area;
        bool clearFirst;
        Paint paint;
    };

    const Case cases[] = {
        { "a solid path", juce::Image::ARGB, { 0, 0, 640, 600 }, true,
          [&] (juce::Graphics& g) { g.setColour (juce::Colours::seagreen.withAlpha (0.8f)); g.fillPath (path, turned); } },
        { "a path filled with a picture", juce::Image::ARGB, { 0, 0, 640, 600 }, false,
          [&] (juce::Graphics& g)
          {
              g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
              g.setFillType (juce::FillType (tile, juce::AffineTransform::scale (2.3f).rotated (0.2f)));
              g.fillPath (path);
          } },
        { "a turned picture", juce::Image::ARGB, { 0, 0, 640, 600 }, true,
          [&] (juce::Graphics& g)
          {
              g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
              g.drawImageTransformed (tile, juce::AffineTransform::scale (15.0f, 19.0f).followedBy (turned));
          } },
        { "a one-channel mask", juce::Image::SingleChannel, { 0, 0, 640, 600 }, true,
          [&] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.fillPath (path, turned); } },
        { "part of the picture", juce::Image::ARGB, { 37, 101, 400, 333 }, true,
          [&] (juce::Graphics& g) { g.setColour (juce::Colours::red); g.fillPath (path, turned); } },
        { "a band's worth of rows", juce::Image::ARGB, { 0, 250, 640, KvBandedDrawing::minimumBandRows }, true,
          [&] (juce::Graphics& g) { g.setColour (juce::Colours::red); g.fillPath (path, turned); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto one = background (c.format);

        {
            if (c.clearFirst)
                one.clear (c.area);

            // The context lives in its own block, so it is gone before the pixels are compared.
            juce::Graphics g (one);
            g.reduceClipRegion (c.area);
            c.paint (g);
        }

        auto banded = background (c.format);
        std::atomic<int> bands { 0 };
        // The callback paints the whole shape for each band and does not use top and bottom to
        // limit it. The bytes can match only if g arrives clipped to the band with its origin
        // still that of the picture.
        KvBandedDrawing::draw (banded, c.area, c.clearFirst, [&] (juce::Graphics& g, int top, int bottom)
        {
            EXPECT_LT (top, bottom);
            ++bands;
            c.paint (g);
        });

        EXPECT_TRUE (sameBytes (one, banded));

        // More than one band is expected only where the rows and the machine allow more than one
        // thread. The case that is minimumBandRows high passes 1 here.
        if (parallelThreadCount (c.area.getHeight() / KvBandedDrawing::minimumBandRows) > 1)
            EXPECT_GT (bands.load(), 1) << "drawn as one band";
    }
}

TEST (BandedDrawing, AnAreaOutsideThePictureDrawsNothing)
{
    auto image = background (juce::Image::ARGB);
    // Copying a juce::Image shares its pixels, so the state before the calls needs a real copy.
    const auto before = image.createCopy();
    int calls = 0;

    // The picture is 640 wide, so x = 700 lies wholly to its right; the next area has no width.
    // Both ask for a clear, which must not touch a pixel either.
    KvBandedDrawing::draw (image, { 700, 10, 50, 50 }, true, [&] (juce::Graphics&, int, int) { ++calls; });
    KvBandedDrawing::draw (image, { 10, 10, 0, 50 }, true, [&] (juce::Graphics&, int, int) { ++calls; });

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (sameBytes (image, before));
}
