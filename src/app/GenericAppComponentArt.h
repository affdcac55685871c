#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pictures of the main component's bars, drawn once at twice the screen size and
    kept in the framework's image cache. */
namespace GenericAppComponentArt
{
    enum class Icon
    {
        openPhoto, savePhoto, undo, redo, zoomIn, zoomOut, info, products, randomize
    };

    /** 40 x 40: a light line drawing of the top-bar button's action. */
    juce::Image icon (Icon which);

    /** 82 x 60: a chevron on the dark tab that hides (pointing right) or shows the effect panel. */
    juce::Image arrow (bool pointingRight);

    /** 2 x 16: the shadow under the top bar, dark at the top and clear at the bottom. */
    juce::Image topBarShadow();

    /** 48 x 48: the four-way arrows of the pan tool; grey, lighter when hovered, turquoise when chosen. */
    juce::Image panTool (int state);

    /** 88 x 88: the dice of the effect panel's randomize button; brighter over, darker down. */
    juce::Image randomizeEffect (int state);
}
