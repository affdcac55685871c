#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Rec. 709 luma, shared by the tracer and the settings suggestion. */
namespace VeltraLuma
{
    inline double exact (double red, double green, double blue)
    {
        return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    }

    /** Nearest integer with halves to even (the default rounding mode). */
    inline double roundHalfEven (double value)
    {
        return std::nearbyint (value);
    }

    inline int rounded (int red, int green, int blue)
    {
        return juce::jlimit (0, 255, (int) roundHalfEven (exact (red, green, blue)));
    }
}
