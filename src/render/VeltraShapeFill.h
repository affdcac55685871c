#pragma once

#include <juce_graphics/juce_graphics.h>

/** A filled shape without depth, such as a cut piece laid flat. */
struct VeltraShapeFill
{
    juce::Path outline;
    juce::Path engraving;
    juce::FillType fill { juce::Colour (0xffd9b98c) };
};
