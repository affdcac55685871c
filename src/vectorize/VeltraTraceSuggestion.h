#pragma once

#include "vectorize/VeltraTraceSettings.h"

/** How an image should be traced, proposed from its histograms and its border. */
struct VeltraTraceSuggestion
{
    VeltraTraceSettings settings;
    bool confident = false;        // a one-colour shape, or black-and-white artwork on a uniform border
    bool hasTransparency = false;  // at least 2% of the analysed pixels are transparent
    juce::String description;      // empty when nothing was analysed
};
