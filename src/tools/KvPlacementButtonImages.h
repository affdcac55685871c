#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The pictures of the placement tools' buttons, 46 x 46 and drawn at half that size:
    drawn once per process, on first use, and shared by every tool.
*/
namespace KvPlacementButtonImages
{
    enum Kind
    {
        deleteButton,
        editButton,
        duplicateButton,
        lockOpenButton,
        lockClosedButton,
        resetButton,
        kindCount
    };

    const juce::Image& get (Kind kind);

    /** Draws a button picture 23 x 23 with its top-left at the position less 11. */
    void draw (juce::Graphics& g, Kind kind, juce::Point<float> position);
}
