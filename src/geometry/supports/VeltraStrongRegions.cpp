/*
 * Splits the pieces of a sheet into regions: lists of short outline edges with a sample of them to
 * start bars from. erodeMaterial cuts a band along the outlines out of the material, which can
 * fall apart at narrow places. findStrongRegions takes such fragments, sorts them by piece and
 * gives an outline edge to the one fragment near it; an edge near none or several is a neck. From
 * these owners it decides whether a piece stays whole, falls into its fragments or keeps a core
 * with peninsulas set apart. Both steps need the same erosion width.
 */
#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/VeltraPieceJoining.h"
#include "foundation/KvParallelFor.h"

#include <limits>

namespace VeltraSheetGeometry
{
namespace
{
    // Keeps cell sizes above zero: fitGridCells divides by the size and could never enlarge a zero
    // by doubling.
    constexpr double minGridCell = 0.01;
    constexpr double materialSimplifyEpsilon = 0.02;
    constexpr double minEdgeStep = 0.5;
    // A side that needs more gets longer edges instead: 300 mm at a step of 0.5 mm would take 600,
    // so it becomes 256 edges of about 1.17 mm.
    constexpr int maxEdgesPerSide = 256;
    constexpr double ownerReachMargin = 0.15;
    constexpr double busyShare = 0.25;
    constexpr size_t samplesPerRegion = 1000;

    constexpr int noOwner = -1;         // no fragment reaches the edge
    constexpr int sharedOwner = -2;     // two or more fragments reach it: a neck

    double perimeter (const PathD& polygon) noexcept
    {
        double sum = 0.0;

        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            sum += std::hypot (b.x - a.x, b.y - a.y);
        }

        return sum;
    }

    /** Whether the segment passes within reach of m. */
    bool segmentNear (const SegmentGrid::Segment& s, double mx, double my, double reach) noexcept
    {
        const auto q = nearestOnSegment (mx, my, s.x0, s.y0, s.x1, s.y1);
        const double nx = q.x - mx, ny = q.y - my;
        return reach * reach >= nx * nx + ny * ny;
    }

    /** Whether some segment of the fragment's grid passes within reach of m. */
    bool fragmentReaches (const SegmentGrid& grid, double mx, double my, double reach)
    {
        // The fragment's outline does not leave its box, so a point outside the box grown by reach
        // cannot be near it. Distances are taken to the outline, not the area: a point deep inside
        // the fragment is not reached either.
        if (mx < grid.minX - reach || mx > grid.maxX + reach || my < grid.minY - reach || my > grid.maxY + reach)
            return false;

        const auto columns = cellSpan (mx, reach, grid.minX, grid.cellSize, grid.columns);
        const auto rows = cellSpan (my, reach, grid.minY, grid.cellSize, grid.rows);

        if (columns.isEmpty() || rows.isEmpty())
            return false;

        for (int row = rows.first; row <= rows.last; ++row)
            for (int column = columns.first; column <= columns.last; ++column)
                for (const auto& segment : grid.cell (column, row))
                    if (segmentNear (segment, mx, my, reach))
                        return true;

        return false;
    }

    /** A fragment of the piece being analysed. */
    struct Fragment
    {
        StrongRegion region;
        SegmentGrid grid;
        bool thin = false;
        // Counted in busy pieces only; a peninsula needs exactly 1.
        int joins = 0;
    };

    /**
        The fragments whose grids, grown by reach, may hold a point: a lace piece falls apart
        into thousands of fragments, and each edge should only look at the few around it.
    */
    class FragmentIndex
    {
    public:
        FragmentIndex (const std::vector<Fragment>& fragments, double reach)
        {
            for (const auto& f : fragments)
            {
                bounds.add (f.grid.minX - reach, f.grid.minY - reach);
                bounds.add (f.grid.maxX + reach, f.grid.maxY + reach);
            }

            const double extent = std::max (bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
            cellSize = std::max (extent / fragmentCellsPerAxis, minGridCell);
            fitGridCells (bounds, fragmentCellsPerAxis, cellSize, columns, rows);
            cells.assign ((size_t) columns * (size_t) rows, {});

            // Ascending fragment order within every cell.
            for (size_t d = 0; d < fragments.size(); ++d)
            {
                const auto& g = fragments[d].grid;
                // Corners are shifted to the index's own origin, hence 0, 0, so cells are numbered
                // as in fragmentsAround. The whole box between the corners has to be entered, not
                // just a line, or edges in it would miss the fragment.
                forEachCoveredCell (g.minX - reach - bounds.minX, g.minY - reach - bounds.minY,
                                    g.maxX + reach - bounds.minX, g.maxY + reach - bounds.minY,
                                    0.0, 0.0, cellSize, columns, [&] (size_t cell) { cells[cell].push_back (d); });
            }
        }

        const std::vector<size_t>& fragmentsAround (double x, double y) const
        {
            // Floor instead of a cast: -0.5 would truncate to cell 0. The range is checked on
            // doubles, before the conversion, so a far point cannot overflow. The answer is a list
            // of candidates; fragmentReaches makes the final test.
            const double c = std::floor ((x - bounds.minX) / cellSize), r = std::floor ((y - bounds.minY) / cellSize);

            if (c < 0.0 || r < 0.0 || c >= (double) columns || r >= (double) rows)
                return none;

            return cells[(size_t) r * (size_t) columns + (size_t) c];
        }

    private:
        static constexpr double fragmentCellsPerAxis = 256.0;

        PointBounds bounds;
        double cellSize = 1.0;
        int columns = 1, rows = 1;
        std::vector<std::vector<size_t>> cells;
        std::vector<size_t> none;
    };

    /** Which pieces the fragments lie in, by their first point; crumbs and strays are dropped. */
    std::vector<std::vector<size_t>> assignFragments (const std::vector<PathsD>& fragments,
                                                      const std::vector<PathContains>& pieceTests,
                                                      double erodeWidth)
    {
        std::vector<std::vector<size_t>> assigned (pieceTests.size());

        for (size_t f = 0; f < fragments.size(); ++f)
        {
            const auto& fragment = fragments[f];

            // With an erosion width of 1.5 mm, fragments below 2.25 square millimetres are
            // dropped. The area is signed by winding, hence the absolute value. Past this test
            // front() exists and has points, which findStrongRegions relies on.
            if (fragment.empty() || fragment.front().empty()
                 || std::abs (area (fragment.front())) < erodeWidth * erodeWidth)
                continue;

            const juce::Point<float> first ((float) fragment.front().front().x, (float) fragment.front().front().y);

            // Later pieces are the smaller ones, so an island is found before the piece around it.
            for (size_t p = pieceTests.size(); p-- > 0;)
            {
                if (pieceTests[p].contains (first))
                {
                    assigned[p].push_back (f);
                    break;
                }
            }
        }

        return assigned;
    }

    /** Appends the kept fragments as regions, sampling away from the necks where it can. */
    void addFragmentRegions (std::vector<StrongRegion>& regions, std::vector<Fragment>& kept,
                             std::vector<juce::Point<double>>& neckPoints, double bridgeWidth)
    {
        // nearNeck searches by x, so the points must be sorted first. This reorders the caller's
        // list.
        std::sort (neckPoints.begin(), neckPoints.end(), [] (auto a, auto b) { return a.x < b.x; });
        const double clearance = 2.0 * bridgeWidth;

        auto nearNeck = [&] (double x, double y)
        {
            // Looks at the necks in a strip from x - clearance to x + clearance: with a 1.5 mm
            // bridge, 3 mm to either side. The binary search finds the first, and the loop stops
            // at the first one past the strip.
            auto it = std::lower_bound (neckPoints.begin(), neckPoints.end(), x - clearance,
                                        [] (const juce::Point<double>& p, double v) { return p.x < v; });

            for (; it != neckPoints.end() && it->x <= x + clearance; ++it)
                if (std::hypot (it->x - x, it->y - y) < clearance)
                    return true;

            return false;
        };

        for (auto& fragment : kept)
        {
            auto& region = fragment.region;

            if (region.edges.empty())
                continue;

            const auto stride = sampleEdgeStride (region.edges.size());

            for (auto j : stride)
                if (! nearNeck (region.edges[(size_t) j].x0, region.edges[(size_t) j].y0))
                    region.sampleEdges.push_back (j);

            // A fragment that touches necks everywhere still needs somewhere to start bars.
            if (region.sampleEdges.empty())
                region.sampleEdges = stride;

            regions.push_back (std::move (region));
        }
    }
}

//==============================================================================
CellSpan cellSpan (double centre, double reach, double gridMin, double cellSize, int cellCount) noexcept
{
    // Centre 10, reach 3, cells of 4 mm from 0: floor (7 / 4) = 1 to floor (13 / 4) = 3. Clamping
    // comes before the conversion to int, so far values cannot overflow. A point off the grid gets
    // border cells, not an empty span, so callers check the box themselves.
    const double first = std::floor ((centre - reach - gridMin) / cellSize);
    const double last = std::floor ((centre + reach - gridMin) / cellSize);
    const double top = (double) cellCount - 1.0;

    // Without cells the clamp below would have its upper limit under its lower one, which
    // std::clamp does not allow.
    if (top < 0.0)
        return {};

    return { (int) std::clamp (first, 0.0, top), (int) std::clamp (last, 0.0, top) };
}

PointBounds boundsOfPoints (const PathsD& polygons) noexcept
{
    PointBounds bounds;

    for (const auto& polygon : polygons)
        for (const auto& p : polygon)
            bounds.add (p.x, p.y);

    return bounds;
}

void fitGridCells (const PointBounds& bounds, double maxCells, double& cellSize, int& columns, int& rows) noexcept
{
    // The size handed in is a wish and comes back doubled as often as needed: 5000 mm in cells of
    // 3 mm with a limit of 512 goes to 6 and then 12. It must be above zero.
    while ((bounds.maxX - bounds.minX) / cellSize > maxCells || (bounds.maxY - bounds.minY) / cellSize > maxCells)
        cellSize *= 2.0;

    // The extra cell takes points exactly on the far border: 512 mm in 1 mm cells puts maxX at
    // index 512, so there are 513 columns.
    columns = (int) ((bounds.maxX - bounds.minX) / cellSize) + 1;
    rows = (int) ((bounds.maxY - bounds.minY) / cellSize) + 1;
}

SegmentGrid buildSegmentGrid (const PathsD& polygons, double requestedCellSize)
{
    SegmentGrid grid;
    grid.cellSize = std::max (requestedCellSize, minGridCell);

    const auto bounds = boundsOfPoints (polygons);
    grid.minX = bounds.minX;    grid.minY = bounds.minY;
    grid.maxX = bounds.maxX;    grid.maxY = bounds.maxY;
    fitGridCells (bounds, maxSegmentGridCells, grid.cellSize, grid.columns, grid.rows);
    grid.cells.assign ((size_t) grid.columns * (size_t) grid.rows, {});

    for (const auto& polygon : polygons)
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            // The segment is copied into the cells it covers, so the grid does not need the
            // polygons afterwards, and a search over several cells can meet it more than once.
            const SegmentGrid::Segment segment { a.x, a.y, b.x, b.y, std::hypot (b.x - a.x, b.y - a.y) };
            forEachCoveredCell (a.x, a.y, b.x, b.y, grid.minX, grid.minY, grid.cellSize, grid.columns,
                                [&] (size_t cell) { grid.cells[cell].push_back (segment); });
        }

    return grid;
}

StrongRect startPointBox (const std::vector<RegionEdge>& edges) noexcept
{
    // Without edges the box holds no point: the corner is huge and the size negative.
    if (edges.empty())
        return { std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                 -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    // Ends are left out: along a closed outline an edge's end is the next one's start. A
    // fragment's last edge before a neck may stick out of the box by up to its own length.
    PointBounds bounds;
    for (const auto& e : edges)
        bounds.add (e.x0, e.y0);

    return { bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY };
}

//==============================================================================
double erosionWidth (double bridgeWidth, const StrongOptions& options) noexcept
{
    return std::max (bridgeWidth * options.widthFactor, 0.1);
}

std::vector<PathsD> erodeMaterial (const PathsD& material, double erodeWidth)
{
    // Simplified outlines serve the stroke alone; the band is taken from the unsimplified material
    // below.
    const auto simplified = VeltraPolygonClipper::simplifyPaths (material, materialSimplifyEpsilon, true);

    // The stroke of a traced outline crosses itself at nearly every corner, and uniting it is
    // most of the erosion: shares of the outlines are stroked and united on all cores, and the
    // difference takes the shares' bands together, which under the non-zero rule cover what
    // one united band covers. The shares depend on the outlines alone, never on the cores.
    const auto shares = erosionShares (simplified);
    std::vector<PathsD> bands (shares.size());

    parallelFor ((int) shares.size(), [&] (int k)
    {
        const auto [first, last] = shares[(size_t) k];
        const PathsD share (simplified.begin() + (std::ptrdiff_t) first, simplified.begin() + (std::ptrdiff_t) last);
        bands[(size_t) k] = strokeBand (share, erodeWidth, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    });

    PathsD band;

    for (auto& each : bands)
        append (band, each);

    // Even-odd would read a spot under two overlapping bands as uncovered and leave material
    // there.
    return components (combine (ClipType::Difference, material, band, FillRule::NonZero));
}

std::vector<std::pair<size_t, size_t>> erosionShares (const PathsD& outlines)
{
    size_t total = 0;

    for (const auto& outline : outlines)
        total += outline.size();

    // Rounded up: 1000 points in 16 shares would make 63 a share. The lower limit gives a small
    // sheet fewer shares.
    const auto perShare = std::max (erosionSharePoints, (total + erosionShareCount - 1) / erosionShareCount);
    std::vector<std::pair<size_t, size_t>> shares;
    size_t first = 0, points = 0;

    for (size_t i = 0; i < outlines.size(); ++i)
    {
        points += outlines[i].size();

        // Outlines stay whole, so a share can exceed perShare: with 100 a share, outlines of 60,
        // 70 and 30 points give [0, 2) with 130 and [2, 3) with 30. The last outline closes its
        // share whatever its size, or it would be lost.
        if (points >= perShare || i + 1 == outlines.size())
        {
            shares.emplace_back (first, i + 1);
            first = i + 1;
            points = 0;
        }
    }

    return shares;
}

PieceEdges makePieceEdges (const PathsD& piece, std::int64_t pieceIndex, double step)
{
    PieceEdges result;
    double signedSum = 0.0;

    for (size_t k = 0; k < piece.size(); ++k)
    {
        const auto& polygon = piece[k];
        const double polygonArea = area (polygon);
        // Holes wind against the outline and so subtract: an outline of 100 and a hole of -10
        // leave a netArea of 90. The sign of the total depends on the winding, hence the absolute
        // value at the end.
        signedSum += polygonArea;

        // Bars should not lean on the holes of loose pieces, nor on the small openings of the body.
        const bool doubled = k > 0 && (pieceIndex != 0 || std::abs (polygonArea) < smallHoleArea);
        result.polygonStarts.push_back (result.edges.size());

        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            // A side of 2.2 mm at a step of 0.5 mm gives ceil (4.4) = 5 edges of 0.44 mm. Two
            // equal points still give one edge, of length zero.
            const double n = std::min (std::max (std::ceil (std::hypot (b.x - a.x, b.y - a.y) / step), 1.0),
                                       (double) maxEdgesPerSide);
            const int count = (int) n;

            for (int j = 0; j < count; ++j)
            {
                // Worked out from j, not summed up, so within a side the end of one edge is
                // exactly the start of the next.
                const double t0 = (double) j / n, t1 = (double) (j + 1) / n;
                result.edges.push_back ({ a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y),
                                          a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y), doubled, 1.0f });
            }
        }
    }

    // The closing entry lets polygon k read its edges as polygonStarts[k] to polygonStarts[k + 1],
    // the last polygon included.
    result.polygonStarts.push_back (result.edges.size());
    result.netArea = std::abs (signedSum);
    return result;
}

std::vector<std::int64_t> sampleEdgeStride (size_t edgeCount)
{
    // Whole-number division: 2500 edges give a step of 2 and 1250 samples, 1999 give a step of 1
    // and 1999 samples. A region thus has fewer than 2000 samples, and one with edges has at least
    // the first.
    const size_t k = std::max<size_t> (1, edgeCount / samplesPerRegion);
    std::vector<std::int64_t> indices;

    for (size_t j = 0; j < edgeCount; j += k)
        indices.push_back ((std::int64_t) j);

    return indices;
}

void addPieceRegion (std::vector<StrongRegion>& regions, const PathsD& piece, std::int64_t pieceIndex,
                     const PieceEdges& pieceEdges)
{
    StrongRegion region;
    region.piece = pieceIndex;
    region.area = piece.empty() ? 0.0 : std::abs (area (piece.front()));
    region.netArea = pieceEdges.netArea;
    region.edges = pieceEdges.edges;
    region.sampleEdges = sampleEdgeStride (region.edges.size());
    regions.push_back (std::move (region));
}

//==============================================================================
StrongParts findStrongRegions (const std::vector<PathsD>& pieces, const std::vector<PathsD>& fragments,
                               const StrongOptions& options, double bridgeWidth, double erodeWidth,
                               const CancelCallback& cancel, const StrongTrace& trace)
{
    StrongParts parts;

    parts.pieceTests.reserve (pieces.size());
    for (const auto& piece : pieces)
        parts.pieceTests.emplace_back (piece);

    const auto assigned = assignFragments (fragments, parts.pieceTests, erodeWidth);
    const double step = std::max (bridgeWidth * 0.5, minEdgeStep);
    // The band takes about half its width from the inside of an outline, so a fragment starts
    // about that far from its edges. The margin leaves room for deviations such as those of the
    // simplified outline; an erosion width of 2 mm gives 1.15 mm.
    const double reach = erodeWidth * 0.5 + ownerReachMargin;

    for (size_t p = 0; p < pieces.size(); ++p)
    {
        throwIfCancelled (cancel);

        const auto& piece = pieces[p];
        const auto pieceIndex = (std::int64_t) p;
        const auto pieceEdges = makePieceEdges (piece, pieceIndex, step);
        const auto& mine = assigned[p];

        if (mine.size() < 2)
        {
            addPieceRegion (parts.regions, piece, pieceIndex, pieceEdges);
            continue;
        }

        std::vector<Fragment> fragmentsOfPiece (mine.size());

        for (size_t f = 0; f < mine.size(); ++f)
        {
            const auto& polygons = fragments[mine[f]];
            auto& fragment = fragmentsOfPiece[f];
            fragment.grid = buildSegmentGrid (polygons, erodeWidth);
            fragment.region.piece = pieceIndex;
            // The thin test below needs the area set first. A strip of 10 by 1 mm with an erosion
            // width of 2 mm: 1 * 22 > 2 * 10, so it is thin.
            fragment.region.area = fragment.region.netArea = std::abs (area (polygons.front()));

            // Thin when its mean width 2A/P is below half the erosion width.
            fragment.thin = erodeWidth * 0.5 * perimeter (polygons.front()) > 2.0 * fragment.region.area;
        }

        const FragmentIndex nearby (fragmentsOfPiece, reach);

        // Each edge belongs to the one fragment that reaches it; edges reached by none or by
        // several are necks.
        const auto& edges = pieceEdges.edges;
        std::vector<int> owners (edges.size(), noOwner);
        std::vector<juce::Point<double>> neckPoints;
        double outlineLength = 0.0, neckLength = 0.0, thinLength = 0.0;

        for (size_t e = 0; e < edges.size(); ++e)
        {
            const auto& edge = edges[e];
            const double mx = edge.midX(), my = edge.midY();
            int owner = noOwner;

            // d is a position in fragmentsOfPiece, not in fragments. A second fragment within
            // reach settles that the edge is a neck, so the search stops there.
            for (auto d : nearby.fragmentsAround (mx, my))
            {
                if (! fragmentReaches (fragmentsOfPiece[d].grid, mx, my, reach))
                    continue;

                if (owner != noOwner)
                {
                    owner = sharedOwner;
                    break;
                }

                owner = (int) d;
            }

            owners[e] = owner;
            const double length = edge.length();
            outlineLength += length;

            if (owner >= 0)
            {
                auto& fragment = fragmentsOfPiece[(size_t) owner];
                fragment.region.edges.push_back (edge);

                if (fragment.thin)
                    thinLength += length;
            }
            else
            {
                neckPoints.push_back ({ mx, my });
                neckLength += length;
            }
        }

        // The first edge, on the outer outline, stands for the frame. It may be a neck, so the
        // uses below test for a value of 0 or more.
        const int frameOwner = owners.empty() ? noOwner : owners.front();

        if (trace.on())
            trace.write (pieceLine (pieceIndex, (int) mine.size(), neckLength, thinLength, outlineLength, frameOwner));

        // Outline 100 mm, thin 15 mm, necks 12 mm: 27 > 25, so the piece is busy and does not
        // simply fall into its fragments.
        const bool busy = thinLength + neckLength > busyShare * outlineLength;

        if (busy)
        {
            // A fragment's joins: how often it takes over the outline from another fragment.
            for (size_t k = 0; k + 1 < pieceEdges.polygonStarts.size(); ++k)
            {
                const size_t begin = pieceEdges.polygonStarts[k], end = pieceEdges.polygonStarts[k + 1];
                int current = noOwner;

                // The outline is a ring, so the count starts with the owner at its end, passing
                // over necks. Owners 0, 0, neck, 1, 1, neck start with 1: edge 0 gives fragment 0
                // a join and edge 3 gives one to fragment 1. Starting from the first owner would
                // miss the first of these.
                for (size_t e = end; e-- > begin;)
                    if (owners[e] >= 0) { current = owners[e]; break; }

                if (current < 0)
                    continue;

                const bool changes = std::any_of (owners.begin() + (std::ptrdiff_t) begin, owners.begin() + (std::ptrdiff_t) end,
                                                  [current] (int o) { return o >= 0 && o != current; });
                if (! changes)
                    continue;

                for (size_t e = begin; e < end; ++e)
                {
                    if (owners[e] >= 0 && owners[e] != current)
                    {
                        ++fragmentsOfPiece[(size_t) owners[e]].joins;
                        current = owners[e];
                    }
                }
            }

            if (trace.on())
                for (size_t f = 0; f < fragmentsOfPiece.size(); ++f)
                    trace.write ("  piece " + juce::String (pieceIndex) + " fragment " + juce::String ((int) f)
                                 + " area " + plainNumber (fragmentsOfPiece[f].region.area)
                                 + " edges " + juce::String ((juce::int64) fragmentsOfPiece[f].region.edges.size())
                                 + " joins " + juce::String (fragmentsOfPiece[f].joins));

            // The anchor holds the rest: the frame's fragment on the body, else the largest.
            size_t anchor = 0;

            if (p == 0 && frameOwner >= 0)
                anchor = (size_t) frameOwner;
            else
                for (size_t f = 1; f < fragmentsOfPiece.size(); ++f)
                    if (fragmentsOfPiece[f].region.area > fragmentsOfPiece[anchor].region.area)
                        anchor = f;

            // A peninsula hangs by one neck and is wide enough to hold on its own.
            std::vector<bool> peninsula (fragmentsOfPiece.size(), false);

            for (size_t f = 0; f < fragmentsOfPiece.size(); ++f)
            {
                const auto& fragment = fragmentsOfPiece[f];

                // joins adds up over the outline and the holes of the piece. With more than 1 a
                // fragment is held in several places; with 0 the outline does not pass to it from
                // another fragment. Both stay with the core.
                if (f == anchor || fragment.joins != 1 || fragment.region.edges.empty())
                    continue;

                const auto box = startPointBox (fragment.region.edges);
                const double span = std::max (box.width, box.height);

                if (options.minSpan > span)
                    continue;

                peninsula[f] = true;

                if (trace.on())
                    trace.write ("  piece " + juce::String (pieceIndex) + " peninsula at " + fixedNumber (box.x, 1)
                                 + "," + fixedNumber (box.y, 1) + " span " + fixedNumber (span, 1) + " stands on its own");
            }

            if (std::none_of (peninsula.begin(), peninsula.end(), [] (bool b) { return b; }))
            {
                addPieceRegion (parts.regions, piece, pieceIndex, pieceEdges);
                continue;
            }

            // The core keeps the necks and everything that is not a peninsula.
            StrongRegion core;
            core.piece = pieceIndex;
            core.area = std::abs (area (piece.front()));
            core.netArea = pieceEdges.netArea;

            // The sign is tested first, as a neck has no fragment to look up. Edges keep their
            // outline order.
            for (size_t e = 0; e < edges.size(); ++e)
                if (owners[e] < 0 || ! peninsula[(size_t) owners[e]])
                    core.edges.push_back (edges[e]);

            core.sampleEdges = sampleEdgeStride (core.edges.size());
            // Goes in ahead of the peninsulas: on the body the frame's fragment is the anchor, so
            // no peninsula, and a neck stays in the core, so region 0 holds the frame edge either
            // way.
            parts.regions.push_back (std::move (core));

            std::vector<Fragment> kept;
            for (size_t f = 0; f < fragmentsOfPiece.size(); ++f)
                if (peninsula[f])
                    kept.push_back (std::move (fragmentsOfPiece[f]));

            // The positions have changed now, so owners no longer fits fragmentsOfPiece.
            fragmentsOfPiece = std::move (kept);
        }
        else if (p == 0)
        {
            // Region 0 must hold the frame: the body stays whole when no fragment owns it.
            if (frameOwner < 0)
            {
                addPieceRegion (parts.regions, piece, pieceIndex, pieceEdges);
                continue;
            }

            // The swap makes the frame's fragment the first region. It owns at least the first
            // edge, so addFragmentRegions does not skip it.
            std::swap (fragmentsOfPiece[0], fragmentsOfPiece[(size_t) frameOwner]);
        }

        // When the piece is not busy, its neck edges go into no region here; in a busy one the
        // core already has them.
        addFragmentRegions (parts.regions, fragmentsOfPiece, neckPoints, bridgeWidth);
    }

    return parts;
}
}
