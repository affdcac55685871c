#include "geometry/VeltraPolygonWorkBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VeltraPolygonWork
{
namespace
{
    using VeltraPolygonClipper::PathD;
    using VeltraPolygonClipper::PathsD;

    /** Steps of work between two questions to the cancel callback. */
    constexpr std::uint64_t cancelInterval = 1 << 14;

    struct Edge
    {
        double bottomY, topY;      // bottomY < topY
        double bottomX, topX;
        size_t firstBand = 0, endBand = 0;

        double xAt (double y) const noexcept   { return bottomX + (topX - bottomX) * ((y - bottomY) / (topY - bottomY)); }
    };

    /** An edge in a band, with where it meets the band's bottom and top. */
    struct Placed
    {
        const Edge* edge;
        double bottom, top;
    };

    bool byBottomThenTop (const Placed& a, const Placed& b) noexcept
    {
        return a.bottom < b.bottom || (a.bottom == b.bottom && a.top < b.top);
    }

    /** Asks the callback once every cancelInterval steps. */
    struct Pacer
    {
        const CancelCallback& cancel;
        std::uint64_t steps = 0;

        bool stopped (std::uint64_t done)
        {
            const auto before = steps / cancelInterval;
            steps += done;
            return steps / cancelInterval != before && cancel != nullptr && cancel();
        }
    };

    /** The edges of the polygons that are not level; false when a point is not finite,
        which no sort could order. */
    bool edgesOf (const PathsD& polygons, std::vector<Edge>& edges)
    {
        for (const auto& polygon : polygons)
        {
            for (size_t i = 0; i < polygon.size(); ++i)
            {
                auto a = polygon[i];
                auto b = polygon[(i + 1) % polygon.size()];

                if (! (std::isfinite (a.x) && std::isfinite (a.y)))
                    return false;

                // Level edges take no part in the sweep's order.
                if (a.y == b.y)
                    continue;

                if (a.y > b.y)
                    std::swap (a, b);

                edges.push_back ({ a.y, b.y, a.x, b.x });
            }
        }

        return true;
    }
}

Outcome flatten (const juce::Path& path, float tolerance, std::uint64_t& pointBudget,
                 PathsD& polygons, const CancelCallback& cancel)
{
    Pacer pacer { cancel };
    PathD current;

    auto finishCurrent = [&]
    {
        if (current.size() >= 3)
            polygons.push_back (std::move (current));

        current.clear();
    };

    // The iterator numbers the segments of each sub-path from 0, and gives a closing
    // segment the number of the segment before it.
    for (juce::PathFlatteningIterator it (path, juce::AffineTransform(), tolerance); it.next();)
    {
        if (pointBudget == 0)
            return Outcome::tooLarge;

        --pointBudget;

        if (pacer.stopped (1))
            return Outcome::cancelled;

        if (it.subPathIndex == 0)
        {
            finishCurrent();
            current.push_back ({ (double) it.x1, (double) it.y1 });
        }

        current.push_back ({ (double) it.x2, (double) it.y2 });
    }

    finishCurrent();
    return Outcome::fits;
}

Outcome estimate (const PathsD& polygons, const Limits& limits, const CancelCallback& cancel)
{
    auto budget = limits;
    return spend (polygons, budget, cancel);
}

Outcome spend (const PathsD& polygons, Limits& budget, const CancelCallback& cancel)
{
    const auto& limits = budget;
    Pacer pacer { cancel };
    std::uint64_t points = 0;

    for (const auto& polygon : polygons)
        points += polygon.size();

    if (points > limits.points)
        return Outcome::tooLarge;

    std::vector<Edge> edges;

    if (! edgesOf (polygons, edges))
        return Outcome::tooLarge;

    std::vector<double> heights;
    heights.reserve (edges.size() * 2);

    for (const auto& edge : edges)
    {
        heights.push_back (edge.bottomY);
        heights.push_back (edge.topY);
    }

    std::sort (heights.begin(), heights.end());
    heights.erase (std::unique (heights.begin(), heights.end()), heights.end());

    if (pacer.stopped (heights.size()))
        return Outcome::cancelled;

    // The line meets an edge in every band from its bottom to its top.
    std::uint64_t swept = 0;

    for (auto& edge : edges)
    {
        edge.firstBand = (size_t) (std::lower_bound (heights.begin(), heights.end(), edge.bottomY) - heights.begin());
        edge.endBand = (size_t) (std::lower_bound (heights.begin(), heights.end(), edge.topY) - heights.begin());
        swept += edge.endBand - edge.firstBand;

        if (swept > limits.sweptEdges)
            return Outcome::tooLarge;

        if (pacer.stopped (1))
            return Outcome::cancelled;
    }

    // Two edges cross inside a band exactly when their order at its bottom and at its top
    // differ; the line stops at every crossing. The order at a band's top is the order at
    // the next one's bottom, so it is kept from band to band and put right by insertion,
    // whose steps are the crossings: the counting costs the sweep's work, not a sort a band.
    std::sort (edges.begin(), edges.end(), [] (const Edge& a, const Edge& b) { return a.firstBand < b.firstBand; });

    std::vector<Placed> active, arriving, merged;
    std::uint64_t crossings = 0;
    size_t next = 0;

    for (size_t band = 0; band + 1 < heights.size(); ++band)
    {
        const auto bottom = heights[band], top = heights[band + 1];

        // The edges that go on, where the last band's top left them.
        size_t kept = 0;
        bool level = false;

        for (const auto& placed : active)
        {
            if (placed.edge->endBand <= band)
                continue;

            level = level || (kept > 0 && placed.top == active[kept - 1].bottom);
            active[kept++] = { placed.edge, placed.top, placed.edge->xAt (top) };
        }

        active.resize (kept);

        // Edges that met at the bottom are level there: their order is their order at the top.
        if (level)
        {
            for (auto run = active.begin(); run != active.end();)
            {
                const auto end = std::find_if (run, active.end(), [run] (const Placed& p) { return p.bottom != run->bottom; });
                std::sort (run, end, byBottomThenTop);
                run = end;
            }
        }

        arriving.clear();

        while (next < edges.size() && edges[next].firstBand == band)
        {
            const auto* edge = &edges[next++];
            arriving.push_back ({ edge, edge->xAt (bottom), edge->xAt (top) });
        }

        if (! arriving.empty())
        {
            std::sort (arriving.begin(), arriving.end(), byBottomThenTop);
            merged.clear();
            std::merge (active.begin(), active.end(), arriving.begin(), arriving.end(), std::back_inserter (merged), byBottomThenTop);
            active.swap (merged);
        }

        for (size_t i = 1; i < active.size(); ++i)
        {
            const auto moving = active[i];
            auto j = i;

            for (; j > 0 && moving.top < active[j - 1].top; --j)
                active[j] = active[j - 1];

            active[j] = moving;
            crossings += i - j;

            if (crossings > limits.crossings)
                return Outcome::tooLarge;
        }

        if (pacer.stopped (active.size()))
            return Outcome::cancelled;
    }

    budget.sweptEdges -= swept;
    budget.crossings -= crossings;
    return Outcome::fits;
}
}
