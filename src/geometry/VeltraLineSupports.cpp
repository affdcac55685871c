/*
 * Works out the supports that tie loose pieces to the body, which is piece 0. The recorder turns a
 * sequence of added and subtracted shapes into regions, and formPieceGroups uses those regions to
 * gather pieces into groups. lineSupports then joins the pieces inside each group, tracks what
 * hangs together in a union-find, and casts up to four axis-aligned bars from each group that
 * still has no link to the body. The pattern number decides which of those bars are kept, and the
 * kept ones have their ends fitted to the material.
 */
#include "geometry/VeltraLineSupports.h"
#include "geometry/VeltraJoinEndFitting.h"
#include "geometry/VeltraSupportGeometry.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double noBar = std::numeric_limits<double>::max();
    // Coordinates closer than this count as equal, both when judging an edge parallel to a ray and
    // when comparing distances.
    constexpr double lineTolerance = 1e-6;

    /** Directions 0 to 3: towards smaller x, larger x, smaller y, larger y. */
    constexpr std::array<juce::Point<float>, 4> directionVectors { { { -1.0f, 0.0f }, { 1.0f, 0.0f },
                                                                     { 0.0f, -1.0f }, { 0.0f, 1.0f } } };

    // The numbering matters: 0 and 1 run along x, 2 and 3 along y, and the even one of each pair
    // goes towards smaller values. chooseBars relies on opposite directions being neighbours, d
    // and d + 1.
    bool isHorizontal (int direction) noexcept                  { return direction < 2; }
    bool towardsSmaller (int direction) noexcept                { return direction % 2 == 0; }
    double alongOf (PointD p, int direction) noexcept           { return isHorizontal (direction) ? p.x : p.y; }
    double acrossOf (PointD p, int direction) noexcept          { return isHorizontal (direction) ? p.y : p.x; }

    /** The polygons of the list whose boxes meet the box: enough to answer any boolean inside it,
        since a hole's box lies within its outline's box. */
    PathsD polygonsNear (const PathsD& polygons, const juce::Rectangle<double>& box)
    {
        PathsD near;

        for (const auto& polygon : polygons)
            if (boxesMeet (boxOf ({ polygon }), box))
                near.push_back (polygon);

        return near;
    }

    /** The same with the polygons' boxes measured once, for a piece asked about many boxes. */
    PathsD polygonsNear (const PathsD& polygons, const std::vector<juce::Rectangle<double>>& boxes,
                         const juce::Rectangle<double>& box)
    {
        PathsD near;

        for (size_t i = 0; i < polygons.size(); ++i)
            if (boxesMeet (boxes[i], box))
                near.push_back (polygons[i]);

        return near;
    }

    // Box i belongs to polygon i; the polygonsNear overload that takes boxes depends on this
    // matching order.
    std::vector<juce::Rectangle<double>> polygonBoxes (const PathsD& polygons)
    {
        std::vector<juce::Rectangle<double>> boxes;
        boxes.reserve (polygons.size());

        for (const auto& polygon : polygons)
            boxes.push_back (boxOf ({ polygon }));

        return boxes;
    }

    /**
        The body's edges sorted into bands across one axis, so a ray along the other axis
        measures only the edges of its own band. A band holds every edge that reaches into it,
        with a little slack, so no edge a ray could meet is left out.
    */
    class EdgeBands
    {
    public:
        EdgeBands (const PathsD& polygons, bool acrossY)
        {
            size_t count = 0;
            double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();

            for (const auto& polygon : polygons)
                for (const auto& p : polygon)
                {
                    const auto v = acrossY ? p.y : p.x;
                    lo = std::min (lo, v);
                    hi = std::max (hi, v);
                    ++count;
                }

            if (count == 0)
                return;

            origin = lo;
            // About four points per band keeps the lists short. With 400 points spread from 0 to
            // 100 there are 100 bands of length 1. The smallest step of 1e-9 avoids a division by
            // zero when all points share one coordinate.
            bands.resize (std::clamp<size_t> (count / 4, 1, 65536));
            step = std::max ((hi - lo) / (double) bands.size(), 1e-9);

            for (const auto& polygon : polygons)
                for (size_t i = 0; i < polygon.size(); ++i)
                {
                    const auto p = polygon[i], q = polygon[(i + 1) % polygon.size()];
                    const auto a = acrossY ? p.y : p.x, b = acrossY ? q.y : q.x;
                    // An edge from 2.5 to 4.2 with bands of length 1 from 0 goes into bands 2, 3
                    // and 4. One lying exactly at 3.0 goes into 2 and 3 because of the slack, so
                    // rounding at a border cannot hide it. The slack must stay larger than
                    // lineTolerance.
                    const auto first = bandOf (std::min (a, b) - slack), last = bandOf (std::max (a, b) + slack);

                    for (auto band = first; band <= last; ++band)
                        bands[band].push_back ({ p, q });
                }
        }

        /** The edges that may reach the line across = v. */
        const std::vector<std::pair<PointD, PointD>>& near (double v) const
        {
            static const std::vector<std::pair<PointD, PointD>> none;
            return bands.empty() ? none : bands[bandOf (v)];
        }

    private:
        static constexpr double slack = 1e-3;
        double origin = 0.0, step = 1.0;
        std::vector<std::vector<std::pair<PointD, PointD>>> bands;

        size_t bandOf (double v) const noexcept
        {
            const auto k = std::floor ((v - origin) / step);

            // Values before the first band, and NaN, land in band 0, and values past the end land
            // in the last one. A ray outside the body's extent therefore still gets a list, and
            // rayToBody's own range test rejects its edges.
            if (! (k > 0.0))
                return 0;

            return k < (double) bands.size() ? (size_t) k : bands.size() - 1;
        }
    };

    /** Union-find without path compression: the root is where a parent points to itself. */
    std::uint64_t rootOf (const std::vector<std::uint64_t>& parents, std::uint64_t i) noexcept
    {
        // This ends only if each chain of parents reaches an entry that points to itself, so
        // parents must start as the identity and only roots may be relinked.
        while (parents[(size_t) i] != i)
            i = parents[(size_t) i];

        return i;
    }

    /** Calls visit (p, q) for every edge, the closing ones included. */
    template <typename Visitor>
    void forEachEdge (const PathsD& polygons, Visitor&& visit)
    {
        for (const auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i)
                visit (polygon[i], polygon[(i + 1) % polygon.size()]);
    }

    struct BarCandidate
    {
        juce::Point<float> a, b;
        // A candidate starts out unusable and becomes usable only when castBars gives it a real
        // distance.
        double distance = noBar;

        bool isUsable() const noexcept      { return distance < noBar; }
    };

    /** The point of the outline nearest to the centre line, furthest out in the direction. */
    PointD anchorOf (const PathsD& all, int direction, double line)
    {
        const auto furtherOut = [direction] (double along, double than)
        {
            return towardsSmaller (direction) ? along < than : along > than;
        };

        PointD best { 0.0, 0.0 };
        double bestGap = noBar;

        forEachEdge (all, [&] (PointD p, PointD q)
        {
            const auto pAcross = acrossOf (p, direction), qAcross = acrossOf (q, direction);
            double t;

            // An edge running along the direction has the same gap over its whole length, so the
            // interpolation would divide by almost zero. The end that lies further out is taken
            // instead.
            if (std::abs (qAcross - pAcross) <= lineTolerance)
                {
                const auto qFurther = towardsSmaller (direction) ? alongOf (q, direction) <= alongOf (p, direction)
                                                                 : alongOf (q, direction) > alongOf (p, direction);
                t = qFurther ? 1.0 : 0.0;
            }
            else
                {
                t = std::clamp ((line - pAcross) / (qAcross - pAcross), 0.0, 1.0);
            }

            const PointD candidate { p.x + t * (q.x - p.x), p.y + t * (q.y - p.y) };
            const auto gap = std::abs (acrossOf (candidate, direction) - line);

            // A clearly smaller gap wins, and equal gaps are settled by reach. For a square from
            // (0, 0) to (10, 10), direction 1 and line y = 5, the left edge offers (0, 5) and the
            // right edge (10, 5), both with gap 0, so (10, 5) becomes the anchor.
            if (gap < bestGap - lineTolerance
                 || (std::abs (gap - bestGap) <= lineTolerance
                      && furtherOut (alongOf (candidate, direction), alongOf (best, direction))))
                {
                best = candidate;
                bestGap = gap;
            }
        });

        return best;
    }

    /** The distance from the anchor to the body's first edge ahead, or noBar. */
    double rayToBody (PointD anchor, int direction, const EdgeBands& body)
    {
        const auto anchorAlong = alongOf (anchor, direction);
        const auto anchorAcross = acrossOf (anchor, direction);
        auto best = noBar;

        const auto consider = [&] (double along)
        {
            const auto s = towardsSmaller (direction) ? anchorAlong - along : along - anchorAlong;

            // Edges behind the anchor give a negative s and edges touching it give about zero;
            // neither counts as something ahead to reach.
            if (s > lineTolerance && s < best)
                best = s;
        };

        // The nearest crossing is the same whichever order the edges come in.
        for (const auto& [p, q] : body.near (anchorAcross))
        {
            const auto pAcross = acrossOf (p, direction), qAcross = acrossOf (q, direction);

            if (std::abs (qAcross - pAcross) <= lineTolerance)
                {
                // An edge lying on the ray itself has no single crossing, so its two ends stand in
                // for it. A parallel edge off the ray is passed over.
                if (std::abs (pAcross - anchorAcross) <= lineTolerance)
                    {
                    consider (alongOf (p, direction));
                    consider (alongOf (q, direction));
                }

                continue;
            }

            const auto t = (anchorAcross - pAcross) / (qAcross - pAcross);

            if (t >= 0.0 && t <= 1.0)
                consider (alongOf (p, direction) + t * (alongOf (q, direction) - alongOf (p, direction)));
        }

        return best;
    }

    /** The body as the bars are cast against it, indexed once for all groups. */
    struct BarBody
    {
        explicit BarBody (const PathsD& polygons)
            : piece (polygons), bounds (pathBounds (polygons)), bandsAcrossY (polygons, true), bandsAcrossX (polygons, false)
        {}

        // Only a reference is held, so the polygons must outlive this object. In lineSupports it
        // refers to the first entry of the caller's pieces.
        const PathsD& piece;
        PolygonBounds bounds;
        EdgeBands bandsAcrossY, bandsAcrossX;
    };

    /** The four bars of a group as cast, straight from the anchor to the body, ends not yet fitted. */
    std::array<BarCandidate, 4> castBars (const PathsD& all, const BarBody& body)
    {
        std::array<BarCandidate, 4> bars;
        const auto bounds = toPath (all).getBounds();

        for (int d = 0; d < 4; ++d)
        {
            // The bars aim along the middle of the group's bounding box. For a group with y from
            // 10 to 30, both horizontal bars look for an anchor at y = 20, or as near to it as the
            // outline comes.
            const auto line = isHorizontal (d) ? bounds.getY() + bounds.getHeight() * 0.5f
                                               : bounds.getX() + bounds.getWidth() * 0.5f;
            const auto anchor = anchorOf (all, d, (double) line);
            const auto s = rayToBody (anchor, d, isHorizontal (d) ? body.bandsAcrossY : body.bandsAcrossX);

            // With no body edge ahead the entry keeps its default distance, which chooseBars reads
            // as unusable.
            if (s >= noBar)
                continue;

            const auto u = directionVectors[(size_t) d];
            bars[(size_t) d] = { { (float) anchor.x, (float) anchor.y },
                                 { (float) (anchor.x + s * u.x), (float) (anchor.y + s * u.y) }, s };
        }

        return bars;
    }

    /** Groups cast per thread between two looks at the cancel callback. */
    constexpr size_t groupsPerThread = 4;

    /** Which of the four bars a group gets under the pattern. */
    std::vector<int> chooseBars (int pattern, const std::array<BarCandidate, 4>& bars)
    {
        const bool horizontalFirst = pattern == 1 || pattern == 2;
        // The less favoured axis counts three times its length. Under pattern 1, a horizontal bar
        // of 20 beats a vertical one of 8, since 8 becomes 24, but loses to a vertical one of 6,
        // which becomes 18.
        const auto horizontalWeight = horizontalFirst ? 1.0 : 3.0;
        const auto verticalWeight = horizontalFirst ? 3.0 : 1.0;
        const auto weightOf = [&] (int d) { return isHorizontal (d) ? horizontalWeight : verticalWeight; };
        const auto usable = [&] (int d) { return bars[(size_t) d].isUsable(); };

        std::vector<int> chosen;

        if (pattern == 3)
        {
            for (int d = 0; d < 4; ++d)
                if (usable (d))
                    chosen.push_back (d);

            return chosen;
        }

        if (pattern == 2 || pattern == 5)
        {
            const auto pairCost = [&] (int first)
            {
                // A pair missing either bar costs infinity, so it can never beat a complete pair
                // on the other axis.
                return usable (first) && usable (first + 1)
                         ? (bars[(size_t) first].distance + bars[(size_t) first + 1].distance) * weightOf (first)
                         : std::numeric_limits<double>::infinity();
            };

            // On a tie, including two infinite costs, the horizontal axis is tried; the check
            // below then catches an incomplete pair.
            const auto axisStart = pairCost (2) < pairCost (0) ? 2 : 0;

            if (usable (axisStart) && usable (axisStart + 1))
                return { axisStart, axisStart + 1 };

            // Reaching this point means neither axis has both of its bars, so at most one bar per
            // axis is left, the favoured axis first. If only 0 and 3 are usable, pattern 2 returns
            // 0, 3 and pattern 5 returns 3, 0.
            const std::array<int, 4> preference = horizontalFirst ? std::array<int, 4> { 0, 1, 2, 3 }
                                                                  : std::array<int, 4> { 2, 3, 0, 1 };
            for (size_t k = 0; k < preference.size(); ++k)
            {
                const auto d = preference[k];
                const auto room = k < 2 ? true : (k == 2 ? chosen.size() < 2 : chosen.size() <= 1);

                if (usable (d) && room)
                    chosen.push_back (d);
            }

            return chosen;
        }

        int best = -1;

        // The strict comparison keeps the lower direction number when weighted distances are
        // equal. With no usable bar, best stays -1 and the result is empty.
        for (int d = 0; d < 4; ++d)
            if (usable (d) && (best < 0 || bars[(size_t) d].distance * weightOf (d)
                                              < bars[(size_t) best].distance * weightOf (best)))
                best = d;

        if (best >= 0)
            chosen.push_back (best);

        return chosen;
    }
}

//==============================================================================
bool linePatternsActive (int supportPattern) noexcept
{
    // Any number not listed, including a negative one, counts as a line pattern.
    switch (supportPattern)
    {
        case 0: case 3: case 10: case 11: case 12: case 13: case 14: case 20: case 21: case 22:
            return false;
        default:
            return true;
    }
}

// Must be called once per item in sequence, because each call changes what earlier calls recorded.
// An added shape becomes a region of its own and ends the current run of cuts. A subtracted one is
// first removed from all earlier regions, then recorded as the islands of material standing inside
// its outlines. recorded and boxes grow together and share indices, as do runCuts and runBoxes.
void ItemRegionRecorder::record (const PathsD& shape, bool subtracts, const PathsD& interior,
                                 const PathsD& material, const CancelCallback& cancel)
{
    const auto clipped = combine (ClipType::Intersection, shape, interior, FillRule::NonZero);
    const auto clippedBox = boxOf (clipped);

    if (! subtracts)
    {
        recorded.push_back ({ clipped, false });
        boxes.push_back (clippedBox);
        runCuts.clear();
        runBoxes.clear();
        return;
    }

    // What the item cuts away leaves every earlier region; a region it does not reach keeps
    // its polygons as they are.
    for (size_t r = 0; r < recorded.size(); ++r)
    {
        throwIfCancelled (cancel);

        if (clipped.empty() || recorded[r].polygons.empty() || ! boxesMeet (boxes[r], clippedBox))
            continue;

        recorded[r].polygons = combine (ClipType::Difference, recorded[r].polygons, clipped, FillRule::NonZero);
        boxes[r] = boxOf (recorded[r].polygons);
    }

    PathsD outers;

    // Only outlines of positive area are kept, so the union below fills the holes. For a 10 by 10
    // ring with a 6 by 6 hole, the filled square minus the ring leaves the 6 by 6 inside.
    for (const auto& polygon : clipped)
        if (polygon.size() >= 3 && area (polygon) > 0.0)
            outers.push_back (polygon);

    // The material inside the item's outlines that the item leaves standing: its islands.
    auto inside = combine (ClipType::Difference, unionOf (outers), clipped, FillRule::NonZero);
    PathsD islands;

    if (! inside.empty())
    {
        const auto insideBox = boxOf (inside);
        islands = combine (ClipType::Intersection, inside, polygonsNear (material, insideBox), FillRule::NonZero);

        PathsD laterCuts;

        // Cuts recorded since the last added shape are taken out of the islands too; the box test
        // skips those that cannot reach them.
        for (size_t c = 0; c < runCuts.size(); ++c)
            if (boxesMeet (runBoxes[c], insideBox))
                append (laterCuts, runCuts[c]);

        if (! islands.empty() && ! laterCuts.empty())
            islands = combine (ClipType::Difference, islands, laterCuts, FillRule::NonZero);
    }

    // The box has to be measured before the move on the next line empties islands. An entry is
    // added even without islands, and formPieceGroups passes over it.
    boxes.push_back (boxOf (islands));
    recorded.push_back ({ std::move (islands), true });
    runCuts.push_back (clipped);
    runBoxes.push_back (clippedBox);
}

//==============================================================================
std::vector<PieceGroup> formPieceGroups (int supportPattern, const std::vector<PathsD>& pieces,
                                         const std::vector<ItemRegion>& regions,
                                         const CancelCallback& cancel)
{
    std::vector<PieceGroup> groups;
    const auto n = pieces.size();

    if (! linePatternsActive (supportPattern))
    {
        // Pattern 3 treats all loose pieces as one group, whole and not clipped to regions. The
        // group may be empty when there is only the body; lineSupports ignores it then. The other
        // inactive patterns get no groups.
        if (supportPattern == 3)
        {
            PieceGroup loose;

            for (size_t i = 1; i < n; ++i)
            {
                loose.pieces.push_back (pieces[i]);
                loose.indices.push_back (i);
            }

            groups.push_back (std::move (loose));
        }

        return groups;
    }

    std::vector<juce::Rectangle<double>> pieceBoxes;
    std::vector<std::vector<juce::Rectangle<double>>> boxesInPiece;
    pieceBoxes.reserve (n);
    boxesInPiece.reserve (n);

    for (const auto& piece : pieces)
    {
        pieceBoxes.push_back (boxOf (piece));
        boxesInPiece.push_back (polygonBoxes (piece));
    }

    std::vector<bool> assigned (n, false);

    // Regions that are not enclosed go first, and there a piece may join several groups. In the
    // second pass a piece already assigned is skipped, so enclosed regions pick up only what is
    // left, and the first one to touch a piece gets it.
    for (const bool enclosedPass : { false, true })
    {
        for (const auto& region : regions)
        {
            if (region.enclosed != enclosedPass || region.polygons.empty())
                continue;

            const auto regionBox = boxOf (region.polygons);
            PieceGroup group;

            for (size_t i = 0; i < n; ++i)
            {
                throwIfCancelled (cancel);

                if ((enclosedPass && assigned[i]) || ! boxesMeet (pieceBoxes[i], regionBox))
                    continue;

                // Only the piece's polygons near the region take part: the body with every
                // opening in it would otherwise be cut again for every region.
                auto part = combine (ClipType::Intersection, polygonsNear (pieces[i], boxesInPiece[i], regionBox),
                                     region.polygons, FillRule::NonZero);

                if (part.empty())
                    continue;

                group.pieces.push_back (std::move (part));
                group.indices.push_back (i);

                // The body is never marked, so it can take part in every group whose region it
                // overlaps. Pieces there can then be joined to it directly, without a bar.
                if (i != 0)
                    assigned[i] = true;
            }

            if (! group.indices.empty())
                groups.push_back (std::move (group));
        }
    }

    // Loose pieces that no region touched each form a group of their own with their full outline,
    // so none is left without support.
    for (size_t i = 1; i < n; ++i)
        if (! assigned[i])
            groups.push_back ({ { pieces[i] }, { i } });

    return groups;
}

std::vector<SupportJoin> lineSupports (int supportPattern, const std::vector<PathsD>& pieces,
                                       const std::vector<ItemRegion>& regions, double bridgeWidth,
                                       const CancelCallback& cancel, int& internalSupports)
{
    const auto groups = formPieceGroups (supportPattern, pieces, regions, cancel);

    std::vector<std::uint64_t> parents (pieces.size());

    for (size_t i = 0; i < parents.size(); ++i)
        parents[i] = i;

    std::vector<SupportJoin> joins;

    for (const auto& group : groups)
    {
        for (const auto& join : connectPieces (group.pieces, cancel, bridgeWidth))
        {
            // connectPieces numbers the pieces within the group, so indices translates them to
            // positions in pieces before the sets are compared. A piece may belong to several
            // groups, and a join between two already linked pieces is dropped.
            const auto ra = rootOf (parents, group.indices[(size_t) join.pieceA]);
            const auto rb = rootOf (parents, group.indices[(size_t) join.pieceB]);

            if (ra == rb)
                continue;

            joins.push_back (join);
            parents[(size_t) ra] = rb;
        }
    }

    // Counted before any bar is added, so the caller can tell the first joins, which come from
    // within groups, from the bars that follow.
    internalSupports = (int) joins.size();

    // Without this return, front() below would be called on an empty vector.
    if (pieces.empty())
        return joins;

    const BarBody body (pieces.front());
    std::vector<const PieceGroup*> unheld;

    // One look at the group's first piece decides for the whole group. A group that contains the
    // body has index 0 in front, as indices are filled in ascending order, and so never needs
    // bars. Bars do not change parents, so each group listed here casts its own. The pointers stay
    // valid because groups is const.
    for (const auto& group : groups)
        if (! group.indices.empty() && rootOf (parents, group.indices.front()) != rootOf (parents, 0))
            unheld.push_back (&group);

    // Each group casts its bars on its own, so a batch of groups runs on every core; their bars
    // are then added in group order. Only the bars the pattern takes are fitted to the pieces.
    const auto castGroup = [&] (size_t index)
    {
        // This runs on several threads at once, so it fills only its own local vectors and just
        // reads unheld, body and the other captured values.
        std::vector<SupportJoin> cast;
        PathsD all;

        for (const auto& part : unheld[index]->pieces)
            append (all, part);

        const auto bars = castBars (all, body);

        for (const auto d : chooseBars (supportPattern, bars))
        {
            SupportJoin bar;
            bar.a = bars[(size_t) d].a;
            bar.b = bars[(size_t) d].b;
            // The whole group acts as the start piece, so a bar may end up fitted to any of its
            // parts. The body's bounds are passed in because every bar is fitted against that same
            // piece.
            fitJoinEnds (bar.a, bar.b, directionVectors[(size_t) d], all, body.piece, bridgeWidth, nullptr, &body.bounds);
            // These numbers are the same for every bar, whichever group it holds, so they are not
            // positions in pieces.
            bar.pieceA = 1;
            bar.pieceB = 0;
            bar.width = 1.0f;
            cast.push_back (bar);
        }

        return cast;
    };

    inOrderOnEveryCore<std::vector<SupportJoin>> (unheld.size(), groupsPerThread, cancel, castGroup,
                                                  [&joins] (size_t, const std::vector<SupportJoin>& cast)
                                                  {
                                                      joins.insert (joins.end(), cast.begin(), cast.end());
                                                  });

    return joins;
}
}
