#pragma once

#include <juce_core/juce_core.h>

/** Number texts of the cut files; the same in every locale (never "2,5"). */
namespace VeltraSvgNumbers
{
    /** Fixed with d decimals (1 to 6); a value below zero keeps its sign even when it prints
        as zero. Magnitudes of 1e20 or more, or another d, use the general form. */
    juce::String fixed (double value, int decimals = 6);

    /** The shortest of the C "g" conversion with that many significant digits. */
    juce::String general (double value, int significantDigits);
}
