/*
 * Builds ARGB pictures in memory by asking a colour function for each pixel, row by row. The disc
 * and box checks are meant to be called inside such a function to choose between colours.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Small pictures drawn pixel by pixel for the tracing tests. */
namespace TraceTestImages
{
    inline juce::Image draw (int width, int height, const std::function<juce::Colour (int x, int y)>& colourAt)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour (x, y, colourAt (x, y));

        return image;
    }

    inline juce::Image filled (int width, int height, juce::Colour colour)
    {
        return draw (width, height, [colour] (int, int) { return colour; });
    }

    inline bool insideDisc (int x, int y, float cx, float cy, float radius)
    {
        /* Measures from the pixel's centre, hence the 0.5: pixel 10 lies at 10.5, so a disc around
           10.5 is centred on it. */
        auto dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
        return dx * dx + dy * dy <= radius * radius;
    }

    inline bool insideBox (int x, int y, int left, int top, int width, int height)
    {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
}
