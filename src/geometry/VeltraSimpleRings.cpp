/*
 * Replaces sub-paths that cross or touch themselves with simple rings and leaves the others as
 * they came. resolve splits the path, flattens each sub-path and tests it with isSimple; only a
 * ring that fails the test goes through the clipper's union. isSimple drops repeated points, then
 * sweeps the edges from left to right, so an edge is compared only with those it can still reach
 * in x. The flattened points of a simple ring serve the test alone, and its original curves are
 * copied.
 */
#include "geometry/VeltraSimpleRings.h"

#include "geometry/VeltraSheetGeometry.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace VeltraSimpleRings
{
namespace
{
    using PointD = VeltraPolygonClipper::PointD;
    using PathD = VeltraPolygonClipper::PathD;

    const char* const unresolved = "A traced outline crosses itself and could not be mended.";

    /** The sign of the turn a -> b -> c; exact for coordinates that came from floats. */
    int orientation (const PointD& a, const PointD& b, const PointD& c) noexcept
    {
        const auto cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return (cross > 0.0) - (cross < 0.0);
    }

    /** For p collinear with a and b: whether p lies on the segment a-b. */
    bool withinBox (const PointD& a, const PointD& b, const PointD& p) noexcept
    {
        return std::min (a.x, b.x) <= p.x && p.x <= std::max (a.x, b.x)
            && std::min (a.y, b.y) <= p.y && p.y <= std::max (a.y, b.y);
    }

    // Edges that merely touch count as meeting. With a (0,0), b (4,0), c (2,0) and d (2,3) the
    // four signs are 0, 1, 1 and -1: both pairs differ, so this T-shaped contact is reported.
    bool segmentsMeet (const PointD& a, const PointD& b, const PointD& c, const PointD& d) noexcept
    {
        const auto o1 = orientation (a, b, c), o2 = orientation (a, b, d);
        const auto o3 = orientation (c, d, a), o4 = orientation (c, d, b);

        if (o1 != o2 && o3 != o4)
            return true;

        // Here at least one pair of signs agrees, as on a shared line, where all four are 0. The
        // edges then meet only if an end of one lies on the other.
        return (o1 == 0 && withinBox (a, b, c)) || (o2 == 0 && withinBox (a, b, d))
            || (o3 == 0 && withinBox (c, d, a)) || (o4 == 0 && withinBox (c, d, b));
    }

    /** Neighbouring edges a -> shared and shared -> c overlap only when c turns straight back. */
    bool doublesBack (const PointD& a, const PointD& shared, const PointD& c) noexcept
    {
        // The dot product is positive when both neighbours lie on the same side of the shared
        // point: a (0,0), shared (4,0), c (1,0) gives -4 * -3 = 12, while c (6,0) gives -8 and
        // runs straight on.
        return orientation (a, shared, c) == 0
            && (a.x - shared.x) * (c.x - shared.x) + (a.y - shared.y) * (c.y - shared.y) > 0.0;
    }

    PathD withoutRepeats (const PathD& ring)
    {
        PathD points;
        points.reserve (ring.size());

        for (const auto& p : ring)
            if (points.empty() || points.back() != p)
                points.push_back (p);

        // The ring closes by itself from the last point to the first, so a closing copy of the
        // first would add an edge of no length.
        while (points.size() > 1 && points.back() == points.front())
            points.pop_back();

        return points;
    }

    /** The sub-paths of a path, each as a path of its own with the same fill rule. */
    std::vector<juce::Path> subPaths (const juce::Path& path)
    {
        std::vector<juce::Path> rings;

        for (juce::Path::Iterator it (path); it.next();)
        {
            // The rings.empty() test gives elements that come before any start a ring to go into,
            // so rings.back() below is valid.
            if (it.elementType == juce::Path::Iterator::startNewSubPath || rings.empty())
            {
                rings.emplace_back();
                rings.back().setUsingNonZeroWinding (path.isUsingNonZeroWinding());
            }

            auto& ring = rings.back();

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: ring.startNewSubPath (it.x1, it.y1); break;
                case juce::Path::Iterator::lineTo:          ring.lineTo (it.x1, it.y1); break;
                case juce::Path::Iterator::quadraticTo:     ring.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
                case juce::Path::Iterator::cubicTo:         ring.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
                case juce::Path::Iterator::closePath:       ring.closeSubPath(); break;
                default: break;
            }
        }

        return rings;
    }
}

bool isSimple (const PathD& ring)
{
    const auto points = withoutRepeats (ring);
    const auto n = points.size();

    // Fewer than three points enclose no area, so resolve keeps such a sub-path unchanged.
    if (n < 3)
        return true;

    auto start = [&] (size_t edge) -> const PointD& { return points[edge]; };
    auto end   = [&] (size_t edge) -> const PointD& { return points[(edge + 1) % n]; };
    auto minX  = [&] (size_t edge) { return std::min (start (edge).x, end (edge).x); };
    auto maxX  = [&] (size_t edge) { return std::max (start (edge).x, end (edge).x); };

    std::vector<size_t> order (n);
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return minX (a) < minX (b); });

    std::vector<size_t> active;

    for (const auto edge : order)
    {
        const auto left = minX (edge);
        // Later edges start no further left than this one, so an edge that ends before it can be
        // dropped for good. The comparison is strict because an edge ending exactly at left may
        // still touch.
        active.erase (std::remove_if (active.begin(), active.end(), [&] (size_t other) { return maxX (other) < left; }),
                      active.end());

        const auto low = std::min (start (edge).y, end (edge).y), high = std::max (start (edge).y, end (edge).y);

        for (const auto other : active)
        {
            if (std::max (start (other).y, end (other).y) < low || std::min (start (other).y, end (other).y) > high)
                continue;

            // Neighbours share a point, so segmentsMeet would reject every ring; they are tested
            // only for doubling back. The edge that comes first in the ring is passed first,
            // whatever order the sweep met them in, and the modulo makes the last edge and edge 0
            // neighbours.
            if ((edge + 1) % n == other)
            {
                if (doublesBack (start (edge), end (edge), end (other)))
                    return false;
            }
            else if ((other + 1) % n == edge)
            {
                if (doublesBack (start (other), end (other), end (edge)))
                    return false;
            }
            else if (segmentsMeet (start (edge), end (edge), start (other), end (other)))
            {
                return false;
            }
        }

        // Added after its own comparisons, so a pair is looked at once and an edge is never
        // compared with itself.
        active.push_back (edge);
    }

    return true;
}

juce::Path resolve (const juce::Path& path)
{
    juce::Path result;
    // addPath appends the elements without their fill rule, and a new path starts as non-zero
    // winding, so the rule is set here.
    result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());

    for (const auto& ring : subPaths (path))
    {
        const auto polygons = VeltraSheetGeometry::toPolygons (ring);

        if (polygons.empty() || isSimple (polygons.front()))
        {
            result.addPath (ring);
            continue;
        }

        // The area the crossing ring fills, bounded by outlines and the holes inside them: each
        // point of it lies inside an odd number of them, so the whole path still fills the same.
        VeltraPolygonClipper::PathsD simple;

        if (! VeltraPolygonClipper::unionStrictlySimple (polygons, VeltraPolygonClipper::FillRule::EvenOdd, simple))
            throw std::runtime_error (unresolved);

        result.addPath (VeltraSheetGeometry::toPath (simple));
    }

    return result;
}
}
