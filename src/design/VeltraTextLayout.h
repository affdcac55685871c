#pragma once

#include "design/VeltraTextDesign.h"

/**
    Lays text out into glyph outlines.

    Text is set with a font 220 layout units high, line under line, and the result is centred
    on the point (500, 150) of a 1000 x 300 layout box.
*/
namespace VeltraTextLayout
{
    /** Height of the font that text is laid out with, in layout units. */
    constexpr float fontHeight = 220.0f;

    /** The centre of the layout box that laid-out text is centred on. */
    constexpr float boxCentreX = 500.0f;
    constexpr float boxCentreY = 150.0f;

    /** The size of the layout box. */
    constexpr float boxWidth = 1000.0f;
    constexpr float boxHeight = 300.0f;

    /** The font of a text design at the layout height. */
    juce::Font fontFor (const VeltraTextDesign& design);

    /** Lays the design's text out into its outline. An empty text gives an empty outline. */
    void layoutTextOutline (VeltraTextDesign& design);
}
