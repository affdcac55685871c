/*
 * Joins loose pieces to the body, piece 0, by an exhaustive search that serves as the yardstick
 * for a faster one. joinEachPiece picks a group of pieces and a direction, findDirectedJoin
 * measures from the group's samples to the edges outside it, and acceptJoin records the result in
 * the shared EachPieceSearch. Single pieces are handled first, then sets still apart from the
 * body, found through the search's find. Order matters throughout: candidates, targets and
 * accepted joins come in a fixed sequence, so changing a loop, a sort or a tolerance can change
 * the joins.
 */
#pragma once

#include "geometry/VeltraEachPieceSupports.h"
#include "geometry/VeltraJoinEndFitting.h"
#include "geometry/VeltraSupportGeometry.h"

#include <cmath>
#include <limits>

/**
    Each-piece supports as first written: every edge of every target measured in turn, the
    join ends fitted against whole pieces and the ends tested on the pieces' juce::Path. The
    faster search must make exactly the same joins, in the same order.
*/
namespace ReferenceEachPieceSupports
{
    using namespace VeltraSheetGeometry;

    /** The shared search with the outlines the first version tested the join ends on. */
    struct Search
    {
        Search (const std::vector<PathsD>& pieces, double width, const CancelCallback& cancel)
            : search (pieces, width, cancel)
        {
            // Built in the order of pieces, so a candidate's pieceA and pieceB index both lists.
            for (const auto& piece : pieces)
                outlines.push_back (toPath (piece));
        }

        EachPieceSearch search;
        std::vector<juce::Path> outlines;
    };

    constexpr double farAway = std::numeric_limits<double>::max();
    constexpr size_t samplesPerPiece = 400;
    constexpr size_t subdividedPieceSize = 200;
    constexpr int maxEdgeParts = 64;
    constexpr double binsPerUnit = 4.0;
    constexpr int maxBins = 4096;
    constexpr double facingSlack = 0.3;
    // A profile may change by up to 1.05 times the distance walked along it, a little over 45
    // degrees, before a sample counts as steep.
    constexpr double steepRatio = 1.05;
    // At 45 degrees the slant is 1, so a join is weighed as if it were 1.15 times as long.
    constexpr double slantPenalty = 0.15;
    constexpr double costTolerance = 1e-6;
    // A share of the bridge width to either side of the join's centre line, so the tested points
    // lie 90 percent of the width apart.
    constexpr float insideSpread = 0.45f;
    constexpr float insideReach = 0.1f;
    constexpr float insideTolerance = 1.0f;
    constexpr float repeatReach = 1.5f;

    /** The samples of the piece that face the direction, on the side its profile shows. */
    inline std::vector<PointD> facingSamples (const std::vector<PointD>& samples, const PieceProfile& profile,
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
            // The inner clamp works on doubles, so a far-off value can't overflow the conversion
            // to int; the outer one brings -1 and bins back to real bins. With origin 10 and step
            // 0.25, u = 11.1 gives 4.4 and so bin 4.
            const auto bin = std::clamp ((int) std::clamp ((u - profile.origin) / profile.step, -1.0, (double) bins), 0, bins - 1);
            const auto reach = profile.step + facingSlack;

            // With a step of 0.25 the reach is 0.55: where the low side is at 10, a sample at 10.5
            // is kept and one at 10.6 is not.
            if (! (sign < 0.0 ? t <= profile.low[(size_t) bin] + reach : t >= profile.high[(size_t) bin] - reach))
                continue;

            facing.push_back (sample);

            const auto lo = std::max (bin - 1, 0), hi = std::min (bin + 1, bins - 1);

            // The slope is taken between the neighbouring bins, or from one side at the ends of
            // the profile. With a single bin there is no slope to measure, and the sample passes.
            if (lo == hi || std::abs (side[(size_t) hi] - side[(size_t) lo]) <= profile.step * (hi - lo) * steepRatio)
                gentle.push_back (sample);
        }

        return gentle.empty() ? facing : gentle;
    }

    /** Narrows [from, to] to the s where c0 + s c1 >= 0; false when nothing is left. */
    inline bool narrowTo (double c0, double c1, double& from, double& to) noexcept
    {
        // A nearly constant expression holds for the whole range or for none of it, and dividing
        // by c1 would give a meaningless root.
        if (std::abs (c1) < 1e-12)
            return c0 >= 0.0;

        // For c0 = -1 and c1 = 4 the root is 0.25, and since the expression rises, from moves up
        // to 0.25.
        const auto root = -c0 / c1;

        if (c1 > 0.0)
            from = std::max (from, root);
        else
            to = std::min (to, root);

        return from <= to;
    }

    /** Keeps the candidate among the best, unless a kept one already makes the same join. */
    inline void keep (std::vector<JoinCandidate>& kept, const JoinCandidate& candidate, float bridgeWidth)
    {
        for (auto& other : kept)
        {
            // Both ends must lie closer than a bridge width to count as the same join; sharing one
            // end is not enough.
            if (! (other.a.getDistanceFrom (candidate.a) < bridgeWidth && other.b.getDistanceFrom (candidate.b) < bridgeWidth))
                continue;

            // Costs within the tolerance count as equal, and the candidate nearer the middle of
            // its piece then wins, so rounding noise doesn't decide.
            if (candidate.cost < other.cost - costTolerance
                 || (candidate.cost < other.cost + costTolerance && candidate.centreOffset < other.centreOffset))
            {
                other = candidate;
                toleranceSort (kept, candidateBefore);
            }

            // A candidate that matches a kept one never takes a second place, even when it loses,
            // which leaves room for joins elsewhere.
            return;
        }

        kept.push_back (candidate);
        toleranceSort (kept, candidateBefore);

        if (kept.size() > keptCandidates)
            kept.pop_back();
    }

    /** The unit direction a join is fitted along: exact axes stay exact. */
    inline juce::Point<float> fittingDirection (juce::Point<float> v) noexcept
    {
        // Snapping avoids a tiny sideways part on axis joins: (0.0000005, 3) becomes exactly (0,
        // 1). A zero vector also ends here, so the division below never sees length 0.
        if (std::abs (v.y) < 1e-6f)
            return { v.x > 0.0f ? 1.0f : -1.0f, 0.0f };

        if (std::abs (v.x) < 1e-6f)
            return { 0.0f, v.y > 0.0f ? 1.0f : -1.0f };

        return v / v.getDistanceFromOrigin();
    }

    // Works on its own copy, so the kept list retains the unfitted ends. The cost stays that of
    // the unfitted join, and acceptCheaper later compares those costs.
    inline JoinCandidate fitted (const Search& search, JoinCandidate candidate)
    {
        const auto v = candidate.b - candidate.a;

        if (v.getDistanceFromOrigin() > 1e-6f)
            fitJoinEnds (candidate.a, candidate.b, fittingDirection (v),
                         search.search.pieces[(size_t) candidate.pieceA], search.search.pieces[(size_t) candidate.pieceB],
                         search.search.bridgeWidth);

        return candidate;
    }

    /** Whether a bar of the join would sit inside both pieces at its two ends. */
    inline bool endsInside (const Search& search, const JoinCandidate& c)
    {
        const auto v = c.b - c.a;
        const auto u = v / v.getDistanceFromOrigin();
        const auto n = juce::Point<float> (u.y, -u.x) * (insideSpread * (float) search.search.bridgeWidth);
        const auto& source = search.outlines[(size_t) c.pieceA];
        const auto& target = search.outlines[(size_t) c.pieceB];
        const auto back = u * insideReach;

        return source.contains (c.a + n - back, insideTolerance)
            && target.contains (c.b + n + back, insideTolerance)
            && source.contains (c.a - n - back, insideTolerance)
            && target.contains (c.b - n + back, insideTolerance);
    }

    /** Accepts the cheaper of two candidates, the first one on a tie. */
    inline bool acceptCheaper (Search& search, const JoinCandidate& negative, const JoinCandidate& positive)
    {
        return acceptJoin (search.search, positive.cost < negative.cost ? positive : negative);
    }

    struct DirectionPair
    {
        JoinDirection negative, positive;
    };

    constexpr DirectionPair alongX { { -1.0, 0.0 }, { 1.0, 0.0 } };
    constexpr DirectionPair alongY { { 0.0, -1.0 }, { 0.0, 1.0 } };
    // A zero vector stands for no restriction; findDirectedJoin then uses all samples and leaves
    // out the 45-degree limit and the slant penalty.
    constexpr JoinDirection anyDirection { 0.0, 0.0 };

// Collects the cheapest distinct sample-to-edge joins from the group to pieces outside it, then
// returns the first whose fitted ends lie inside both pieces. Costs are squared distances, so they
// compare directly with the squared box gaps used for pruning.
inline JoinCandidate findDirectedJoin (Search& plain, const std::vector<std::uint64_t>& group,
                                const std::vector<bool>& inGroup, JoinDirection d)
{
    auto& search = plain.search;
    const bool anyWay = d.dx == 0.0 && d.dy == 0.0;
    const auto width = (float) search.bridgeWidth;
    std::vector<JoinCandidate> kept;

    const auto worst = [&kept]
    {
        // Until the list is full nothing may be pruned, so the limit is farAway; after that a
        // candidate must beat the last one kept.
        return kept.size() == keptCandidates ? kept.back().cost : farAway;
    };

    for (const auto source : group)
    {
        const auto& box = search.boxes[(size_t) source];
        const auto origins = anyWay ? search.samples[(size_t) source]
                                    : facingSamples (search.samples[(size_t) source],
                                                     d.dx != 0.0 ? search.profilesAlongY[(size_t) source]
                                                                 : search.profilesAlongX[(size_t) source],
                                                     d, d.dx != 0.0);

        std::vector<std::pair<double, size_t>> targets;

        for (size_t j = 0; j < search.pieces.size(); ++j)
            if (! inGroup[j])
                targets.push_back ({ boxGapSquared (box, search.boxes[j]), j });

        // Nearest box first, with the piece index settling equal gaps, so the order of targets is
        // fixed.
        std::sort (targets.begin(), targets.end());

        for (const auto& [key, target] : targets)
        {
            // The gap between boxes is a lower bound on the cost of any join between them, and the
            // slant penalty only raises that cost. As the targets are sorted, the remaining ones
            // can't do better either.
            if (key >= worst())
                break;

            throwIfCancelled (search.cancel);

            for (const auto& polygon : search.pieces[target])
                for (size_t i = 0; i < polygon.size(); ++i)
                {
                    const auto P = polygon[i];
                    const auto Q = polygon[(i + 1) % polygon.size()];
                    const juce::Rectangle<double> edgeBox (std::min (P.x, Q.x), std::min (P.y, Q.y),
                                                           std::abs (Q.x - P.x), std::abs (Q.y - P.y));

                    // The same bound for a single edge, tested before the loop over the samples.
                    if (origins.empty() || boxGapSquared (edgeBox, box) >= worst())
                        continue;

                    const PointD e { Q.x - P.x, Q.y - P.y };
                    const auto lengthSquared = e.x * e.x + e.y * e.y;

                    for (const auto& p : origins)
                    {
                        double from = 0.0, to = 1.0;

                        if (! anyWay)
                        {
                            // Keep the part of the edge within 45 degrees of the direction.
                            const auto along0 = (P.x - p.x) * d.dx + (P.y - p.y) * d.dy;
                            const auto along1 = e.x * d.dx + e.y * d.dy;
                            const auto across0 = (P.x - p.x) * d.dy - (P.y - p.y) * d.dx;
                            const auto across1 = e.x * d.dy - e.y * d.dx;

                            // Within 45 degrees means along >= |across|, written as two linear
                            // conditions on s. With d = (1, 0), P - p = (2, -4) and e = (0, 8),
                            // they are -2 + 8 s >= 0 and 6 - 8 s >= 0, which leaves s from 0.25 to
                            // 0.75.
                            if (! narrowTo (along0 - across0, along1 - across1, from, to)
                                 || ! narrowTo (along0 + across0, along1 + across1, from, to))
                                continue;
                        }

                        // Projects the sample onto the edge; an edge of length zero uses its start
                        // point instead of dividing by zero. In the example above s is 0.5, and K
                        // lies straight ahead at distance 2.
                        auto s = lengthSquared > 0.0 ? ((p.x - P.x) * e.x + (p.y - P.y) * e.y) / lengthSquared : 0.0;
                        // If the foot of the perpendicular is outside the allowed part, its nearer
                        // end is the closest point left. The range is never empty here, because
                        // narrowTo has refused that case.
                        s = std::clamp (s, from, to);

                        const PointD K { P.x + s * e.x, P.y + s * e.y };
                        const PointD v { K.x - p.x, K.y - p.y };
                        auto cost = v.x * v.x + v.y * v.y;

                        if (! anyWay)
                        {
                            const auto ahead = v.x * d.dx + v.y * d.dy;

                            // The join must lead forwards, and the next step divides by ahead.
                            if (! (ahead > 1e-9))
                                continue;

                            const auto slant = std::abs (v.x * d.dy - v.y * d.dx) / ahead;
                            // The factor is squared because cost is a squared length. An offset of
                            // (2, 2) along x costs 8 before and 8 x 1.3225 = 10.58 after.
                            cost *= (1.0 + slantPenalty * slant) * (1.0 + slantPenalty * slant);
                        }

                        if (cost >= worst())
                            continue;

                        JoinCandidate candidate;
                        candidate.a = { (float) p.x, (float) p.y };
                        candidate.b = { (float) K.x, (float) K.y };
                        candidate.pieceA = source;
                        candidate.pieceB = target;
                        candidate.cost = cost;
                        // Measured across the search direction, so equal joins settle near the
                        // middle of the source's box; the unrestricted search uses the x offset.
                        candidate.centreOffset = d.dx != 0.0 ? std::abs (p.y - box.getCentreY())
                                                             : std::abs (p.x - box.getCentreX());
                        keep (kept, candidate, width);
                    }
                }
        }
    }

    if (kept.empty())
        return JoinCandidate::none();

    // The list is in cost order, so the first join that passes is the cheapest usable one.
    for (const auto& candidate : kept)
    {
        const auto join = fitted (plain, candidate);

        if (join.b.getDistanceFrom (join.a) < 1e-6f)
            continue;

        if (endsInside (plain, join))
            return join;
    }

    // When no candidate passes the inside test, the cheapest is returned all the same, fitted, and
    // the decision is left to acceptJoin.
    return fitted (plain, kept.front());
}

inline std::vector<SupportJoin> joinEachPiece (const std::vector<PathsD>& pieces, bool horizontal, bool twoBars,
                                        bool bothAxes, const CancelCallback& cancel, double bridgeWidth)
{
    if (pieces.empty())
        return {};

    Search search (pieces, bridgeWidth, cancel);
    const auto n = pieces.size();

    if (n < 2)
        return {};

    // The horizontal flag only sets which axis is tried first; the other is the fallback.
    const auto first = horizontal ? alongX : alongY;
    const auto second = horizontal ? alongY : alongX;

    std::vector<std::uint64_t> group;
    std::vector<bool> inGroup (n, false);

    // Searches both ways along an axis for the current group. It returns whether a join was
    // accepted, which the callers use to decide on a fallback.
    const auto searchPair = [&] (const DirectionPair& pair, bool both)
    {
        const auto negative = findDirectedJoin (search, group, inGroup, pair.negative);
        const auto positive = findDirectedJoin (search, group, inGroup, pair.positive);

        if (! both)
            return acceptCheaper (search, negative, positive);

        // Both results are stored before they are combined, since || on the calls themselves would
        // skip the second bar once the first was accepted.
        const auto acceptedNegative = acceptJoin (search.search, negative);
        const auto acceptedPositive = acceptJoin (search.search, positive);
        return acceptedNegative || acceptedPositive;
    };

    const auto acceptAnyWay = [&]
    {
        return acceptJoin (search.search, findDirectedJoin (search, group, inGroup, anyDirection));
    };

    // Every loose piece on its own, joins already made by other pieces notwithstanding.
    for (size_t i = 1; i < n; ++i)
    {
        // The group is this piece alone, so the body and all the other loose pieces are possible
        // targets.
        group.assign (1, i);
        inGroup.assign (n, false);
        inGroup[i] = true;

        if (bothAxes)
        {
            // Both axes are searched whatever the first one yields, for up to one bar on each;
            // twoBars and horizontal play no part in this mode.
            const auto alongHorizontal = searchPair (alongX, false);
            const auto alongVertical = searchPair (alongY, false);

            if (! alongHorizontal && ! alongVertical)
                acceptAnyWay();

            continue;
        }

        // The second axis is tried only if the first accepted nothing, and the free direction only
        // if both failed.
        if (! searchPair (first, twoBars) && ! searchPair (second, twoBars))
            acceptAnyWay();
    }

    // Then whatever is still apart from the body, set by set.
    for (size_t round = 0; round + 1 < n; ++round)
    {
        // Looked up again in each round, because the joins accepted in the last one may have
        // changed the sets.
        const auto body = search.search.find (0);
        size_t w = 0;

        // Piece 0 is the body, so w = 0 can mean that no piece is apart.
        for (size_t i = 1; i < n && w == 0; ++i)
            if (search.search.find (i) != body)
                w = i;

        if (w == 0)
            break;

        const auto set = search.search.find (w);
        group.clear();
        inGroup.assign (n, false);

        // The whole set becomes the group, so a join can start from any member but can't lead back
        // into the set.
        for (size_t j = 1; j < n; ++j)
            if (search.search.find (j) == set)
            {
                group.push_back (j);
                inGroup[j] = true;
            }

        // At most one join per round, after which the sets are worked out anew. If no direction
        // gives one, the next round would meet the same set again, so the loop ends and that set
        // stays apart.
        if (! searchPair (first, false) && ! searchPair (second, false) && ! acceptAnyWay())
            break;
    }

    return search.search.joins;
}
}
