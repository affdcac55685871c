#include "geometry/supports/VeltraStrongBars.h"
#include "geometry/VeltraJoinEndFitting.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr size_t maxSamplesPerSource = 48;
    /** Targets with fewer edges are searched from every sample on one thread. */
    constexpr size_t edgesWorthThreads = 1000;
    constexpr double guidedPrice = 0.5;
    constexpr double measureStep = 0.5;
    constexpr double overlapStep = 0.25;
    constexpr double overlapLimit = 0.5;
    constexpr double hugLimit = 0.6;
    constexpr double badBarPenalty = 10.0;
    constexpr float cornerInset = 0.45f;
    constexpr float cornerReach = 0.1f;
    constexpr int candidateLines = 5;

    using PointF = juce::Point<float>;

    double length (double x, double y) noexcept      { return std::sqrt (x * x + y * y); }

    // std::min and std::max of a list, the first of equal values, without the loop the
    // compiler makes of a list: these run for every edge of a search.
    double least (double a, double b) noexcept       { return std::min (a, b); }
    double most (double a, double b) noexcept        { return std::max (a, b); }

    template <typename... More>
    double least (double a, double b, More... more) noexcept     { return least (std::min (a, b), more...); }

    template <typename... More>
    double most (double a, double b, More... more) noexcept      { return most (std::max (a, b), more...); }

    /** 1 for a bar along an axis, up to 1.5 at 45 degrees. */
    double axisFactor (double dx, double dy) noexcept
    {
        return 1.0 + 0.5 * std::min (std::abs (dx), std::abs (dy)) / most (std::abs (dx), std::abs (dy), 1e-9);
    }

    /** Whether (dx, dy) strays more than 45 degrees from the axis. */
    bool offAxis (double dx, double dy, BarAxis axis) noexcept
    {
        return std::abs (dx * axis.y - dy * axis.x) > std::abs (dx * axis.x + dy * axis.y);
    }

    /** Long bars into anything but the frame cost more once past a station spacing. */
    double lengthFactor (const StrongSolver& s, double barLength, std::int64_t j) noexcept
    {
        if (j == 0)
            return 1.0;

        const double spacing = s.options.stationSpacing;
        return 1.0 + 0.5 * std::max (barLength - spacing, 0.0) / spacing;
    }

    /** The centrality factor of a bar whose middle is e inside the frame's edge. */
    double centralityAt (const StrongSolver& s, double e) noexcept
    {
        const auto& f = s.regions.front().bounds;
        const double t = e / std::max (0.5 * std::min (f.width, f.height), 1e-9);
        return t < 0.0 ? 1.0 : 1.0 + std::min (t, 1.0);
    }

    /** Bars near the frame's edge are cheaper: 1 on the edge, 2 from half the shorter side in. */
    double centralityFactor (const StrongSolver& s, double mx, double my) noexcept
    {
        const auto& f = s.regions.front().bounds;
        return centralityAt (s, least (mx - f.x, f.x + f.width - mx, my - f.y, f.y + f.height - my));
    }

    /** The least centrality factor of a bar from p to any point of the box: the depth of the
        middle is concave, so its least value lies at a corner of the box of middles. */
    double leastCentralityFactor (const StrongSolver& s, const PointBounds& box, double px, double py) noexcept
    {
        const auto& f = s.regions.front().bounds;
        const double loX = (px + box.minX) * 0.5, hiX = (px + box.maxX) * 0.5;
        const double loY = (py + box.minY) * 0.5, hiY = (py + box.maxY) * 0.5;
        return centralityAt (s, least (loX - f.x, f.x + f.width - hiX, loY - f.y, f.y + f.height - hiY));
    }

    /** The least axis factor of a bar from p to any point of the box: 1 when the box reaches
        across p's row or column, else that of a corner, since the factor only rises and falls
        once between the two axes. */
    double leastAxisFactor (const PointBounds& box, double px, double py) noexcept
    {
        if ((box.minX <= px && px <= box.maxX) || (box.minY <= py && py <= box.maxY))
            return 1.0;

        return least (axisFactor (box.minX - px, box.minY - py), axisFactor (box.maxX - px, box.minY - py),
                      axisFactor (box.minX - px, box.maxY - py), axisFactor (box.maxX - px, box.maxY - py));
    }

    double sizeFactor (const StrongSolver& s, const CandidateSearch& search, std::int64_t j)
    {
        if (search.attached[(size_t) j])
            return 1.0;

        const auto& box = s.regions[(size_t) j].bounds;
        return std::max (box.width, box.height) >= s.options.stationSpacing ? 1.0 : 1.5;
    }

    double pieceFactor (const StrongSolver& s, std::int64_t from, std::int64_t to) noexcept
    {
        return s.regions[(size_t) from].piece == s.regions[(size_t) to].piece ? 2.0 : 1.0;
    }

    /** Small loose regions are never targets: they are held from their own stations. */
    bool tooSmallToTarget (const StrongSolver& s, const CandidateSearch& search, std::int64_t j)
    {
        const auto& box = s.regions[(size_t) j].bounds;
        return j != 0 && ! search.attached[(size_t) j] && std::max (box.width, box.height) < s.options.minSpan;
    }

    BarCandidate emptyCandidate (std::int64_t regionA, std::int64_t regionB)
    {
        BarCandidate c;
        c.regionA = regionA;
        c.regionB = regionB;
        return c;
    }

    /** The indices of the cells of the ring k around (cx, cy) that lie in the grid, row by row
        and left to right: the order of every search, which keeps the first of equal costs. */
    template <typename Visit>
    void forEachRingCell (const RegionGrid& grid, int cx, int cy, int k, Visit&& visit)
    {
        for (int y = std::max (cy - k, 0); y <= std::min (cy + k, grid.rows - 1); ++y)
        {
            // The ring's top and bottom rows are whole; a row between meets it at its two sides
            // only (k > 0 there).
            const bool whole = y == cy - k || y == cy + k;
            const int step = whole ? 1 : 2 * k;

            for (int x = whole ? std::max (cx - k, 0) : cx - k; x <= cx + k && x < grid.columns; x += step)
                if (x >= 0)
                    visit (grid.cellIndex (x, y));
        }
    }

    /** The distance from (px, py) to the box; 0 inside it, and unreachable for an empty box. */
    double distanceToBox (const PointBounds& box, double px, double py) noexcept
    {
        if (! box.any)
            return std::numeric_limits<double>::infinity();

        return length (most (box.minX - px, px - box.maxX, 0.0), most (box.minY - py, py - box.maxY, 0.0));
    }

    // Rounding in a nearest point may put it a hair outside its edge's box: a cell is passed
    // over only when its bound clears the cap by more than that.
    constexpr double cellBoundMargin = 1.0 - 1e-9;

    bool solidAt (const OccupancyRaster& raster, PointF p) noexcept
    {
        return raster.occupied (*raster.solidView, p.x, p.y);
    }

    float cross (PointF u, PointF v) noexcept        { return u.x * v.y - u.y * v.x; }

    bool properlyCross (PointF a, PointF b, PointF p, PointF q) noexcept
    {
        const auto d = b - a;

        if (! (cross (d, p - a) * cross (d, q - a) < 0.0f))
            return false;

        const auto e = q - p;
        return cross (e, a - p) * cross (e, b - p) < 0.0f;
    }

    /** The distance from p to the segment s-t, in float; a zero-length segment is its start. */
    float distanceToSegment (PointF p, PointF s, PointF t) noexcept
    {
        const auto d = t - s;
        const float lengthSquared = d.x * d.x + d.y * d.y;
        float u = 0.0f;

        if (lengthSquared > 0.0f)
            u = std::clamp (((p.x - s.x) * d.x + (p.y - s.y) * d.y) / lengthSquared, 0.0f, 1.0f);

        return p.getDistanceFrom (s + d * u);
    }

    double hugFraction (const OccupancyRaster& raster, PointF a, PointF b, double width)
    {
        const auto d = b - a;
        const double len = (double) a.getDistanceFrom (b);

        if (len <= 2.0 * width + 0.5 || len - width < width)
            return 0.0;

        const PointF n (-d.y / (float) len, d.x / (float) len);
        const auto w = (float) width;
        int hits = 0, samples = 0;

        for (double t = width; t <= len - width; t += measureStep)
        {
            const auto p = a + d * (float) (t / len);
            ++samples;

            if (solidAt (raster, p - n * (2.0f * w)) || solidAt (raster, p - n * w)
                 || solidAt (raster, p + n * w) || solidAt (raster, p + n * (2.0f * w)))
                ++hits;
        }

        return samples > 0 ? (double) hits / samples : 0.0;
    }

    double alignedFraction (const StrongSolver& s, const BarCandidate& c)
    {
        const auto w = (float) s.bridgeWidth;
        const auto d = c.b - c.a;
        const float len = c.a.getDistanceFrom (c.b);

        if (c.guided || s.guide.empty() || len < 1e-6f)
            return 0.0;

        const float minX = std::min (c.a.x, c.b.x) - w, maxX = std::max (c.a.x, c.b.x) + w;
        const float minY = std::min (c.a.y, c.b.y) - w, maxY = std::max (c.a.y, c.b.y) + w;

        if (! (maxX - minX > 0.0f && maxY - minY > 0.0f))
            return 0.0;

        std::vector<std::pair<PointF, PointF>> near;

        for (const auto& g : s.guide)
        {
            const float gMinX = std::min (g.x1, g.x2) - w, gMaxX = std::max (g.x1, g.x2) + w;
            const float gMinY = std::min (g.y1, g.y2) - w, gMaxY = std::max (g.y1, g.y2) + w;

            if (gMaxX - gMinX > 0.0f && gMaxY - gMinY > 0.0f
                 && gMinX < maxX && gMinY < maxY && gMaxX > minX && gMaxY > minY)
                near.push_back ({ { g.x1, g.y1 }, { g.x2, g.y2 } });
        }

        if (near.empty())
            return 0.0;

        int hits = 0, samples = 0;

        for (float t = 0.0f; t <= len; t += (float) measureStep)
        {
            const auto p = c.a + d * (t / len);
            ++samples;

            if (std::any_of (near.begin(), near.end(), [&] (const auto& g) { return distanceToSegment (p, g.first, g.second) <= w; }))
                ++hits;
        }

        return (double) hits / samples;
    }

    BarMeasures measure (const StrongSolver& s, const BarCandidate& c)
    {
        BarMeasures m;
        const auto d = c.b - c.a;
        const float len = c.a.getDistanceFrom (c.b);
        const PointF u = len > 1e-6f ? d / len : PointF (1.0f, 0.0f);
        const float h = 1.5f * (float) s.bridgeWidth;

        // Each end should land where the material goes on beyond it.
        m.thin = (solidAt (s.raster, c.b + u * h) ? 1.0 : 2.0) * (solidAt (s.raster, c.a - u * h) ? 1.0 : 2.0);
        m.overlap = overlapFraction (s.raster, c.a, c.b, s.bridgeWidth);
        m.hug = hugFraction (s.raster, c.a, c.b, s.bridgeWidth);
        m.aligned = alignedFraction (s, c);
        return m;
    }

    juce::String barText (const BarCandidate& c)
    {
        return juce::String ((juce::int64) c.regionB) + " " + pointText (c.a) + "->" + pointText (c.b);
    }

    /** Moves the candidate's ends onto the material of the two pieces it joins. */
    void fitEnds (StrongSolver& s, BarCandidate& r)
    {
        const auto d = r.b - r.a;

        if (! (r.a.getDistanceFrom (r.b) > 1e-6f))
            return;

        PointF u;

        if (std::abs (d.y) < 1e-6f)
            u = { d.x > 0.0f ? 1.0f : -1.0f, 0.0f };
        else if (std::abs (d.x) < 1e-6f)
            u = { 0.0f, d.y > 0.0f ? 1.0f : -1.0f };
        else
            u = d / r.a.getDistanceFrom (r.b);

        const auto pieceA = (size_t) s.regions[(size_t) r.regionA].piece, pieceB = (size_t) s.regions[(size_t) r.regionB].piece;
        const FittedEnds::Key key { r.a, r.b, pieceA, pieceB };

        if (const auto* fitted = s.fittedEnds.find (key))
        {
            r.a = fitted->first;
            r.b = fitted->second;
            return;
        }

        fitJoinEnds (r.a, r.b, u, s.pieces[pieceA], s.pieces[pieceB], s.bridgeWidth, &s.pieceBounds[pieceA], &s.pieceBounds[pieceB]);
        s.fittedEnds.add (key, r.a, r.b);
    }

    /** Whether the bar's four corners, 0.45 W aside and 0.1 beyond its ends, lie in its pieces. */
    bool cornersInside (const StrongSolver& s, const BarCandidate& r, PointF u)
    {
        const auto hw = cornerInset * (float) s.bridgeWidth;
        const PointF n (hw * u.y, -hw * u.x);
        const auto& pieceA = s.pieceTests[(size_t) s.regions[(size_t) r.regionA].piece];
        const auto& pieceB = s.pieceTests[(size_t) s.regions[(size_t) r.regionB].piece];

        return pieceA.contains (r.a + n - u * cornerReach) && pieceB.contains (r.b + n + u * cornerReach)
            && pieceA.contains (r.a - n - u * cornerReach) && pieceB.contains (r.b - n + u * cornerReach);
    }

    /** The sample points of a source region inside the window, thinned to about 48. */
    std::vector<size_t> keptSamples (const StrongRegion& region, const std::optional<StrongRect>& window)
    {
        std::vector<size_t> kept;

        for (auto index : region.sampleEdges)
        {
            const auto& e = region.edges[(size_t) index];

            if (! window || window->contains (e.x0, e.y0))
                kept.push_back ((size_t) index);
        }

        if (kept.size() <= maxSamplesPerSource)
            return kept;

        std::vector<size_t> thinned;
        const double n = (double) kept.size();
        const double stride = n / (double) maxSamplesPerSource;

        for (double t = 0.0; t < n; t += stride)
            thinned.push_back (kept[(size_t) t]);

        return thinned;
    }

    void collectNearest (const StrongSolver& s, CandidateSearch& search, std::int64_t source, const std::vector<size_t>& samples,
                         const RegionBits& exclusion, BarAxis axis, juce::Point<double> centre,
                         std::vector<BarCandidate>& list)
    {
        const auto& region = s.regions[(size_t) source];
        PointBounds box;
        double minProbeFactor = std::numeric_limits<double>::max();

        for (auto index : samples)
        {
            box.add (region.edges[index].x0, region.edges[index].y0);
            minProbeFactor = std::min (minProbeFactor, region.edges[index].factor());
        }

        auto worst = [&] { return list.size() == maxBarCandidates ? list.back().cost : noBarCost; };

        // Regions that are never targets are left out before the walk orders them.
        auto target = [&] (std::int64_t j) { return ! exclusion[(size_t) j] && ! tooSmallToTarget (s, search, j); };

        s.regionIndex.forEachByGap (box, search.visits, target, [&] (double distance, std::int64_t j)
        {
            // Targets come nearest first and every factor is at least 1: once the distance
            // alone reaches the dearest kept candidate, no later target can enter the list.
            if (distance >= worst())
                return false;

            const double factor = sizeFactor (s, search, j) * pieceFactor (s, source, j);

            // No bar into j can cost less than this; the search would find nothing to keep.
            if (distance * factor * minProbeFactor * s.minEdgeFactor[(size_t) j] >= worst())
                return true;

            if (search.pollsCancel)
                throwIfCancelled (s.cancel);

            const bool samePiece = s.regions[(size_t) j].piece == region.piece;

            auto keep = [&] (BarCandidate candidate, const RegionEdge& probe)
            {
                if (! candidate.isEmpty())
                {
                    candidate.centreDistance = length (probe.x0 - centre.x, probe.y0 - centre.y);
                    keepCandidate (list, s.bridgeWidth, candidate);
                }
            };

            // While the list cannot fill up during this target, no search has a cap and none
            // depends on another: a large target's are worked out side by side, then kept in
            // order.
            if (list.size() + samples.size() <= maxBarCandidates && s.regions[(size_t) j].edges.size() >= edgesWorthThreads
                 && parallelThreadCount ((int) samples.size()) > 1)
            {
                std::vector<BarCandidate> found (samples.size(), emptyCandidate (source, j));

                parallelFor ((int) samples.size(), [&] (int k)
                {
                    std::vector<RingRun> scratch;
                    nearestRegionPoint (s, scratch, j, region.edges[samples[(size_t) k]], axis.isAny(), samePiece, factor,
                                        noBarCost, axis, found[(size_t) k]);
                });

                for (size_t k = 0; k < samples.size(); ++k)
                    keep (found[k], region.edges[samples[k]]);

                return true;
            }

            for (auto index : samples)
            {
                const auto& probe = region.edges[index];
                auto candidate = emptyCandidate (source, j);
                nearestRegionPoint (s, search.ringRuns, j, probe, axis.isAny(), samePiece, factor, worst(), axis, candidate);
                keep (candidate, probe);
            }

            return true;
        });
    }

    /** The point of region j nearest to p within the bridge width, if any. */
    std::optional<PointF> landingNear (const StrongSolver& s, CandidateSearch& search, std::int64_t j, PointF p)
    {
        const RegionEdge probe { (double) p.x, (double) p.y, (double) p.x, (double) p.y, false, 1.0f };
        auto candidate = emptyCandidate (j, j);
        nearestRegionPoint (s, search.ringRuns, j, probe, true, false, 1.0, 4.0 * s.bridgeWidth, {}, candidate);

        if (candidate.isEmpty() || (double) candidate.b.getDistanceFrom (p) > s.bridgeWidth)
            return {};

        return candidate.b;
    }

    void collectGuided (const StrongSolver& s, CandidateSearch& search, std::int64_t source, const RegionBits& exclusion,
                        const std::optional<StrongRect>& window, BarAxis axis, juce::Point<double> centre,
                        std::vector<BarCandidate>& list)
    {
        const double w = s.bridgeWidth;
        const auto& region = s.regions[(size_t) source];

        for (const auto& g : s.guide)
        {
            for (int orientation = 0; orientation < 2; ++orientation)
            {
                const PointF e = orientation == 0 ? PointF (g.x1, g.y1) : PointF (g.x2, g.y2);
                const PointF o = orientation == 0 ? PointF (g.x2, g.y2) : PointF (g.x1, g.y1);

                if ((window && ! window->grown (w).contains (e.x, e.y)) || ! region.bounds.grown (w).contains (e.x, e.y))
                    continue;

                const auto b0 = landingNear (s, search, source, e);
                if (! b0)
                    continue;

                for (size_t j2 = 0; j2 < s.regions.size(); ++j2)
                {
                    const auto target = (std::int64_t) j2;

                    if (exclusion[j2] || ! s.regions[j2].bounds.grown (w).contains (o.x, o.y) || tooSmallToTarget (s, search, target))
                        continue;

                    const auto b2 = landingNear (s, search, target, o);
                    if (! b2)
                        continue;

                    const double vx = (double) b2->x - (double) b0->x, vy = (double) b2->y - (double) b0->y;
                    const double barLength = length (vx, vy);

                    if (barLength <= 1e-6 || (s.regions[j2].piece == region.piece && barLength < s.erodeWidth)
                         || (! axis.isAny() && offAxis (vx, vy, axis)))
                        continue;

                    BarCandidate c;
                    c.a = *b0;
                    c.b = *b2;
                    c.regionA = source;
                    c.regionB = target;
                    c.q = centralityFactor (s, ((double) b0->x + b2->x) * 0.5, ((double) b0->y + b2->y) * 0.5)
                        * axisFactor (vx, vy) * guidedPrice * lengthFactor (s, barLength, target);
                    c.cost = sizeFactor (s, search, target) * pieceFactor (s, source, target) * barLength * c.q;
                    c.centreDistance = length (b0->x - centre.x, b0->y - centre.y);
                    c.guided = true;
                    keepCandidate (list, w, c);
                }
            }
        }
    }

    /** Measures every candidate and ranks them by their final cost. */
    std::vector<BarCandidate> scoreCandidates (StrongSolver& s, const std::vector<BarCandidate>& list,
                                               const std::vector<BarMeasures>& measures, int excludedBar)
    {
        std::vector<BarCandidate> scored;
        scored.reserve (list.size());

        for (size_t i = 0; i < list.size(); ++i)
        {
            auto c = list[i];
            const auto& m = measures[i];
            double pen = m.thin * (1.0 + 2.0 * m.overlap) * (1.0 + 2.0 * m.hug) * (1.0 - 0.5 * m.aligned);

            if (s.trace.on())
                s.trace.write ("        measured to " + barText (c) + " thin " + plainNumber (m.thin)
                               + " overlap " + fixedNumber (m.overlap, 2) + " hug " + fixedNumber (m.hug, 2)
                               + " aligned " + fixedNumber (m.aligned, 2)
                               + (crossesSupports (s, excludedBar, c.a.x, c.a.y, c.b.x, c.b.y) ? " crosses" : ""));

            if (m.overlap > overlapLimit || m.hug > hugLimit || crossesSupports (s, excludedBar, c.a.x, c.a.y, c.b.x, c.b.y))
                pen *= badBarPenalty;

            c.pen = pen;
            c.cost = c.cost * pen * crowdingFactor (s, excludedBar, c.a.x, c.a.y) * crowdingFactor (s, excludedBar, c.b.x, c.b.y);
            scored.push_back (c);
        }

        rankCandidates (scored);

        if (s.trace.on())
            for (int i = 0; i < std::min ((int) scored.size(), candidateLines); ++i)
            {
                const auto& c = scored[(size_t) i];
                s.trace.write ("      cand " + juce::String (i) + " to " + barText (c)
                               + " len " + fixedNumber (c.a.getDistanceFrom (c.b), 1) + " cost " + fixedNumber (c.cost, 1)
                               + " q " + fixedNumber (c.q, 2) + " pen " + fixedNumber (c.pen, 2));
            }

        return scored;
    }
}

//==============================================================================
void rankCandidates (std::vector<BarCandidate>& candidates)
{
    toleranceSort (candidates, ranksBefore);
}

void keepCandidate (std::vector<BarCandidate>& candidates, double bridgeWidth, const BarCandidate& candidate)
{
    const auto w = (float) bridgeWidth;

    if (! candidate.guided && ! candidates.empty())
    {
        const auto twin = std::find_if (candidates.begin(), candidates.end(), [&] (const BarCandidate& entry)
        {
            return ! entry.guided && closerThan (entry.a, candidate.a, w) && closerThan (entry.b, candidate.b, w);
        });

        if (twin != candidates.end())
        {
            if (ranksBefore (candidate, *twin))
            {
                *twin = candidate;
                toleranceResort (candidates, ranksBefore, (size_t) (twin - candidates.begin()));
            }

            return;
        }
    }

    candidates.push_back (candidate);
    toleranceResort (candidates, ranksBefore, candidates.size() - 1);

    if (candidates.size() > maxBarCandidates)
        candidates.pop_back();
}

void nearestRegionPoint (StrongSolver& s, std::int64_t j, const RegionEdge& probe, bool anyDirection,
                         bool samePiece, double factor, double cap, BarAxis axis, BarCandidate& candidate)
{
    nearestRegionPoint (s, s.search.ringRuns, j, probe, anyDirection, samePiece, factor, cap, axis, candidate);
}

void nearestRegionPoint (const StrongSolver& s, std::vector<RingRun>& pending, std::int64_t j, const RegionEdge& probe,
                         bool anyDirection, bool samePiece, double factor, double cap, BarAxis axis, BarCandidate& candidate)
{
    const auto& grid = s.grids[(size_t) j];
    const auto& edges = s.regions[(size_t) j].edges;
    const double probeFactor = probe.factor();
    const double px = probe.x0, py = probe.y0;
    const double minEdge = s.minEdgeFactor[(size_t) j];

    const double outsideX = most (grid.minX - px, px - grid.maxX, 0.0);
    const double outsideY = most (grid.minY - py, py - grid.maxY, 0.0);
    const double d0 = length (outsideX, outsideY);

    // Every edge lies in the grid's box: no bar into j has lower centrality and length factors
    // than that box allows, nor any bar a shorter length than the gap to it.
    PointBounds gridBox;
    gridBox.add (grid.minX, grid.minY);
    gridBox.add (grid.maxX, grid.maxY);
    const double leastBarFactor = cellBoundMargin * factor * probeFactor * minEdge * leastCentralityFactor (s, gridBox, px, py);

    if (! edges.empty() && d0 * leastBarFactor * lengthFactor (s, d0, j) >= std::min (candidate.cost, cap))
        return;

    const int cx = (int) std::clamp (std::floor ((px - grid.minX) / grid.cellSize), 0.0, (double) grid.columns - 1);
    const int cy = (int) std::clamp (std::floor ((py - grid.minY) / grid.cellSize), 0.0, (double) grid.rows - 1);
    const auto& runs = s.runsOf (j);

    // The first of equal costs in ring order wins: the ring, the cell's place in the ring
    // (row by row, left to right) and the entry's place in the cell. Within a ring the runs
    // are measured cheapest bound first, so the best bar is found early and prices out the
    // rest, and every comparison weighs places where costs tie, giving the ring-order choice.
    struct Place
    {
        int ring = -1;
        std::uint32_t cell = 0, entry = 0;

        bool operator< (const Place& other) const noexcept
        {
            return ring != other.ring ? ring < other.ring : cell != other.cell ? cell < other.cell : entry < other.entry;
        }
    };

    Place bestPlace;    // the candidate as it came in precedes every edge

    // Whether something that costs at least value, first at place, could still win.
    auto mayWin = [&] (double value, const Place& place)
    {
        return value < cap && (value < candidate.cost || (value == candidate.cost && place < bestPlace));
    };

    // The rings nearer than the nearest cell with edges hold nothing: the search starts past
    // them, where the ring-by-ring search would have come to the same bound.
    for (int k = runs.emptyRings[grid.cellIndex (cx, cy)]; k <= std::max (grid.columns, grid.rows); ++k)
    {
        // The search ends at the first ring whose bound reaches the best cost, and sooner when
        // no edge of this ring or beyond can be cheaper: none lies nearer than the ring or the
        // grid's box, nor has lower factors than that box allows.
        const double ringDistance = (double) (std::max (k, 1) - 1) * grid.cellSize;
        const double bound = (ringDistance + d0) * factor * probeFactor * minEdge;
        const double nearest = std::max (ringDistance, d0);

        if (bound >= std::min (candidate.cost, cap)
             || nearest * leastBarFactor * lengthFactor (s, nearest, j) >= std::min (candidate.cost, cap))
            break;

        if (cx - k < 0 && cy - k < 0 && cx + k >= grid.columns && cy + k >= grid.rows)
            break;

        pending.clear();
        std::uint32_t position = 0;

        forEachRingCell (grid, cx, cy, k, [&] (size_t c)
        {
            const auto cellPosition = position++;

            if (grid.cells[c].empty())
                return;

            // Every edge of a cell lies in its reach, so no bar into the cell has lower centrality
            // and length factors than its reach allows (a hair lower, against rounding).
            const auto& reach = grid.reach[c];
            const double reachDistance = distanceToBox (reach, px, py);
            const double leastFactor = cellBoundMargin * factor * probeFactor * leastCentralityFactor (s, reach, px, py)
                                     * lengthFactor (s, reachDistance, j);

            // When even the reach is too far for the cheapest edge factor, no edge of the cell
            // can lower the cost.
            if (! mayWin (reachDistance * leastFactor * minEdge, { k, cellPosition, 0 }))
                return;

            // A run lies in its cell's reach, so the cell's least factors hold for it too.
            for (auto r = runs.firstRun[c]; r < runs.firstRun[c + 1]; ++r)
            {
                const auto& run = runs.runs[r];
                const double runBound = distanceToBox (run.reach, px, py) * leastFactor
                                      * leastAxisFactor (run.reach, px, py) * minEdge;

                if (mayWin (runBound, { k, cellPosition, run.first }))
                    pending.push_back ({ runBound, leastFactor, c, cellPosition, r });
            }
        });

        std::sort (pending.begin(), pending.end(), [] (const RingRun& x, const RingRun& y) { return x.bound < y.bound; });

        for (const auto& p : pending)
        {
            const auto& run = runs.runs[p.run];

            if (! mayWin (p.bound, { k, p.cellPosition, run.first }))
            {
                if (p.bound > candidate.cost || p.bound >= cap)
                    break;      // the rest are dearer still

                continue;
            }

            const auto* entries = runs.entries.data() + runs.firstEntry[p.cell];

            for (auto entry = run.first; entry < run.last; ++entry)
            {
                const Place place { k, p.cellPosition, entry };
                const auto& e = entries[entry];
                const auto nearest = nearestAlong (px, py, e.x0, e.y0, e.dx, e.dy, e.lengthSquared);
                const double qx = nearest.x, qy = nearest.y;
                const double dx = qx - px, dy = qy - py;
                const double dist = length (dx, dy);

                if (dist <= 1e-9 || (! anyDirection && offAxis (dx, dy, axis)) || (samePiece && dist < s.erodeWidth))
                    continue;

                // The placement factors other than the edge's and the probe's are at least 1,
                // and the centrality and length factors at least the cell's least.
                if (! mayWin (dist * factor * e.factor * probeFactor, place))
                    continue;

                const double axisF = axisFactor (dx, dy);

                if (! mayWin (dist * p.leastFactor * axisF * e.factor, place))
                    continue;

                const double q = centralityFactor (s, (px + qx) * 0.5, (py + qy) * 0.5) * lengthFactor (s, dist, j)
                               * axisF * e.factor * probeFactor;
                const double cost = dist * factor * q;

                if (mayWin (cost, place))
                {
                    candidate.cost = cost;
                    candidate.q = q;
                    candidate.a = { (float) px, (float) py };
                    candidate.b = { (float) qx, (float) qy };
                    bestPlace = place;
                }
            }
        }
    }
}

std::vector<BarCandidate> collectCandidates (StrongSolver& s, const std::vector<std::int64_t>& sources,
                                            const RegionBits& exclusion, std::optional<StrongRect> window, BarAxis axis)
{
    s.findAttached (s.search.attached);
    return collectCandidates (s, s.search, sources, exclusion, window, axis);
}

std::vector<BarCandidate> collectCandidates (const StrongSolver& s, CandidateSearch& search,
                                            const std::vector<std::int64_t>& sources, const RegionBits& exclusion,
                                            std::optional<StrongRect> window, BarAxis axis)
{
    std::vector<BarCandidate> list;

    for (auto source : sources)
    {
        const auto& region = s.regions[(size_t) source];
        const auto samples = keptSamples (region, window);

        if (samples.empty())
            continue;

        const auto centre = window ? juce::Point<double> (window->x + window->width * 0.5, window->y + window->height * 0.5)
                                   : juce::Point<double> (region.bounds.x + region.bounds.width * 0.5,
                                                          region.bounds.y + region.bounds.height * 0.5);

        collectNearest (s, search, source, samples, exclusion, axis, centre, list);
        collectGuided (s, search, source, exclusion, window, axis, centre, list);
    }

    return list;
}

BarCandidate chooseBar (StrongSolver& s, const std::vector<std::int64_t>& sources, const RegionBits& exclusion,
                        std::optional<StrongRect> window, BarAxis axis, int excludedBar)
{
    return chooseBar (s, collectCandidates (s, sources, exclusion, window, axis), excludedBar);
}

std::vector<BarMeasures> measureCandidates (const StrongSolver& s, const std::vector<BarCandidate>& candidates)
{
    std::vector<BarMeasures> measures;
    measures.reserve (candidates.size());

    for (const auto& c : candidates)
        measures.push_back (measure (s, c));

    return measures;
}

BarCandidate chooseBar (StrongSolver& s, const std::vector<BarCandidate>& candidates, int excludedBar)
{
    return chooseBar (s, candidates, measureCandidates (s, candidates), excludedBar);
}

BarCandidate chooseBar (StrongSolver& s, const std::vector<BarCandidate>& candidates,
                        const std::vector<BarMeasures>& measures, int excludedBar)
{
    const auto scored = scoreCandidates (s, candidates, measures, excludedBar);

    if (scored.empty())
        return {};

    // The cheapest bar whose corners sit in material, among those within twice the best cost.
    const auto& best = scored.front();
    const double limit = 2.0 * best.cost;

    for (auto r : scored)
    {
        if (r.cost > limit)
            break;

        fitEnds (s, r);
        const float len = r.a.getDistanceFrom (r.b);

        if (len < 1e-6f)
            continue;

        if (cornersInside (s, r, (r.b - r.a) / len))
            return r;
    }

    auto fallback = best;
    fitEnds (s, fallback);
    return fallback;
}

//==============================================================================
double crowdingFactor (StrongSolver& s, int excludedBar, float x, float y)
{
    const auto r = crowdingRadius (s.options, s.bridgeWidth);
    const PointF p (x, y);
    int count = 0;

    // Each bar once, though both its ends may be near.
    auto& seen = s.crowdSeen;
    seen.clear();
    s.crowdIndex.sync (s.bars);
    s.crowdIndex.forEachNear (p, [&] (size_t k)
    {
        if ((int) k == excludedBar || std::find (seen.begin(), seen.end(), k) != seen.end())
            return;

        seen.push_back (k);

        if (closerThan (s.bars[k].a, p, r) || closerThan (s.bars[k].b, p, r))
            ++count;
    });

    for (const auto& h : s.holding)
        if (closerThan (PointF (h.x1, h.y1), p, r) || closerThan (PointF (h.x2, h.y2), p, r))
            ++count;

    return 1.0 + 0.5 * count;
}

double overlapFraction (const OccupancyRaster& raster, juce::Point<float> a, juce::Point<float> b, double bridgeWidth)
{
    const double len = (double) a.getDistanceFrom (b);

    if (2.0 * bridgeWidth + 0.5 >= len || len - bridgeWidth < bridgeWidth)
        return 0.0;

    const auto d = b - a;
    int counted = 0, samples = 0;

    for (double t = bridgeWidth; t <= len - bridgeWidth; t += overlapStep)
    {
        const auto p = a + d * (float) (t / len);
        ++samples;

        if (raster.occupied (*raster.solidView, p.x, p.y) || raster.occupied (*raster.detailView, p.x, p.y))
            ++counted;
    }

    return samples > 0 ? (double) counted / samples : 0.0;
}

bool crossesSupports (StrongSolver& s, int excludedBar, float ax, float ay, float bx, float by)
{
    const PointF a (ax, ay), b (bx, by);

    // Two segments that cross have boxes that meet.
    s.crossIndex.sync (s.bars);

    if (s.crossIndex.anyNear (a, b, [&] (size_t i) { return (int) i != excludedBar && properlyCross (a, b, s.bars[i].a, s.bars[i].b); }))
        return true;

    for (const auto& g : s.guide)
        if (properlyCross (a, b, { g.x1, g.y1 }, { g.x2, g.y2 }))
            return true;

    return false;
}
}
