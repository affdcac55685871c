#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A single-channel mask drawn larger into a single-channel picture, as the drop shadow's
    blurred mask is brought to full size.
*/
namespace KvMaskScaling
{
    /**
        Fills every pixel of target with mask drawn through maskToTarget at the framework's
        high resampling quality over cleared pixels: the bytes of clearing target and drawing
        the mask through one Graphics. Rows are worked on all cores. A stretch without turning
        whose mask covers target past every edge takes a separable path that weighs each
        mask row once per picture row; anything else is drawn by the framework in bands.
    */
    void drawScaled (juce::Image& target, const juce::Image& mask, const juce::AffineTransform& maskToTarget);
}
