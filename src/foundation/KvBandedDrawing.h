#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/**
    Drawing one picture on several threads at once.

    The rows of an area are split into bands; each band is drawn on its own thread through
    a Graphics of its own, clipped to its rows and the area. The framework fills every row
    from that row's own spans, so bands of whole rows give the bytes one drawing gives.
    The picture is drawn through views of its pixels: its change listeners are not told.
*/
namespace KvBandedDrawing
{
    /** Rows fewer than this per band are not worth a thread. */
    constexpr int minimumBandRows = 32;

    /**
        Calls paint (g, top, bottom) for bands of rows of area (cut to the image) at once,
        with g clipped to the band. clearFirst clears each band's part of the area before it
        is drawn, on the band's thread.
    */
    void draw (juce::Image& image, juce::Rectangle<int> area, bool clearFirst,
               const std::function<void (juce::Graphics&, int top, int bottom)>& paint);
}
