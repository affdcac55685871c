#include "geometry/scene/VeltraSceneSimplify.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <limits>

namespace VeltraSceneSimplify
{
using namespace VeltraSheetGeometry;

namespace
{
    /** A horizontal band of a region: the polygons that reach into it, cut a margin past its core. */
    struct Band
    {
        PathsD polygons, without;
        double low = 0.0, high = 0.0;   // the core, which this band alone answers for
    };

    size_t vertexCount (const PathsD& polygons)
    {
        size_t count = 0;

        for (const auto& polygon : polygons)
            count += polygon.size();

        return count;
    }

    /** The part of a polygon on one side of a horizontal line, the line's stretches included twice. */
    PathD clippedAt (const PathD& polygon, double y, bool keepBelow)
    {
        PathD result;
        result.reserve (polygon.size() + 8);
        auto inside = [&] (const PointD& p) { return keepBelow ? p.y <= y : p.y >= y; };
        auto previous = polygon.back();

        for (const auto& point : polygon)
        {
            if (inside (point) != inside (previous))
            {
                const auto t = (y - previous.y) / (point.y - previous.y);
                result.push_back ({ previous.x + t * (point.x - previous.x), y });
            }

            if (inside (point))
                result.push_back (point);

            previous = point;
        }

        return result;
    }

    PathsD partUpTo (const PathsD& polygons, double y, bool keepBelow)
    {
        PathsD result;

        for (const auto& polygon : polygons)
        {
            if (polygon.size() < 3)
                continue;

            const auto [lowest, highest] = std::minmax_element (polygon.begin(), polygon.end(),
                                                                [] (const PointD& a, const PointD& b) { return a.y < b.y; });

            const bool wholly = keepBelow ? highest->y <= y : lowest->y >= y;
            const bool partly = keepBelow ? lowest->y < y : highest->y > y;

            if (wholly)
                result.push_back (polygon);
            else if (auto part = partly ? clippedAt (polygon, y, keepBelow) : PathD(); part.size() >= 3)
                result.push_back (std::move (part));
        }

        return result;
    }

    /** Halves bands until each holds at most bandVertices, or is too thin to halve. */
    void splitIntoBands (Band band, double margin, size_t bandVertices, std::vector<Band>& bands)
    {
        if (vertexCount (band.polygons) + vertexCount (band.without) <= bandVertices
            || band.high - band.low < 4.0 * margin)
        {
            bands.push_back (std::move (band));
            return;
        }

        const auto middle = 0.5 * (band.low + band.high);
        Band lower { partUpTo (band.polygons, middle + margin, true), partUpTo (band.without, middle + margin, true),
                     band.low, middle };
        Band upper { partUpTo (band.polygons, middle - margin, false), partUpTo (band.without, middle - margin, false),
                     middle, band.high };
        band = {};
        splitIntoBands (std::move (lower), margin, bandVertices, bands);
        splitIntoBands (std::move (upper), margin, bandVertices, bands);
    }

    juce::Path openedWhole (const juce::Path& region, const juce::Path& without, double shrink, double grow)
    {
        const auto rest = region.isEmpty() || without.isEmpty() ? region : subtract (region, without);
        auto shrunk = rest.isEmpty() || shrink == 0.0 ? rest : offset (rest, -shrink);
        return shrunk.isEmpty() ? juce::Path() : offset (shrunk, grow);
    }
}

juce::Path openedRegion (const juce::Path& region, const juce::Path& without, double shrink, double grow,
                         size_t bandVertices)
{
    auto polygons = toPolygons (region);
    auto taken = toPolygons (without);

    if (vertexCount (polygons) + vertexCount (taken) <= bandVertices || ! (shrink >= 0.0 && grow > 0.0))
        return openedWhole (region, without, shrink, grow);

    // What the opening leaves at a point depends only on the region within both distances
    // (and the difference at a point only on that point): bands cut a margin past that give
    // their core exactly as the whole would, one at a time.
    const auto margin = shrink + grow + 1.0;
    const auto bounds = region.getBounds().toDouble().expanded (margin);
    std::vector<Band> bands;
    splitIntoBands ({ std::move (polygons), std::move (taken), bounds.getY(), bounds.getBottom() },
                    margin, bandVertices, bands);

    // Neighbouring cores overlap a little, so that the union leaves no seam between them.
    constexpr double seamOverlap = 0.05;
    std::vector<PathsD> opened (bands.size());

    parallelFor ((int) bands.size(), [&] (int index)
    {
        const auto& band = bands[(size_t) index];
        const auto whole = openedWhole (toPath (band.polygons), toPath (band.without), shrink, grow);

        if (whole.isEmpty())
            return;

        juce::Path core;
        core.addRectangle ((float) bounds.getX(), (float) (band.low - seamOverlap),
                           (float) bounds.getWidth(), (float) (band.high - band.low + 2.0 * seamOverlap));

        // Already a union's result: only the seams are left to join.
        opened[(size_t) index] = toPolygons (intersect (whole, core));
    });

    PathsD joined;

    for (auto& polygons : opened)
        append (joined, polygons);

    return joined.empty() ? juce::Path() : toPath (unionOf (joined));
}
}
