/*
 * Cuts layers of polygons into horizontal bands that can be worked on separately, and joins the
 * results. split recurses through splitInto, which halves a core at the height quietCut picks and
 * gives each half the polygons that partBetween clips to it plus a margin. The caller then trims
 * each band's result with corePart and unites the trimmed pieces with join.
 */
#include "geometry/scene/VeltraSceneBands.h"

#include <algorithm>
#include <cmath>

namespace VeltraSceneBands
{
using namespace VeltraSheetGeometry;

namespace
{
    /** The part of a polygon on one side of a horizontal line, the line's stretches included twice. */
    PathD clippedAt (const PathD& polygon, double y, bool keepBelow)
    {
        PathD result;
        result.reserve (polygon.size() + 8);
        auto inside = [&] (const PointD& p) { return keepBelow ? p.y <= y : p.y >= y; };
        // Starting from the last point clips the closing edge too. The polygon must not be empty,
        // which partBetween checks before each call.
        auto previous = polygon.back();

        for (const auto& point : polygon)
        {
            if (inside (point) != inside (previous))
            {
                // The two points lie on different sides, so their heights differ and the divisor
                // is not zero. From y 2 to 10 with the line at 4, t is 0.25.
                const auto t = (y - previous.y) / (point.y - previous.y);
                result.push_back ({ previous.x + t * (point.x - previous.x), y });
            }

            if (inside (point))
                result.push_back (point);

            previous = point;
        }

        return result;
    }

    // Cuts are looked for in the middle half of a core, in this many slots.
    constexpr int cutSlots = 64;

    /** The height near the middle of low .. high that the fewest edges of the layers cross. */
    double quietCut (const std::vector<PathsD>& layers, double low, double high)
    {
        // A core of 0 to 128 gives from 32 and slots 1 high, up to 96. low must lie below high,
        // since slotOf divides by slot.
        const auto from = low + 0.25 * (high - low), slot = 0.5 * (high - low) / cutSlots;
        // Holds changes in the edge count, not counts: an edge adds 1 at its first slot and takes
        // 1 off after its last, and the running sum below restores the counts. The extra entry
        // takes the decrement of edges that reach the last slot.
        std::vector<int> starts (cutSlots + 1, 0);

        auto slotOf = [&] (double y) { return (int) std::floor ((y - from) / slot); };

        for (const auto& layer : layers)
        {
            for (const auto& polygon : layer)
            {
                if (polygon.empty())
                    continue;

                auto previous = polygon.back();

                for (const auto& point : polygon)
                {
                    // Clamping leaves first above last for an edge wholly outside the slots, which
                    // is then skipped.
                    const auto first = std::max (slotOf (std::min (point.y, previous.y)), 0);
                    const auto last = std::min (slotOf (std::max (point.y, previous.y)), cutSlots - 1);

                    if (first <= last)
                    {
                        ++starts[(size_t) first];
                        --starts[(size_t) last + 1];
                    }

                    previous = point;
                }
            }
        }

        // The quietest slot wins; among equals, the one nearest the middle.
        int best = cutSlots / 2, bestCount = 0, count = 0;

        for (int i = 0; i < cutSlots; ++i)
        {
            count += starts[(size_t) i];
            // Compares doubled distances to stay in whole numbers. Slots 31 and 32 are equally
            // near, so on equal counts 31 stays.
            const auto nearer = std::abs (2 * i + 1 - cutSlots) < std::abs (2 * best + 1 - cutSlots);

            if (i == 0 || count < bestCount || (count == bestCount && nearer))
            {
                best = i;
                bestCount = count;
            }
        }

        return from + slot * (best + 0.5);
    }

    void splitInto (Band band, double margin, size_t bandVertices, std::vector<Band>& bands)
    {
        // The height test ends the recursion when cutting does not lower the vertex count: a cut
        // in the middle half leaves each part at most three quarters of the height. It also keeps
        // both parts at least one margin high.
        if (vertexCount (band.layers) <= bandVertices || band.high - band.low < 4.0 * margin)
        {
            bands.push_back (std::move (band));
            return;
        }

        const auto middle = quietCut (band.layers, band.low, band.high);
        Band lower { {}, band.low, middle }, upper { {}, middle, band.high };

        // Every layer gets an entry in both halves, even an empty one, so layer indices mean the
        // same in each band.
        for (const auto& layer : band.layers)
        {
            lower.layers.push_back (partBetween (layer, band.low - margin, middle + margin));
            upper.layers.push_back (partBetween (layer, middle - margin, band.high + margin));
        }

        // Drops the parent's polygons before recursing, so they are not held all the way down.
        // Taking the lower half first puts the bands in ascending order.
        band = {};
        splitInto (std::move (lower), margin, bandVertices, bands);
        splitInto (std::move (upper), margin, bandVertices, bands);
    }
}

size_t vertexCount (const PathsD& polygons)
{
    size_t count = 0;

    for (const auto& polygon : polygons)
        count += polygon.size();

    return count;
}

size_t vertexCount (const std::vector<PathsD>& layers)
{
    size_t count = 0;

    for (const auto& layer : layers)
        count += vertexCount (layer);

    return count;
}

PathsD partBetween (const PathsD& polygons, double low, double high)
{
    PathsD result;

    for (const auto& polygon : polygons)
    {
        if (polygon.size() < 3)
            continue;

        const auto [lowest, highest] = std::minmax_element (polygon.begin(), polygon.end(),
                                                            [] (const PointD& a, const PointD& b) { return a.y < b.y; });

        if (highest->y <= low || lowest->y >= high)
            continue;

        if (lowest->y >= low && highest->y <= high)
        {
            result.push_back (polygon);
            continue;
        }

        auto part = lowest->y < low ? clippedAt (polygon, low, false) : polygon;

        // The first clip may leave nothing, and clippedAt reads the last point, so the size is
        // checked again.
        if (part.size() >= 3 && highest->y > high)
            part = clippedAt (part, high, true);

        if (part.size() >= 3)
            result.push_back (std::move (part));
    }

    return result;
}

std::vector<Band> split (std::vector<PathsD> layers, double low, double high, double margin, size_t bandVertices)
{
    std::vector<Band> bands;
    splitInto ({ std::move (layers), low, high }, margin, bandVertices, bands);
    return bands;
}

PathsD corePart (const Band& band, const PathsD& polygons)
{
    // Both neighbours grow: at a cut at 100, one reaches 100.05 and the other starts at 99.95.
    return partBetween (polygons, band.low - seamOverlap, band.high + seamOverlap);
}

juce::Path join (const std::vector<PathsD>& pieces)
{
    PathsD joined;

    for (const auto& polygons : pieces)
        append (joined, polygons);

    // Results of unions cut along lines: only the seams are left to join.
    return joined.empty() ? juce::Path() : toPath (unionOf (joined));
}
}
