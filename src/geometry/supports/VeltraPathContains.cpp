/*
 * Sorts polygon edges into horizontal rows once, in the constructor, then answers each query by
 * counting signed crossings in a single row. The bounds must be settled before the rows are
 * filled, because rowOf depends on them. Filling and querying share rowOf, so the row looked up
 * holds every edge that can cross the point's height.
 */
#include "geometry/supports/VeltraPathContains.h"

#include <algorithm>
#include <cmath>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr size_t edgesPerRow = 4;
    constexpr size_t maxRows = 4096;
}

PathContains::PathContains (const PathsD& polygons)
{
    std::vector<Edge> edges;
    bool any = false;

    for (const auto& polygon : polygons)
    {
        // toPath leaves these out.
        if (polygon.size() < 3)
            continue;

        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            const Edge e { (float) a.x, (float) a.y, (float) b.x, (float) b.y };
            edges.push_back (e);

            xMin = any ? std::min (xMin, e.x1) : e.x1;    xMax = any ? std::max (xMax, e.x1) : e.x1;
            yMin = any ? std::min (yMin, e.y1) : e.y1;    yMax = any ? std::max (yMax, e.y1) : e.y1;
            any = true;
        }
    }

    if (! any)
        return;

    // 10 edges give 2 rows, 3 edges give 0, raised to 1, and 20000 give 5000, cut to 4096.
    rowCount = (int) std::clamp<size_t> (edges.size() / edgesPerRow, 1, maxRows);
    // The floor keeps rowOf from dividing by zero when all edges lie at one height.
    rowHeight = std::max (((double) yMax - (double) yMin) / rowCount, 1e-9);
    rows.assign ((size_t) rowCount, {});

    for (const auto& e : edges)
    {
        const int first = rowOf (std::min (e.y1, e.y2)), last = rowOf (std::max (e.y1, e.y2));

        for (int r = first; r <= last; ++r)
            rows[(size_t) r].push_back (e);
    }
}

int PathContains::rowOf (double y) const noexcept
{
    // With heights 0 to 10 in 2 rows, y = 10 gives 2 and is clamped to row 1.
    return (int) std::clamp (std::floor ((y - (double) yMin) / rowHeight), 0.0, (double) (rowCount - 1));
}

bool PathContains::contains (juce::Point<float> point) const noexcept
{
    const float x = point.x, y = point.y;

    if (rowCount == 0 || x <= xMin || x >= xMax || y <= yMin || y >= yMax)
        return false;

    int positiveCrossings = 0, negativeCrossings = 0;

    // The same crossing count as the framework's, in the same float arithmetic.
    for (const auto& e : rows[(size_t) rowOf (y)])
    {
        // Half-open in y: a vertex where two edges meet is not counted twice as the outline passes
        // through, and horizontal edges never reach the division below.
        if ((e.y1 <= y && e.y2 > y) || (e.y2 <= y && e.y1 > y))
        {
            const float intersectX = e.x1 + (e.x2 - e.x1) * (y - e.y1) / (e.y2 - e.y1);

            if (intersectX <= x)
            {
                if (e.y1 < e.y2)
                    ++positiveCrossings;
                else
                    ++negativeCrossings;
            }
        }
    }

    // Inside a hole wound against its outer ring, one crossing of each sign cancels out, so the
    // point is outside.
    return negativeCrossings != positiveCrossings;
}
}
