#pragma once

#include "geometry/VeltraSheetGeometry.h"

#include <cstdint>
#include <vector>

/**
    Item outlines already flattened and combined, kept between sheet builds.

    Moving, turning or resizing an item changes where its outline lies, not its shape, so
    its combined polygons are carried over by the change instead of being combined again:
    the same region as a fresh combination, to within the flattening tolerance (a resize
    scales that tolerance with it) and the polygon engine's grid. A changed outline is
    combined anew. Any thread may call these at once.
*/
namespace VeltraPreparedShapes
{
    /** The largest change of size carried over, either way; beyond it the outline is combined anew. */
    constexpr double maxCarriedScale = 2.0;

    /**
        The polygons of outline placed by toSheet, as normalize gives them for the placed
        outline.
        Throws what the combination throws.
    */
    VeltraSheetGeometry::PathsD combined (const juce::Path& outline, const juce::AffineTransform& toSheet);

    /** One outline and where it lies on the sheet. */
    struct Part
    {
        juce::Path outline;
        juce::AffineTransform toSheet;
    };

    /**
        The union (non-zero) of the combined parts. Parts that all moved, turned or resized
        together, by the same change, since their union was made are carried over as one;
        otherwise each part comes from combined() and their union is made anew and kept.
    */
    VeltraSheetGeometry::PathsD combinedGroup (const std::vector<Part>& parts);

    /** How the calls of this process were answered. */
    struct Counts
    {
        std::int64_t carried = 0;   // moved, turned or resized from an earlier combination
        std::int64_t combined = 0;  // combined anew
    };

    Counts counts() noexcept;

    /** Forgets every kept outline. */
    void clear();
}
