#pragma once

#include "geometry/VeltraSheetGeometry.h"
#include "geometry/VeltraSupportOptions.h"
#include "geometry/supports/VeltraPathContains.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

/**
    The first stages of the strong supports: the material is eroded so that it falls apart
    where it is thin, and every piece becomes one or more regions that later stages hold with
    bars. All pure; any thread may call them.
*/
namespace VeltraSheetGeometry
{
    class StrongTrace;

    /** An axis-aligned box; a point lies in it when x <= p.x < x + width, likewise in y. */
    struct StrongRect
    {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;

        bool contains (double px, double py) const noexcept
        {
            return x <= px && px < x + width && y <= py && py < y + height;
        }

        /** The box grown by d on every side; a size below zero becomes zero. */
        StrongRect grown (double d) const noexcept
        {
            return { x - d, y - d, std::max (width + 2.0 * d, 0.0), std::max (height + 2.0 * d, 0.0) };
        }
    };

    /** The point of the segment from (x0, y0) along (dx, dy) nearest to (px, py), given the
        segment's squared length; a zero-length segment is its start. */
    inline juce::Point<double> nearestAlong (double px, double py, double x0, double y0, double dx, double dy,
                                             double lengthSquared) noexcept
    {
        double t = 0.0;

        if (lengthSquared > 0.0)
            t = std::clamp (((px - x0) * dx + (py - y0) * dy) / lengthSquared, 0.0, 1.0);

        return { x0 + t * dx, y0 + t * dy };
    }

    /** The point of the segment (x0, y0)-(x1, y1) nearest to (px, py); a zero-length segment is its start. */
    inline juce::Point<double> nearestOnSegment (double px, double py, double x0, double y0, double x1, double y1) noexcept
    {
        const double dx = x1 - x0, dy = y1 - y0;
        return nearestAlong (px, py, x0, y0, dx, dy, dx * dx + dy * dy);
    }

    /** One straight piece of a region's outline. */
    struct RegionEdge
    {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        bool doubled = false;       // on a hole that bars should not lean on: bars ending here cost twice
        float weight = 1.0f;        // grows where much outline crowds the edge

        double length() const noexcept          { return std::hypot (x1 - x0, y1 - y0); }
        double midX() const noexcept            { return (x0 + x1) * 0.5; }
        double midY() const noexcept            { return (y0 + y1) * 0.5; }

        /** What a bar ending on the edge pays for it: its weight, twice over on a hole. */
        double factor() const noexcept          { return (doubled ? 2.0 : 1.0) * (double) weight; }
    };

    /** A solid part of the material that the bars hold as one. */
    struct StrongRegion
    {
        std::int64_t piece = 0;                     // the piece it belongs to
        double area = 0.0;                          // of the outer outline (piece or core) or fragment
        double netArea = 0.0;                       // holes subtracted
        std::vector<RegionEdge> edges;
        std::vector<std::int64_t> sampleEdges;      // ascending; their start points start bars
        StrongRect bounds;                          // of the edges' start points, once weighed
    };

    /** A bucket grid over the edges of a polygon list, for neighbourhood queries. */
    struct SegmentGrid
    {
        struct Segment
        {
            double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
            double length = 0.0;    // measured once: the busy weights ask for it many times over
        };

        double cellSize = 1.0;
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        int columns = 1, rows = 1;
        std::vector<std::vector<Segment>> cells;    // row-major

        const std::vector<Segment>& cell (int column, int row) const    { return cells[(size_t) (row * columns + column)]; }
    };

    /** The bounds of the points added to it; all zero while none is. */
    struct PointBounds
    {
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        bool any = false;

        void add (double x, double y) noexcept
        {
            minX = any ? std::min (minX, x) : x;    maxX = any ? std::max (maxX, x) : x;
            minY = any ? std::min (minY, y) : y;    maxY = any ? std::max (maxY, y) : y;
            any = true;
        }
    };

    /** The bounds of all points of a polygon list. */
    PointBounds boundsOfPoints (const PathsD& polygons) noexcept;

    /**
        Calls visit (cell index) for every cell of a row-major grid that the bounding block of
        the segment (x0, y0)-(x1, y1) covers.
    */
    template <typename Visit>
    void forEachCoveredCell (double x0, double y0, double x1, double y1,
                             double gridMinX, double gridMinY, double cellSize, int columns, Visit&& visit)
    {
        const int c0 = (int) ((std::min (x0, x1) - gridMinX) / cellSize);
        const int c1 = (int) ((std::max (x0, x1) - gridMinX) / cellSize);
        const int r0 = (int) ((std::min (y0, y1) - gridMinY) / cellSize);
        const int r1 = (int) ((std::max (y0, y1) - gridMinY) / cellSize);

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit ((size_t) r * (size_t) columns + (size_t) c);
    }

    /** Doubles cellSize until the bounds span at most maxCells cells per axis; returns the cell counts. */
    void fitGridCells (const PointBounds& bounds, double maxCells, double& cellSize, int& columns, int& rows) noexcept;

    /** Bucket grids are never finer than this many cells along either axis. */
    constexpr double maxSegmentGridCells = 1024.0;

    /**
        A grid of cells of the requested size (at least 0.01), doubled until it has at most 1024
        cells per axis; every edge is copied into each cell of its bounding block.
    */
    SegmentGrid buildSegmentGrid (const PathsD& polygons, double requestedCellSize);

    /** The first and last cell index of [centre - reach, centre + reach] on one axis of a grid. */
    struct CellSpan
    {
        int first = 0, last = -1;
        bool isEmpty() const noexcept       { return last < first; }
    };

    CellSpan cellSpan (double centre, double reach, double gridMin, double cellSize, int cellCount) noexcept;

    //==============================================================================
    /** Holes of the body below this area count as detail, not as openings to lean bars on. */
    constexpr double smallHoleArea = 2500.0;

    /** The erosion width of a bridge width: never below 0.1. */
    double erosionWidth (double bridgeWidth, const StrongOptions& options) noexcept;

    /**
        The material shrunk by half the erosion width on every side, split into pieces (largest
        first): thin parts vanish and wide parts fall apart at their narrow places.
        Throws std::runtime_error "Unable to combine sheet paths." when a boolean fails.
    */
    std::vector<PathsD> erodeMaterial (const PathsD& material, double erodeWidth);

    /** The erosion strokes its outlines in this many shares at most, each of this many points at least. */
    constexpr size_t erosionShareCount = 8;
    constexpr size_t erosionSharePoints = 256;

    /**
        The shares of the outlines the erosion strokes and unites one by one, as [first, last)
        ranges of outlines in order, each holding about the same number of points: none
        when there are no outlines.
    */
    std::vector<std::pair<size_t, size_t>> erosionShares (const PathsD& outlines);

    /** A piece's outline cut into region edges no longer than about step, with its polygon starts. */
    struct PieceEdges
    {
        std::vector<RegionEdge> edges;
        std::vector<size_t> polygonStarts;      // one per polygon, then the total
        double netArea = 0.0;
    };

    PieceEdges makePieceEdges (const PathsD& piece, std::int64_t pieceIndex, double step);

    /** The box of the start points of the edges; a box no point lies in when there are none. */
    StrongRect startPointBox (const std::vector<RegionEdge>& edges) noexcept;

    /** Every k-th edge index, k = max (1, edge count / 1000). */
    std::vector<std::int64_t> sampleEdgeStride (size_t edgeCount);

    /** Appends the whole piece as one region. */
    void addPieceRegion (std::vector<StrongRegion>& regions, const PathsD& piece, std::int64_t pieceIndex,
                         const PieceEdges& pieceEdges);

    /** What the parts stage leaves for the later stages. */
    struct StrongParts
    {
        std::vector<PathContains> pieceTests;   // inside tests of every piece, as its framework path answers them
        std::vector<StrongRegion> regions;      // region 0 holds the first edge of piece 0
    };

    /**
        Turns pieces and the fragments of the eroded material into regions: a piece is one
        region, or, where it falls apart at necks, one region per fragment, or, where thin
        members dominate it, a core plus the peninsulas that hang from it by one neck.
        Asks cancel before every piece and throws std::runtime_error "Cancelled" on yes.
        With a trace, writes the piece, fragment and peninsula lines.
    */
    StrongParts findStrongRegions (const std::vector<PathsD>& pieces, const std::vector<PathsD>& fragments,
                                   const StrongOptions& options, double bridgeWidth, double erodeWidth,
                                   const CancelCallback& cancel, const StrongTrace& trace);
}
