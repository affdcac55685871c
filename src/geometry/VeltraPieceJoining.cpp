/*
 * Joins separate pieces of a sheet into one connected tree and supplies the polygon tools for it:
 * stroking, insetting, clipping to a rectangle, nearest-point search and bar outlines.
 * connectPieces grows the tree from piece 0; each step measures the loose pieces against the piece
 * joined last and takes the nearest one. With a positive bridge width it then shifts the ends of
 * the new join through landingZone, which examines the piece near the end first and asks for its
 * core only where the piece is too narrow. CoreCache keeps those cores for one call, while an
 * EdgeGrid lives for one step.
 */
#include "geometry/VeltraPieceJoining.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    // Marks "nothing measured yet"; real squared distances compare below it.
    constexpr double farAway = std::numeric_limits<double>::max();
    // Divides a polygon's point count to give the sampling stride, rounded down: 1000 points give
    // stride 10 and 100 samples, while 191 points give stride 1 and are all used.
    constexpr int samplesPerPolygon = 96;
    constexpr double coreSimplifyEpsilon = 0.02;
    // Drops the slivers left when a polygon only touches the clip window or runs along its side.
    constexpr double minClippedArea = 1e-9;
    constexpr float shortestBar = 1e-4f;
    constexpr float barExtension = 0.01f;

    /** The point of the edge s -> e nearest to v; a zero-length edge is its start. */
    PointD projectOnEdge (PointD v, PointD s, PointD e) noexcept
    {
        const double dx = e.x - s.x, dy = e.y - s.y;
        const double lengthSquared = dx * dx + dy * dy;
        double t = 0.0;

        // Clamping keeps the result on the segment. For s (0,0), e (10,0) and v (13,4), 130 / 100
        // = 1.3 becomes 1, so the answer is e. The test avoids dividing by zero on an edge without
        // length.
        if (lengthSquared > 0.0)
            t = std::clamp (((v.x - s.x) * dx + (v.y - s.y) * dy) / lengthSquared, 0.0, 1.0);

        return { s.x + t * dx, s.y + t * dy };
    }

    double distanceSquared (PointD a, PointD b) noexcept
    {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    }

    juce::Point<float> toFloat (PointD p) noexcept          { return { (float) p.x, (float) p.y }; }

    /** Calls visit (start, end) for every edge of the polygon, the closing edge included. */
    template <typename Visitor>
    void forEachEdge (const PathD& polygon, Visitor&& visit)
    {
        // A two-point polygon is visited there and back, and a single point gives one zero-length
        // edge, which projectOnEdge accepts. landingZone relies on both when it returns loose
        // edges or a lone point.
        for (size_t i = 0; i < polygon.size(); ++i)
            visit (polygon[i], polygon[(i + 1) % polygon.size()]);
    }

    /** Every point of one list against every edge of the other, lowering best; nearPoint lies
        on the first list and nearEdge on the second. */
    void nearestPointToEdges (const PathsD& points, const PathsD& edges, double& best,
                              PointD& nearPoint, PointD& nearEdge)
    {
        for (auto& polygon : points)
            for (auto& q : polygon)
                for (auto& other : edges)
                    forEachEdge (other, [&] (PointD s, PointD e)
                    {
                        const auto c = projectOnEdge (q, s, e);
                        const auto d = distanceSquared (c, q);

                        // Strictly nearer only, so the first pair found wins a tie and a best
                        // carried over from an earlier call is kept.
                        if (d < best)
                        {
                            best = d;
                            nearPoint = q;
                            nearEdge = c;
                        }
                    });
    }

    juce::Rectangle<double> boundsOf (const PathsD& polygons)
    {
        // The first point seeds the box; otherwise the origin would be counted in. Without any
        // points the result is an empty rectangle at 0, 0.
        bool any = false;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

        for (auto& polygon : polygons)
            for (auto& p : polygon)
            {
                if (! any)
                {
                    x0 = x1 = p.x;
                    y0 = y1 = p.y;
                    any = true;
                }

                x0 = std::min (x0, p.x);  x1 = std::max (x1, p.x);
                y0 = std::min (y0, p.y);  y1 = std::max (y1, p.y);
            }

        return { x0, y0, x1 - x0, y1 - y0 };
    }

}

// The band is centred on the outline, so half the thickness lies on each side. The non-zero union
// merges the overlapping parts of the stroke into one area that can be subtracted.
PathsD strokeBand (const PathsD& polygons, double thickness,
                   juce::PathStrokeType::JointStyle joints, juce::PathStrokeType::EndCapStyle caps)
{
    juce::Path stroke;
    juce::PathStrokeType ((float) thickness, joints, caps)
        .createStrokedPath (stroke, toPath (polygons), juce::AffineTransform(), 1.0f);
    return combine (ClipType::Union, toPolygons (stroke), {}, FillRule::NonZero);
}

namespace
{

    /** One Sutherland-Hodgman pass: keeps the side of the line where inside() holds. */
    template <typename Inside, typename Crossing>
    PathD clipPass (const PathD& input, Inside inside, Crossing crossing)
    {
        PathD output;

        // Drops a point equal to the one before it. A corner exactly on the line whose successor
        // is outside yields itself and then an identical crossing.
        auto emit = [&output] (PointD p)
        {
            if (output.empty() || output.back() != p)
                output.push_back (p);
        };

        // Each edge e -> g adds e if it is inside, and the crossing if the edge changes sides.
        // crossing() therefore runs only when the ends lie on different sides, which keeps its
        // divisor from being zero.
        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto& e = input[i];
            const auto& g = input[(i + 1) % input.size()];

            if (inside (e))
            {
                emit (e);

                if (! inside (g))
                    emit (crossing (e, g));
            }
            else if (inside (g))
            {
                emit (crossing (e, g));
            }
        }

        // The closing edge is implied, so a last point that repeats the first would add a
        // zero-length edge.
        if (output.size() > 1 && output.back() == output.front())
            output.pop_back();

        return output;
    }

    /** The cores of one connectPieces call, each made on first use. */
    class CoreCache
    {
    public:
        // Keeps a reference to the pieces, so the list must outlive the cache and stay unchanged
        // while it is used.
        CoreCache (const std::vector<PathsD>& piecesToUse, double widthToUse)
            : pieces (piecesToUse), width (widthToUse), cores (piecesToUse.size()), made (piecesToUse.size())
        {}

        const PathsD& core (size_t index)
        {
            // A separate flag is needed because a piece narrower than the width everywhere has an
            // empty core, which must not be computed again on each request. The vector never
            // changes size, so returned references stay valid as long as the cache.
            if (! made[index])
            {
                cores[index] = pieceCore (pieces[index], width);
                made[index] = true;
            }

            return cores[index];
        }

    private:
        const std::vector<PathsD>& pieces;
        const double width;
        std::vector<PathsD> cores;
        std::vector<bool> made;
    };

    // The best link known from one loose piece to the joined ones: onPiece lies on the loose
    // piece, onJoined on the piece numbered joinedPiece. It carries over between steps, so a step
    // only has to measure against the newest piece.
    struct Candidate
    {
        double distanceSquared = farAway;
        juce::Point<float> onPiece, onJoined;
        size_t joinedPiece = 0;
    };

    /** The nearest edge found for one point: its squared distance, the point on it, its order. */
    struct NearestEdge
    {
        double distanceSquared = farAway;
        PointD onEdge;
        size_t order = 0;
        bool found = false;

        /** Keeps an edge that is strictly nearer, or as near and earlier in edge order. */
        void consider (double d, PointD c, size_t edgeOrder) noexcept
        {
            // The found test makes a caller's starting bound exclusive: an edge exactly at the
            // bound is refused until some edge has been accepted. Seeing the same edge again from
            // another cell changes nothing.
            if (d < distanceSquared || (found && d == distanceSquared && edgeOrder < order))
            {
                distanceSquared = d;
                onEdge = c;
                order = edgeOrder;
                found = true;
            }
        }
    };

    /**
        The edges of one piece in a uniform grid of square cells, so that the nearest edge
        to a point is found by looking at the cells around it only. Edges keep their order
        (polygon by polygon, each from its first point round to the closing edge) so that
        of equally near edges the first one wins, as a plain scan would choose.
    */
    class EdgeGrid
    {
    public:
        explicit EdgeGrid (const PathsD& piece)
        {
            for (auto& polygon : piece)
                forEachEdge (polygon, [this] (PointD s, PointD e) { edges.push_back ({ s, e }); });

            const auto box = boundsOf (piece);
            originX = box.getX();
            originY = box.getY();

            // About one edge per cell; a slim box still gets at least one cell per side.
            const auto extent = std::max ({ box.getWidth(), box.getHeight(), 1e-9 });
            const auto area = std::max (box.getWidth(), extent * 1e-3) * std::max (box.getHeight(), extent * 1e-3);
            // For a 100 x 100 box with 400 edges, sqrt (10000 / 400) gives cells of 5 and a 20 x
            // 20 grid. The second term limits the number of cells when the edges are very many.
            cell = std::max (std::sqrt (area / (double) std::max<size_t> (1, edges.size())), extent / maxCellsPerSide);
            columns = std::max (1, (int) std::ceil (box.getWidth() / cell));
            rows = std::max (1, (int) std::ceil (box.getHeight() / cell));

            // Two passes: count the edges per cell, then place them, in edge order.
            std::vector<int> counts ((size_t) (columns * rows) + 1, 0);
            // Counting into index + 1 lets the running sum turn counts into start offsets: cells
            // holding 2, 0 and 3 edges give 0, 2, 2, 5.
            forEachEdgeCell ([&] (size_t, int index) { counts[(size_t) index + 1]++; });

            for (size_t i = 1; i < counts.size(); ++i)
                counts[i] += counts[i - 1];

            // Copied before the second pass, because that pass uses counts as write positions and
            // moves them forward. Cell i then owns the entries from starts[i] up to, but not
            // including, starts[i + 1].
            starts = counts;
            entries.resize ((size_t) counts.back());
            forEachEdgeCell ([&] (size_t edge, int index) { entries[(size_t) counts[(size_t) index]++] = (std::uint32_t) edge; });
        }

        /** The nearest edge to v among those strictly nearer than bound (ties: first in edge order). */
        NearestEdge nearestTo (PointD v, double bound) const
        {
            NearestEdge nearest;
            // bound is a squared distance, like all the distances compared here. When nothing
            // beats it, found stays false and the other fields mean nothing.
            nearest.distanceSquared = bound;

            // A point outside the grid starts from the border cell closest to it; lastRing then
            // reaches the farthest side, so the rings can cover the whole grid.
            const auto cx = std::clamp (column (v.x), 0, columns - 1);
            const auto cy = std::clamp (row (v.y), 0, rows - 1);
            const auto lastRing = std::max ({ cx, cy, columns - 1 - cx, rows - 1 - cy });

            for (int ring = 0; ring <= lastRing; ++ring)
            {
                // Every cell of this ring lies at least ring - 1 cells away from v.
                if (ring >= 2 && isBeyond ((double) (ring - 1) * cell, nearest.distanceSquared))
                    break;

                for (int y = cy - ring; y <= cy + ring; ++y)
                {
                    if (y < 0 || y >= rows)
                        continue;

                    // The top and bottom rows of a ring are walked in full, the rows between only
                    // at their two ends. Ring 2 visits 5 + 2 + 2 + 2 + 5 = 16 cells, leaving out
                    // the inner ones already seen.
                    const auto onEdgeRow = y == cy - ring || y == cy + ring;
                    const auto step = onEdgeRow ? 1 : 2 * ring;

                    for (int x = cx - ring; x <= cx + ring; x += std::max (1, step))
                        if (x >= 0 && x < columns)
                            visitCell (x, y, v, nearest);
                }
            }

            return nearest;
        }

    private:
        static constexpr double maxCellsPerSide = 2048.0;

        /** True when a distance certainly exceeds the square root of best (with room for rounding). */
        static bool isBeyond (double distance, double best) noexcept
        {
            // distance is plain while best is squared. The margin also keeps cells at exactly the
            // best distance in play, which is needed because they may hold an equally near edge
            // that comes earlier in order.
            return distance * distance > best * (1.0 + 1e-9) + 1e-12;
        }

        // Clamping before the cast keeps far-off coordinates within int range; -1 and columns
        // stand for "outside", and callers clamp once more to get a real cell.
        int column (double x) const noexcept   { return (int) std::clamp (std::floor ((x - originX) / cell), -1.0, (double) columns); }
        int row (double y) const noexcept      { return (int) std::clamp (std::floor ((y - originY) / cell), -1.0, (double) rows); }

        template <typename Visit>
        void forEachEdgeCell (Visit&& visit) const
        {
            // Edges are widened a little so that rounding never leaves a cell out.
            const auto slack = cell * 1e-6;

            for (size_t i = 0; i < edges.size(); ++i)
            {
                const auto& e = edges[i];
                // An edge is entered in every cell its bounding box touches, not just those it
                // crosses. A long diagonal thus takes many entries, but the cell containing its
                // nearest point is sure to list it.
                const auto x0 = std::clamp (column (std::min (e.s.x, e.e.x) - slack), 0, columns - 1);
                const auto x1 = std::clamp (column (std::max (e.s.x, e.e.x) + slack), 0, columns - 1);
                const auto y0 = std::clamp (row (std::min (e.s.y, e.e.y) - slack), 0, rows - 1);
                const auto y1 = std::clamp (row (std::max (e.s.y, e.e.y) + slack), 0, rows - 1);

                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        visit (i, y * columns + x);
            }
        }

        void visitCell (int x, int y, PointD v, NearestEdge& nearest) const
        {
            const auto left = originX + x * cell, top = originY + y * cell;
            const auto gapX = std::max ({ 0.0, left - v.x, v.x - (left + cell) });
            const auto gapY = std::max ({ 0.0, top - v.y, v.y - (top + cell) });

            // The gap from v to the cell's square is 0 when v is inside it. Any edge point within
            // the cell is at least that far away, so a cell beyond the best distance cannot
            // improve it.
            if (isBeyond (std::sqrt (gapX * gapX + gapY * gapY), nearest.distanceSquared))
                return;

            const auto index = (size_t) (y * columns + x);

            for (auto k = starts[index]; k < starts[index + 1]; ++k)
            {
                const auto order = (size_t) entries[(size_t) k];
                const auto& edge = edges[order];
                // Measures the whole edge, not just the part in this cell, so an edge listed in
                // several cells gives the same result from each.
                const auto c = projectOnEdge (v, edge.s, edge.e);
                nearest.consider (distanceSquared (c, v), c, order);
            }
        }

        struct Edge { PointD s, e; };

        // Own copies of the edges, numbered in scan order; entries refers to them by that number,
        // which also settles ties.
        std::vector<Edge> edges;
        std::vector<int> starts;
        std::vector<std::uint32_t> entries;
        double originX = 0.0, originY = 0.0, cell = 1.0;
        int columns = 1, rows = 1;
    };

    /** Pieces with fewer edges than this are measured by a plain scan. */
    constexpr size_t edgesWorthAGrid = 256;

    size_t edgeCount (const PathsD& piece) noexcept
    {
        size_t count = 0;

        for (auto& polygon : piece)
            count += polygon.size();

        return count;
    }

    /**
        Lowers the candidate of a loose piece by measuring it against a newly joined piece:
        its sampled points, in order, against every edge of the joined piece, keeping a
        strictly nearer pair only, so of equal distances the first pair found wins.
    */
    void measureAgainst (Candidate& candidate, const PathsD& loose, const PathsD& joined, size_t joinedIndex,
                         const EdgeGrid* grid, const std::function<bool()>& cancel)
    {
        for (auto& polygon : loose)
        {
            throwIfCancelled (cancel);
            // Only the loose piece is sampled; the joined piece takes part with all its edges. On
            // outlines with many points the distance is therefore an approximation, which
            // refineJoin can improve later.
            const size_t stride = std::max<size_t> (1, polygon.size() / samplesPerPolygon);

            for (size_t k = 0; k < polygon.size(); k += stride)
            {
                const auto v = polygon[k];

                if (grid != nullptr)
                {
                    // The current best goes in as the bound, so the search stops early and reports
                    // only strictly nearer edges, matching the plain scan below.
                    const auto nearest = grid->nearestTo (v, candidate.distanceSquared);

                    if (nearest.found)
                        candidate = { nearest.distanceSquared, toFloat (v), toFloat (nearest.onEdge), joinedIndex };

                    continue;
                }

                for (auto& other : joined)
                    forEachEdge (other, [&] (PointD s, PointD e)
                    {
                        const auto c = projectOnEdge (v, s, e);
                        const auto d = distanceSquared (c, v);

                        if (d < candidate.distanceSquared)
                            candidate = { d, toFloat (v), toFloat (c), joinedIndex };
                    });
            }
        }
    }

    /** Moves the ends of a join to where both pieces can carry a bar of the given width. */
    void refineJoin (SupportJoin& join, const std::vector<PathsD>& pieces, CoreCache& cores, double width)
    {
        const auto pieceA = (size_t) join.pieceA, pieceB = (size_t) join.pieceB;
        // The core is handed over as a callback, so it is computed only if landingZone really
        // needs it.
        const auto zoneA = landingZone (pieces[pieceA], join.a, [&]() -> const PathsD& { return cores.core (pieceA); },
                                        landingReach, width);
        const auto zoneB = landingZone (pieces[pieceB], join.b, [&]() -> const PathsD& { return cores.core (pieceB); },
                                        landingReach, width);

        juce::Point<float> a1, b1;

        // Without usable landing material on both sides the join keeps its measured ends.
        if (zoneA.primary.empty() || zoneB.primary.empty() || ! closestPoints (zoneA.primary, zoneB.primary, a1, b1))
            return;

        join.a = a1;
        join.b = b1;

        if (zoneA.secondary.empty() && zoneB.secondary.empty())
            return;

        // Linking the outline edges directly wins only when it saves more than a bridge width.
        auto& edgesA = zoneA.secondary.empty() ? zoneA.primary : zoneA.secondary;
        auto& edgesB = zoneB.secondary.empty() ? zoneB.primary : zoneB.secondary;
        juce::Point<float> a2, b2;

        // With width 2, a core link of 9 loses to an outline link of 6, since 9 > 2 + 6; a core
        // link of 7.5 would stay.
        if (closestPoints (edgesA, edgesB, a2, b2)
             && (double) a1.getDistanceFrom (b1) > width + (double) a2.getDistanceFrom (b2))
        {
            join.a = a2;
            join.b = b2;
        }
    }
}

//==============================================================================
std::vector<SupportJoin> connectPieces (const std::vector<PathsD>& pieces,
                                        const std::function<bool()>& cancel,
                                        double bridgeWidth)
{
    const size_t n = pieces.size();
    std::vector<SupportJoin> joins;

    // No pieces or a single one need no joins; this also protects the access to joined[0] below.
    if (n < 2)
        return joins;

    std::vector<Candidate> candidates (n);
    std::vector<bool> joined (n, false);
    std::vector<juce::Rectangle<double>> boxes;
    boxes.reserve (n);

    for (auto& piece : pieces)
        boxes.push_back (boundsOf (piece));

    CoreCache cores (pieces, bridgeWidth);
    joined[0] = true;
    size_t latest = 0;
    joins.reserve (n - 1);

    // Prim's method: each step adds one piece and one join, so n pieces end up with n - 1 joins
    // and no loops.
    for (size_t step = 1; step < n; ++step)
    {
        throwIfCancelled (cancel);
        const auto& latestBox = boxes[latest];
        // Belongs to the piece joined last, so it is rebuilt in each step and shared by all loose
        // pieces measured in that step.
        std::unique_ptr<EdgeGrid> grid;

        for (size_t j = 1; j < n; ++j)
        {
            if (joined[j])
                continue;

            // The boxes' gap is a lower bound of the distance: skip pieces already closer.
            const auto& box = boxes[j];
            const double gapX = std::max (0.0, std::max (latestBox.getX() - box.getRight(), box.getX() - latestBox.getRight()));
            const double gapY = std::max (0.0, std::max (latestBox.getY() - box.getBottom(), box.getY() - latestBox.getBottom()));

            // Compares squares: gaps of 3 and 4 give 25, so a piece already linked at squared
            // distance 20 cannot gain. Overlapping boxes give 0, and such a pair is measured
            // unless the candidate is already at 0.
            if (candidates[j].distanceSquared <= gapX * gapX + gapY * gapY)
                continue;

            // Large pieces (a body with many openings) are indexed once, when first measured against.
            if (grid == nullptr && edgeCount (pieces[latest]) >= edgesWorthAGrid)
                grid = std::make_unique<EdgeGrid> (pieces[latest]);

            measureAgainst (candidates[j], pieces[j], pieces[latest], latest, grid.get(), cancel);
        }

        size_t nearest = n;

        // The first loose piece is taken whatever its distance, so a piece whose candidate is
        // still farAway gets its turn too. Equal distances go to the lower index.
        for (size_t j = 1; j < n; ++j)
            if (! joined[j] && (nearest == n || candidates[j].distanceSquared < candidates[nearest].distanceSquared))
                nearest = j;

        if (nearest == n)
            break;

        const auto& candidate = candidates[nearest];
        SupportJoin join { candidate.onPiece, candidate.onJoined, nearest, candidate.joinedPiece, 1.0f };

        // Refinement moves the ends of this join only. The candidates keep their measured
        // distances, so the choice and order of pieces do not depend on it.
        if (bridgeWidth > 0.0)
            refineJoin (join, pieces, cores, bridgeWidth);

        joins.push_back (join);
        joined[nearest] = true;
        latest = nearest;
    }

    return joins;
}

// Finds where a bar may end near p, from best to worst: the inset material close by, the whole
// piece if it is small, then the core within reach together with the nearby outline, and finally
// the outline alone. secondary is filled only in the core case, where refineJoin weighs the two
// against each other.
LandingZone landingZone (const PathsD& piece, juce::Point<float> p, const CoreSource& core,
                         double reach, double bridgeWidth)
{
    const double px = p.x, py = p.y;
    // Half the side of the square window: width 3 gives 7, a window of 14 x 14 around p.
    const double r1 = 2.0 * bridgeWidth + 1.0;
    const auto near = clipToRect (piece, nullptr, px - r1, py - r1, px + r1, py + r1);

    if (near.empty())
        return {};

    // Removes half a bridge width along every side, the window's cuts included. What remains can
    // carry the bar's full width around its end; parts narrower than bridgeWidth vanish.
    auto inset = insetByStroke (near, bridgeWidth);

    if (! inset.empty())
        return { std::move (inset), {} };

    // A piece that fits wholly in the window may be landed on anywhere.
    const auto box = boundsOf (piece);

    if (box.getX() >= px - r1 && box.getY() >= py - r1 && box.getRight() <= px + r1 && box.getBottom() <= py + r1)
        return { near, {} };

    // The piece's own outline near p; the window's sides are not outline.
    PathsD edges;

    for (auto& polygon : near)
        forEachEdge (polygon, [&] (PointD e, PointD g)
        {
            // Exact comparison works because clipToRect writes the side's own value into each
            // crossing, and the sides are computed here by the same expressions.
            const bool onWindowSide = (e.x == g.x && (e.x == px - r1 || e.x == px + r1))
                                   || (e.y == g.y && (e.y == py - r1 || e.y == py + r1));

            if (! onWindowSide)
                edges.push_back ({ e, g });
        });

    // Keeps the result non-empty, so closestPoints still has p itself to measure to.
    if (edges.empty())
        edges.push_back ({ PointD { px, py } });

    const double r2 = bridgeWidth * reach + 1.0;
    // clipToRect cuts each polygon separately and can leave edges running along the window's
    // sides; the union turns them into a proper area again.
    auto far = combine (ClipType::Union, clipToRect (core(), nullptr, px - r2, py - r2, px + r2, py + r2),
                        {}, FillRule::NonZero);

    if (! far.empty())
        return { std::move (far), std::move (edges) };

    return { std::move (edges), {} };
}

// The part of a piece at least half a bridge width from its simplified outline. Stroke and
// subtraction both start from the simplified polygons, so the band lies exactly on the outline it
// is cut from. Empty for a piece that is too narrow throughout.
PathsD pieceCore (const PathsD& piece, double bridgeWidth)
{
    const auto simplified = VeltraPolygonClipper::simplifyPaths (piece, coreSimplifyEpsilon, true);
    const auto band = strokeBand (simplified, bridgeWidth, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    return combine (ClipType::Difference, simplified, band, FillRule::NonZero);
}

juce::Path barPath (juce::Point<float>& a, juce::Point<float>& b, bool extend, float width)
{
    juce::Path bar;
    const float length = a.getDistanceFrom (b);

    // Returns an empty path with a and b untouched, and protects the division by length below.
    if (length <= shortestBar)
        return bar;

    if (extend)
    {
        // Moves each end outwards by barExtension whatever the length, so the bar overlaps what it
        // meets. From (0,0) to (10,0) it becomes (-0.01,0) to (10.01,0), and the caller's points
        // change accordingly.
        const auto offset = (b - a) * barExtension / length;
        a -= offset;
        b += offset;
    }

    juce::Path line;
    line.startNewSubPath (a);
    line.lineTo (b);
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (bar, line, juce::AffineTransform(), 1.0f);
    return bar;
}

// One box per polygon in the same order, including empty polygons, because clipToRect looks the
// boxes up by polygon index.
PolygonBounds pathBounds (const PathsD& polygons)
{
    PolygonBounds bounds;
    bounds.reserve (polygons.size());

    for (auto& polygon : polygons)
        bounds.push_back (boundsOf ({ polygon }));

    return bounds;
}

// Clips each polygon on its own against the four sides in turn, so holes remain separate polygons.
// rectangles may be null or too short; missing boxes are computed here. A box list from other
// polygons would wrongly skip or keep shapes.
PathsD clipToRect (const PathsD& polygons, const PolygonBounds* rectangles,
                   double xMin, double yMin, double xMax, double yMax)
{
    PathsD result;

    for (size_t i = 0; i < polygons.size(); ++i)
    {
        const auto& polygon = polygons[i];

        if (polygon.size() < 3)
            continue;

        const auto box = (rectangles != nullptr && i < rectangles->size()) ? (*rectangles)[i] : boundsOf ({ polygon });

        if (box.getRight() < xMin || box.getBottom() < yMin || box.getX() > xMax || box.getY() > yMax)
            continue;

        auto acrossX = [] (double side)
        {
            // Places the crossing at exactly x = side and interpolates y. For e (0,0), g (10,20)
            // and side 5, y is 0 + 5 * 20 / 10 = 10.
            return [side] (PointD e, PointD g) { return PointD { side, e.y + (side - e.x) * (g.y - e.y) / (g.x - e.x) }; };
        };

        auto acrossY = [] (double side)
        {
            return [side] (PointD e, PointD g) { return PointD { e.x + (side - e.y) * (g.x - e.x) / (g.y - e.y), side }; };
        };

        auto clipped = clipPass (polygon, [=] (PointD p) { return p.x >= xMin; }, acrossX (xMin));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.x <= xMax; }, acrossX (xMax));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.y >= yMin; }, acrossY (yMin));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.y <= yMax; }, acrossY (yMax));

        // area() is signed by direction, so the absolute value keeps holes as well as outer
        // outlines.
        if (clipped.size() >= 3 && std::abs (area (clipped)) > minClippedArea)
            result.push_back (std::move (clipped));
    }

    return result;
}

// Leaves onA and onB untouched when it returns false, which happens when either list is empty or
// has no points to measure.
bool closestPoints (const PathsD& a, const PathsD& b, juce::Point<float>& onA, juce::Point<float>& onB)
{
    if (a.empty() || b.empty())
        return false;

    double best = farAway;
    PointD pointA, pointB;

    // Between outlines that do not cross, the shortest link has a corner on at least one end, so
    // corners are tested against edges both ways. The second call swaps the outputs too, keeping
    // pointA on a, and shares best, so it only replaces a longer link.
    nearestPointToEdges (a, b, best, pointA, pointB);
    nearestPointToEdges (b, a, best, pointB, pointA);

    if (! (best < farAway))
        return false;

    onA = toFloat (pointA);
    onB = toFloat (pointB);
    return true;
}

// Shrinks the area by half of thickness on every side, because the band lies astride the outline.
// Unlike pieceCore it uses rounded joints and does not simplify first.
PathsD insetByStroke (const PathsD& polygons, double thickness)
{
    const auto band = strokeBand (polygons, thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    return combine (ClipType::Difference, polygons, band, FillRule::NonZero);
}
}
