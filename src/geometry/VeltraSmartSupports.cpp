/*
 * Adapts a list of joins to the pieces they hold. smartSupports first sets the width of the given
 * joins by piece area, then shrinks the material by half a band, splits what is left into parts
 * and assigns each part to a piece. A piece with several sizeable parts gets joins between them,
 * laid as a tree of short links from the largest part. The width pass must run before new joins
 * are appended, so that these keep width 1. The joins are changed in place, so a throw can leave
 * them partly changed.
 */
#include "geometry/VeltraSmartSupports.h"
#include "geometry/VeltraSupportGeometry.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double farAway = std::numeric_limits<double>::max();
    constexpr double simplifyEpsilon = 0.02;
    // Polygons of 512 or more points are thinned when their vertices are sampled: 1000 points give
    // a stride of 3 and 334 samples. Edges are not thinned.
    constexpr size_t pairSamples = 256;
    constexpr float insideTolerance = 1.0f;
    constexpr float shortestSegment = 1e-4f;

    // The smallest width factor a join may get. With scale 1, bridgeWidth 2, minWidth 1 and
    // minWidthFraction 0.3 it is max (0.3, 1 / 2) = 0.5; a bridge already thinner than minWidth
    // gets 1 and is not narrowed. The 1e-6 limits keep the divisor above zero.
    double widthFloor (const SmartOptions& options, double bridgeWidth, double scale) noexcept
    {
        const auto measured = std::max (std::max (scale, 1e-6) * bridgeWidth, 1e-6);
        return std::min (1.0, std::max (options.minWidthFraction, options.minWidth / measured));
    }

    // Compares the side of a square as large as the smaller piece with a full-width size. With
    // fullWidthSize 5 and bridgeWidth 2, an area of 16 gives 4 / 10 = 0.4, raised to the floor if
    // that is higher; from area 100 on the factor stays 1.
    void narrowJoins (std::vector<SupportJoin>& joins, const std::vector<double>& pieceAreas,
                      const SmartOptions& options, double bridgeWidth, double scale)
    {
        const auto full = std::max (options.fullWidthSize * bridgeWidth, 1e-6);
        const auto floor = widthFloor (options, bridgeWidth, scale);

        for (auto& join : joins)
        {
            // Checked before the areas are read, as the indices come from the caller.
            if (join.pieceA >= pieceAreas.size() || join.pieceB >= pieceAreas.size())
                throw std::runtime_error ("a join names a piece that does not exist");

            const auto v = std::sqrt (std::min (pieceAreas[(size_t) join.pieceA], pieceAreas[(size_t) join.pieceB])) / full;
            join.width = (float) (v < floor ? floor : std::min (v, 1.0));
        }
    }

    /** The material shrunk by half the band on every side. */
    PathsD coreOf (const PathsD& material, double band)
    {
        const auto outline = toPath (VeltraPolygonClipper::simplifyPaths (material, simplifyEpsilon, true));

        // The stroke is centred on the outline, so a band of 3 takes 1.5 off the material along
        // each edge. A neck narrower than 3 is eaten from both sides and vanishes, which splits
        // the core there.
        juce::Path stroke;
        juce::PathStrokeType ((float) band, juce::PathStrokeType::beveled, juce::PathStrokeType::butt)
            .createStrokedPath (stroke, outline, {}, 1.0f);

        const auto bandPolygons = unionOf (toPolygons (stroke));
        return combine (ClipType::Difference, material, bandPolygons, FillRule::NonZero);
    }

    /** Thin lines along the holding segments keep the core whole where a drawn bridge crosses a neck. */
    PathsD holdingLines (const std::vector<SupportSegment>& holding, double band)
    {
        PathsD lines;
        // The core starts half a band inside the outline, so a line that stopped at the outline
        // would not reach it. With band 2, a bridge meeting the outline squarely is drawn 1.5
        // further, while the core begins 1 in.
        const auto extension = (float) (0.75 * band);
        const auto thickness = (float) std::max (0.05, 0.1 * band);

        for (const auto& segment : holding)
        {
            const juce::Point<float> p (segment.x1, segment.y1), q (segment.x2, segment.y2);
            const auto d = q - p;
            const auto length = d.getDistanceFromOrigin();

            if (length <= shortestSegment)
                continue;

            auto start = p - d * (extension / length);
            auto end = q + d * (extension / length);
            append (lines, toPolygons (barPath (start, end, false, thickness)));
        }

        return lines;
    }

    /** One candidate link from a region to the tree grown so far. */
    struct TreeLink
    {
        double distanceSquared = farAway;
        juce::Point<float> onRegion, onTree;
    };

    /** The nearest pair of a sampled vertex of one region and an edge of the other, lowering best. */
    void nearestPair (const PathsD& sampled, const PathsD& edges, double& best, PointD& onSampled, PointD& onEdges)
    {
        for (const auto& polygon : sampled)
        {
            if (polygon.empty())
                continue;

            const auto stride = std::max ((size_t) 1, polygon.size() / pairSamples);

            for (size_t i = 0; i < polygon.size(); i += stride)
            {
                const auto v = polygon[i];

                for (const auto& other : edges)
                    for (size_t k = 0; k < other.size(); ++k)
                    {
                        const auto s = other[k];
                        const auto e = other[(k + 1) % other.size()];
                        const auto ex = e.x - s.x, ey = e.y - s.y;
                        const auto lengthSquared = ex * ex + ey * ey;
                        // Where the vertex projects onto the edge, held between its ends. For an
                        // edge from (0,0) to (4,0) and a vertex at (6,3) this is 24 / 16 = 1.5,
                        // clamped to 1, so c is (4,0) and d is 4 + 9 = 13. An edge of no length
                        // uses its start.
                        const auto t = lengthSquared > 0.0
                                         ? std::clamp (((v.x - s.x) * ex + (v.y - s.y) * ey) / lengthSquared, 0.0, 1.0)
                                         : 0.0;
                        const PointD c { s.x + t * ex, s.y + t * ey };
                        const auto d = (c.x - v.x) * (c.x - v.x) + (c.y - v.y) * (c.y - v.y);

                        if (d < best)
                        {
                            best = d;
                            onSampled = v;
                            onEdges = c;
                        }
                    }
            }
        }
    }

    double regionGapSquared (const CoreRegion& a, const CoreRegion& b) noexcept
    {
        return boxGapSquared ({ a.boxMin.x, a.boxMin.y, a.boxSize.x, a.boxSize.y },
                              { b.boxMin.x, b.boxMin.y, b.boxSize.x, b.boxSize.y });
    }

    juce::Point<float> toFloat (PointD p) noexcept      { return { (float) p.x, (float) p.y }; }

    /** A spanning tree over the regions of one piece, grown from the largest. */
    void joinRegions (const std::vector<CoreRegion>& regions, std::uint64_t piece,
                      std::vector<SupportJoin>& joins, const CancelCallback& cancel)
    {
        // Needs at least one region; n regions yield n - 1 joins. links[j] holds the shortest link
        // found from region j to the regions already joined. Only last is new in each round, so
        // comparing with it alone keeps that true.
        const auto n = regions.size();
        std::vector<TreeLink> links (n);
        std::vector<bool> joined (n, false);
        joined[0] = true;
        size_t last = 0;

        for (size_t step = 1; step < n; ++step)
        {
            for (size_t j = 1; j < n; ++j)
            {
                if (joined[j])
                    continue;

                throwIfCancelled (cancel);

                // The gap between two boxes cannot exceed the gap between the outlines inside
                // them, so a region this far off cannot improve its link and the costly search is
                // skipped. Both values are squared.
                if (regionGapSquared (regions[last], regions[j]) >= links[j].distanceSquared)
                    continue;

                auto best = farAway;
                PointD onRegion, onTree;
                // The search runs both ways because the shortest gap between separate outlines
                // ends at a vertex of one of them, and it may be either. The last two arguments
                // swap in the second call so that onRegion stays on region j, and best carries
                // over so that only a shorter gap replaces the first.
                nearestPair (regions[j].polygons, regions[last].polygons, best, onRegion, onTree);
                nearestPair (regions[last].polygons, regions[j].polygons, best, onTree, onRegion);

                if (best < links[j].distanceSquared)
                    links[j] = { best, toFloat (onRegion), toFloat (onTree) };
            }

            size_t k = n;

            for (size_t j = 1; j < n; ++j)
                if (! joined[j] && (k == n || links[j].distanceSquared < links[k].distanceSquared))
                    k = j;

            SupportJoin join;
            join.a = links[k].onRegion;
            join.b = links[k].onTree;
            join.pieceA = join.pieceB = piece;
            join.width = 1.0f;
            joins.push_back (join);

            joined[k] = true;
            last = k;
        }
    }
}

//==============================================================================
bool coreRegionOrder (const CoreRegion& a, const CoreRegion& b) noexcept
{
    return a.netArea > b.netArea;
}

void smartSupports (const PathsD& material, const std::vector<SupportSegment>& holding,
                    const std::vector<PathsD>& pieces, std::vector<SupportJoin>& joins,
                    const SmartOptions& options, const CancelCallback& cancel,
                    double bridgeWidth, double scale)
{
    std::vector<double> pieceAreas;
    pieceAreas.reserve (pieces.size());

    for (const auto& piece : pieces)
        pieceAreas.push_back (netArea (piece));

    narrowJoins (joins, pieceAreas, options, bridgeWidth, scale);

    const auto band = std::max (0.1, bridgeWidth * options.neckFactor);
    auto core = coreOf (material, band);
    throwIfCancelled (cancel);

    const auto lines = holdingLines (holding, band);

    if (! lines.empty())
    {
        // The lines run past the bridge ends, so they are cut to the material first; otherwise
        // they could link parts across empty space.
        const auto held = combine (ClipType::Intersection, unionOf (lines), material, FillRule::NonZero);
        core = combine (ClipType::Union, core, held, FillRule::NonZero);
    }

    const auto parts = components (core);
    throwIfCancelled (cancel);

    // These two lists, like regions and coreSums below, share the index of pieces, which is also
    // the index written into the new joins.
    std::vector<juce::Path> outlines;
    std::vector<juce::Rectangle<float>> boxes;

    for (const auto& piece : pieces)
    {
        outlines.push_back (toPath (piece));
        boxes.push_back (outlines.back().getBounds());
    }

    std::vector<std::vector<CoreRegion>> regions (pieces.size());
    std::vector<double> coreSums (pieces.size(), 0.0);

    for (const auto& part : parts)
    {
        auto simplified = VeltraPolygonClipper::simplifyPaths (part, simplifyEpsilon, true);

        if (simplified.empty() || part.front().empty())
            continue;

        const auto partArea = netArea (part);
        const auto partBox = boxOf (part);
        const auto t = toFloat (part.front().front());

        // Islands lie inside their surroundings' boxes: the smallest piece that holds the point wins.
        for (auto i = pieces.size(); i-- > 0;)
        {
            // The backward walk relies on pieces running from largest to smallest, the order
            // piecesOf gives. The box test is cheap and spares most calls of contains.
            const auto& box = boxes[i];

            if (! (t.x >= box.getX() && t.y >= box.getY() && t.x < box.getRight() && t.y < box.getBottom()
                    && outlines[i].contains (t, insideTolerance)))
                continue;

            // Parts too small to become regions count here too, as the sum is weighed against the
            // whole piece below.
            coreSums[i] += partArea;

            // Shrinking took half a band off each end, so band is added back before the length is
            // compared: with band 2, a part 4 long stands for 6 of material. simplified can be
            // moved from because the loop ends right after.
            if (partArea >= band * band && std::max (partBox.getWidth(), partBox.getHeight()) + band >= options.minRegionSize)
                regions[i].push_back ({ std::move (simplified), partBox.getPosition(),
                                        { partBox.getWidth(), partBox.getHeight() }, partArea });
            break;
        }
    }

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        auto& pieceRegions = regions[i];

        // A piece whose core is less than half its area is mostly thin and is left alone: with
        // area 100, a core sum of 49 is skipped and 50 goes on.
        if (pieceRegions.size() < 2 || 0.5 * pieceAreas[i] > coreSums[i])
            continue;

        // joinRegions grows from index 0, so the largest region must come first. The stable sort
        // keeps regions of equal area in the order of their parts.
        std::stable_sort (pieceRegions.begin(), pieceRegions.end(), coreRegionOrder);
        joinRegions (pieceRegions, i, joins, cancel);
    }
}
}
