#pragma once

#include "design/VeltraTextSheet.h"

#include <juce_graphics/juce_graphics.h>

/** Plain shapes the box parts are made of. */
namespace VeltraPartShapes
{
    juce::Path rectangle (double x, double y, double w, double h);

    juce::Path moved (juce::Path path, double dx, double dy);

    /** Settings of a blank sheet with four equal borders: the build makes a frame ring. */
    VeltraTextSheet blankSheetSettings (double border);
}
