#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the new-project wizard hands its owner: a blank document of a pixel size and a colour. */
struct NewProjectRequest
{
    static constexpr juce::int32 plainColourBackground = 1;

    juce::int32 widthPixels = 0;
    juce::int32 heightPixels = 0;
    juce::int32 backgroundMode = plainColourBackground;
    /** A colour word: alpha, red, green, blue in memory order. */
    std::uint32_t backgroundColour = 0xffffffffu;
    juce::String textureName;
    juce::String imageFile;
};
