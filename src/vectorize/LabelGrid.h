#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

/** Operations on the trace's label grid: one int32 per working pixel, row by row,
    a palette index or -1 for no colour. */
namespace LabelGrid
{
    /** Replaces every label by the class most frequent in the (2r + 1)-square window around it;
        ties go to the lower class, -1 first. Returns false when cancelled (labels untouched). */
    bool applyMajorityFilter (std::vector<juce::int32>& labels, int width, int height,
                              int colourCount, int radius, const std::function<bool()>& cancel);

    /** Words per bitmap row: 64 pixels to a word. */
    inline int wordsPerRow (int width)    { return (width + 63) / 64; }

    /** Sets the bits of the pixels carrying the label, most significant bit first, rows of whole words. */
    void packBitmap (const std::vector<juce::int32>& labels, int width, int height,
                     juce::int32 label, std::vector<std::uint64_t>& words);
}
