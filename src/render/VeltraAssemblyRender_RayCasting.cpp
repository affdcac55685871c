#include "render/VeltraAssemblyRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double parallelLimit = 1e-12;
    constexpr int maxMarchSteps = 200000;
    constexpr int crossingBisections = 6;
    /** Lists of up to this many layers, with runs made for them, are swept whole rather than run by run. */
    constexpr int mostSweptLayers = 16;

    double component (const VeltraRenderVector& v, int axis) noexcept
    {
        return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
    }

    /** The slab method on [0, tmax]: narrows [near, far] and names the axis that set near last (-1: none). */
    bool clipToBox (const double low[3], const double high[3], VeltraRenderVector origin, VeltraRenderVector direction,
                    double tmax, double& near, double& far, int& entryAxis) noexcept
    {
        near = 0.0;
        far = tmax;
        entryAxis = -1;

        for (int axis = 0; axis < 3; ++axis)
        {
            const auto o = component (origin, axis), d = component (direction, axis);

            if (std::abs (d) < parallelLimit)
            {
                if (! (o >= low[axis] && o <= high[axis]))
                    return false;

                continue;
            }

            auto t0 = (low[axis] - o) / d, t1 = (high[axis] - o) / d;

            if (t0 > t1)
                std::swap (t0, t1);

            if (t0 > near)
            {
                near = t0;
                entryAxis = axis;
            }

            far = std::min (far, t1);

            if (! (near <= far))
                return false;
        }

        return true;
    }

    VeltraRenderVector rotatedBack (const double r[3][3], VeltraRenderVector v) noexcept
    {
        return { r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z,
                 r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
                 r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z };
    }

    int clampIndex (double v, int size) noexcept
    {
        return v >= size - 1 ? size - 1 : (v > 0 ? (int) v : 0);
    }

    /**
        A ray ready for a quick test of many layers' bounds: the slab method on inverse
        direction components, with room for their rounding, so it never turns down a layer
        the exact test would meet. Layers laid flat and rays with a value that is not a
        number are always left to the exact test.
    */
    class BoundsTest
    {
    public:
        BoundsTest (VeltraRenderVector origin, VeltraRenderVector direction) noexcept
            : o { origin.x, origin.y, origin.z }
        {
            const double d[] = { direction.x, direction.y, direction.z };
            usable = true;

            for (int axis = 0; axis < 3; ++axis)
            {
                usable = usable && std::isfinite (o[axis]) && std::isfinite (d[axis]);
                parallel[axis] = std::abs (d[axis]) < parallelLimit;
                inverse[axis] = parallel[axis] ? 0.0 : 1.0 / d[axis];
            }
        }

        /**
            Sets meets to false only when hitLayer up to tmax is sure to miss the layer;
            returns the entry parameter of the layer's bounds, for before().
        */
        double entry (const PreparedLayer& layer, double tmax, bool& meets) noexcept
        {
            if (! usable || layer.laidFlat != 0)
            {
                meets = true;
                return -std::numeric_limits<double>::infinity();
            }

            return boxEntry (layer.x0, layer.y0, layer.front, layer.x1, layer.y1, layer.back, tmax, meets);
        }

        /** Whether the ray may meet a run's box within tmax; false only when it surely misses. */
        bool meets (const LayerRuns::Run& run, double tmax) noexcept
        {
            if (! usable || run.always)
                return true;

            bool met;
            boxEntry (run.low[0], run.low[1], run.low[2], run.high[0], run.high[1], run.high[2], tmax, met);
            return met;
        }

        /** Whether sweep answers as entry would: every value a number and no axis parallel. */
        bool sweeps() const noexcept
        {
            return usable && ! (parallel[0] || parallel[1] || parallel[2]);
        }

        /**
            entry on every layer of the runs' side arrays in one pass: writes the entry and
            index of each layer it does not turn down, in order, and returns their count.
            Only when sweeps(); the same sums as entry, so the same answers.
        */
        int sweep (const LayerRuns& runs, double tmax, double* entries, int* indices) const noexcept
        {
            const auto count = std::min ((int) runs.layerCount, mostSweptLayers);
            const double* low[] = { runs.sides[0].data(), runs.sides[1].data(), runs.sides[2].data() };
            const double* high[] = { runs.sides[3].data(), runs.sides[4].data(), runs.sides[5].data() };
            double nears[mostSweptLayers], fars[mostSweptLayers];

            // First every layer's span, in a loop the compiler can run two layers at a time.
            for (int i = 0; i < count; ++i)
            {
                const auto x0 = (low[0][i] - o[0]) * inverse[0], x1 = (high[0][i] - o[0]) * inverse[0];
                const auto y0 = (low[1][i] - o[1]) * inverse[1], y1 = (high[1][i] - o[1]) * inverse[1];
                const auto z0 = (low[2][i] - o[2]) * inverse[2], z1 = (high[2][i] - o[2]) * inverse[2];
                nears[i] = std::max (std::max (0.0, std::min (x0, x1)), std::max (std::min (y0, y1), std::min (z0, z1)));
                fars[i] = std::min (std::min (tmax, std::max (x0, x1)), std::min (std::max (y0, y1), std::max (z0, z1)));
            }

            const auto* flat = runs.laidFlat.data();
            int found = 0;

            for (int i = 0; i < count; ++i)
            {
                const auto always = flat[i] != 0;
                entries[found] = always ? -std::numeric_limits<double>::infinity() : nears[i];
                indices[found] = i;
                found += (always || before (nears[i], fars[i])) ? 1 : 0;
            }

            return found;
        }

        /** False only when a layer entered at this parameter is sure to lie beyond tmax. */
        static bool before (double entry, double tmax) noexcept
        {
            // A product differs from the quotient by a rounding or two: far more room than that.
            return ! (entry > tmax + roundingRoom * (std::abs (entry) + std::abs (tmax)));
        }

    private:
        /** Where the ray lies between two levels of one axis: parameters near ... far, and whether a parallel ray lies inside. */
        struct Span
        {
            double near, far;
            bool inside;
        };

        double boxEntry (double lowX, double lowY, double lowZ, double highX, double highY, double highZ,
                         double tmax, bool& meets) const noexcept
        {
            // Written without branches on the box: which boxes a ray meets is hard to foresee.
            const auto x = span (0, lowX, highX), y = span (1, lowY, highY), z = span (2, lowZ, highZ);
            const auto near = std::max (std::max (0.0, x.near), std::max (y.near, z.near));
            const auto far = std::min (std::min (tmax, x.far), std::min (y.far, z.far));
            meets = x.inside & y.inside & z.inside & before (near, far);
            return near;
        }

        Span span (int axis, double low, double high) const noexcept
        {
            if (parallel[axis])
                return { -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         (bool) ((o[axis] >= low) & (o[axis] <= high)) };

            const auto t0 = (low - o[axis]) * inverse[axis], t1 = (high - o[axis]) * inverse[axis];
            return { std::min (t0, t1), std::max (t0, t1), true };
        }

        static constexpr double roundingRoom = 1e-9;
        double o[3], inverse[3];
        bool parallel[3];
        bool usable;
    };
}

namespace
{
    /** nextAbove, inlined where the slab test steps past a miss. */
    inline double stepAbove (double v) noexcept
    {
        // Infinity and values that are not numbers stay as they are; both zeros step to the least positive.
        if (! (v < std::numeric_limits<double>::infinity()))
            return v;

        if (v == 0.0)
            return std::numeric_limits<double>::denorm_min();

        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        bits = v > 0.0 ? bits + 1 : bits - 1;
        std::memcpy (&v, &bits, sizeof bits);
        return v;
    }
}

double nextAbove (double v) noexcept
{
    return stepAbove (v);
}

VeltraRenderVector intoLayerFrame (const PreparedLayer& layer, VeltraRenderVector p) noexcept
{
    return layer.laidFlat != 0 ? directionIntoLayerFrame (layer, p - layer.translation) : p;
}

VeltraRenderVector directionIntoLayerFrame (const PreparedLayer& layer, VeltraRenderVector v) noexcept
{
    if (layer.laidFlat == 0)
        return v;

    const auto& r = layer.rotation;
    return { r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z,
             r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
             r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z };
}

VeltraRenderVector directionOutOfLayerFrame (const PreparedLayer& layer, VeltraRenderVector v) noexcept
{
    return layer.laidFlat != 0 ? rotatedBack (layer.rotation, v) : v;
}

bool rayMeetsBox (VeltraRenderVector boxMin, VeltraRenderVector boxMax, VeltraRenderVector origin,
                  VeltraRenderVector direction, double tmax) noexcept
{
    const double low[] = { boxMin.x, boxMin.y, boxMin.z }, high[] = { boxMax.x, boxMax.y, boxMax.z };
    double near, far;
    int axis;
    return clipToBox (low, high, origin, direction, tmax, near, far, axis);
}

namespace
{
    /**
        One layer test's answer, with what it takes to know the answer for any other tmax:
        a hit is found for every tmax from reach on (past t when the march stepped over
        the outline before refining it), and a miss means that no hit of the layer lies
        before clearTo, whatever tmax.
    */
    struct SlabAnswer
    {
        bool hit = false;
        double t = 0.0, reach = 0.0;
        double clearTo = std::numeric_limits<double>::infinity();
    };

    SlabAnswer missedBeyond (double t) noexcept
    {
        SlabAnswer answer;
        answer.clearTo = t;
        return answer;
    }

    SlabAnswer hitAt (double t, double reach) noexcept
    {
        SlabAnswer answer;
        answer.hit = true;
        answer.t = t;
        answer.reach = reach;
        return answer;
    }

    inline SlabAnswer testSlab (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
                                double tmax, VeltraRenderVector* normal) noexcept
    {
        constexpr auto never = std::numeric_limits<double>::infinity();
        const double low[] = { layer.x0, layer.y0, layer.front }, high[] = { layer.x1, layer.y1, layer.back };
        double near, far;
        int entryAxis;

        // Missing the box within tmax leaves it missed or entered beyond tmax.
        if (! clipToBox (low, high, origin, direction, tmax, near, far, entryAxis))
            return missedBeyond (stepAbove (tmax));

        // Whether the march stops at tmax rather than at the box's back.
        const auto cutByTmax = ! (far < tmax);

        auto setEntryNormal = [&]
        {
            if (normal == nullptr)
                return;

            if (entryAxis < 0)
            {
                *normal = -direction;
                return;
            }

            const auto sign = component (direction, entryAxis) > 0 ? -1.0 : 1.0;
            *normal = { entryAxis == 0 ? sign : 0.0, entryAxis == 1 ? sign : 0.0, entryAxis == 2 ? sign : 0.0 };
        };

        if (layer.wall != 0)
        {
            setEntryNormal();
            return hitAt (near, near);
        }

        if (layer.raster == nullptr)
            return {};

        const auto& raster = *layer.raster;
        const auto s = raster.pixelsPerUnit;
        const auto px = (origin.x - raster.originX) * s, py = (origin.y - raster.originY) * s;
        const auto cx = direction.x * s, cy = direction.y * s;

        auto coverageAt = [&] (double at) { return rasterCoverageAt (raster, px + cx * at, py + cy * at); };

        // The block map answers most entries and misses without touching the large pixel maps.
        BlockPlace entryPlace, exitPlace;
        const auto entryOnMap = blockPlaceAt (raster, px + cx * near, py + cy * near, entryPlace);
        const auto entryBlock = entryOnMap ? blockAt (raster, entryPlace) : blockMixed;

        if (entryBlock == blockSolid || (entryBlock == blockMixed && coverageAt (near) >= 0.5))
        {
            setEntryNormal();
            return hitAt (near, near);
        }

        const auto speed = std::sqrt (cx * cx + cy * cy);

        if (! (speed >= 1e-9))
            return {};

        // segmentClearOfCoverage from entry to exit, the entry's block found once.
        if (entryOnMap && blockPlaceAt (raster, px + cx * far, py + cy * far, exitPlace)
             && blocksClearBetween (raster, entryPlace, exitPlace))
            return missedBeyond (cutByTmax ? stepAbove (far) : never);

        const auto hasDistances = raster.distanceMap.size() == (size_t) raster.width * (size_t) raster.height && raster.width > 0;
        auto previous = near, current = near;
        bool crossed = false;

        for (int step = 0; step < maxMarchSteps; ++step)
        {
            const auto qx = px + cx * current, qy = py + cy * current;
            const int distance = hasDistances
                ? raster.distanceMap[(size_t) clampIndex (qy, raster.height) * (size_t) raster.width + (size_t) clampIndex (qx, raster.width)]
                : 0;
            double pixels;

            if (distance > 0)
            {
                pixels = std::max (0.9 * distance - 1.0, 0.7);
            }
            else
            {
                if (rasterCoverageAt (raster, qx, qy) >= 0.5)
                {
                    crossed = true;
                    break;
                }

                pixels = 0.5;
            }

            previous = current;
            current += pixels / speed;

            // A longer march goes on from here: its crossing is refined to no less than previous.
            if (current > far)
                return missedBeyond (cutByTmax ? previous : never);
        }

        if (! crossed)
            return {};

        auto outside = previous, inside = current;

        for (int i = 0; i < crossingBisections; ++i)
        {
            const auto middle = 0.5 * (outside + inside);
            (coverageAt (middle) >= 0.5 ? inside : outside) = middle;
        }

        if (normal != nullptr)
        {
            const auto qx = px + cx * inside, qy = py + cy * inside;
            const auto gx = rasterCoverageAt (raster, qx + 1.0, qy) - rasterCoverageAt (raster, qx - 1.0, qy);
            const auto gy = rasterCoverageAt (raster, qx, qy + 1.0) - rasterCoverageAt (raster, qx, qy - 1.0);

            if (std::sqrt (gx * gx + gy * gy) > 1e-4)
                *normal = VeltraRenderVector { -gx, -gy, 0.0 }.normalisedOr ({ 0.0, 0.0, 1.0 });
            else
                *normal = VeltraRenderVector { -direction.x, -direction.y, 0.0 }.normalisedOr ({ 0.0, 0.0, 1.0 });
        }

        return hitAt (inside, current);
    }

    inline SlabAnswer testLayer (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
                                 double tmax, VeltraRenderVector* normal) noexcept
    {
        if (layer.laidFlat == 0)
            return testSlab (layer, origin, direction, tmax, normal);

        VeltraRenderVector localNormal;
        const auto answer = testSlab (layer, intoLayerFrame (layer, origin), directionIntoLayerFrame (layer, direction),
                                      tmax, normal != nullptr ? &localNormal : nullptr);

        if (answer.hit && normal != nullptr)
            *normal = directionOutOfLayerFrame (layer, localNormal);

        return answer;
    }

    /** Whether the answer is a hit; writes its t when it is. */
    bool reported (const SlabAnswer& answer, double& t) noexcept
    {
        if (answer.hit)
            t = answer.t;

        return answer.hit;
    }
}

bool hitSlab (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
              double tmax, double& t, VeltraRenderVector* normal) noexcept
{
    return reported (testSlab (layer, origin, direction, tmax, normal), t);
}

bool hitLayer (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
               double tmax, double& t, VeltraRenderVector* normal) noexcept
{
    return reported (testLayer (layer, origin, direction, tmax, normal), t);
}

namespace
{
    /** Whether the runs were made for exactly the layers [first, last). */
    bool madeFor (const LayerRuns* runs, const PreparedLayer* first, const PreparedLayer* last) noexcept
    {
        return runs != nullptr && runs->madeFor == first && last - first >= 0 && runs->layerCount == (size_t) (last - first);
    }

    /** Whether the ray's layers of [first, last) may be found by one sweep of the runs' side arrays. */
    bool sweepable (const LayerRuns* runs, const PreparedLayer* first, const PreparedLayer* last, const BoundsTest& bounds) noexcept
    {
        return madeFor (runs, first, last) && runs->swept && bounds.sweeps();
    }

    /**
        Calls each (begin, end) on the stretches of layer indices of [first, last), in order,
        that the ray may meet within tmax (read afresh before each) until each returns true:
        the runs whose boxes it may meet, or the whole list at once without runs for it.
    */
    template <typename Each>
    void forStretchesOnRay (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns* runs,
                            BoundsTest& bounds, const double& tmax, Each&& each) noexcept
    {
        if (! madeFor (runs, first, last))
        {
            each ((std::ptrdiff_t) 0, last - first);
            return;
        }

        if (runs->layerCount == 0 || ! bounds.meets (runs->whole, tmax))
            return;

        for (const auto& run : runs->runs)
            if (bounds.meets (run, tmax) && each ((std::ptrdiff_t) run.first, (std::ptrdiff_t) run.end))
                return;
    }

    /**
        Calls visit on each layer of [first, last) in order whose bounds the ray may meet
        within tmax, read afresh before each call, until visit returns true.
    */
    template <typename Visit>
    void visitLayersOnRay (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns* runs,
                           VeltraRenderVector origin, VeltraRenderVector direction, const double& tmax, Visit&& visit) noexcept
    {
        constexpr std::ptrdiff_t chunk = 64;
        BoundsTest bounds (origin, direction);
        double entries[chunk];

        if (sweepable (runs, first, last, bounds))
        {
            if (! bounds.meets (runs->whole, tmax))
                return;

            int indices[mostSweptLayers];
            const auto found = bounds.sweep (*runs, tmax, entries, indices);

            for (int k = 0; k < found; ++k)
                if (BoundsTest::before (entries[k], tmax) && visit (first[indices[k]]))
                    return;

            return;
        }

        forStretchesOnRay (first, last, runs, bounds, tmax, [&] (std::ptrdiff_t begin, std::ptrdiff_t end)
        {
            for (auto from = begin; from < end; from += chunk)
            {
                const auto* layers = first + from;
                const auto count = std::min (chunk, end - from);
                std::uint64_t candidates = 0;

                for (std::ptrdiff_t i = 0; i < count; ++i)
                {
                    bool meets;
                    entries[i] = bounds.entry (layers[i], tmax, meets);
                    candidates |= (std::uint64_t) (meets ? 1 : 0) << i;
                }

                for (; candidates != 0; candidates &= candidates - 1)
                {
                    const auto i = __builtin_ctzll (candidates);

                    if (BoundsTest::before (entries[i], tmax) && visit (layers[i]))
                        return true;
                }
            }

            return false;
        });
    }
}

namespace
{
    /** Room for rounding around grid positions, in scene units. */
    double gridRoom (double v) noexcept
    {
        return 1e-7 + 1e-9 * std::abs (v);
    }

    /** The cell range [first, last] of a grid axis that the span low ... high overlaps. */
    void cellSpan (double low, double high, double origin, double cell, int cells, int& first, int& last) noexcept
    {
        // Any rule that never decreases will do, as layers and rays are placed by the same one.
        auto index = [&] (double v)
        {
            const auto c = (v - origin) / cell;
            return c >= cells - 1 ? cells - 1 : (c > 0.0 ? (int) c : 0);
        };
        first = index (low - gridRoom (low));
        last = index (high + gridRoom (high));
    }

    /** The most cells a ray's stretch may cross before the grid gives way to testing every layer's bounds. */
    constexpr int mostCellsPerRay = 48;
    /** Scenes with fewer layers than this have no cells: their rays test every layer's bounds. */
    constexpr size_t fewestGriddedLayers = 24;
    /** The most layers gathered from the cells of one ray. */
    constexpr int mostGatheredLayers = 256;

    /**
        Calls visit, as visitLayersOnRay does, on the layers of the cells the ray crosses
        within the grid's depth and on those always tested, in ascending order. False when
        the grid cannot narrow the layers down and nothing was visited.
    */
    template <typename Visit>
    bool visitGriddedLayers (const std::vector<PreparedLayer>& layers, const LayerGrid& grid, VeltraRenderVector origin,
                             VeltraRenderVector direction, const double& tmax, Visit&& visit) noexcept
    {
        if (grid.layerCount != layers.size() || grid.columns < 1 || grid.rows < 1
             || grid.cellStart.size() != (size_t) grid.columns * (size_t) grid.rows + 1)
            return false;

        const double o[] = { origin.x, origin.y, origin.z }, d[] = { direction.x, direction.y, direction.z };

        for (int axis = 0; axis < 3; ++axis)
            if (! (std::isfinite (o[axis]) && std::isfinite (d[axis])))
                return false;

        // The stretch of the ray within the grid's depth: no layer in a cell is met outside it.
        double from = 0.0, to = tmax;

        if (std::abs (direction.z) < parallelLimit)
        {
            if (! (origin.z >= grid.lowZ && origin.z <= grid.highZ))
                to = -1.0;
        }
        else
        {
            auto t0 = (grid.lowZ - origin.z) / direction.z, t1 = (grid.highZ - origin.z) / direction.z;

            if (t0 > t1)
                std::swap (t0, t1);

            from = std::max (from, t0 - gridRoom (t0));
            to = std::min (to, t1 + gridRoom (t1));
        }

        int gathered[mostGatheredLayers];
        int count = 0;
        bool oneCell = false;

        if (from <= to)
        {
            const auto ax = origin.x + direction.x * from, bx = origin.x + direction.x * to;
            const auto ay = origin.y + direction.y * from, by = origin.y + direction.y * to;

            if (! (std::isfinite (ax) && std::isfinite (bx) && std::isfinite (ay) && std::isfinite (by)))
                return false;

            int i0, i1, j0, j1;
            cellSpan (std::min (ax, bx), std::max (ax, bx), grid.originX, grid.cell, grid.columns, i0, i1);
            cellSpan (std::min (ay, by), std::max (ay, by), grid.originY, grid.cell, grid.rows, j0, j1);

            if ((i1 - i0 + 1) * (j1 - j0 + 1) > mostCellsPerRay)
                return false;

            oneCell = i0 == i1 && j0 == j1;

            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                {
                    const auto c = (size_t) j * (size_t) grid.columns + (size_t) i;

                    for (auto k = grid.cellStart[c]; k < grid.cellStart[c + 1]; ++k)
                    {
                        if (count == mostGatheredLayers)
                            return false;

                        gathered[count++] = grid.cellLayers[(size_t) k];
                    }
                }
        }

        for (const auto index : grid.everywhere)
        {
            if (count == mostGatheredLayers)
                return false;

            gathered[count++] = index;
        }

        // One cell's list is in order already.
        if (! (oneCell && grid.everywhere.empty()))
        {
            std::sort (gathered, gathered + count);
            count = (int) (std::unique (gathered, gathered + count) - gathered);
        }
        BoundsTest bounds (origin, direction);

        for (int k = 0; k < count; ++k)
        {
            const auto& layer = layers[(size_t) gathered[k]];
            bool meets;
            bounds.entry (layer, tmax, meets);

            if (meets && visit (layer))
                break;
        }

        return true;
    }

    /** The any-hit query's visit: stops at the first layer met. */
    struct AnyHit
    {
        VeltraRenderVector origin, direction;
        double tmax;
        bool hit = false;

        bool operator() (const PreparedLayer& layer) noexcept
        {
            hit = testLayer (layer, origin, direction, tmax, nullptr).hit;
            return hit;
        }
    };

    /** The closest-hit query's visit: narrows best, the earlier layer keeping a tie. */
    struct ClosestHit
    {
        VeltraRenderVector origin, direction;
        double& best;
        VeltraRenderVector& normal;
        const PreparedLayer* found = nullptr;

        bool operator() (const PreparedLayer& layer) noexcept
        {
            double t;
            VeltraRenderVector n;

            if (hitLayer (layer, origin, direction, best, t, &n) && t < best)
            {
                best = t;
                normal = n;
                found = &layer;
            }

            return false;
        }
    };
}

namespace
{
    /** The most layers the nearest-first search takes; longer lists are searched in order. */
    constexpr int mostOrderedLayers = 64;

    /**
        The closest hit as testing every layer in order with tmax = the nearest hit so far
        gives it, found by testing the layers nearest first and stopping at the first whose
        bounds lie beyond the hits found. That order meets the same answer because a hit
        whose test reaches no further than the nearest reach of all is found by the plain
        order too, and no other layer can come between; when the layers' answers leave that
        in doubt (a march that stepped over an outline near another layer's hit), false,
        and the caller tests in order.
    */
    bool closestNearestFirst (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns* runs,
                              VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                              VeltraRenderVector& normal, const PreparedLayer*& found) noexcept
    {
        if (last - first > mostOrderedLayers)
            return false;

        BoundsTest bounds (origin, direction);
        double entries[mostOrderedLayers];
        int order[mostOrderedLayers];
        int candidates = 0;

        // Gathered without branches on the layer: few layers are met.
        if (sweepable (runs, first, last, bounds))
        {
            if (bounds.meets (runs->whole, best))
                candidates = bounds.sweep (*runs, best, entries, order);
        }
        else
        {
            forStretchesOnRay (first, last, runs, bounds, best, [&] (std::ptrdiff_t begin, std::ptrdiff_t end)
            {
                for (auto i = (int) begin; i < (int) end; ++i)
                {
                    bool meets;
                    entries[candidates] = bounds.entry (first[i], best, meets);
                    order[candidates] = i;
                    candidates += meets ? 1 : 0;
                }

                return false;
            });
        }

        // An entry that is not a number is tested first rather than misplaced.
        for (int k = 0; k < candidates; ++k)
            entries[k] = std::isnan (entries[k]) ? -std::numeric_limits<double>::infinity() : entries[k];

        // Plain numbers, so that the array is not cleared for every ray.
        struct Hit
        {
            int index;
            double t, reach, nx, ny, nz;
        };

        Hit hits[mostOrderedLayers];
        int hitCount = 0;
        auto reach = best, clearTo = std::numeric_limits<double>::infinity();

        // The nearest left is picked as it is needed: most rays test one or two layers of many,
        // and which of two at the same entry goes first does not change the answer.
        for (auto left = candidates; left > 0; --left)
        {
            auto nearest = 0;

            for (int k = 1; k < left; ++k)
                nearest = entries[k] < entries[nearest] ? k : nearest;

            if (! BoundsTest::before (entries[nearest], reach))
                break;

            const auto index = order[nearest];
            entries[nearest] = entries[left - 1];
            order[nearest] = order[left - 1];

            VeltraRenderVector n;
            const auto answer = testLayer (first[index], origin, direction, reach, &n);

            if (answer.hit)
            {
                hits[hitCount++] = { index, answer.t, answer.reach, n.x, n.y, n.z };
                reach = std::min (reach, answer.reach);
            }
            else
            {
                clearTo = std::min (clearTo, answer.clearTo);
            }
        }

        // Sure only when every layer is either found from the nearest reach on or lies wholly beyond it.
        if (! (clearTo > reach))
            return false;

        for (int k = 0; k < hitCount; ++k)
            if (! (hits[k].reach == reach || hits[k].t > reach))
                return false;

        // The hits that count, in the plain order; the earlier keeps a tie.
        if (hitCount > 1)
            std::sort (hits, hits + hitCount, [] (const Hit& a, const Hit& b) { return a.index < b.index; });
        found = nullptr;

        for (int k = 0; k < hitCount; ++k)
        {
            const auto& hit = hits[k];

            if (hit.reach <= best && hit.t < best)
            {
                best = hit.t;
                normal = { hit.nx, hit.ny, hit.nz };
                found = first + hit.index;
            }
        }

        return true;
    }
}

namespace
{
    bool anyHitOnRuns (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns* runs,
                       VeltraRenderVector origin, VeltraRenderVector direction, double tmax) noexcept
    {
        AnyHit query { origin, direction, tmax };
        visitLayersOnRay (first, last, runs, origin, direction, tmax, query);
        return query.hit;
    }

    const PreparedLayer* closestHitOnRuns (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns* runs,
                                           VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                                           VeltraRenderVector& normal) noexcept
    {
        const PreparedLayer* found = nullptr;

        if (closestNearestFirst (first, last, runs, origin, direction, best, normal, found))
            return found;

        ClosestHit query { origin, direction, best, normal };
        visitLayersOnRay (first, last, runs, origin, direction, best, query);
        return query.found;
    }
}

bool anyLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                  VeltraRenderVector direction, double tmax) noexcept
{
    return anyHitOnRuns (first, last, nullptr, origin, direction, tmax);
}

const PreparedLayer* closestLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                                      VeltraRenderVector direction, double& best, VeltraRenderVector& normal) noexcept
{
    return closestHitOnRuns (first, last, nullptr, origin, direction, best, normal);
}

bool anyLayerHit (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns& runs,
                  VeltraRenderVector origin, VeltraRenderVector direction, double tmax) noexcept
{
    return anyHitOnRuns (first, last, &runs, origin, direction, tmax);
}

const PreparedLayer* closestLayerHit (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns& runs,
                                      VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                                      VeltraRenderVector& normal) noexcept
{
    return closestHitOnRuns (first, last, &runs, origin, direction, best, normal);
}

LayerRuns makeLayerRuns (const PreparedLayer* first, const PreparedLayer* last)
{
    // Long enough that a run's box costs less than its layers' bounds, short enough to be skipped often.
    constexpr int runLength = 4;
    constexpr auto far = std::numeric_limits<double>::infinity();

    LayerRuns runs;
    runs.madeFor = first;
    runs.layerCount = (size_t) std::max<std::ptrdiff_t> (0, last - first);

    auto startRun = [&] (int from, int to)
    {
        LayerRuns::Run run;
        run.first = from;
        run.end = to;
        std::fill (run.low, run.low + 3, far);
        std::fill (run.high, run.high + 3, -far);
        return run;
    };

    auto take = [] (LayerRuns::Run& run, const double low[3], const double high[3], bool always)
    {
        run.always = run.always || always;

        for (int axis = 0; axis < 3; ++axis)
        {
            run.always = run.always || ! (std::isfinite (low[axis]) && std::isfinite (high[axis]));
            run.low[axis] = std::min ({ run.low[axis], low[axis], high[axis] });
            run.high[axis] = std::max ({ run.high[axis], low[axis], high[axis] });
        }
    };

    const auto count = (int) runs.layerCount;
    runs.whole = startRun (0, count);

    for (int from = 0; from < count; from += runLength)
    {
        auto run = startRun (from, std::min (from + runLength, count));

        for (auto i = run.first; i < run.end; ++i)
        {
            const auto& layer = first[i];
            const double low[] = { layer.x0, layer.y0, layer.front }, high[] = { layer.x1, layer.y1, layer.back };
            take (run, low, high, layer.laidFlat != 0);
        }

        // A little room on every side, so that rounding never turns away a ray that meets a layer.
        for (int axis = 0; axis < 3; ++axis)
        {
            const auto room = 1e-7 * (1.0 + std::max (std::abs (run.low[axis]), std::abs (run.high[axis])));
            run.low[axis] -= room;
            run.high[axis] += room;
        }

        take (runs.whole, run.low, run.high, run.always);
        runs.runs.push_back (run);
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& layer = first[i];
        const double sides[] = { layer.x0, layer.y0, layer.front, layer.x1, layer.y1, layer.back };

        for (size_t k = 0; k < runs.sides.size(); ++k)
            runs.sides[k].push_back (sides[k]);

        runs.laidFlat.push_back (layer.laidFlat);
    }

    runs.swept = count <= mostSweptLayers;

    return runs;
}

bool anyLayerHit (const std::vector<PreparedLayer>& layers, const LayerGrid& grid, VeltraRenderVector origin,
                  VeltraRenderVector direction, double tmax) noexcept
{
    AnyHit query { origin, direction, tmax };

    if (! visitGriddedLayers (layers, grid, origin, direction, tmax, query))
        visitLayersOnRay (layers.data(), layers.data() + layers.size(), nullptr, origin, direction, tmax, query);

    return query.hit;
}

const PreparedLayer* closestLayerHit (const std::vector<PreparedLayer>& layers, const LayerGrid& grid,
                                      VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                                      VeltraRenderVector& normal) noexcept
{
    ClosestHit query { origin, direction, best, normal };

    if (! visitGriddedLayers (layers, grid, origin, direction, best, query))
        visitLayersOnRay (layers.data(), layers.data() + layers.size(), nullptr, origin, direction, best, query);

    return query.found;
}

LayerGrid makeLayerGrid (const std::vector<PreparedLayer>& layers)
{
    LayerGrid grid;
    grid.layerCount = layers.size();

    // Over a few layers, finding the cells costs more than testing every layer's bounds.
    if (layers.size() < fewestGriddedLayers)
        return grid;

    auto usable = [] (const PreparedLayer& layer)
    {
        return layer.laidFlat == 0 && std::isfinite (layer.x0) && std::isfinite (layer.x1) && std::isfinite (layer.y0)
            && std::isfinite (layer.y1) && std::isfinite (layer.front) && std::isfinite (layer.back)
            && layer.x0 <= layer.x1 && layer.y0 <= layer.y1 && layer.front <= layer.back;
    };

    double lowX = 1e300, lowY = 1e300, highX = -1e300, highY = -1e300;
    int gridded = 0;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];

        if (! usable (layer))
        {
            grid.everywhere.push_back ((int) i);
            continue;
        }

        lowX = std::min (lowX, layer.x0);   highX = std::max (highX, layer.x1);
        lowY = std::min (lowY, layer.y0);   highY = std::max (highY, layer.y1);
        grid.lowZ = gridded == 0 ? layer.front : std::min (grid.lowZ, layer.front);
        grid.highZ = gridded == 0 ? layer.back : std::max (grid.highZ, layer.back);
        ++gridded;
    }

    if (gridded == 0)
    {
        grid.columns = grid.rows = 1;
        grid.cellStart = { 0, 0 };
        return grid;
    }

    // About two cells per layer, none thinner than the layers' extent allows.
    constexpr int mostCellsPerSide = 256;
    const auto width = std::max (highX - lowX, 1e-6), height = std::max (highY - lowY, 1e-6);
    grid.cell = std::max ({ std::sqrt (width * height / (2.0 * gridded)), width / mostCellsPerSide, height / mostCellsPerSide });
    grid.columns = std::clamp ((int) std::ceil (width / grid.cell), 1, mostCellsPerSide);
    grid.rows = std::clamp ((int) std::ceil (height / grid.cell), 1, mostCellsPerSide);
    grid.originX = lowX;
    grid.originY = lowY;

    const auto cells = (size_t) grid.columns * (size_t) grid.rows;
    std::vector<std::vector<int>> lists (cells);

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];

        if (! usable (layer))
            continue;

        int i0, i1, j0, j1;
        cellSpan (layer.x0, layer.x1, grid.originX, grid.cell, grid.columns, i0, i1);
        cellSpan (layer.y0, layer.y1, grid.originY, grid.cell, grid.rows, j0, j1);

        for (int j = j0; j <= j1; ++j)
            for (int c = i0; c <= i1; ++c)
                lists[(size_t) j * (size_t) grid.columns + (size_t) c].push_back ((int) i);
    }

    grid.cellStart.reserve (cells + 1);
    grid.cellStart.push_back (0);

    for (const auto& list : lists)
    {
        grid.cellLayers.insert (grid.cellLayers.end(), list.begin(), list.end());
        grid.cellStart.push_back ((int) grid.cellLayers.size());
    }

    return grid;
}
}
