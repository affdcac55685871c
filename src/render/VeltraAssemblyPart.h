#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    One solid part of an assembled box as the renderer pictures it: a slab with an
    outline seen from the front, a material and a depth range. Lengths are millimetres
    in document coordinates; depth is 0 at the rear face of the box and grows towards
    the viewer, so front is the far face and back the near one.
*/
struct VeltraAssemblyPart
{
    /** 0 a panel (sheet, back panel, backdrop, spacer), 1 a box wall. */
    int kind = 0;
    juce::Path outline;
    juce::Path engraving;
    juce::FillType fill { juce::Colour (0xffad824e) };
    double front = 0.0;
    double back = 0.0;
};
