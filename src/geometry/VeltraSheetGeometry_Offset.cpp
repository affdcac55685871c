#include "geometry/VeltraSheetGeometry.h"

#include <algorithm>
#include <cmath>

namespace VeltraSheetGeometry
{
namespace
{
    // Consecutive points this close are one point.
    constexpr double pointTolerance = 1e-9;

    // Largest distance between a round join's chords and the true arc.
    constexpr double arcTolerance = 0.002;

    constexpr double smallestArcStep = juce::MathConstants<double>::pi / 96.0;
    constexpr double largestArcStep = juce::MathConstants<double>::pi / 8.0;

    // A vertex gets a round join only when distance × turn exceeds this.
    constexpr double turnThreshold = 1e-12;

    /** The angle between arc points: chords within the arc tolerance, within both bounds. */
    double arcStepFor (double distance)
    {
        const auto radius = std::max (std::abs (distance), pointTolerance);
        const auto q = std::max (1.0 - arcTolerance / radius, 0.0);
        const auto step = std::min (2.0 * std::acos (q), largestArcStep);
        return std::max (step, smallestArcStep);
    }

    bool near (PointD a, PointD b)
    {
        return std::hypot (a.x - b.x, a.y - b.y) <= pointTolerance;
    }

    /** The polygon without repeated points and without a closing repeat of its start. */
    PathD distinctPoints (const PathD& polygon)
    {
        PathD points;
        points.reserve (polygon.size());

        for (const auto& point : polygon)
            if (points.empty() || ! near (point, points.back()))
                points.push_back (point);

        while (points.size() >= 2 && near (points.back(), points.front()))
            points.pop_back();

        return points;
    }

    /**
        The raw offset outline: every edge moved along its right-hand normal, with a
        round join where the vertex turns towards the offset side and a detour
        through the vertex elsewhere. The loops this leaves are removed by the union.
    */
    PathD rawOffsetOutline (const PathD& points, double distance, double arcStep)
    {
        const auto count = points.size();
        PathD outline;
        outline.reserve (count * 3);

        for (size_t i = 0; i < count; ++i)
        {
            const auto& previous = points[(i + count - 1) % count];
            const auto& vertex = points[i];
            const auto& next = points[(i + 1) % count];

            const auto incomingLength = std::hypot (vertex.x - previous.x, vertex.y - previous.y);
            const auto outgoingLength = std::hypot (next.x - vertex.x, next.y - vertex.y);
            const auto ix = (vertex.x - previous.x) / incomingLength;
            const auto iy = (vertex.y - previous.y) / incomingLength;
            const auto ox = (next.x - vertex.x) / outgoingLength;
            const auto oy = (next.y - vertex.y) / outgoingLength;

            const auto turn = ix * oy - iy * ox;
            const PointD alongIncomingNormal { vertex.x + distance * iy, vertex.y - distance * ix };
            const PointD alongOutgoingNormal { vertex.x + distance * oy, vertex.y - distance * ox };

            if (distance * turn > turnThreshold)
            {
                const auto angle = std::atan2 (turn, ix * ox + iy * oy);
                auto segments = (int) std::ceil (std::abs (angle) / arcStep);

                if (segments < 2)
                    segments = 1;

                for (int j = 0; j <= segments; ++j)
                {
                    const auto phi = angle * j / segments;
                    const auto c = std::cos (phi);
                    const auto s = std::sin (phi);
                    outline.push_back ({ vertex.x + distance * (iy * c + ix * s),
                                         vertex.y + distance * (iy * s - ix * c) });
                }
            }
            else
            {
                outline.push_back (alongIncomingNormal);
                outline.push_back (vertex);
                outline.push_back (alongOutgoingNormal);
            }
        }

        return outline;
    }
}

juce::Path offset (const juce::Path& path, double distance)
{
    auto polygons = normalize (path);

    if (distance != 0.0)
        polygons = offsetPolygons (polygons, distance);

    return toPath (polygons);
}

PathsD offsetPolygons (const PathsD& polygons, double distance)
{
    const auto arcStep = arcStepFor (distance);
    PathsD outlines;
    outlines.reserve (polygons.size());

    for (const auto& polygon : polygons)
    {
        const auto points = distinctPoints (polygon);

        if (points.size() >= 3)
            outlines.push_back (rawOffsetOutline (points, distance, arcStep));
    }

    return combine (ClipType::Union, outlines, {}, FillRule::Positive);
}
}
