#pragma once

#include <juce_graphics/juce_graphics.h>

/** Procedural craft paper: a tinted sheet with soft fibres and speckles, and an optional
    printed pattern of dots, stripes or a grid in an accent colour. */
struct VeltraPaperTexture
{
    juce::Colour base { 0xfff3ead8 };
    juce::Colour accent { 0xffd9c9a8 };
    juce::String pattern { "plain" };    // plain, dots, stripes or grid
    float spacing = 48.0f;               // pattern pitch in pixels of a 512-pixel sheet
    float fibres = 0.06f;                // how much the fibres lighten and darken the sheet
    int seed = 1;

    static juce::Result parse (const juce::String& text, VeltraPaperTexture& recipe);

    juce::Image render (int width, int height) const;
};
