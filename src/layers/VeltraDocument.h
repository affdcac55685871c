#pragma once

#include <juce_core/juce_core.h>

/** The open project's settings: its physical size, how it is measured and the laser set-up. */
struct VeltraDocument
{
    double widthMM = 297.0;
    double heightMM = 210.0;
    bool displayUnitIsInches = false;
    bool showGridAndRulers = true;
    juce::String laserSetup;

    bool operator== (const VeltraDocument& other) const
    {
        return widthMM == other.widthMM && heightMM == other.heightMM
            && displayUnitIsInches == other.displayUnitIsInches
            && showGridAndRulers == other.showGridAndRulers && laserSetup == other.laserSetup;
    }

    bool operator!= (const VeltraDocument& other) const   { return ! operator== (other); }
};
