#pragma once

#include "geometry/VeltraPolygonClipper.h"

#include <juce_graphics/juce_graphics.h>

/**
    Rings that do not cross themselves. A traced outline's curve can loop over itself
    where it turns sharply; such a ring is no cuttable line, so it is replaced by the
    simple rings that bound the same area.
*/
namespace VeltraSimpleRings
{
    /**
        True when no two edges of the closed ring meet except neighbours at their shared
        point: no crossing, no touching, no edge doubling back over the one before. Points
        repeated one after the other count once. Sorts the edges along x and compares only
        edges whose extents overlap.
    */
    bool isSimple (const VeltraPolygonClipper::PathD& ring);

    /**
        The path with every sub-path that crosses itself, once flattened, replaced by the
        straight-edged simple rings of the area it fills with the even-odd rule; the other
        sub-paths are kept as they are, curves included. The path is meant to be filled
        even-odd, and fills the same area afterwards. Throws std::runtime_error, its text the
        user's message, when the area cannot be worked out.
    */
    juce::Path resolve (const juce::Path& path);
}
