#pragma once

#include <juce_core/juce_core.h>

/** The settings of the open project that the main component keeps beside its layers. */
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
