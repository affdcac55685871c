#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** The pieces of a region with their boxes, to find the piece that holds a point. */
struct VeltraScenePieces
{
    explicit VeltraScenePieces (const juce::Path& region);

    /** The first piece, in area order, whose box and outline hold the point; -1 when none. */
    int holding (juce::Point<float> point) const;

    std::vector<juce::Path> paths;
    std::vector<juce::Rectangle<float>> boxes;

    /** The start of a path's first sub-path; none for an empty path. */
    static std::optional<juce::Point<float>> firstPoint (const juce::Path& path);

    /** The tolerance of every point test on pieces. */
    static constexpr float pointTolerance = 0.01f;
};
