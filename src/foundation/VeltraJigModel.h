#pragma once

#include <juce_core/juce_core.h>

/**
    The one-piece corner jig that the export offers to 3D print in place of its cut layers:
    an L of two arms meeting at a square corner, laid out for printing with the inset step on
    top. The program embeds the STL this writes; the pack tool writes it again on request.
*/
namespace VeltraJigModel
{
    constexpr double sizeMM = 150.0;
    constexpr double heightMM = 43.5;
    constexpr double armWidthMM = 20.0;
    /** The step is one layer of 3.1 mm material, set back by as much on the inner faces. */
    constexpr double stepMM = 3.1;

    /** The binary STL of the jig: one closed solid, millimetres, facets wound outwards. */
    juce::MemoryBlock stlBytes();
}
