#pragma once

#include <juce_graphics/juce_graphics.h>

class VeltraEffect;

/**
    The front (or closing back) sheet grown by the material thickness on every side, in the
    sheet's own millimetres. Throws std::runtime_error with a message for the user when the
    sheet's shape cannot be built.
*/
juce::Path boxFaceOutline (const VeltraEffect& layer, double thicknessMM);
