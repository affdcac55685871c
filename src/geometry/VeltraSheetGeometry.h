#pragma once

#include "geometry/VeltraPolygonClipper.h"
#include "geometry/VeltraPolygonWork.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/**
    The path operations that all sheet geometry is built from: conversion between
    framework paths and polygon lists, booleans, area, simplification, sliver
    removal, opening filling, offsetting with round joins and connected pieces.

    Every function is pure: it keeps no state, builds its own engine object for each
    call and may run on any thread. Failed booleans throw std::runtime_error with
    the text shown to the user; a cancelled union throws std::runtime_error
    "Cancelled".

    Polygon lists hold implicitly closed polygons in double precision. After a
    union, outer outlines have positive area (see area (const PathD&)) and holes
    negative area, and every point lies on a grid of 1/1024 units; a coordinate
    that is not finite or beyond VeltraPolygonClipper::maxCoordinate() makes the
    operation fail.
*/
namespace VeltraSheetGeometry
{
    using PointD   = VeltraPolygonClipper::PointD;
    using PathD    = VeltraPolygonClipper::PathD;
    using PathsD   = VeltraPolygonClipper::PathsD;
    using ClipType = VeltraPolygonClipper::ClipType;
    using FillRule = VeltraPolygonClipper::FillRule;

    /** Answers true when the caller wants the work to stop; an empty one never cancels. */
    using CancelCallback = std::function<bool()>;

    /** The tolerance curves are flattened with, in path units. */
    constexpr float flatteningTolerance = 0.01f;

    /** Outside artwork is never flattened finer than this share of its extent: a float
        holds about seven digits, so on artwork a million units across a finer step is
        lost to rounding and leaves only coincident points for the engine to join. */
    constexpr float finestRelativeFlattening = 1.0e-5f;

    /** The tolerance outside artwork spanning this many units (its larger side) is
        flattened with: flatteningTolerance, or finestRelativeFlattening of the extent
        when that is coarser. */
    float flatteningToleranceFor (float extent) noexcept;

    //==============================================================================
    /**
        Flattens a path into polygons, one per sub-path of 3 or more points. Open
        sub-paths are taken as closed; closed ones end with a repeat of their start.
        A sub-path that flattens to a single line segment gives no polygon.
    */
    PathsD toPolygons (const juce::Path& path);

    /** A straight-edged path with non-zero winding; polygons of fewer than 3 points are left out. */
    juce::Path toPath (const PathsD& polygons);

    /** The fill rule a path fills with: non-zero or even-odd. */
    FillRule fillRuleOf (const juce::Path& path) noexcept;

    /**
        One boolean operation on closed polygon lists (the clip list may be empty),
        subject and clip under the same fill rule.
        Throws std::runtime_error "Unable to combine sheet paths." on failure.
    */
    PathsD combine (ClipType clipType, const PathsD& subject, const PathsD& clip, FillRule fillRule);

    /** The union of polygons under the non-zero rule. */
    PathsD unionOf (const PathsD& polygons);

    /** Adds the polygons of source to the end of target. */
    void append (PathsD& target, const PathsD& source);

    /** True when there is a cancel callback and it answers yes. */
    bool isCancelled (const CancelCallback& cancel);

    /** Throws std::runtime_error "Cancelled" when isCancelled answers yes. */
    void throwIfCancelled (const CancelCallback& cancel);

    /** The filled area of a path, under its own fill rule, as non-overlapping outlines and holes. */
    PathsD normalize (const juce::Path& path);

    /** The area of a minus the area of b, with non-zero winding. */
    juce::Path subtract (const juce::Path& a, const juce::Path& b);

    /** The area that a and b share, with non-zero winding. */
    juce::Path intersect (const juce::Path& a, const juce::Path& b);

    /**
        The union of all paths (each filled with its own rule), with non-zero winding.
        Asks shouldCancel before each path and once at the end, and throws
        std::runtime_error "Cancelled" when it answers true.
    */
    juce::Path unite (const std::vector<juce::Path>& paths, const CancelCallback& shouldCancel);

    /**
        unite for outside artwork: the paths are flattened with the tolerance of their
        joint extent (flatteningToleranceFor), and the polygon work of all the steps
        together (every path's flattening and own union, then the union of them all) is
        bounded by the limits: every path is counted before the polygon engine is called,
        and shouldCancel is also asked while they are counted. Throws std::runtime_error
        with tooComplex as its text when a limit is passed.
    */
    juce::Path unite (const std::vector<juce::Path>& paths, const CancelCallback& shouldCancel,
                      const VeltraPolygonWork::Limits& limits, const char* tooComplex);

    /** The signed area of one polygon (shoelace, closing edge included). */
    using VeltraPolygonClipper::area;

    /** Whether a point lies inside, outside or on the outline of one polygon. */
    using VeltraPolygonClipper::pointInPolygon;
    using PointInPolygonResult = VeltraPolygonClipper::PointInPolygonResult;

    /** The filled area of a path, holes subtracted and overlaps counted once; never negative. */
    double area (const juce::Path& path);

    /**
        Drops vertices within epsilon of the line through their neighbours and keeps
        the path's fill rule. A path with curves, or an epsilon of 0 or less, comes
        back unchanged.
    */
    juce::Path simplify (const juce::Path& path, double epsilon);

    /**
        Keeps, in order, the polygons whose mean width 2·|area| / perimeter is at
        least minimumWidth. Polygons without perimeter are always dropped.
    */
    PathsD filterSlivers (const PathsD& polygons, double minimumWidth);

    /**
        Removes the sub-paths narrower than minimumWidth, each judged by itself.
        When nothing is removed the path comes back as it was, curves included;
        otherwise flattened, with the path's fill rule.
    */
    juce::Path removeSlivers (const juce::Path& path, double minimumWidth);

    /**
        The outermost outlines of a path's filled area, with every hole filled.
        Throws std::runtime_error "Unable to fill stamp openings." on failure.
    */
    juce::Path fillOpenings (const juce::Path& path);

    //==============================================================================
    /**
        Grows (positive distance) or shrinks (negative distance) the filled area of a
        path by a disc of that radius: corners that turn towards the offset side get
        round joins, the others stay sharp. A distance of 0 gives the normalised
        outline. The result has non-zero winding.
        Throws std::runtime_error "Unable to combine sheet paths." on failure.
    */
    juce::Path offset (const juce::Path& path, double distance);

    /**
        The offset of normalised polygons (outlines positive, holes negative, as a
        union leaves them): each polygon's offset outline, built vertex by vertex,
        then united with the positive fill rule, which removes the loops and the
        material that vanished.
        Throws std::runtime_error "Unable to combine sheet paths." on failure.
    */
    PathsD offsetPolygons (const PathsD& polygons, double distance);

    //==============================================================================
    /**
        Splits polygons (united with the non-zero rule) into connected pieces: each
        piece is its outer outline followed by the holes directly inside it; islands
        in a hole are pieces of their own. Pieces are ordered by the area of their
        outer outline, largest first; holes play no part in the order. A union the
        engine cannot carry out gives no pieces.
    */
    std::vector<PathsD> components (const PathsD& polygons);

    /** The pieces of a polygon tree an operation has already united, in the order of components(). */
    std::vector<PathsD> piecesOf (const VeltraPolygonClipper::PolyTreeD& tree);

    /**
        The pieces of the union of subject and clip under the non-zero rule, in the order of
        components(): one operation where combine() and components() would take two.
        Throws std::runtime_error "Unable to combine sheet paths." on failure.
    */
    std::vector<PathsD> unitedPieces (const PathsD& subject, const PathsD& clip);

    /** The polygons of pieces one after another: the pieces' filled area, nothing united again. */
    PathsD polygonsOf (const std::vector<PathsD>& pieces);

    /** The pieces of a path's filled area, in the order of components(), each with non-zero winding. */
    std::vector<juce::Path> pieces (const juce::Path& path);

    /** The number of connected pieces of a path's filled area. */
    int pieceCount (const juce::Path& path);
}
