/*
 * Finds strips of a given width that tie the separate pieces of a remaining shape together, routed
 * through the surrounding material. Both shapes are drawn into cell masks on one grid, material
 * cells are labelled by their depth from the edge, and a cheapest-path search spreads from the
 * largest piece to the others. The paths found are walked backwards, straightened, and turned into
 * squares and strips that are united into one outline. Grid, masks, depths and collected strokes
 * share one routing object, whose masks and depths must be filled before a stroke is added.
 */
#include "geometry/scene/VeltraSceneSimplify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace VeltraSceneSimplify
{
namespace
{
    // The raster stays bounded whatever the sheet's size.
    constexpr double maxCellsPerSide = 1200.0;
    // Small sheets are governed by this limit and large ones by the side limit: a 100 unit side
    // gets 4 cells per unit, while a 600 unit side is held to 1200 cells, or 2 per unit.
    constexpr double maxCellsPerUnit = 4.0;
    constexpr float diagonalStep = 1.4142135f;
    constexpr float edgeCostRise = 3.0f;        // a cell at the edge costs up to four times a deep one
    // Counts misses in a row, so a route that bends away and comes back into sight can still be
    // shortened without scanning the whole rest of it from each anchor.
    constexpr int maxFailedScans = 16;
    constexpr float minimumStripLength = 0.0001f;
    // A cell counts as inside from about half coverage of its 0 to 255 alpha range.
    constexpr std::uint8_t alphaInside = 128;

    int rowOf (const LinkGrid& grid, int cell)      { return cell / grid.columns; }
    int columnOf (const LinkGrid& grid, int cell)   { return cell % grid.columns; }

    /** Labels every material cell with its depth in cells from the material's edge, up to maxDepth. */
    std::vector<std::uint8_t> depthLabels (const LinkGrid& grid, const std::vector<std::uint8_t>& material, int maxDepth)
    {
        const auto columns = grid.columns, rows = grid.rows;
        const auto cellCount = (int) material.size();
        // Zero means both "no material" and "not labelled yet", which is why every later test
        // pairs it with the material mask.
        std::vector<std::uint8_t> depth (material.size(), 0);
        std::vector<int> layer;

        // Checks the index range only, not the column, so a step left from column 0 lands at the
        // end of the row above.
        auto inMaterial = [&] (int cell) { return cell >= 0 && cell < cellCount && material[(size_t) cell] != 0; };

        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < columns; ++c)
            {
                const auto cell = r * columns + c;

                if (! material[(size_t) cell])
                    continue;

                // The grid border tests come first and catch the cells whose left or right
                // neighbour would wrap into another row.
                const bool onEdge = c == 0 || r == 0 || r == rows - 1 || c == columns - 1
                                    || ! inMaterial (cell - 1) || ! inMaterial (cell + 1)
                                    || ! inMaterial (cell - columns) || ! inMaterial (cell + columns);
                if (onEdge)
                {
                    depth[(size_t) cell] = 1;
                    layer.push_back (cell);
                }
            }
        }

        // Grows inwards one layer at a time, so the first label a cell gets is its smallest.
        // Wrapped neighbours do no harm here, because material in the first and last columns
        // already carries depth 1.
        for (int level = 2; level <= maxDepth && ! layer.empty(); ++level)
        {
            std::vector<int> next;

            for (const auto cell : layer)
            {
                for (const auto neighbour : { cell - 1, cell + 1, cell - columns, cell + columns })
                {
                    if (inMaterial (neighbour) && depth[(size_t) neighbour] == 0)
                    {
                        depth[(size_t) neighbour] = (std::uint8_t) level;
                        next.push_back (neighbour);
                    }
                }
            }

            layer = std::move (next);
        }

        // Whatever the layers did not reach lies deeper than the limit and is capped to it. With
        // maxDepth 3, the cells across a strip 7 wide read 1, 2, 3, 3, 3, 2, 1.
        for (size_t i = 0; i < depth.size(); ++i)
            if (material[i] && depth[i] == 0)
                depth[i] = (std::uint8_t) maxDepth;

        return depth;
    }

    /** Numbers the 4-connected pieces of a mask row by row; -1 outside it. */
    std::vector<int> pieceIds (const LinkGrid& grid, const std::vector<std::uint8_t>& mask, std::vector<int>& sizes)
    {
        // Expects an empty sizes list, since each new id is the list's current length; afterwards
        // sizes[id] holds that piece's cell count.
        std::vector<int> ids (mask.size(), -1);
        std::vector<int> stack;

        for (int start = 0; start < (int) mask.size(); ++start)
        {
            if (! mask[(size_t) start] || ids[(size_t) start] >= 0)
                continue;

            const auto id = (int) sizes.size();
            sizes.push_back (0);
            ids[(size_t) start] = id;
            stack.push_back (start);

            // Flood fill with its own stack, so a large piece cannot exhaust the call stack. A
            // cell gets its id when it is pushed, not when it is popped, which keeps it from being
            // pushed twice.
            while (! stack.empty())
            {
                const auto cell = stack.back();
                stack.pop_back();
                ++sizes[(size_t) id];

                const auto r = rowOf (grid, cell), c = columnOf (grid, cell);
                const std::pair<int, int> steps[] = { { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 } };

                for (const auto& [dr, dc] : steps)
                {
                    const auto nr = r + dr, nc = c + dc;

                    if (nr < 0 || nc < 0 || nr >= grid.rows || nc >= grid.columns)
                        continue;

                    const auto next = nr * grid.columns + nc;

                    if (mask[(size_t) next] && ids[(size_t) next] < 0)
                    {
                        ids[(size_t) next] = id;
                        stack.push_back (next);
                    }
                }
            }
        }

        return ids;
    }
}

//==============================================================================
LinkGrid LinkGrid::over (juce::Rectangle<float> materialBounds)
{
    LinkGrid grid;
    grid.bounds = materialBounds;
    const auto w = (double) materialBounds.getWidth(), h = (double) materialBounds.getHeight();
    // One scale serves both axes, so cells stay square and the longer side decides the resolution.
    grid.scale = std::min (maxCellsPerSide / std::max (w, h), maxCellsPerUnit);
    // The two extra columns and rows, with the shift by one cell below, leave an empty rim around
    // the material. A 100 by 50 sheet at 4 cells per unit becomes 402 by 202 cells.
    grid.columns = (int) std::ceil (grid.scale * w) + 2;
    grid.rows = (int) std::ceil (grid.scale * h) + 2;
    grid.canvasToGrid = juce::AffineTransform::translation (-materialBounds.getX(), -materialBounds.getY())
                            .scaled ((float) grid.scale)
                            .translated (1.0f, 1.0f);
    return grid;
}

juce::Point<float> LinkGrid::cellCentre (int cell) const
{
    // Undoes the canvas-to-grid transform for the middle of a cell: plus half a cell, minus the
    // one-cell rim, gives the -0.5. At scale 4, column 1 lies 0.125 units right of the left bound.
    const auto c = cell % columns, r = cell / columns;
    return { (float) ((c - 0.5) / scale + bounds.getX()), (float) ((r - 0.5) / scale + bounds.getY()) };
}

void rasterizeMask (const LinkGrid& grid, const juce::Path& path, std::vector<std::uint8_t>& mask)
{
    // An empty path leaves the mask as it was, so the caller has to size and clear it beforehand.
    if (path.isEmpty())
        return;

    juce::Image cells (juce::Image::SingleChannel, grid.columns, grid.rows, true, juce::SoftwareImageType());

    {
        // The graphics context lives in its own block so that drawing has ended before the pixels
        // are read.
        juce::Graphics g (cells);
        g.setColour (juce::Colours::white);
        g.fillPath (path, grid.canvasToGrid);
    }

    mask.assign ((size_t) grid.columns * (size_t) grid.rows, 0);
    const juce::Image::BitmapData pixels (cells, juce::Image::BitmapData::readOnly);

    for (int r = 0; r < grid.rows; ++r)
    {
        const auto* line = pixels.getLinePointer (r);

        for (int c = 0; c < grid.columns; ++c)
            mask[(size_t) (r * grid.columns + c)] = line[c * pixels.pixelStride] >= alphaInside ? 1 : 0;
    }
}

void addLinkStrokes (LinkRouting& routing, const std::vector<int>& route)
{
    // Replaces the cell-by-cell route with as few long straight runs as a greedy scan finds, then
    // adds a square for each kept vertex and a strip for each run. A route of one cell yields just
    // a square.
    if (route.empty())
        return;

    const auto& grid = routing.grid;
    const auto n = (int) route.size();
    std::vector<int> vertices { route.front() };

    // A sample fails outside the material, or on a cell to be bridged that lies nearer the edge
    // than allowed. Cells of the remaining shape pass at any depth.
    auto sampleFails = [&] (int cell, std::uint8_t shallowest)
    {
        return ! routing.material[(size_t) cell] || (! routing.remaining[(size_t) cell] && routing.depth[(size_t) cell] < shallowest);
    };

    for (int anchor = 0; anchor < n - 1;)
    {
        const auto ar = rowOf (grid, route[(size_t) anchor]), ac = columnOf (grid, route[(size_t) anchor]);
        auto shallowest = (std::uint8_t) routing.maxDepth;
        int farthest = -1, failures = 0;

        // Goes on past a blocked cell because a later one may be visible again; the last clear
        // cell wins.
        for (int j = anchor + 1; j < n && failures < maxFailedScans; ++j)
        {
            const auto cell = route[(size_t) j];

            if (! routing.remaining[(size_t) cell])
                shallowest = std::min (shallowest, routing.depth[(size_t) cell]);

            const auto jr = rowOf (grid, cell), jc = columnOf (grid, cell);
            const auto d = std::max (std::abs (jr - ar), std::abs (jc - ac));
            bool clear = true;

            // Never straighter than the route itself dared: no sample shallower than its shallowest cut cell.
            for (int k = 1; k < 2 * d && clear; ++k)
            {
                // Samples lie half a cell apart along the longer axis, so the line does not skip a
                // cell in that direction. For a target 3 cells away, k runs from 1 to 5 in steps
                // of one sixth.
                const auto f = (double) k / (2.0 * d);
                const auto sr = (int) std::nearbyint (ar + f * (jr - ar));
                const auto sc = (int) std::nearbyint (ac + f * (jc - ac));
                clear = ! sampleFails (sr * grid.columns + sc, shallowest);
            }

            if (clear)
            {
                farthest = j;
                failures = 0;
            }
            else
            {
                ++failures;
            }
        }

        // Even the next cell can fail, as a diagonal's midpoint may round to a shallower
        // neighbour. Stepping there anyway keeps the route connected and the loop moving.
        anchor = farthest >= 0 ? farthest : anchor + 1;
        vertices.push_back (route[(size_t) anchor]);
    }

    const auto t = (float) routing.linkWidth;
    juce::Point<float> previous;

    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const auto centre = grid.cellCentre (vertices[i]);
        juce::Path square;
        // Strips end flat at their vertices, so these squares fill the notch where two of them
        // meet at an angle and carry the ends into the pieces.
        square.addRectangle (centre.x - 0.5f * t, centre.y - 0.5f * t, t, t);
        routing.strokes.push_back (std::move (square));

        // Vertices that practically coincide have no usable direction for a strip; the squares
        // already cover them.
        if (i > 0 && previous.getDistanceFrom (centre) >= minimumStripLength)
        {
            juce::Path strip;
            strip.addLineSegment ({ previous, centre }, t);
            routing.strokes.push_back (std::move (strip));
        }

        previous = centre;
    }
}

juce::Path connectingLinks (const juce::Path& remaining, const juce::Path& material,
                            const std::function<void()>& progress, double linkWidth)
{
    const auto bounds = material.getBounds();

    // A material without extent would leave the grid without a meaningful size.
    if (linkWidth <= 0.0 || std::max (bounds.getWidth(), bounds.getHeight()) <= 0.0f)
        return {};

    LinkRouting routing;
    routing.grid = LinkGrid::over (bounds);
    routing.linkWidth = linkWidth;
    const auto& grid = routing.grid;
    const auto cellCount = (size_t) grid.columns * (size_t) grid.rows;

    routing.remaining.assign (cellCount, 0);
    routing.material.assign (cellCount, 0);
    rasterizeMask (grid, remaining, routing.remaining);
    rasterizeMask (grid, material, routing.material);

    // Remaining cells always count as material, even where rounding in the two rasters disagrees,
    // so the search can enter every piece cell.
    for (size_t i = 0; i < cellCount; ++i)
        routing.material[i] |= routing.remaining[i];

    // Depth matters only up to about half the link width, where a centred strip clears the edge.
    // Width 2 at 4 cells per unit gives 1 + 4 = 5. The cap below keeps labels within one byte.
    routing.maxDepth = 1 + std::max (0, (int) std::ceil (0.5 * linkWidth * grid.scale));
    routing.maxDepth = std::min (routing.maxDepth, (int) std::numeric_limits<std::uint8_t>::max());
    routing.depth = depthLabels (grid, routing.material, routing.maxDepth);

    std::vector<int> sizes;
    const auto piece = pieceIds (grid, routing.remaining, sizes);
    const auto pieceCount = sizes.size();

    if (pieceCount < 2)
        return {};

    progress();

    // A joined piece is one a search started from; a reached piece is one a search has got to,
    // starts included. The attach cell is where a piece was first entered and stays -1 for starts.
    std::vector<bool> joined (pieceCount, false), reached (pieceCount, false);
    std::vector<int> attach (pieceCount, -1);
    std::vector<float> cost (cellCount, std::numeric_limits<float>::max());
    std::vector<int> predecessor (cellCount, -1);

    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    const auto R = (float) routing.maxDepth;

    // One round for each connected stretch of material that holds pieces. Costs are not reset,
    // because a piece still unreached lies in a stretch where no earlier round set any.
    for (;;)
    {
        int start = -1;

        for (size_t i = 0; i < pieceCount; ++i)
            if (! reached[i] && (start < 0 || sizes[i] > sizes[(size_t) start]))
                start = (int) i;

        if (start < 0)
            break;

        joined[(size_t) start] = reached[(size_t) start] = true;

        for (size_t cell = 0; cell < cellCount; ++cell)
        {
            if (piece[cell] == start)
            {
                cost[cell] = 0.0f;
                predecessor[cell] = -1;
                heap.push ({ 0.0f, (int) cell });
            }
        }

        while (! heap.empty())
        {
            const auto [c, p] = heap.top();
            heap.pop();

            // The queue cannot lower an entry in place, so outdated, dearer copies are dropped
            // here.
            if (c > cost[(size_t) p])
                continue;

            const auto id = piece[(size_t) p];

            if (id >= 0 && ! reached[(size_t) id])
            {
                reached[(size_t) id] = true;
                attach[(size_t) id] = p;
            }

            const auto pr = rowOf (grid, p), pc = columnOf (grid, p);

            for (int dr = -1; dr <= 1; ++dr)
            {
                for (int dc = -1; dc <= 1; ++dc)
                {
                    const auto qr = pr + dr, qc = pc + dc;

                    if ((dr == 0 && dc == 0) || qr < 0 || qc < 0 || qr >= grid.rows || qc >= grid.columns)
                        continue;

                    const auto q = qr * grid.columns + qc;

                    if (! routing.material[(size_t) q])
                        continue;

                    const bool diagonal = dr != 0 && dc != 0;

                    // No cutting corners across a gap in the material.
                    if (diagonal && (! routing.material[(size_t) (qr * grid.columns + pc)]
                                     || ! routing.material[(size_t) (pr * grid.columns + qc)]))
                        continue;

                    const auto step = diagonal ? diagonalStep : 1.0f;
                    // Crossing a remaining piece is free, so the search continues from its far
                    // side as if starting there. Elsewhere depth sets the price: with R = 5, a
                    // straight step costs 1 at depth 5 and 3.4 at depth 1.
                    const auto enter = routing.remaining[(size_t) q]
                                           ? 0.0f
                                           : step * ((R - (float) routing.depth[(size_t) q]) * edgeCostRise / R + 1.0f);

                    if (c + enter < cost[(size_t) q])
                    {
                        cost[(size_t) q] = c + enter;
                        predecessor[(size_t) q] = p;
                        heap.push ({ c + enter, q });
                    }
                }
            }
        }

        progress();
    }

    std::vector<std::uint8_t> seen (cellCount, 0);
    auto inStartPiece = [&] (int cell) { return piece[(size_t) cell] >= 0 && joined[(size_t) piece[(size_t) cell]]; };

    for (size_t id = 0; id < pieceCount; ++id)
    {
        if (attach[id] < 0)
            continue;

        std::vector<int> route;
        int previous = -1;

        // Walks from the attach cell back towards the start piece, collecting the cells of one gap
        // at a time. A piece cell a, gap cells g1 and g2 and start cell s become the single route
        // a, g1, g2, s.
        for (auto cell = attach[id]; cell >= 0; previous = cell, cell = predecessor[(size_t) cell])
        {
            if (inStartPiece (cell))
                break;

            if (routing.remaining[(size_t) cell])
            {
                // Another piece closes the current gap. The walk continues through that piece, as
                // a further gap may lie behind it.
                if (! route.empty())
                {
                    route.push_back (cell);
                    addLinkStrokes (routing, route);
                    route.clear();
                }

                continue;
            }

            // The piece cell before the gap belongs to the route, so that the strip overlaps the
            // piece it leaves.
            if (route.empty() && previous >= 0)
                route.push_back (previous);

            route.push_back (cell);

            // The way on from here was traced by an earlier route.
            if (seen[(size_t) cell])
                break;

            seen[(size_t) cell] = 1;
            const auto next = predecessor[(size_t) cell];

            if (next >= 0 && inStartPiece (next))
            {
                route.push_back (next);
                addLinkStrokes (routing, route);
                route.clear();
            }
        }

        // Still filled when the walk stopped at a cell already seen; that cell is its last vertex,
        // so the new strip ends on the earlier route.
        if (! route.empty())
            addLinkStrokes (routing, route);
    }

    progress();
    return routing.strokes.empty() ? juce::Path() : VeltraSheetGeometry::unite (routing.strokes, {});
}
}
