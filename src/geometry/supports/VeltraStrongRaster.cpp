/*
 * Prepares the data that a bar search reads many times over. weighBusyEdges writes weights into
 * the regions' edges, buildOccupancyRaster draws two byte planes and opens read views on them, and
 * buildRegionGrid sorts a region's edges into cells. buildGridRuns flattens such a grid into
 * arrays, with emptyRingsOf telling how far a search can skip. Grids hold indices into
 * region.edges, so the edges must keep their order while a grid is in use; runs hold copies, so a
 * later change to an edge or its factor leaves them stale.
 */
#include "geometry/supports/VeltraStrongRaster.h"

#include "foundation/KvParallelFor.h"

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double minRasterExtent = 1.0;

    /** Edges weighed in one go by one core. */
    constexpr size_t edgesPerStretch = 512;

    /** The outline of the material within busyRadius of (mx, my); a segment in several cells counts once per cell. */
    double outlineNear (const SegmentGrid& grid, double mx, double my)
    {
        // A shortcut: segment midpoints lie inside the grid's box, so a point farther out than
        // busyRadius can reach none. Without it cellSpan would clamp the point to border cells and
        // search them in vain.
        if (mx < grid.minX - busyRadius || my < grid.minY - busyRadius
             || mx > grid.maxX + busyRadius || my > grid.maxY + busyRadius)
            return 0.0;

        const auto columns = cellSpan (mx, busyRadius, grid.minX, grid.cellSize, grid.columns);
        const auto rows = cellSpan (my, busyRadius, grid.minY, grid.cellSize, grid.rows);
        double length = 0.0;

        for (int row = rows.first; row <= rows.last; ++row)
            for (int column = columns.first; column <= columns.last; ++column)
                for (const auto& s : grid.cell (column, row))
                {
                    // A segment counts with its full length or not at all, judged by its midpoint:
                    // one 10 mm long whose midpoint is 4 mm away adds nothing, even if an end lies
                    // closer.
                    const double dx = (s.x0 + s.x1) * 0.5 - mx, dy = (s.y0 + s.y1) * 0.5 - my;

                    if (dx * dx + dy * dy <= busyRadius * busyRadius)
                        length += s.length;
                }

        return length;
    }

    void fillPlane (juce::Image& plane, const PathsD& polygons, const juce::AffineTransform& transform)
    {
        juce::Graphics g (plane);
        g.setColour (juce::Colours::white);
        g.fillPath (toPath (polygons), transform);
    }
}

float busyEdgeWeight (double outlineNearby) noexcept
{
    // The weight stays 1 up to 7.2 mm of outline and reaches 3 near 41.5 mm. For 20 mm: 20 / 6 -
    // 1.2 = 2.13, times 0.35 is 0.75, so 1.75.
    const double v = 1.0 + 0.35 * (outlineNearby / 6.0 - 1.2);
    return (float) std::clamp (v, 1.0, 3.0);
}

void weighBusyEdges (std::vector<StrongRegion>& regions, const PathsD& material)
{
    const auto grid = buildSegmentGrid (material, busyRadius);

    // Every edge is weighed on its own: the edges go to the cores in stretches of a region,
    // so the frame's many edges are shared out too.
    struct Stretch
    {
        StrongRegion* region;
        size_t first, last;
    };

    std::vector<Stretch> stretches;

    // A region with 1200 edges gives the stretches 0 to 512, 512 to 1024 and 1024 to 1200; one
    // without edges gives none. The stretches point into regions, which must not grow until the
    // parallel loop is done.
    for (auto& region : regions)
        for (size_t first = 0; first < region.edges.size(); first += edgesPerStretch)
            stretches.push_back ({ &region, first, std::min (first + edgesPerStretch, region.edges.size()) });

    parallelFor ((int) stretches.size(), [&] (int k)
    {
        const auto& stretch = stretches[(size_t) k];

        for (auto i = stretch.first; i < stretch.last; ++i)
        {
            // Stretches do not overlap and the grid is only read, so the cores write weights
            // without a lock.
            auto& edge = stretch.region->edges[i];
            edge.weight = busyEdgeWeight (outlineNear (grid, edge.midX(), edge.midY()));
        }
    });

    for (auto& region : regions)
        region.bounds = startPointBox (region.edges);
}

//==============================================================================
void buildOccupancyRaster (OccupancyRaster& raster, const PathsD& material,
                           const std::vector<PathsD>& pieces, double smallHoleLimit)
{
    // The views point into the images replaced below, so on a rebuild they have to go first.
    raster.solidView.reset();
    raster.detailView.reset();

    const auto bounds = boundsOfPoints (material);
    const double minX = bounds.minX, minY = bounds.minY, maxX = bounds.maxX, maxY = bounds.maxY;

    const double extentX = std::max (maxX - minX, minRasterExtent);
    const double extentY = std::max (maxY - minY, minRasterExtent);

    // A 200 mm sheet would allow 20 pixels per millimetre and is held to 8, giving 1601 pixels; a
    // 1000 mm sheet gets 4 and 4001. The extra pixel gives a point on the far border a cell that
    // cellOf accepts.
    raster.scale = std::min (rasterLongestSide / std::max (extentX, extentY), rasterMaxScale);
    raster.width = (int) std::max (std::ceil (raster.scale * extentX), 0.0) + 1;
    raster.height = (int) std::max (std::ceil (raster.scale * extentY), 0.0) + 1;
    raster.originX = minX;
    raster.originY = minY;

    raster.solid = juce::Image (juce::Image::SingleChannel, raster.width, raster.height, true, juce::SoftwareImageType());
    raster.detail = juce::Image (juce::Image::SingleChannel, raster.width, raster.height, true, juce::SoftwareImageType());

    // Move first, then scale, as cellOf does; in the other order points and pixels would not
    // match.
    const auto transform = juce::AffineTransform::translation ((float) -raster.originX, (float) -raster.originY)
                               .scaled ((float) raster.scale);

    fillPlane (raster.solid, material, transform);

    // Loose pieces (holes and all) and the small openings of the body. Their outlines wind
    // both ways, so the two kinds are filled apart: together, an island in a small opening
    // would cancel out and read as empty.
    PathsD loosePieces, smallOpenings;

    for (size_t p = 1; p < pieces.size(); ++p)
        if (! pieces[p].empty())
            loosePieces.push_back (pieces[p].front());

    if (! pieces.empty())
        for (size_t k = 1; k < pieces.front().size(); ++k)
            if (std::abs (area (pieces.front()[k])) < smallHoleLimit)
                smallOpenings.push_back (pieces.front()[k]);

    fillPlane (raster.detail, loosePieces, transform);
    fillPlane (raster.detail, smallOpenings, transform);

    raster.solidView = std::make_unique<juce::Image::BitmapData> (raster.solid, juce::Image::BitmapData::readOnly);
    raster.detailView = std::make_unique<juce::Image::BitmapData> (raster.detail, juce::Image::BitmapData::readOnly);
}

//==============================================================================
RegionGrid buildRegionGrid (const StrongRegion& region)
{
    RegionGrid grid;
    grid.cellSize = regionGridCellSize;

    PointBounds bounds;
    for (const auto& e : region.edges)
    {
        bounds.add (e.x0, e.y0);
        bounds.add (e.x1, e.y1);
    }

    grid.minX = bounds.minX;    grid.minY = bounds.minY;
    grid.maxX = bounds.maxX;    grid.maxY = bounds.maxY;
    // An extent of 3000 mm needs 750 cells of 4 mm, over the limit, so the cells become 8 mm and
    // there are 376 columns.
    fitGridCells (bounds, maxRegionGridCells, grid.cellSize, grid.columns, grid.rows);
    grid.cells.assign ((size_t) grid.columns * (size_t) grid.rows, {});
    grid.reach.assign (grid.cells.size(), {});

    for (size_t k = 0; k < region.edges.size(); ++k)
    {
        // Indices are entered in ascending order, which lets buildGridRuns spot neighbours along
        // the outline by a difference of 1.
        const auto& e = region.edges[k];
        forEachCoveredCell (e.x0, e.y0, e.x1, e.y1, grid.minX, grid.minY, grid.cellSize, grid.columns,
                            [&] (size_t cell)
                            {
                                grid.cells[cell].push_back ((std::int64_t) k);
                                grid.reach[cell].add (e.x0, e.y0);
                                grid.reach[cell].add (e.x1, e.y1);
                            });
    }

    return grid;
}

std::vector<RegionGrid> buildRegionGrids (const std::vector<StrongRegion>& regions)
{
    std::vector<RegionGrid> grids;
    grids.reserve (regions.size());

    for (const auto& region : regions)
        grids.push_back (buildRegionGrid (region));

    return grids;
}

RegionGridRuns buildGridRuns (const RegionGrid& grid, const StrongRegion& region)
{
    RegionGridRuns runs;
    size_t entryCount = 0;
    for (const auto& list : grid.cells)
        entryCount += list.size();

    runs.firstRun.reserve (grid.cells.size() + 1);
    runs.firstEntry.reserve (grid.cells.size() + 1);
    runs.entries.reserve (entryCount);

    // A run ends where the outline leaves the cell (the next entry is not the next edge).
    for (const auto& list : grid.cells)
    {
        // A run counts its entries from the start of its cell's list, so the cell's firstEntry
        // must be added to find them in entries.
        runs.firstRun.push_back ((std::uint32_t) runs.runs.size());
        runs.firstEntry.push_back ((std::uint32_t) runs.entries.size());

        for (std::uint32_t i = 0; i < (std::uint32_t) list.size(); ++i)
        {
            // The list 4, 5, 6, 9 gives the runs [0, 3) and [3, 4); twenty edges in a row give
            // runs of 8, 8 and 4. The test for i == 0 comes first: it starts a new run for the
            // cell and guards list[i - 1].
            if (i == 0 || list[i] != list[i - 1] + 1 || i - runs.runs.back().first >= maxRunLength)
                runs.runs.push_back ({ i, i, {} });

            auto& run = runs.runs.back();
            const auto& e = region.edges[(size_t) list[i]];
            run.last = i + 1;
            run.reach.add (e.x0, e.y0);
            run.reach.add (e.x1, e.y1);

            const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
            runs.entries.push_back ({ e.x0, e.y0, dx, dy, dx * dx + dy * dy, e.factor() });
        }
    }

    // The closing totals let cell c read its range as firstRun[c] to firstRun[c + 1], the last
    // cell included; an empty cell has equal bounds.
    runs.firstRun.push_back ((std::uint32_t) runs.runs.size());
    runs.firstEntry.push_back ((std::uint32_t) runs.entries.size());
    runs.emptyRings = emptyRingsOf (grid);
    return runs;
}

std::vector<std::int32_t> emptyRingsOf (const RegionGrid& grid)
{
    const int columns = grid.columns, rows = grid.rows;
    const std::int32_t none = std::max (columns, rows) + 1;
    std::vector<std::int32_t> d (grid.cells.size(), none);

    for (size_t c = 0; c < grid.cells.size(); ++c)
        if (! grid.cells[c].empty())
            d[c] = 0;

    auto at = [&] (int x, int y) -> std::int32_t&   { return d[grid.cellIndex (x, y)]; };

    // The two passes of the chessboard distance transform: the neighbours before a cell in
    // row order, then those after it in reverse order.
    auto relax = [&] (int x, int y, int nx, int ny)
    {
        // The cap at none - 1 keeps an unreached neighbour from passing on more than none.
        if (nx >= 0 && nx < columns && ny >= 0 && ny < rows)
            at (x, y) = std::min (at (x, y), std::min (at (nx, ny), none - 1) + 1);
    };

    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            relax (x, y, x - 1, y);
            relax (x, y, x - 1, y - 1);
            relax (x, y, x, y - 1);
            relax (x, y, x + 1, y - 1);
        }

    // Needs the first pass done. In one row of four cells with edges in the third, the first pass
    // gives 5, 5, 0, 1 and this one 2, 1, 0, 1.
    for (int y = rows - 1; y >= 0; --y)
        for (int x = columns - 1; x >= 0; --x)
        {
            relax (x, y, x + 1, y);
            relax (x, y, x + 1, y + 1);
            relax (x, y, x, y + 1);
            relax (x, y, x - 1, y + 1);
        }

    return d;
}
}
