#pragma once

#include <juce_graphics/juce_graphics.h>

/** Shrinking pictures for tracing. */
namespace AreaAverage
{
    /**
        The picture at the given size (no larger than it), each new pixel the mean of the
        whole area of the picture it covers, weighted by opacity. Fine texture becomes its
        mean tone instead of a pattern that is not in the picture. The same size gives the
        picture itself; the result is an ARGB image otherwise.
    */
    juce::Image shrink (const juce::Image& image, int width, int height);
}
