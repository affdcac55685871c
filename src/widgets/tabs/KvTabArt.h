#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures of the tab row, drawn once at twice the screen size and kept. */
namespace KvTabArt
{
    /** 48 x 48: a grey outlined house. */
    juce::Image homeNormal();
    /** 48 x 48: a turquoise filled house, for the pressed and selected tab. */
    juce::Image homeSelected();
    /** 190 x 104: white at 40 % inside a rounded rectangle with a faint dark rim. */
    juce::Image tabMessage();
    /** 4 x 46: a dark vertical groove between tool groups. */
    juce::Image separator();
}
