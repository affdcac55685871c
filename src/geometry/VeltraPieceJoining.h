#pragma once

#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

/**
    Shortest joins that hold loose pieces of material to the body, and the small geometric
    primitives that every support solver shares. All pure; any thread may call them.
*/
namespace VeltraSheetGeometry
{
    /** A join found by a support solver: a short link from a loose piece to held material. */
    struct SupportJoin
    {
        juce::Point<float> a;           // on pieceA
        juce::Point<float> b;           // on pieceB
        std::uint64_t pieceA = 0;       // the piece the join holds
        std::uint64_t pieceB = 0;       // the piece it is attached to
        float width = 1.0f;             // multiple of the sheet's bridge width
    };

    /** Where one end of a join may land on a piece. */
    struct LandingZone
    {
        PathsD primary;
        PathsD secondary;
    };

    /** One {x, y, width, height} rectangle per polygon, as pathBounds gives them. */
    using PolygonBounds = std::vector<juce::Rectangle<double>>;

    /** Gives a piece's core (see pieceCore) when a landing zone first needs it. */
    using CoreSource = std::function<const PathsD&()>;

    /** How far a landing zone reaches into a piece's core, in bridge widths. */
    constexpr double landingReach = 4.0;

    /**
        Joins every piece to piece 0 (the body) through a spanning tree grown from it: each
        step links the loose piece nearest to any joined piece, so n pieces give n - 1 joins,
        in the order they were made. With a bridgeWidth above 0 both ends of each join then
        move to where the pieces can carry a bar of that width.

        Throws std::runtime_error "Cancelled" when cancel answers true (asked before each join
        and before each polygon measured) and "Unable to combine sheet paths." when a boolean
        operation fails.
    */
    std::vector<SupportJoin> connectPieces (const std::vector<PathsD>& pieces,
                                            const std::function<bool()>& cancel,
                                            double bridgeWidth);

    /** Where a join end near p may land on a piece (see connectPieces). */
    LandingZone landingZone (const PathsD& piece, juce::Point<float> p, const CoreSource& core,
                             double reach, double bridgeWidth);

    /** The piece, simplified, with a band of half the bridge width removed along its outlines. */
    PathsD pieceCore (const PathsD& piece, double bridgeWidth);

    /**
        The outline of a straight bar of the given width from a to b; empty when the points
        are 1e-4 or less apart. With extend, a and b are first moved 0.01 apart along the bar,
        and the caller sees the moved points.
    */
    juce::Path barPath (juce::Point<float>& a, juce::Point<float>& b, bool extend, float width);

    /** The bounding rectangle of every polygon, in order; {0, 0, 0, 0} for an empty one. */
    PolygonBounds pathBounds (const PathsD& polygons);

    /**
        The parts of the polygons inside the rectangle (sides included), in input order; parts
        without area are dropped. rectangles, when given, are the polygons' pathBounds.
    */
    PathsD clipToRect (const PathsD& polygons, const PolygonBounds* rectangles,
                       double xMin, double yMin, double xMax, double yMax);

    /**
        The closest pair of a point of one list and the edges of the other, both ways. Of equal
        distances the first found is kept. False, with the points untouched, when either list
        has no points.
    */
    bool closestPoints (const PathsD& a, const PathsD& b, juce::Point<float>& onA, juce::Point<float>& onB);

    /**
        The filled outline of a stroke of the given thickness along the polygons' edges, as one
        non-zero union: a band centred on every outline.
    */
    PathsD strokeBand (const PathsD& polygons, double thickness,
                       juce::PathStrokeType::JointStyle joints, juce::PathStrokeType::EndCapStyle caps);

    /** The polygons shrunk by half the thickness; parts narrower than it vanish. */
    PathsD insetByStroke (const PathsD& polygons, double thickness);
}
