#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shape shelf's pictures, drawn once at twice their screen size. */
namespace VeltraShapeShelfArt
{
    /** 60 x 60: the arrows that scroll the tab strip, teal, or grey while pressed. */
    juce::Image tabArrow (bool pointingRight, bool pressed);

    /** 82 x 60: the grey downward chevron of the tab menu. */
    juce::Image menuChevron();

    /** 88 x 88: the delete-mode button, dark with a light bar or light with a dark bar. */
    juce::Image minusBadge (bool light);

    /** 46 x 46: the round X on a user shape in delete mode. */
    juce::Image crossBadge();

    /** 48 x 48: the light grey picture icon of the import tile. */
    juce::Image pictureIcon();

    /** 82 x 16: the shadow under the tab strip, dark at the top. */
    juce::Image shadowStrip();
}
