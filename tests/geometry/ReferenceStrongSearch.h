#pragma once

#include "geometry/supports/VeltraStrongBars.h"

#include <algorithm>
#include <cmath>

/** The nearest-point search of the strong supports as it stood before the cells of a region's
    grid were passed over by their reach: every edge of every ring is measured in ring order,
    and the first of equal costs is kept. The tests hold the indexed search to the same choice,
    bit for bit, and the ranked candidate list to the one that ranking it whole gives. */
namespace ReferenceStrongSearch
{
    using namespace VeltraSheetGeometry;

    inline double length (double x, double y) noexcept      { return std::sqrt (x * x + y * y); }

    inline double axisFactor (double dx, double dy) noexcept
    {
        return 1.0 + 0.5 * std::min (std::abs (dx), std::abs (dy)) / std::max ({ std::abs (dx), std::abs (dy), 1e-9 });
    }

    inline bool offAxis (double dx, double dy, BarAxis axis) noexcept
    {
        return std::abs (dx * axis.y - dy * axis.x) > std::abs (dx * axis.x + dy * axis.y);
    }

    inline double lengthFactor (const StrongSolver& s, double barLength, std::int64_t j) noexcept
    {
        if (j == 0)
            return 1.0;

        const double spacing = s.options.stationSpacing;
        return 1.0 + 0.5 * std::max (barLength - spacing, 0.0) / spacing;
    }

    inline double centralityFactor (const StrongSolver& s, double mx, double my) noexcept
    {
        const auto& f = s.regions.front().bounds;
        const double e = std::min ({ mx - f.x, f.x + f.width - mx, my - f.y, f.y + f.height - my });
        const double t = e / std::max (0.5 * std::min (f.width, f.height), 1e-9);
        return t < 0.0 ? 1.0 : 1.0 + std::min (t, 1.0);
    }

    inline double edgeFactor (const RegionEdge& edge) noexcept
    {
        return (edge.doubled ? 2.0 : 1.0) * (double) edge.weight;
    }

    /** A bar from the probe's start to its nearest point on edge e of region j. */
    struct EdgeBar
    {
        bool valid = false;         // false where the search passes the edge over
        double cost = 0.0, q = 1.0, qx = 0.0, qy = 0.0, dist = 0.0;
    };

    inline EdgeBar barToEdge (const StrongSolver& s, std::int64_t j, const RegionEdge& probe, const RegionEdge& e,
                              bool anyDirection, bool samePiece, double factor, BarAxis axis) noexcept
    {
        const double px = probe.x0, py = probe.y0;
        const auto nearest = nearestOnSegment (px, py, e.x0, e.y0, e.x1, e.y1);
        const double qx = nearest.x, qy = nearest.y;
        const double dx = qx - px, dy = qy - py;
        const double dist = length (dx, dy);

        if (dist <= 1e-9 || (! anyDirection && offAxis (dx, dy, axis)) || (samePiece && dist < s.erodeWidth))
            return {};

        const double q = centralityFactor (s, (px + qx) * 0.5, (py + qy) * 0.5) * lengthFactor (s, dist, j)
                       * axisFactor (dx, dy) * edgeFactor (e) * edgeFactor (probe);
        return { true, dist * factor * q, q, qx, qy, dist };
    }

    inline void nearestRegionPoint (StrongSolver& s, std::int64_t j, const RegionEdge& probe, bool anyDirection,
                                    bool samePiece, double factor, double cap, BarAxis axis, BarCandidate& candidate)
    {
        const auto& grid = s.grids[(size_t) j];
        const auto& edges = s.regions[(size_t) j].edges;
        const double probeFactor = edgeFactor (probe);
        const double px = probe.x0, py = probe.y0;

        const double outsideX = std::max ({ grid.minX - px, px - grid.maxX, 0.0 });
        const double outsideY = std::max ({ grid.minY - py, py - grid.maxY, 0.0 });
        const double d0 = length (outsideX, outsideY);
        const int cx = (int) std::clamp (std::floor ((px - grid.minX) / grid.cellSize), 0.0, (double) grid.columns - 1);
        const int cy = (int) std::clamp (std::floor ((py - grid.minY) / grid.cellSize), 0.0, (double) grid.rows - 1);

        for (int k = 0; k <= std::max (grid.columns, grid.rows); ++k)
        {
            const double bound = ((double) (std::max (k, 1) - 1) * grid.cellSize + d0) * factor * probeFactor
                               * s.minEdgeFactor[(size_t) j];

            if (bound >= std::min (candidate.cost, cap))
                break;

            if (cx - k < 0 && cy - k < 0 && cx + k >= grid.columns && cy + k >= grid.rows)
                break;

            for (int y = std::max (cy - k, 0); y <= std::min (cy + k, grid.rows - 1); ++y)
                for (int x = std::max (cx - k, 0); x <= std::min (cx + k, grid.columns - 1); ++x)
                {
                    if (! (x == cx - k || x == cx + k || y == cy - k || y == cy + k))
                        continue;

                    for (auto index : grid.cell (x, y))
                    {
                        const auto& e = edges[(size_t) index];
                        const auto bar = barToEdge (s, j, probe, e, anyDirection, samePiece, factor, axis);

                        if (! bar.valid || bar.dist * factor * edgeFactor (e) * probeFactor >= std::min (candidate.cost, cap))
                            continue;

                        if (bar.cost < std::min (candidate.cost, cap))
                        {
                            candidate.cost = bar.cost;
                            candidate.q = bar.q;
                            candidate.a = { (float) px, (float) py };
                            candidate.b = { (float) bar.qx, (float) bar.qy };
                        }
                    }
                }
        }
    }

    /** How many edges of region j other than the chosen one give a bar of exactly the chosen
        cost to a different point: ties that only the order of the search decides. */
    inline int tiesWithChoice (const StrongSolver& s, std::int64_t j, const RegionEdge& probe, bool anyDirection,
                               bool samePiece, double factor, BarAxis axis, const BarCandidate& choice)
    {
        int ties = 0;

        for (const auto& e : s.regions[(size_t) j].edges)
        {
            const auto bar = barToEdge (s, j, probe, e, anyDirection, samePiece, factor, axis);
            const juce::Point<float> b { (float) bar.qx, (float) bar.qy };
            ties += bar.valid && bar.cost == choice.cost && b != choice.b ? 1 : 0;
        }

        return ties;
    }

    /** keepCandidate as it stood: the whole list ranked again after every change. */
    inline void keepCandidate (std::vector<BarCandidate>& candidates, double bridgeWidth, const BarCandidate& candidate)
    {
        const auto w = (float) bridgeWidth;

        if (! candidate.guided)
            for (auto& entry : candidates)
                if (! entry.guided && entry.a.getDistanceFrom (candidate.a) < w && entry.b.getDistanceFrom (candidate.b) < w)
                {
                    if (ranksBefore (candidate, entry))
                    {
                        entry = candidate;
                        rankCandidates (candidates);
                    }

                    return;
                }

        candidates.push_back (candidate);
        rankCandidates (candidates);

        if (candidates.size() > maxBarCandidates)
            candidates.pop_back();
    }
}
