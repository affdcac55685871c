/*
 * Checks that KvMaskScaling::drawScaled gives exactly the bytes JUCE produces when it draws a
 * transformed mask at high resampling quality over a cleared single-channel image. Each case draws
 * the same noise both ways and counts the pixels that differ. The transforms range from
 * enlargements that cover the picture to ones that leave part of it bare or turn the mask.
 */
#include "foundation/KvMaskScaling.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    /** Bytes with no pattern, so any rounding or sampling step that differs shows. */
    juce::Image noiseMask (int width, int height)
    {
        // The image is created uncleared because the loops write each pixel. The seed comes from
        // the size, so a failing case repeats with the same bytes.
        juce::Image mask (juce::Image::SingleChannel, width, height, false);
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::writeOnly);
        juce::Random random (width * 7919 + height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.getLinePointer (y)[x * data.pixelStride] = (juce::uint8) random.nextInt (256);

        return mask;
    }

    /** How a shadow's working mask with margins is laid over its picture. */
    juce::AffineTransform marginsOver (int workW, int workH, int margin, int width, int height, float dx, float dy)
    {
        // The order matters: the margin is removed in mask pixels, then the rest is scaled, and
        // the offset is added in picture pixels. With 341 columns over 1000 and a margin of 12,
        // the scale is about 2.93, so the mask's left edge lands near -35.2 + 3.7 = -31.5 and the
        // margin still covers the picture's left side.
        return juce::AffineTransform::translation ((float) -margin, (float) -margin)
                   .scaled ((float) width / (float) workW, (float) height / (float) workH)
                   .translated (dx, dy);
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += da.getPixelPointer (x, y)[0] != db.getPixelPointer (x, y)[0] ? 1 : 0;

        return count;
    }
}

TEST (MaskScaling, GivesTheBytesOfOneDrawingOverClearedPixels)
{
    struct Case
    {
        const char* what;
        int width, height, maskW, maskH;
        juce::AffineTransform transform;
    };

    // Two cases sit on either side of a limit: 100 columns at 2.02 moved by -1 reach from -1 to
    // 201 around a 200 wide picture, and moved by -0.99 they leave less than a pixel on the left.
    // Where the mask does not reach, as in the case starting at (10, 7), the result must be 0.
    const Case cases[] = {
        { "a shadow's mask, margins and offset", 1000, 700, 341 + 24, 239 + 24, marginsOver (341, 239, 12, 1000, 700, 3.7f, 5.2f) },
        { "odd sizes, offset down only",        517, 389, 173 + 10, 130 + 10,  marginsOver (173, 130, 5, 517, 389, 0.0f, 2.5f) },
        { "twice the size, offset up",          300, 200, 150 + 8, 100 + 8,    marginsOver (150, 100, 4, 300, 200, -1.25f, -0.75f) },
        { "stretched unevenly",                 400, 300, 140, 190,            juce::AffineTransform::scale (3.1f, 1.7f).translated (-15.0f, -12.0f) },
        { "a mask of two by two",               120, 90, 2, 2,                 juce::AffineTransform::scale (100.0f, 70.0f).translated (-40.0f, -25.0f) },
        { "a mask one pixel wide",              64, 48, 1, 30,                 juce::AffineTransform::scale (80.0f, 2.0f).translated (-8.0f, -6.0f) },
        { "covering with one pixel to spare",   200, 150, 100, 75,             juce::AffineTransform::scale (2.02f, 2.027f).translated (-1.0f, -1.0f) },
        { "one step short of covering",         200, 150, 100, 75,             juce::AffineTransform::scale (2.02f, 2.027f).translated (-0.99f, -1.0f) },
        { "not covering the picture",           300, 200, 100, 60,             juce::AffineTransform::scale (2.5f, 2.5f).translated (10.0f, 7.0f) },
        { "turned",                             300, 200, 130, 90,             juce::AffineTransform::rotation (0.2f).scaled (2.6f, 2.4f).translated (-20.0f, -40.0f) },
        { "nearly one to one",                  300, 200, 320, 220,            juce::AffineTransform::scale (1.005f, 1.0f).translated (-5.3f, -4.6f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto mask = noiseMask (c.maskW, c.maskH);

        juce::Image expected (juce::Image::SingleChannel, c.width, c.height, true);
        {
            // The inner block ends the drawing context before the pixels of the image are read.
            juce::Graphics g (expected);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (mask, c.transform);
        }

        // Stale bytes everywhere: a pixel left unwritten shows as well as one written wrongly.
        juce::Image drawn (juce::Image::SingleChannel, c.width, c.height, false);
        drawn.clear (drawn.getBounds(), juce::Colour (0x5a000000));

        KvMaskScaling::drawScaled (drawn, mask, c.transform);
        EXPECT_EQ (differingPixels (drawn, expected), 0);
    }
}
