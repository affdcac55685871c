#pragma once

#include <juce_graphics/juce_graphics.h>

/** The design inspector's small pictures, drawn once. */
namespace VeltraInspectorImages
{
    const juce::Colour white { 250, 250, 250 };
    const juce::Colour teal { 0, 186, 202 };
    const juce::Colour dark { 70, 70, 70 };

    /** The Artwork page's header icon: a list, 48 x 48. */
    juce::Image listIcon (juce::Colour colour);

    /** A flip arrow pair, 48 x 48, left-right or top-bottom. */
    juce::Image flipIcon (bool horizontal, juce::Colour colour);

    /** A thin divider line. */
    juce::Image dividerLine();

    /** Adjustment sliders: the row's editor button, 48 x 48. */
    juce::Image slidersIcon (juce::Colour colour);
}
