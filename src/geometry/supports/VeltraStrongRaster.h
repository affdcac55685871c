#pragma once

#include "geometry/supports/VeltraStrongRegions.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

/**
    What the bar search of the strong supports reads over and over, prepared once per solve:
    a weight on every region edge where much outline crowds it, a raster of material and
    detail, and one bucket grid per region over its edges.
*/
namespace VeltraSheetGeometry
{
    /** How far around an edge's midpoint the busy stage looks for outline, in millimetres. */
    constexpr double busyRadius = 3.0;

    /** The weight of an edge with outlineNearby millimetres of outline around it: 1 to 3. */
    float busyEdgeWeight (double outlineNearby) noexcept;

    /**
        Weighs every region edge by the outline of the material around its midpoint and sets
        every region's bounds to the box of its edges' start points (a box no point lies in for
        a region without edges).
    */
    void weighBusyEdges (std::vector<StrongRegion>& regions, const PathsD& material);

    //==============================================================================
    /** The longest raster side is about this many pixels... */
    constexpr double rasterLongestSide = 4000.0;
    /** ...and the raster never resolves more than this many pixels per millimetre. */
    constexpr double rasterMaxScale = 8.0;

    /**
        The sheet drawn as two one-byte planes: `solid` holds the material, `detail` the loose
        pieces and the small openings of the body. Owns its images and the read views the bar
        measures use; neither copied nor moved, since the views point into the images.
    */
    struct OccupancyRaster
    {
        OccupancyRaster() = default;
        OccupancyRaster (const OccupancyRaster&) = delete;
        OccupancyRaster& operator= (const OccupancyRaster&) = delete;

        juce::Image solid, detail;
        double scale = 1.0;                     // pixels per millimetre
        double originX = 0.0, originY = 0.0;    // the sheet point drawn at pixel (0, 0)
        int width = 1, height = 1;
        std::unique_ptr<juce::Image::BitmapData> solidView, detailView;

        /** The cell of a sheet point, truncated toward zero; false when it lies outside. */
        bool cellOf (double x, double y, int& column, int& row) const noexcept
        {
            const double c = (x - originX) * scale, r = (y - originY) * scale;

            // Beyond the raster in either direction; also keeps the conversion to int defined.
            if (! (c > -1.0 && r > -1.0 && c < (double) width && r < (double) height))
                return false;

            column = (int) c;
            row = (int) r;
            return true;
        }

        /** The byte of a plane at a cell inside the raster. */
        static juce::uint8 byteAt (const juce::Image::BitmapData& view, int column, int row) noexcept
        {
            return view.getLinePointer (row)[(size_t) column * (size_t) view.pixelStride];
        }

        /** Whether the point's cell lies inside and is not 0 on the plane. */
        bool occupied (const juce::Image::BitmapData& view, double x, double y) const noexcept
        {
            int column = 0, row = 0;
            return cellOf (x, y, column, row) && byteAt (view, column, row) != 0;
        }
    };

    /**
        Draws the material into `solid`, and the outer outlines of all pieces but the body plus
        the body's holes below smallHoleLimit into `detail`, at most 8 pixels per millimetre
        and about 4000 pixels along the longer side. Then creates the read views.
    */
    void buildOccupancyRaster (OccupancyRaster& raster, const PathsD& material,
                               const std::vector<PathsD>& pieces, double smallHoleLimit);

    //==============================================================================
    /** A bucket grid over one region's edges, holding edge indices. */
    struct RegionGrid
    {
        double cellSize = 4.0;
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        int columns = 1, rows = 1;
        std::vector<std::vector<std::int64_t>> cells;   // row-major
        std::vector<PointBounds> reach;                 // per cell: the whole extent of its edges

        size_t cellIndex (int column, int row) const noexcept               { return (size_t) (row * columns + column); }
        const std::vector<std::int64_t>& cell (int column, int row) const  { return cells[cellIndex (column, row)]; }
    };

    /** Region grids start at this cell size and double until they have at most 512 cells per axis. */
    constexpr double regionGridCellSize = 4.0;
    constexpr double maxRegionGridCells = 512.0;

    RegionGrid buildRegionGrid (const StrongRegion& region);

    /** One grid per region, in region order. */
    std::vector<RegionGrid> buildRegionGrids (const std::vector<StrongRegion>& regions);

    /** What the nearest-point search reads of a region grid's cells, made when a search first
        goes into the grid: most grids of a large sheet are never searched cell by cell. */
    struct RegionGridRuns
    {
        /** A few consecutive entries of a cell's list that follow one another along the outline,
            with their extent: a search passes over a whole run when its extent is too far. */
        struct Run
        {
            std::uint32_t first = 0, last = 0;          // entries [first, last) of the cell's list
            PointBounds reach;
        };

        std::vector<Run> runs;                          // every cell's runs, cell by cell
        std::vector<std::uint32_t> firstRun;            // per cell, then the total

        /** An entry's edge as the search reads it, worked out once. */
        struct Entry
        {
            double x0 = 0.0, y0 = 0.0, dx = 0.0, dy = 0.0;
            double lengthSquared = 0.0;
            double factor = 1.0;                        // the edge factor
        };

        std::vector<Entry> entries;                     // every cell's list, cell by cell
        std::vector<std::uint32_t> firstEntry;          // per cell, then the total

        /** Per cell, the rings around it that hold no edge (the chessboard distance to the
            nearest cell with edges): a search from there may start at that ring. Every cell
            of a grid without edges holds the number of rings past the grid's extent. */
        std::vector<std::int32_t> emptyRings;
    };

    /** The most entries of a cell's list that one run holds. */
    constexpr std::uint32_t maxRunLength = 8;

    /** The runs and entries of the grid of a region. */
    RegionGridRuns buildGridRuns (const RegionGrid& grid, const StrongRegion& region);

    /** Per cell of the grid, the chessboard distance to the nearest cell with edges; with
        none, max (columns, rows) + 1 everywhere. */
    std::vector<std::int32_t> emptyRingsOf (const RegionGrid& grid);
}
