#pragma once

#include "geometry/VeltraPolygonClipper.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

/**
    How much work the polygon engine would do on outside artwork, told before it starts.

    The engine sweeps a line over the polygons, stopping at every vertex height and at
    every crossing of two edges, and keeps every edge the line meets in order. A small
    file can ask for millions of points (a huge curve flattened finely) or for millions
    of crossings (a star of long spikes), and the engine, once started, cannot be asked
    to stop. So the points are counted while a path is flattened, and the sweep's work
    (the edges the line meets in each band between two vertex heights, and the edges
    that cross inside a band) is counted before the engine is called.
*/
namespace VeltraPolygonWork
{
    using CancelCallback = std::function<bool()>;

    struct Limits
    {
        /** Flattened points of all the paths together. */
        std::uint64_t points = 500000;
        /** Edges met by the sweep line, summed over the bands between vertex heights. A
            design of 3,000 small pieces spread over its sheet sweeps about 9 million, which
            the engine unites in about half a second; the points limit is met first. */
        std::uint64_t sweptEdges = 16000000;
        /** Pairs of edges that cross. */
        std::uint64_t crossings = 500000;
    };

    enum class Outcome
    {
        fits,
        tooLarge,
        cancelled
    };

    /** Flattens a path as the polygon conversion does, spending points from the budget
        (left lowered); stops with tooLarge when the budget runs out. Asks cancel now and
        then. */
    Outcome flatten (const juce::Path& path, float tolerance, std::uint64_t& pointBudget,
                     VeltraPolygonClipper::PathsD& polygons, const CancelCallback& cancel);

    /** Counts the sweep's work on closed polygons, stopping as soon as a limit is passed.
        A point that is not a finite number counts as too large. Asks cancel now and then. */
    Outcome estimate (const VeltraPolygonClipper::PathsD& polygons, const Limits& limits, const CancelCallback& cancel);
}
