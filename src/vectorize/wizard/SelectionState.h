#pragma once

#include <juce_graphics/juce_graphics.h>

/** The part of the source the wizard traces: a mask over the whole image (8-bit, 255
    keeps a pixel, null keeps all), a normalized crop and a normalized subject box. One
    value of it is each step of the selection history and part of every preview job. */
struct SelectionState
{
    juce::Image mask;
    juce::Rectangle<float> crop { 0.0f, 0.0f, 1.0f, 1.0f };
    juce::Rectangle<float> box;

    /** True when the crop is the whole image. */
    bool hasFullCrop() const noexcept    { return crop == juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f); }
};
