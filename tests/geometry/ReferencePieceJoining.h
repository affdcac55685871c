/*
 * Grows one connected group of pieces as Prim's algorithm grows a spanning tree, starting from
 * piece 0. Every loose piece remembers its shortest link to the group. Each step measures the
 * loose pieces against the piece that joined last, then takes in the one with the shortest link.
 * With a bridge width given, the ends of that link are then moved to landing zones on the two
 * pieces. The order of the joins is the order in which the pieces were taken in, and ties depend
 * on the order of the loops.
 */
#pragma once

#include "geometry/VeltraPieceJoining.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

/**
    The shortest joins as first written: every loose piece measured against every newly
    joined piece by a plain scan of all its edges. The indexed search must make exactly
    the same joins, in the same order.
*/
namespace ReferencePieceJoining
{
    using namespace VeltraSheetGeometry;

    inline std::vector<SupportJoin> connectPieces (const std::vector<PathsD>& pieces, double bridgeWidth)
    {
        struct Candidate
        {
            /* Kept from step to step and only ever lowered, so a step need measure only the latest
               piece: earlier members of the group are already accounted for here. */
            double distanceSquared = std::numeric_limits<double>::max();
            juce::Point<float> onPiece, onJoined;
            size_t joinedPiece = 0;
        };

        auto boundsOf = [] (const PathsD& polygons)
        {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            bool any = false;

            for (auto& polygon : polygons)
                for (auto& p : polygon)
                {
                    if (! any) { x0 = x1 = p.x; y0 = y1 = p.y; any = true; }
                    x0 = std::min (x0, p.x); x1 = std::max (x1, p.x);
                    y0 = std::min (y0, p.y); y1 = std::max (y1, p.y);
                }

            return juce::Rectangle<double> (x0, y0, x1 - x0, y1 - y0);
        };

        const auto n = pieces.size();
        std::vector<SupportJoin> joins;

        if (n < 2)
            return joins;

        std::vector<Candidate> candidates (n);
        std::vector<bool> joined (n, false);
        std::vector<juce::Rectangle<double>> boxes;

        for (auto& piece : pieces)
            boxes.push_back (boundsOf (piece));

        /* A map, because references to its entries stay valid when more are added: the core of one
           piece may still be in use when the core of the other is made. Each core is computed at
           most once per call, on first request. */
        std::map<size_t, PathsD> cores;
        auto coreOf = [&] (size_t index) -> const PathsD&
        {
            auto found = cores.find (index);

            if (found == cores.end())
                found = cores.emplace (index, pieceCore (pieces[index], bridgeWidth)).first;

            return found->second;
        };

        joined[0] = true;
        size_t latest = 0;

        for (size_t step = 1; step < n; ++step)
        {
            const auto& lb = boxes[latest];

            for (size_t j = 1; j < n; ++j)
            {
                if (joined[j])
                    continue;

                const auto& box = boxes[j];
                const double gapX = std::max (0.0, std::max (lb.getX() - box.getRight(), box.getX() - lb.getRight()));
                const double gapY = std::max (0.0, std::max (lb.getY() - box.getBottom(), box.getY() - lb.getBottom()));

                /* The gap between the boxes is a lower bound on the distance. With gaps of 3 and 4
                   no link can be below 25 squared, so a candidate of 25 or less stays. Skipping on
                   equality is right because only a strictly shorter link replaces a candidate. */
                if (candidates[j].distanceSquared <= gapX * gapX + gapY * gapY)
                    continue;

                for (auto& polygon : pieces[j])
                {
                    /* Polygons below 192 points are measured at every vertex; one of 300 points
                       gets a stride of 3, so 100 vertices. Only the loose piece is thinned out,
                       the edges of the joined piece are all visited. */
                    const size_t stride = std::max<size_t> (1, polygon.size() / 96);

                    for (size_t k = 0; k < polygon.size(); k += stride)
                    {
                        const auto v = polygon[k];

                        for (auto& other : pieces[latest])
                            for (size_t i = 0; i < other.size(); ++i)
                            {
                                const auto s = other[i], e = other[(i + 1) % other.size()];
                                const double dx = e.x - s.x, dy = e.y - s.y;
                                const double lengthSquared = dx * dx + dy * dy;
                                double t = 0.0;

                                /* An edge of no length keeps t = 0 and is measured as its start
                                   point, which avoids dividing by zero. */
                                if (lengthSquared > 0.0)
                                    t = std::clamp (((v.x - s.x) * dx + (v.y - s.y) * dy) / lengthSquared, 0.0, 1.0);

                                const PointD c { s.x + t * dx, s.y + t * dy };
                                const double d = (c.x - v.x) * (c.x - v.x) + (c.y - v.y) * (c.y - v.y);

                                /* Strictly less, so the first of equal links in loop order is
                                   kept. Changing the order of the loops can change the joins. */
                                if (d < candidates[j].distanceSquared)
                                    candidates[j] = { d, { (float) v.x, (float) v.y }, { (float) c.x, (float) c.y }, latest };
                            }
                    }
                }
            }

            size_t nearest = n;

            /* On equal distances the piece with the lowest index wins. */
            for (size_t j = 1; j < n; ++j)
                if (! joined[j] && (nearest == n || candidates[j].distanceSquared < candidates[nearest].distanceSquared))
                    nearest = j;

            if (nearest == n)
                break;

            const auto& candidate = candidates[nearest];
            /* End a lies on the piece being taken in, end b on the group member it was measured
               against, which need not be the latest one. */
            SupportJoin join { candidate.onPiece, candidate.onJoined, nearest, candidate.joinedPiece, 1.0f };

            if (bridgeWidth > 0.0)
            {
                const auto pieceA = (size_t) join.pieceA, pieceB = (size_t) join.pieceB;
                const auto zoneA = landingZone (pieces[pieceA], join.a, [&]() -> const PathsD& { return coreOf (pieceA); }, 4.0, bridgeWidth);
                const auto zoneB = landingZone (pieces[pieceB], join.b, [&]() -> const PathsD& { return coreOf (pieceB); }, 4.0, bridgeWidth);
                juce::Point<float> a1, b1;

                /* If either zone has no primary edges, or no closest pair is found, the join keeps
                   the measured points. */
                if (! zoneA.primary.empty() && ! zoneB.primary.empty() && closestPoints (zoneA.primary, zoneB.primary, a1, b1))
                {
                    join.a = a1;
                    join.b = b1;

                    if (! zoneA.secondary.empty() || ! zoneB.secondary.empty())
                    {
                        auto& edgesA = zoneA.secondary.empty() ? zoneA.primary : zoneA.secondary;
                        auto& edgesB = zoneB.secondary.empty() ? zoneB.primary : zoneB.secondary;
                        juce::Point<float> a2, b2;

                        /* The secondary edges must shorten the bar by more than one bridge width.
                           At width 1.5, a bar of 10 gives way to one of 8.4 but not to one of 8.6. */
                        if (closestPoints (edgesA, edgesB, a2, b2)
                             && (double) a1.getDistanceFrom (b1) > bridgeWidth + (double) a2.getDistanceFrom (b2))
                        {
                            join.a = a2;
                            join.b = b2;
                        }
                    }
                }
            }

            joins.push_back (join);
            joined[nearest] = true;
            latest = nearest;
        }

        return joins;
    }
}
