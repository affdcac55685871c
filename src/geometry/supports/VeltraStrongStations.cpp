#include "geometry/supports/VeltraStrongStations.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr int maxStationsPerPass = 64;
    constexpr double windowMargin = 0.01;
    constexpr int maxSwapPasses = 4;
    constexpr double swapSaving = 0.9;
    constexpr int noHolder = -2;

    using PointF = juce::Point<float>;

    bool inWindow (const StrongRect& window, PointF p) noexcept
    {
        return window.contains ((double) p.x, (double) p.y);
    }

    /** The window j of count across a box, sliced along x or along y. */
    StrongRect slice (const StrongRect& box, int j, int count, bool alongX) noexcept
    {
        if (alongX)
            return { box.x + j * box.width / count - windowMargin, box.y - windowMargin,
                     std::max (box.width / count + 2 * windowMargin, 0.0), std::max (box.height + 2 * windowMargin, 0.0) };

        return { box.x - windowMargin, box.y + j * box.height / count - windowMargin,
                 std::max (box.width + 2 * windowMargin, 0.0), std::max (box.height / count + 2 * windowMargin, 0.0) };
    }

    juce::String axisText (BarAxis axis)
    {
        return plainNumber (axis.x) + "," + plainNumber (axis.y);
    }

    juce::String endsText (const SupportJoin& bar)
    {
        return pointText (bar.a) + "->" + pointText (bar.b);
    }

    /** Hand-drawn bridges whose ends land on a region hold its stations like bar ends do. */
    void addHoldingEnds (StrongSolver& s)
    {
        const double w = s.bridgeWidth;

        for (const auto& h : s.holding)
            for (const PointF end : { PointF (h.x1, h.y1), PointF (h.x2, h.y2) })
                for (size_t i = 1; i < s.regions.size(); ++i)
                {
                    const auto& region = s.regions[i];

                    if (! region.bounds.grown (w).contains (end.x, end.y))
                        continue;

                    const bool near = std::any_of (region.edges.begin(), region.edges.end(), [&] (const RegionEdge& e)
                    {
                        const auto q = nearestOnSegment (end.x, end.y, e.x0, e.y0, e.x1, e.y1);
                        return std::hypot (q.x - end.x, q.y - end.y) <= w;
                    });

                    if (near)
                        s.barEnds[i].push_back ({ end.x, end.y, -1 });
                }
    }

    void placeStations (StrongSolver& s)
    {
        std::vector<std::int64_t> order;
        for (size_t i = 1; i < s.regions.size(); ++i)
            order.push_back ((std::int64_t) i);

        std::stable_sort (order.begin(), order.end(), [&] (std::int64_t a, std::int64_t b)
        {
            return s.regions[(size_t) a].area > s.regions[(size_t) b].area;
        });

        const double spacing = s.options.stationSpacing;
        RegionBits exclusion (s.regions.size(), false);

        for (auto r : order)
        {
            const auto& box = s.regions[(size_t) r].bounds;
            const bool wide = box.width >= box.height;
            exclusion[(size_t) r] = true;

            // Long pass: windows across the long side, each spanning the short one.
            const double longSide = std::max (box.width, box.height);
            int count = stationCount (longSide, spacing);
            if (longSide > s.options.minSpan)
                count = std::max (count, 2);

            for (int j = 0; j < count; ++j)
                placeStation (s, r, exclusion, slice (box, j, count, wide), {}, count);

            // Cross pass: windows along the long side, for regions wide enough to need them.
            const double shortSide = std::min (box.width, box.height);
            const double threshold = s.options.crossBySpan ? s.options.minSpan : spacing;

            if (shortSide >= threshold)
            {
                count = stationCount (shortSide, spacing);
                BarAxis axis;

                if (s.options.crossBySpan)
                    count = std::max (count, 2);
                else
                    axis = wide ? BarAxis { 1.0, 0.0 } : BarAxis { 0.0, 1.0 };

                for (int j = 0; j < count; ++j)
                    placeStation (s, r, exclusion, slice (box, j, count, ! wide), axis, count);
            }

            exclusion[(size_t) r] = false;
        }
    }

    /** Whether the candidate still holds every station that bar i holds for another region. */
    bool keepsHeldWindows (const StrongSolver& s, int bar, const BarCandidate& c)
    {
        for (const auto& held : s.heldWindows)
        {
            if (held.bar != bar)
                continue;

            if (held.region == c.regionA ? ! inWindow (held.window, c.a)
                  : held.region == c.regionB ? ! inWindow (held.window, c.b) : true)
                return false;
        }

        return true;
    }

    /** A station's candidates and what they measure. */
    struct Collected
    {
        std::vector<BarCandidate> candidates;
        std::vector<BarMeasures> measures;
    };

    /**
        The candidates of every station that has a bar, collected and measured side by side:
        they depend only on the regions and the region sets, and swaps leave the sets as they
        are, so each station's serve every pass.
    */
    std::vector<Collected> collectStations (StrongSolver& s)
    {
        std::vector<Collected> collected (s.stations.size());
        RegionBits attached;
        s.findAttached (attached);
        const auto solveThread = std::this_thread::get_id();

        parallelFor ((int) s.stations.size(), [&] (int k)
        {
            const auto& station = s.stations[(size_t) k];

            if (station.bar < 0)
                return;

            CandidateSearch search;
            search.attached = attached;
            search.pollsCancel = std::this_thread::get_id() == solveThread;

            if (search.pollsCancel)
                throwIfCancelled (s.cancel);

            RegionBits exclusion (s.regions.size(), false);
            exclusion[(size_t) station.region] = true;
            auto& c = collected[(size_t) k];
            c.candidates = collectCandidates (s, search, { station.region }, exclusion, station.window, station.axis);
            c.measures = measureCandidates (s, c.candidates);
        });

        return collected;
    }

    void swapBars (StrongSolver& s)
    {
        const auto w = (float) s.bridgeWidth;
        bool swapped = true;
        const auto collected = collectStations (s);

        for (int pass = 0; pass < maxSwapPasses && swapped; ++pass)
        {
            swapped = false;

            for (size_t k = 0; k < s.stations.size(); ++k)
            {
                const auto& station = s.stations[k];

                if (station.bar < 0)
                    continue;

                throwIfCancelled (s.cancel);

                const int i = station.bar;
                auto& bar = s.bars[(size_t) i];
                const bool samePiece = s.regions[(size_t) bar.pieceA].piece == s.regions[(size_t) bar.pieceB].piece;
                const double base = std::max (bar.a.getDistanceFrom (bar.b) - w, 0.0f) * (samePiece ? 2.0 : 1.0)
                                  * s.q[(size_t) i] * s.pen[(size_t) i];
                const double current = crowdingFactor (s, i, bar.a.x, bar.a.y) * base * crowdingFactor (s, i, bar.b.x, bar.b.y);

                const auto c = chooseBar (s, collected[k].candidates, collected[k].measures, i);

                if (c.isEmpty() || ! keepsHeldWindows (s, i, c) || ! (c.cost < swapSaving * current))
                    continue;

                if (s.trace.on())
                    s.trace.write ("    swap bar " + juce::String (i) + " " + endsText (bar) + " cost " + fixedNumber (current, 1)
                                   + " for to " + juce::String ((juce::int64) c.regionB) + " " + pointText (c.a) + "->"
                                   + pointText (c.b) + " cost " + fixedNumber (c.cost, 1));

                // The bar (a reference into the list) is replaced in place.
                const SupportJoin replacement { c.a, c.b, (std::uint64_t) c.regionA, (std::uint64_t) c.regionB, 1.0f };
                s.crowdIndex.replace ((size_t) i, s.bars[(size_t) i], replacement);
                s.crossIndex.replace ((size_t) i, s.bars[(size_t) i], replacement);
                s.bars[(size_t) i] = replacement;
                s.q[(size_t) i] = c.q;
                s.pen[(size_t) i] = c.pen;
                swapped = true;
            }
        }
    }

    void completeConnection (StrongSolver& s)
    {
        const size_t n = s.regions.size();
        size_t iteration = 1;

        while (n >= 2)
        {
            std::int64_t group = -1;
            const auto frame = s.sets.find (0);

            for (size_t g = 1; g < n && group < 0; ++g)
                if (s.sets.find ((std::int64_t) g) != frame)
                    group = (std::int64_t) g;

            if (group < 0)
                return;

            const auto root = s.sets.find (group);
            std::vector<std::int64_t> members;
            RegionBits exclusion (n, false);

            for (size_t r = 1; r < n; ++r)
                if (s.sets.find ((std::int64_t) r) == root)
                {
                    members.push_back ((std::int64_t) r);
                    exclusion[r] = true;
                }

            const auto c = chooseBar (s, members, exclusion, std::nullopt, {}, -1);

            if (s.trace.on())
                s.trace.write ("    group of " + juce::String ((juce::int64) members.size()) + " from region "
                               + juce::String ((juce::int64) group) + " -> "
                               + (c.isEmpty() ? juce::String ("none")
                                              : "to " + juce::String ((juce::int64) c.regionB) + " " + pointText (c.a) + "->"
                                                  + pointText (c.b) + " cost " + fixedNumber (c.cost, 1)));

            if (commitBar (s, c) == -2 || ++iteration >= n)
                return;
        }
    }

    bool endsWithin (const SupportJoin& j, PointF p, PointF q, float r) noexcept
    {
        return closerThan (j.a, p, r) || closerThan (j.b, p, r) || closerThan (j.a, q, r) || closerThan (j.b, q, r);
    }

    void removeSpareBars (StrongSolver& s)
    {
        const auto radius = crowdingRadius (s.options, s.bridgeWidth);
        const size_t count = s.bars.size();
        RegionBits removed (count, false);
        auto& index = s.crowdIndex;
        index.sync (s.bars);

        std::vector<std::vector<size_t>> windowsOf (s.regions.size()), barsOf (s.regions.size());
        for (size_t i = 0; i < s.stationWindows.size(); ++i)
            windowsOf[(size_t) s.stationWindows[i].region].push_back (i);

        for (size_t k = 0; k < count; ++k)
        {
            barsOf[(size_t) s.bars[k].pieceA].push_back (k);
            if (s.bars[k].pieceB != s.bars[k].pieceA)
                barsOf[(size_t) s.bars[k].pieceB].push_back (k);
        }

        // Whether some window of region r holds end p of bar j and nothing else serves it.
        auto onlyHolder = [&] (size_t j, std::int64_t r, PointF p)
        {
            for (auto w : windowsOf[(size_t) r])
            {
                const auto& window = s.stationWindows[w].window;

                if (! inWindow (window, p))
                    continue;

                const bool otherBar = std::any_of (barsOf[(size_t) r].begin(), barsOf[(size_t) r].end(), [&] (size_t k)
                {
                    const auto& b = s.bars[k];
                    return k != j && ! removed[k] && (((std::int64_t) b.pieceA == r && inWindow (window, b.a))
                                                       || ((std::int64_t) b.pieceB == r && inWindow (window, b.b)));
                });

                const bool handDrawn = std::any_of (s.barEnds[(size_t) r].begin(), s.barEnds[(size_t) r].end(), [&] (const BarEnd& e)
                {
                    return e.bar < 0 && inWindow (window, { e.x, e.y });
                });

                if (! otherBar && ! handDrawn)
                    return true;
            }

            return false;
        };

        for (;;)
        {
            throwIfCancelled (s.cancel);

            const auto connectedNow = connectedToFrame (s.regions, s.bars, removed, count);
            int bestCrowd = 0;
            double bestScore = 0.0;
            int chosen = -1;

            for (size_t j = 0; j < count; ++j)
            {
                if (removed[j])
                    continue;

                const auto& bar = s.bars[j];
                int crowd = 0;
                std::vector<size_t> seen;

                auto visit = [&] (size_t k)
                {
                    if (k != j && ! removed[k] && std::find (seen.begin(), seen.end(), k) == seen.end())
                    {
                        seen.push_back (k);
                        crowd += endsWithin (s.bars[k], bar.a, bar.b, radius) ? 1 : 0;
                    }
                };

                index.forEachNear (bar.a, visit);
                index.forEachNear (bar.b, visit);

                for (const auto& h : s.holding)
                {
                    const SupportJoin hand { { h.x1, h.y1 }, { h.x2, h.y2 } };
                    crowd += endsWithin (hand, bar.a, bar.b, radius) ? 1 : 0;
                }

                if (crowd == 0 || crowd < bestCrowd)
                    continue;

                const double score = (double) bar.a.getDistanceFrom (bar.b) * s.q[j] * s.pen[j];

                if (crowd == bestCrowd && ! (score > bestScore))
                    continue;

                if (onlyHolder (j, (std::int64_t) bar.pieceA, bar.a) || onlyHolder (j, (std::int64_t) bar.pieceB, bar.b))
                    continue;

                if (connectedToFrame (s.regions, s.bars, removed, j) != connectedNow)
                    continue;

                bestCrowd = crowd;
                bestScore = score;
                chosen = (int) j;
            }

            if (chosen < 0)
                break;

            if (s.trace.on())
                s.trace.write ("    spare bar " + juce::String (chosen) + " " + endsText (s.bars[(size_t) chosen])
                               + " crowded by " + juce::String (bestCrowd));

            removed[(size_t) chosen] = true;
        }

        std::vector<SupportJoin> kept;
        for (size_t k = 0; k < count; ++k)
            if (! removed[k])
                kept.push_back (s.bars[k]);

        s.bars = std::move (kept);
    }
}

//==============================================================================
int stationCount (double side, double spacing) noexcept
{
    const double k = std::ceil (side / spacing - 1e-9);

    if (! (k >= 2.0))
        return 1;

    return (int) std::min (k, (double) maxStationsPerPass);
}

void placeStation (StrongSolver& s, std::int64_t region, const RegionBits& exclusion,
                   const StrongRect& window, BarAxis axis, int windowCount)
{
    const auto grown = windowCount >= 3 ? window.grown (s.options.stationSpacing / 6.0) : window;
    s.stationWindows.push_back ({ region, grown });

    int holder = noHolder;

    for (const auto& end : s.barEnds[(size_t) region])
        if (inWindow (grown, { end.x, end.y }))
        {
            holder = end.bar;
            break;
        }

    if (s.trace.on())
        s.trace.write ("    station region " + juce::String ((juce::int64) region) + " window "
                       + rectText (window.x, window.y, window.width, window.height) + " axis " + axisText (axis)
                       + (holder >= -1 ? " held by bar " + juce::String (holder) : juce::String()));

    if (holder >= -1)
    {
        if (holder >= 0)
            s.heldWindows.push_back ({ holder, region, grown });

        return;
    }

    const auto c = chooseBar (s, { region }, exclusion, window, axis, -1);
    const int bar = commitBar (s, c);

    if (s.trace.on())
        s.trace.write ("      -> bar " + juce::String (bar)
                       + (c.isEmpty() ? juce::String (" none")
                                      : " to " + juce::String ((juce::int64) c.regionB) + " " + pointText (c.a) + "->" + pointText (c.b)
                                          + " len " + fixedNumber (c.a.getDistanceFrom (c.b), 1) + " cost " + fixedNumber (c.cost, 1)
                                          + " q " + fixedNumber (c.q, 2) + " pen " + fixedNumber (c.pen, 2)));

    s.stations.push_back ({ region, window, axis, bar });
}

int commitBar (StrongSolver& s, const BarCandidate& c)
{
    if (c.isEmpty())
        return -2;

    const float m = (float) s.bridgeWidth * 1.5f;

    for (const auto& bar : s.bars)
    {
        const bool sameRegions = ((std::int64_t) bar.pieceA == c.regionA && (std::int64_t) bar.pieceB == c.regionB)
                              || ((std::int64_t) bar.pieceA == c.regionB && (std::int64_t) bar.pieceB == c.regionA);

        if (sameRegions && ((bar.a.getDistanceFrom (c.b) < m && bar.b.getDistanceFrom (c.a) < m)
                             || (bar.a.getDistanceFrom (c.a) < m && bar.b.getDistanceFrom (c.b) < m)))
        {
            s.sets.unite (c.regionA, c.regionB);
            return -1;
        }
    }

    s.bars.push_back ({ c.a, c.b, (std::uint64_t) c.regionA, (std::uint64_t) c.regionB, 1.0f });
    s.q.push_back (c.q);
    s.pen.push_back (c.pen);
    s.sets.unite (c.regionA, c.regionB);

    const int n = (int) s.bars.size() - 1;
    s.barEnds[(size_t) c.regionA].push_back ({ c.a.x, c.a.y, n });
    s.barEnds[(size_t) c.regionB].push_back ({ c.b.x, c.b.y, n });
    return n;
}

RegionBits connectedToFrame (const std::vector<StrongRegion>& regions, const std::vector<SupportJoin>& bars,
                             const RegionBits& removed, size_t skippedBar)
{
    RegionSets sets (regions.size());

    for (size_t k = 0; k < bars.size(); ++k)
        if (k != skippedBar && ! (k < removed.size() && removed[k]))
            sets.unite ((std::int64_t) bars[k].pieceA, (std::int64_t) bars[k].pieceB);

    RegionBits connected (regions.size(), false);

    if (regions.empty())
        return connected;

    const auto frame = sets.find (0);

    for (size_t i = 0; i < regions.size(); ++i)
        connected[i] = sets.find ((std::int64_t) i) == frame;

    return connected;
}

void reachStage (StrongSolver& s)
{
    addHoldingEnds (s);
    placeStations (s);
    swapBars (s);

    s.sets.reset (s.regions.size());
    for (const auto& bar : s.bars)
        s.sets.unite ((std::int64_t) bar.pieceA, (std::int64_t) bar.pieceB);

    completeConnection (s);
    removeSpareBars (s);
}

float areaWidthFactor (double smallerNetArea, double bridgeWidth, double scale) noexcept
{
    const double lowest = std::min (std::max (0.5 / std::max (std::max (scale, 1e-6) * bridgeWidth, 1e-6), 0.5), 1.0);
    const double v = std::sqrt (std::max (smallerNetArea, 0.0)) / std::max (3.5 * bridgeWidth, 1e-6);
    return (float) (v < lowest ? lowest : std::min (v, 1.0));
}
}
