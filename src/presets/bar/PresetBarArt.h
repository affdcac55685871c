#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset bar's pictures, drawn once at twice their screen size. */
namespace PresetBarArt
{
    /** 214 x 56: a segment of the row, its pressed face, and the same for the row's last segment. */
    juce::Image segment (bool last, bool pressed);

    /** 214 x 56: the strip behind the segment row. */
    juce::Image tabBar();

    /** 60 x 60: the arrows that scroll the segment row. */
    juce::Image rowArrow (bool pointingRight);

    /** 82 x 60: the tab that shows the bar again once it has slid away. */
    juce::Image upArrow();

    /** 88 x 88: the save, delete and randomize buttons; state 0 normal, 1 over, 2 down. */
    enum class Action { add, remove, randomize };
    juce::Image action (Action which, int state);
}
