/*
 * Trims a straight join so that its ends sit in the material of the two pieces it links.
 * fitJoinEnds cuts a small core out of each piece around the matching end, intersects the join's
 * line with the edges of both cores and picks at most one crossing per end within a limited range.
 * If either crossing is missing, the line is tried again through the point of a core nearest to
 * the join. No state is kept between calls.
 */
#include "geometry/VeltraJoinEndFitting.h"
#include "geometry/VeltraPieceJoining.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double sideShiftLimit = 1.5;      // in bridge widths
    constexpr double parallelLimit = 1e-12;

    /** The piece's material near p, inset by half the bridge width where it is wide enough. */
    PathsD localCore (const PathsD& piece, const PolygonBounds* bounds, juce::Point<float> p, double width)
    {
        // For an axis-aligned join the window's own cut edges must lie beyond the 1.5 widths
        // searched, or they would count as outline. At width 2 the window reaches 5 from p, and 4
        // once a band of 1 is removed, still past the limit of 3.
        const double r = 2.0 * width + 1.0;
        auto clipped = clipToRect (piece, bounds, p.x - r, p.y - r, p.x + r, p.y + r);

        if (clipped.empty())
            return {};

        auto inset = insetByStroke (clipped, width);
        return inset.empty() ? clipped : inset;
    }

    /** Positions along the line o + t * u where it crosses the polygons' edges, in edge order. */
    std::vector<double> lineHits (const PathsD& polygons, juce::Point<float> origin, juce::Point<float> direction)
    {
        std::vector<double> hits;
        const double ox = origin.x, oy = origin.y, ux = direction.x, uy = direction.y;

        for (auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i)
            {
                const auto& p = polygon[i];
                const auto& q = polygon[(i + 1) % polygon.size()];
                const double den = ux * (q.y - p.y) - (q.x - p.x) * uy;

                // A parallel edge has no single crossing and would divide by almost zero. The
                // neighbouring edges share its corners and supply the hits there.
                if (std::abs (den) < parallelLimit)
                    continue;

                const double lambda = (uy * (p.x - ox) - ux * (p.y - oy)) / den;

                if (lambda < 0.0 || lambda > 1.0)
                    continue;

                // With origin (0, 0), direction (1, 0) and an edge from (3, -1) to (3, 1), den is
                // 2, lambda 0.5 and the hit 3.
                hits.push_back (((p.x - ox) * (q.y - p.y) - (p.y - oy) * (q.x - p.x)) / den);
            }

        return hits;
    }

    /** The line of a join, measured across its direction. */
    struct JoinLine
    {
        juce::Point<float> a, u, normal;
        bool horizontal, vertical;

        JoinLine (juce::Point<float> start, juce::Point<float> direction)
            : a (start), u (direction), normal (-direction.y, direction.x),
              horizontal (direction.y == 0.0f), vertical (direction.x == 0.0f)
        {}

        float lateral (juce::Point<float> p) const noexcept
        {
            // Axis-aligned lines use the plain coordinate, so shifted can put s in place without
            // rounding. For direction (-1, 0) this gives y where the normal would give -y, so
            // lateral and shifted must keep the same convention.
            if (horizontal)  return p.y;
            if (vertical)    return p.x;
            return p.x * normal.x + p.y * normal.y;
        }

        /** p moved sideways until its lateral coordinate is s. */
        juce::Point<float> shifted (juce::Point<float> p, float s) const noexcept
        {
            if (horizontal)  return { p.x, s };
            if (vertical)    return { s, p.y };
            return p + normal * (s - lateral (p));
        }
    };

    struct Span
    {
        std::optional<double> lo, hi;
        bool found() const noexcept     { return lo.has_value() && hi.has_value(); }
    };
}

void fitJoinEnds (juce::Point<float>& a, juce::Point<float>& b, juce::Point<float> u,
                  const PathsD& startPiece, const PathsD& endPiece, double bridgeWidth,
                  const PolygonBounds* startBounds, const PolygonBounds* endBounds)
{
    if (bridgeWidth <= 0.0)
        return;

    const double w = bridgeWidth;
    const auto coreA = localCore (startPiece, startBounds, a, w);
    const auto coreB = localCore (endPiece, endBounds, b, w);
    const JoinLine line (a, u);
    const double length = (double) (b.x - a.x) * u.x + (double) (b.y - a.y) * u.y;
    const float s0 = line.lateral (a);

    auto crossingSpan = [&] (float s)
    {
        const auto origin = line.shifted (a, s);
        Span span;

        // At width 2 and length 10 the start accepts hits from -3 to 2 and keeps the largest,
        // while the end accepts 8 to 13 and keeps the smallest.
        for (auto t : lineHits (coreA, origin, u))
            if (t >= -sideShiftLimit * w && t <= w && (! span.lo || t > *span.lo))
                span.lo = t;

        for (auto t : lineHits (coreB, origin, u))
            if (t >= length - w && t <= length + sideShiftLimit * w && (! span.hi || t < *span.hi))
                span.hi = t;

        return span;
    };

    float s = s0;
    auto span = crossingSpan (s0);

    if (! span.found())
    {
        // Try the lateral position of the core nearest to the join, first on the start piece.
        const PathsD segment { { { (double) a.x, (double) a.y }, { (double) b.x, (double) b.y } } };

        for (auto* core : { &coreA, &coreB })
        {
            juce::Point<float> onCore, onSegment;

            if (! closestPoints (*core, segment, onCore, onSegment))
                continue;

            const float e = line.lateral (onCore);

            if (std::abs ((double) e - (double) s0) > sideShiftLimit * w)
                continue;

            auto shiftedSpan = crossingSpan (e);

            // A shifted line is taken only when both ends are found on it; otherwise s0 and
            // whatever its own span found stay in force.
            if (shiftedSpan.found())
            {
                s = e;
                span = shiftedSpan;
                break;
            }
        }
    }

    const auto base = line.shifted (a, s);

    auto along = [&] (double t) -> juce::Point<float>
    {
        return { (float) ((double) base.x + t * u.x), (float) ((double) base.y + t * u.y) };
    };

    // Each end falls back on its own, so one may be fitted while the other keeps its place along
    // the line.
    const auto newA = span.lo ? along (*span.lo) : base;
    const auto newB = span.hi ? along (*span.hi) : line.shifted (b, s);
    a = newA;
    b = newB;
}
}
