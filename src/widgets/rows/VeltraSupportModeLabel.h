#pragma once

#include "design/VeltraTextSheet.h"

#include <juce_core/juce_core.h>

/** The name of a sheet's support setting: "Manual supports" while automatic supports are
    off, else the pattern's name; a pattern no chooser makes reads "Automatic supports". */
juce::String supportModeLabel (bool autoSupports, int pattern);
juce::String supportModeLabel (const VeltraTextSheet& sheet);
