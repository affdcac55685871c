#pragma once

#include <juce_core/juce_core.h>

/** The order of preset files and folders: natural, ignoring case (preset2 before preset10). */
namespace PresetNameOrder
{
    /** Negative when a sorts before b, 0 when they are equal, positive after. */
    int compare (const juce::String& a, const juce::String& b);

    /** Sorts files by their file names (extension included) in that order. */
    void sort (juce::Array<juce::File>& files);
}

/** The favourite presets as stored: every name followed by ";". */
namespace PresetFavourites
{
    constexpr const char* settingsKey = "presetFavString";

    /** The names of a stored text; text after the last ";" is ignored. */
    juce::StringArray parse (const juce::String& stored);

    /** The text to store for the names. */
    juce::String join (const juce::StringArray& names);
}
