#pragma once

#include <juce_graphics/juce_graphics.h>

/** The text of a texture recipe: "key = value" lines, "#" starting a comment. */
class VeltraRecipe
{
public:
    /** Reads the lines; fails on a line without "=" or on a key not in allowedKeys. */
    juce::Result parse (const juce::String& text, const juce::StringArray& allowedKeys);

    float getFloat (const juce::String& key, float fallback) const;
    int getInt (const juce::String& key, int fallback) const;
    /** A colour written as RRGGBB. */
    juce::Colour getColour (const juce::String& key, juce::Colour fallback) const;
    juce::String getText (const juce::String& key, const juce::String& fallback) const;

private:
    juce::StringPairArray values;
};
