#include "geometry/VeltraEachPieceSupports.h"
#include "geometry/VeltraJoinEndFitting.h"
#include "geometry/VeltraSupportGeometry.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double farAway = std::numeric_limits<double>::max();
    constexpr size_t samplesPerPiece = 400;
    constexpr size_t subdividedPieceSize = 200;
    constexpr int maxEdgeParts = 64;
    constexpr double binsPerUnit = 4.0;
    constexpr int maxBins = 4096;
    constexpr double facingSlack = 0.3;
    constexpr double steepRatio = 1.05;
    constexpr double slantPenalty = 0.15;
    constexpr double costTolerance = 1e-6;
    constexpr float insideSpread = 0.45f;
    constexpr float insideReach = 0.1f;
    constexpr float repeatReach = 1.5f;

    // Slack for bounds that rounding could otherwise make a hair too tight.
    constexpr double sureMargin = 1e-9;
    constexpr double sureReach = 1e-6;

    /** boxGapSquared of a run's raw bounds and a box, taken the same way. */
    double boxGap (double x0, double y0, double x1, double y1, const juce::Rectangle<double>& b) noexcept
    {
        const auto gapX = std::max ({ x0 - b.getRight(), b.getX() - x1, 0.0 });
        const auto gapY = std::max ({ y0 - b.getBottom(), b.getY() - y1, 0.0 });
        return gapX * gapX + gapY * gapY;
    }

    /** The points' box, or an empty one at the origin. */
    juce::Rectangle<double> boxOfPoints (const std::vector<PointD>& points)
    {
        if (points.empty())
            return {};

        auto x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;

        for (const auto& p : points)
        {
            x0 = std::min (x0, p.x); x1 = std::max (x1, p.x);
            y0 = std::min (y0, p.y); y1 = std::max (y1, p.y);
        }

        // Widened a hair, so rounding in the box never puts a point outside it.
        return juce::Rectangle<double> (x0, y0, x1 - x0, y1 - y0).expanded (sureReach);
    }

    std::vector<PointD> samplesOf (const PathsD& piece, double bridgeWidth)
    {
        size_t count = 0;

        for (const auto& polygon : piece)
            count += polygon.size();

        const auto stride = count <= samplesPerPiece ? (size_t) 1 : count / samplesPerPiece;
        const auto subdivide = count <= subdividedPieceSize;
        const auto spacing = std::max (bridgeWidth * 0.5, 0.5);

        std::vector<PointD> samples;

        for (const auto& polygon : piece)
            for (size_t i = 0; i < polygon.size(); i += stride)
            {
                const auto p = polygon[i];
                samples.push_back (p);

                if (! subdivide)
                    continue;

                const auto q = polygon[(i + 1) % polygon.size()];
                const auto parts = (int) (std::hypot (q.x - p.x, q.y - p.y) / spacing);

                if (parts < 2)
                    continue;

                const auto m = std::min (parts, maxEdgeParts);

                for (int k = 1; k < m; ++k)
                    samples.push_back ({ p.x + (q.x - p.x) * k / m, p.y + (q.y - p.y) * k / m });
            }

        return samples;
    }

    /** Folds v into the bin's range. */
    void fold (PieceProfile& profile, size_t bin, double v) noexcept
    {
        profile.low[bin] = std::min (profile.low[bin], v);
        profile.high[bin] = std::max (profile.high[bin], v);
    }

    /** The samples of the piece that face the direction, on the side its profile shows. */
    std::vector<PointD> facingSamples (const std::vector<PointD>& samples, const PieceProfile& profile,
                                       JoinDirection d, bool acrossX)
    {
        const auto sign = d.dx != 0.0 ? d.dx : d.dy;
        const auto bins = (int) profile.low.size();
        const auto& side = sign < 0.0 ? profile.low : profile.high;

        std::vector<PointD> facing, gentle;

        for (const auto& sample : samples)
        {
            // acrossX: the profile is binned along y and holds x.
            const auto u = acrossX ? sample.y : sample.x;
            const auto t = acrossX ? sample.x : sample.y;
            const auto bin = std::clamp ((int) std::clamp ((u - profile.origin) / profile.step, -1.0, (double) bins), 0, bins - 1);
            const auto reach = profile.step + facingSlack;

            if (! (sign < 0.0 ? t <= profile.low[(size_t) bin] + reach : t >= profile.high[(size_t) bin] - reach))
                continue;

            facing.push_back (sample);

            const auto lo = std::max (bin - 1, 0), hi = std::min (bin + 1, bins - 1);

            if (lo == hi || std::abs (side[(size_t) hi] - side[(size_t) lo]) <= profile.step * (hi - lo) * steepRatio)
                gentle.push_back (sample);
        }

        return gentle.empty() ? facing : gentle;
    }

    /**
        A cost below which no join from an origin can end in a box that holds an edge with room
        for rounding. Along an axis a join stays within 45 degrees of it, so it runs ahead at
        least as far as across, and it leans at least as much as the box's nearest side across
        and furthest side ahead allow; any other way only its length counts. Points and boxes
        are first put in the direction's frame: x ahead, y across.
    */
    class LeastCost
    {
    public:
        explicit LeastCost (JoinDirection d) noexcept
            : alongAxis ((d.dx == 0.0) != (d.dy == 0.0)), aheadIsX (d.dx != 0.0),
              sign ((d.dx != 0.0 ? d.dx : d.dy) < 0.0 ? -1.0 : 1.0)
        {}

        struct Box
        {
            double x0, y0, x1, y1;
        };

        PointD frameOf (PointD p) const noexcept
        {
            if (! alongAxis)
                return p;

            return aheadIsX ? PointD { sign * p.x, p.y } : PointD { sign * p.y, p.x };
        }

        Box frameOf (double x0, double y0, double x1, double y1) const noexcept
        {
            if (! alongAxis)
                return { x0, y0, x1, y1 };

            const auto a0 = aheadIsX ? x0 : y0, a1 = aheadIsX ? x1 : y1;
            const auto c0 = aheadIsX ? y0 : x0, c1 = aheadIsX ? y1 : x1;
            return sign > 0.0 ? Box { a0, c0, a1, c1 } : Box { -a1, c0, -a0, c1 };
        }

        double of (PointD p, const Box& b) const noexcept
        {
            const auto gapY = std::max (std::max (b.y0 - p.y, p.y - b.y1), 0.0);

            if (! alongAxis)
            {
                const auto gapX = std::max (std::max (b.x0 - p.x, p.x - b.x1), 0.0);
                return gapX * gapX + gapY * gapY;
            }

            // Wholly behind: nothing of the edge lies ahead.
            const auto furthestAhead = b.x1 - p.x;

            if (! (furthestAhead > 0.0))
                return farAway;

            const auto ahead = std::max (b.x0 - p.x, gapY);
            const auto lean = 1.0 + slantPenalty * gapY / furthestAhead;
            return (ahead * ahead + gapY * gapY) * lean * lean;
        }

    private:
        bool alongAxis, aheadIsX;
        double sign;
    };

    /** Narrows [from, to] to the s where c0 + s c1 >= 0; false when nothing is left. */
    bool narrowTo (double c0, double c1, double& from, double& to) noexcept
    {
        if (std::abs (c1) < 1e-12)
            return c0 >= 0.0;

        const auto root = -c0 / c1;

        if (c1 > 0.0)
            from = std::max (from, root);
        else
            to = std::min (to, root);

        return from <= to;
    }

    /** candidateBefore, for the sorts of the search to inline. */
    inline bool before (const JoinCandidate& x, const JoinCandidate& y) noexcept
    {
        return x.cost < y.cost - costTolerance
            || (x.cost < y.cost + costTolerance && x.centreOffset < y.centreOffset);
    }

    /** Keeps the candidate among the best, unless a kept one already makes the same join. */
    void keep (std::vector<JoinCandidate>& kept, const JoinCandidate& candidate, float bridgeWidth)
    {
        const auto sooner = [] (const JoinCandidate& x, const JoinCandidate& y) { return before (x, y); };
        const auto count = kept.size();

        for (size_t k = 0; k < count; ++k)
        {
            auto& other = kept[k];

            // The target ends lie far apart more often than the source ends: they go first.
            if (! (closerThan (other.b, candidate.b, bridgeWidth) && closerThan (other.a, candidate.a, bridgeWidth)))
                continue;

            if (before (candidate, other))
            {
                other = candidate;
                toleranceResort (kept, sooner, k);
            }

            return;
        }

        kept.push_back (candidate);
        toleranceResort (kept, sooner, kept.size() - 1);

        if (kept.size() > keptCandidates)
            kept.pop_back();
    }

    /** The unit direction a join is fitted along: exact axes stay exact. */
    juce::Point<float> fittingDirection (juce::Point<float> v) noexcept
    {
        if (std::abs (v.y) < 1e-6f)
            return { v.x > 0.0f ? 1.0f : -1.0f, 0.0f };

        if (std::abs (v.x) < 1e-6f)
            return { 0.0f, v.y > 0.0f ? 1.0f : -1.0f };

        return v / v.getDistanceFromOrigin();
    }

    JoinCandidate fitted (const EachPieceSearch& search, JoinCandidate candidate)
    {
        const auto v = candidate.b - candidate.a;

        if (v.getDistanceFromOrigin() > 1e-6f)
            fitJoinEnds (candidate.a, candidate.b, fittingDirection (v),
                         search.pieces[(size_t) candidate.pieceA], search.pieces[(size_t) candidate.pieceB],
                         search.bridgeWidth, &search.polygonBounds[(size_t) candidate.pieceA],
                         &search.polygonBounds[(size_t) candidate.pieceB]);

        return candidate;
    }

    /** Whether a bar of the join would sit inside both pieces at its two ends. */
    bool endsInside (const EachPieceSearch& search, const JoinCandidate& c)
    {
        const auto v = c.b - c.a;
        const auto u = v / v.getDistanceFromOrigin();
        const auto n = juce::Point<float> (u.y, -u.x) * (insideSpread * (float) search.bridgeWidth);
        const auto& source = search.insides[(size_t) c.pieceA];
        const auto& target = search.insides[(size_t) c.pieceB];
        const auto back = u * insideReach;

        // Straight outlines answer the same at any flattening tolerance.
        return source.contains (c.a + n - back)
            && target.contains (c.b + n + back)
            && source.contains (c.a - n - back)
            && target.contains (c.b - n + back);
    }

    /** Accepts the cheaper of two candidates, the first one on a tie. */
    bool acceptCheaper (EachPieceSearch& search, const JoinCandidate& negative, const JoinCandidate& positive)
    {
        return acceptJoin (search, positive.cost < negative.cost ? positive : negative);
    }

    struct DirectionPair
    {
        JoinDirection negative, positive;
    };

    constexpr DirectionPair alongX { { -1.0, 0.0 }, { 1.0, 0.0 } };
    constexpr DirectionPair alongY { { 0.0, -1.0 }, { 0.0, 1.0 } };
    constexpr JoinDirection anyDirection { 0.0, 0.0 };
}

//==============================================================================
JoinCandidate JoinCandidate::none() noexcept
{
    JoinCandidate c;
    c.cost = farAway;
    return c;
}

bool JoinCandidate::isNone() const noexcept
{
    return ! (cost < farAway);
}

bool candidateBefore (const JoinCandidate& x, const JoinCandidate& y) noexcept
{
    return before (x, y);
}

EachPieceSearch::EachPieceSearch (const std::vector<PathsD>& piecesToJoin, double width, const CancelCallback& cancelToUse)
    : pieces (piecesToJoin), bridgeWidth (width), cancel (cancelToUse)
{
    for (const auto& piece : pieces)
    {
        polygonBounds.push_back (pathBounds (piece));
        insides.emplace_back (piece);
        edgeRuns.emplace_back (piece);
        boxes.push_back (boxOf (piece));
        samples.push_back (samplesOf (piece, bridgeWidth));
        profilesAlongX.push_back (pieceProfile (piece, boxes.back(), true));
        profilesAlongY.push_back (pieceProfile (piece, boxes.back(), false));
    }

    parents.resize (pieces.size());

    for (size_t i = 0; i < parents.size(); ++i)
        parents[i] = i;
}

PieceEdgeRuns::PieceEdgeRuns (const PathsD& piece)
{
    for (const auto& polygon : piece)
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto p = polygon[i];
            const auto q = polygon[(i + 1) % polygon.size()];
            edges.push_back ({ p, q, { std::min (p.x, q.x), std::min (p.y, q.y), std::abs (q.x - p.x), std::abs (q.y - p.y) } });
        }

    const auto runs = (edges.size() + runLength - 1) / runLength;

    while (leafCount < runs)
        leafCount *= 2;

    // A run's bounds are taken from its edges' boxes as they are measured, so a run is never
    // nearer than the nearest of its edges.
    constexpr auto inf = std::numeric_limits<double>::infinity();
    nodes.assign (2 * leafCount, { inf, inf, -inf, -inf });

    for (size_t e = 0; e < edges.size(); ++e)
    {
        auto& b = nodes[leafCount + e / runLength];
        const auto& box = edges[e].box;
        b = { std::min (b.x0, box.getX()), std::min (b.y0, box.getY()),
              std::max (b.x1, box.getRight()), std::max (b.y1, box.getBottom()) };
    }

    for (auto n = leafCount - 1; n >= 1; --n)
    {
        const auto& l = nodes[2 * n];
        const auto& r = nodes[2 * n + 1];
        nodes[n] = { std::min (l.x0, r.x0), std::min (l.y0, r.y0), std::max (l.x1, r.x1), std::max (l.y1, r.y1) };
    }
}

//==============================================================================
std::uint64_t EachPieceSearch::find (std::uint64_t piece) noexcept
{
    while (parents[(size_t) piece] != piece)
    {
        parents[(size_t) piece] = parents[(size_t) parents[(size_t) piece]];
        piece = parents[(size_t) piece];
    }

    return piece;
}

void EachPieceSearch::unite (std::uint64_t pieceA, std::uint64_t pieceB) noexcept
{
    const auto ra = find (pieceA);
    parents[(size_t) ra] = find (pieceB);
}

//==============================================================================
PieceProfile pieceProfile (const PathsD& piece, const juce::Rectangle<double>& box, bool alongX)
{
    const auto extent = alongX ? box.getWidth() : box.getHeight();

    PieceProfile profile;
    const auto bins = (size_t) std::clamp (std::ceil (binsPerUnit * extent), 1.0, (double) maxBins);
    profile.step = extent / (double) bins;

    if (! (profile.step > 1e-6))
        profile.step = 1e-6;

    profile.origin = alongX ? box.getX() : box.getY();
    profile.low.assign (bins, farAway);
    profile.high.assign (bins, -farAway);

    const auto uOf = [alongX] (PointD p) { return alongX ? p.x : p.y; };
    const auto vOf = [alongX] (PointD p) { return alongX ? p.y : p.x; };
    const auto lastBin = (double) bins - 1.0;

    for (const auto& polygon : piece)
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto p = polygon[i];
            const auto q = polygon[(i + 1) % polygon.size()];
            const auto pu = uOf (p), qu = uOf (q), pv = vOf (p), qv = vOf (q);

            const auto vertexBin = std::trunc ((pu - profile.origin) / profile.step);

            if (vertexBin >= 0.0 && vertexBin <= lastBin)
                fold (profile, (size_t) vertexBin, pv);

            // The bins whose centres lie within the edge's span.
            const auto j0 = std::max (std::ceil ((std::min (pu, qu) - profile.origin) / profile.step - 0.5), 0.0);
            const auto j1 = std::min (std::floor ((std::max (pu, qu) - profile.origin) / profile.step - 0.5), lastBin);

            if (j1 < j0)
                continue;

            for (auto j = (size_t) j0; j <= (size_t) j1; ++j)
            {
                if (std::abs (qu - pu) <= 1e-12)
                {
                    fold (profile, j, std::min (pv, qv));
                    fold (profile, j, std::max (pv, qv));
                    continue;
                }

                const auto centre = profile.origin + ((double) j + 0.5) * profile.step;
                fold (profile, j, pv + (centre - pu) / (qu - pu) * (qv - pv));
            }
        }

    return profile;
}

namespace
{
    /** The best candidates of a search, best first, not yet fitted; asks the given cancel
        callback (an empty one on a worker thread). */
    std::vector<JoinCandidate> keptCandidatesOf (const EachPieceSearch& search, const std::vector<std::uint64_t>& group,
                                                 const std::vector<bool>& inGroup, JoinDirection d, const CancelCallback& cancel)
    {
        const bool anyWay = d.dx == 0.0 && d.dy == 0.0;
        const auto width = (float) search.bridgeWidth;
        std::vector<JoinCandidate> kept;

        const auto worst = [&kept]
        {
            return kept.size() == keptCandidates ? kept.back().cost : farAway;
        };

        const LeastCost leastCost (d);

        for (const auto source : group)
        {
            const auto& box = search.boxes[(size_t) source];
            const auto origins = anyWay ? search.samples[(size_t) source]
                                        : facingSamples (search.samples[(size_t) source],
                                                         d.dx != 0.0 ? search.profilesAlongY[(size_t) source]
                                                                     : search.profilesAlongX[(size_t) source],
                                                         d, d.dx != 0.0);

            const auto reach = boxOfPoints (origins);
            std::vector<PointD> framedOrigins;
            framedOrigins.reserve (origins.size());

            for (const auto& p : origins)
                framedOrigins.push_back (leastCost.frameOf (p));

            std::vector<std::pair<double, size_t>> targets;
            std::vector<size_t> live;

            for (size_t j = 0; j < search.pieces.size(); ++j)
                if (! inGroup[j])
                    targets.push_back ({ boxGapSquared (box, search.boxes[j]), j });

            // Nearest first. The search seldom gets past the first few, so they come off a heap
            // rather than out of a sort of them all.
            const auto later = std::greater<std::pair<double, size_t>>();
            std::make_heap (targets.begin(), targets.end(), later);

            for (auto end = targets.end(); end != targets.begin(); --end)
            {
                std::pop_heap (targets.begin(), end, later);
                const auto [key, target] = *(end - 1);

                if (key >= worst())
                    break;

                throwIfCancelled (cancel);

                if (origins.empty())
                    continue;

                // A run of edges gives no candidate when it is as far from the piece as the worst
                // kept one, as far from the origins (any join is at least that long), or out of the
                // origins' 45-degree reach ahead; each of its edges would be passed over below.
                const auto tooFar = [&] (double x0, double y0, double x1, double y1)
                {
                    const auto limit = worst();

                    if (boxGap (x0, y0, x1, y1, box) >= limit)
                        return true;

                    if (boxGap (x0, y0, x1, y1, reach) > limit * (1.0 + sureMargin))
                        return true;

                    if (anyWay)
                        return false;

                    const auto gapX = std::max ({ x0 - reach.getRight(), reach.getX() - x1, 0.0 });
                    const auto gapY = std::max ({ y0 - reach.getBottom(), reach.getY() - y1, 0.0 });
                    const auto furthestAhead = d.dx > 0.0 ? x1 - reach.getX() : d.dx < 0.0 ? reach.getRight() - x0
                                             : d.dy > 0.0 ? y1 - reach.getY() : reach.getBottom() - y0;
                    const auto leastAcross = d.dx != 0.0 ? gapY : gapX;
                    return furthestAhead + sureReach < std::max (leastAcross, 0.0);
                };

                const auto targetPiece = target;

                // The origins that could still beat the kept joins somewhere in the run; the run's
                // box is widened twice as far as an edge's, so that it holds each edge's box.
                const auto enterRun = [&] (double x0, double y0, double x1, double y1)
                {
                    const auto framed = leastCost.frameOf (x0 - 2.0 * sureReach, y0 - 2.0 * sureReach,
                                                           x1 + 2.0 * sureReach, y1 + 2.0 * sureReach);
                    const auto limit = worst() * (1.0 + sureMargin);
                    live.clear();

                    for (size_t k = 0; k < origins.size(); ++k)
                        if (! (leastCost.of (framedOrigins[k], framed) > limit))
                            live.push_back (k);
                };

                search.edgeRuns[targetPiece].visitInOrder (tooFar, enterRun, [&] (PointD P, PointD Q, const juce::Rectangle<double>& edgeBox)
            {
                    if (boxGapSquared (edgeBox, box) >= worst())
                        return;

                    const PointD e { Q.x - P.x, Q.y - P.y };
                    const auto lengthSquared = e.x * e.x + e.y * e.y;

                    // The edge's box, a hair wider so that rounding never puts a point of the edge outside it.
                    const auto x0 = std::min (P.x, Q.x) - sureReach, x1 = std::max (P.x, Q.x) + sureReach;
                    const auto y0 = std::min (P.y, Q.y) - sureReach, y1 = std::max (P.y, Q.y) + sureReach;

                    const auto framedBox = leastCost.frameOf (x0, y0, x1, y1);

                    for (const auto k : live)
                    {
                        if (leastCost.of (framedOrigins[k], framedBox) > worst() * (1.0 + sureMargin))
                            continue;

                        const auto& p = origins[k];

                        double from = 0.0, to = 1.0;

                        if (! anyWay)
                        {
                            // Keep the part of the edge within 45 degrees of the direction.
                            const auto along0 = (P.x - p.x) * d.dx + (P.y - p.y) * d.dy;
                            const auto along1 = e.x * d.dx + e.y * d.dy;
                            const auto across0 = (P.x - p.x) * d.dy - (P.y - p.y) * d.dx;
                            const auto across1 = e.x * d.dy - e.y * d.dx;

                            if (! narrowTo (along0 - across0, along1 - across1, from, to)
                                 || ! narrowTo (along0 + across0, along1 + across1, from, to))
                                continue;
                        }

                        auto s = lengthSquared > 0.0 ? ((p.x - P.x) * e.x + (p.y - P.y) * e.y) / lengthSquared : 0.0;
                        s = std::clamp (s, from, to);

                        const PointD K { P.x + s * e.x, P.y + s * e.y };
                        const PointD v { K.x - p.x, K.y - p.y };
                        auto cost = v.x * v.x + v.y * v.y;

                        if (! anyWay)
                        {
                            const auto ahead = v.x * d.dx + v.y * d.dy;

                            if (! (ahead > 1e-9))
                                continue;

                            const auto slant = std::abs (v.x * d.dy - v.y * d.dx) / ahead;
                            cost *= (1.0 + slantPenalty * slant) * (1.0 + slantPenalty * slant);
                        }

                        if (cost >= worst())
                            continue;

                        JoinCandidate candidate;
                        candidate.a = { (float) p.x, (float) p.y };
                        candidate.b = { (float) K.x, (float) K.y };
                        candidate.pieceA = source;
                        candidate.pieceB = targetPiece;
                        candidate.cost = cost;
                        candidate.centreOffset = d.dx != 0.0 ? std::abs (p.y - box.getCentreY())
                                                             : std::abs (p.x - box.getCentreX());
                        keep (kept, candidate, width);
                    }
                });
            }
        }

        return kept;
    }

    /** The first kept candidate whose join, once fitted, sits inside both pieces; else the best, fitted. */
    JoinCandidate chosenJoin (const EachPieceSearch& search, const std::vector<JoinCandidate>& kept)
    {
        if (kept.empty())
            return JoinCandidate::none();

        for (const auto& candidate : kept)
        {
            const auto join = fitted (search, candidate);

            if (join.b.getDistanceFrom (join.a) < 1e-6f)
                continue;

            if (endsInside (search, join))
                return join;
        }

        return fitted (search, kept.front());
    }

    /** Both searches of one pair of directions. */
    struct PairFound
    {
        JoinCandidate negative = JoinCandidate::none(), positive = JoinCandidate::none();

        bool any() const noexcept      { return ! negative.isNone() || ! positive.isNone(); }
    };

    /** What one loose piece's searches of its own found, in the order they are accepted. */
    struct LooseJoins
    {
        PairFound first, second;
        JoinCandidate anyWay = JoinCandidate::none();
    };

    JoinCandidate searchJoin (const EachPieceSearch& search, const std::vector<std::uint64_t>& group,
                              const std::vector<bool>& inGroup, JoinDirection d, const CancelCallback& cancel)
    {
        return chosenJoin (search, keptCandidatesOf (search, group, inGroup, d, cancel));
    }

    /**
        Both searches of a pair. When only the cheaper join counts (not both), the positive one
        is fitted only if it could come out cheaper: fitting keeps a candidate's cost, so the
        join chosen costs what one of the kept candidates does.
    */
    PairFound searchPair (const EachPieceSearch& search, const std::vector<std::uint64_t>& group,
                          const std::vector<bool>& inGroup, const DirectionPair& pair, bool both,
                          const CancelCallback& cancel)
    {
        PairFound found;
        found.negative = searchJoin (search, group, inGroup, pair.negative, cancel);
        const auto positive = keptCandidatesOf (search, group, inGroup, pair.positive, cancel);

        const auto cheaperThanNegative = [&found] (const JoinCandidate& c) { return c.cost < found.negative.cost; };

        if (both || std::any_of (positive.begin(), positive.end(), cheaperThanNegative))
            found.positive = chosenJoin (search, positive);
        else if (! positive.empty())
            found.positive = positive.front();      // found, and no cheaper: never accepted

        return found;
    }

    /** Accepts the pair's joins as the pattern asks; false when the pair found none. */
    bool acceptPair (EachPieceSearch& search, const PairFound& found, bool both)
    {
        if (! both)
            return acceptCheaper (search, found.negative, found.positive);

        const auto acceptedNegative = acceptJoin (search, found.negative);
        const auto acceptedPositive = acceptJoin (search, found.positive);
        return acceptedNegative || acceptedPositive;
    }

    /** Loose pieces searched per thread between two looks at the cancel callback. */
    constexpr size_t piecesPerThread = 4;
}

JoinCandidate findDirectedJoin (EachPieceSearch& search, const std::vector<std::uint64_t>& group,
                                const std::vector<bool>& inGroup, JoinDirection d)
{
    return searchJoin (search, group, inGroup, d, search.cancel);
}

bool acceptJoin (EachPieceSearch& search, const JoinCandidate& c)
{
    if (c.isNone())
        return false;

    const auto reach = repeatReach * (float) search.bridgeWidth;

    for (const auto& j : search.joins)
    {
        const auto samePieces = (j.pieceA == c.pieceA && j.pieceB == c.pieceB)
                             || (j.pieceA == c.pieceB && j.pieceB == c.pieceA);

        if (! samePieces)
            continue;

        if ((closerThan (j.a, c.b, reach) && closerThan (j.b, c.a, reach))
             || (closerThan (j.a, c.a, reach) && closerThan (j.b, c.b, reach)))
        {
            search.unite (c.pieceA, c.pieceB);
            return true;
        }
    }

    SupportJoin join;
    join.a = c.a;
    join.b = c.b;
    join.pieceA = c.pieceA;
    join.pieceB = c.pieceB;
    join.width = 1.0f;
    search.joins.push_back (join);
    search.unite (c.pieceA, c.pieceB);
    return true;
}

std::vector<SupportJoin> joinEachPiece (const std::vector<PathsD>& pieces, bool horizontal, bool twoBars,
                                        bool bothAxes, const CancelCallback& cancel, double bridgeWidth)
{
    if (pieces.empty())
        return {};

    EachPieceSearch search (pieces, bridgeWidth, cancel);
    const auto n = pieces.size();

    if (n < 2)
        return {};

    const auto first = horizontal ? alongX : alongY;
    const auto second = horizontal ? alongY : alongX;

    // A piece's own searches never look at the joins accepted before them: the pieces are
    // searched on every core, a batch at a time, and their joins accepted in piece order.
    const auto both = twoBars && ! bothAxes;
    const auto firstPair = bothAxes ? alongX : first;
    const auto secondPair = bothAxes ? alongY : second;

    const auto searchLoose = [&] (size_t index)
    {
        LooseJoins found;
        const auto piece = index + 1;
        const std::vector<std::uint64_t> own (1, piece);
        std::vector<bool> inOwn (n, false);
        inOwn[piece] = true;

        found.first = searchPair (search, own, inOwn, firstPair, both, {});

        if (bothAxes || ! found.first.any())
            found.second = searchPair (search, own, inOwn, secondPair, both, {});

        if (! found.first.any() && ! found.second.any())
            found.anyWay = searchJoin (search, own, inOwn, anyDirection, {});

        return found;
    };

    // Every loose piece on its own, joins already made by other pieces notwithstanding.
    const auto acceptLoose = [&] (size_t, const LooseJoins& found)
    {
        if (bothAxes)
        {
            const auto alongHorizontal = acceptPair (search, found.first, false);
            const auto alongVertical = acceptPair (search, found.second, false);

            if (! alongHorizontal && ! alongVertical)
                acceptJoin (search, found.anyWay);

            return;
        }

        if (! acceptPair (search, found.first, both) && ! acceptPair (search, found.second, both))
            acceptJoin (search, found.anyWay);
    };

    inOrderOnEveryCore<LooseJoins> (n - 1, piecesPerThread, cancel, searchLoose, acceptLoose);

    std::vector<std::uint64_t> group;
    std::vector<bool> inGroup (n, false);

    const auto searchPairOfGroup = [&] (const DirectionPair& pair)
    {
        return acceptPair (search, searchPair (search, group, inGroup, pair, false, cancel), false);
    };

    const auto acceptAnyWay = [&]
    {
        return acceptJoin (search, searchJoin (search, group, inGroup, anyDirection, cancel));
    };

    // Then whatever is still apart from the body, set by set.
    for (size_t round = 0; round + 1 < n; ++round)
    {
        const auto body = search.find (0);
        size_t w = 0;

        for (size_t i = 1; i < n && w == 0; ++i)
            if (search.find (i) != body)
                w = i;

        if (w == 0)
            break;

        const auto set = search.find (w);
        group.clear();
        inGroup.assign (n, false);

        for (size_t j = 1; j < n; ++j)
            if (search.find (j) == set)
            {
                group.push_back (j);
                inGroup[j] = true;
            }

        if (! searchPairOfGroup (first) && ! searchPairOfGroup (second) && ! acceptAnyWay())
            break;
    }

    return search.joins;
}
}
