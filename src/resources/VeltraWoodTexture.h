#pragma once

#include <juce_graphics/juce_graphics.h>

/** Procedural wood: bands of growth rings bent by low-frequency noise, with fine
    streaks along the grain. The same recipe always draws the same picture. */
struct VeltraWoodTexture
{
    juce::Colour light { 0xffd9c7a4 };
    juce::Colour dark { 0xffa88a5e };
    float rings = 9.0f;          // ring bands across the picture's height
    float waviness = 0.35f;      // how far the bands bend
    float grain = 0.3f;          // strength of the fine streaks
    float sharpness = 3.0f;      // higher makes the dark part of each band narrower
    int seed = 1;

    /** Reads a recipe (colours as RRGGBB); unknown settings are errors. */
    static juce::Result parse (const juce::String& text, VeltraWoodTexture& recipe);

    juce::Image render (int width, int height) const;
};
