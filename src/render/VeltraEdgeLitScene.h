#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** An edge-lit acrylic sign as its photo needs it: the shared panel outline, each panel's glowing
    artwork from the rearmost panel to the front one, the LED colour and the base. */
struct VeltraEdgeLitScene
{
    juce::Path outline;
    std::vector<juce::Path> layers;
    juce::Colour ledColour { 0xffffc98a };
    /** The base is drawn only when both are positive. */
    double baseLength = 0.0, baseHeight = 0.0;
    juce::Image baseTexture;
};
