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
        outline. Outlines are kept per owner (an item's id), so what one item is given never
        depends on another; without an owner nothing is kept.
        Throws what the combination throws.
    */
    VeltraSheetGeometry::PathsD combined (const juce::String& owner, const juce::Path& outline, const juce::AffineTransform& toSheet);

    /** One outline, where it lies on the sheet and whether it is cut away or added. */
    struct Part
    {
        juce::String owner;
        juce::Path outline;
        juce::AffineTransform toSheet;
        bool subtract = false;
    };

    /**
        The region the parts make in order from nothing (non-zero): each part added to it or
        cut away from it, consecutive parts of one side joined first. Parts that all moved,
        turned or resized together, by the same change, since the region was made are
        carried over as one; otherwise each part comes from combined() and the region is made
        anew and kept.
    */
    VeltraSheetGeometry::PathsD combinedSequence (const std::vector<const Part*>& parts);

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
