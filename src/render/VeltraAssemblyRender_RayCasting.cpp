#include "render/VeltraAssemblyRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double parallelLimit = 1e-12;
    constexpr int maxMarchSteps = 200000;
    constexpr int crossingBisections = 6;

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
        double entry (const PreparedLayer& layer, double tmax, bool& meets) const noexcept
        {
            if (! usable || layer.laidFlat != 0)
            {
                meets = true;
                return -std::numeric_limits<double>::infinity();
            }

            const double low[] = { layer.x0, layer.y0, layer.front }, high[] = { layer.x1, layer.y1, layer.back };
            double near = 0.0, far = tmax;
            bool inside = true;

            // Written without branches on the layer: which layers a ray meets is hard to foresee.
            for (int axis = 0; axis < 3; ++axis)
            {
                if (parallel[axis])
                {
                    inside = inside & (o[axis] >= low[axis]) & (o[axis] <= high[axis]);
                    continue;
                }

                const auto t0 = (low[axis] - o[axis]) * inverse[axis], t1 = (high[axis] - o[axis]) * inverse[axis];
                near = std::max (near, std::min (t0, t1));
                far = std::min (far, std::max (t0, t1));
            }

            meets = inside & before (near, far);
            return near;
        }

        /** False only when a layer entered at this parameter is sure to lie beyond tmax. */
        static bool before (double entry, double tmax) noexcept
        {
            // A product differs from the quotient by a rounding or two: far more room than that.
            return ! (entry > tmax + roundingRoom * (std::abs (entry) + std::abs (tmax)));
        }

    private:
        static constexpr double roundingRoom = 1e-9;
        double o[3], inverse[3];
        bool parallel[3];
        bool usable;
    };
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

bool hitSlab (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
              double tmax, double& t, VeltraRenderVector* normal) noexcept
{
    const double low[] = { layer.x0, layer.y0, layer.front }, high[] = { layer.x1, layer.y1, layer.back };
    double near, far;
    int entryAxis;

    if (! clipToBox (low, high, origin, direction, tmax, near, far, entryAxis))
        return false;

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
        t = near;
        setEntryNormal();
        return true;
    }

    if (layer.raster == nullptr)
        return false;

    const auto& raster = *layer.raster;
    const auto s = raster.pixelsPerUnit;
    const auto px = (origin.x - raster.originX) * s, py = (origin.y - raster.originY) * s;
    const auto cx = direction.x * s, cy = direction.y * s;

    auto coverageAt = [&] (double at) { return rasterCoverageAt (raster, px + cx * at, py + cy * at); };

    // The block map answers most entries and misses without touching the large pixel maps.
    const auto entryBlock = coverageBlockAt (raster, px + cx * near, py + cy * near);

    if (entryBlock == blockSolid || (entryBlock == blockMixed && coverageAt (near) >= 0.5))
    {
        t = near;
        setEntryNormal();
        return true;
    }

    const auto speed = std::sqrt (cx * cx + cy * cy);

    if (! (speed >= 1e-9) || segmentClearOfCoverage (raster, px + cx * near, py + cy * near, px + cx * far, py + cy * far))
        return false;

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

        if (current > far)
            return false;
    }

    if (! crossed)
        return false;

    auto outside = previous, inside = current;

    for (int i = 0; i < crossingBisections; ++i)
    {
        const auto middle = 0.5 * (outside + inside);
        (coverageAt (middle) >= 0.5 ? inside : outside) = middle;
    }

    t = inside;

    if (normal != nullptr)
    {
        const auto qx = px + cx * t, qy = py + cy * t;
        const auto gx = rasterCoverageAt (raster, qx + 1.0, qy) - rasterCoverageAt (raster, qx - 1.0, qy);
        const auto gy = rasterCoverageAt (raster, qx, qy + 1.0) - rasterCoverageAt (raster, qx, qy - 1.0);

        if (std::sqrt (gx * gx + gy * gy) > 1e-4)
            *normal = VeltraRenderVector { -gx, -gy, 0.0 }.normalisedOr ({ 0.0, 0.0, 1.0 });
        else
            *normal = VeltraRenderVector { -direction.x, -direction.y, 0.0 }.normalisedOr ({ 0.0, 0.0, 1.0 });
    }

    return true;
}

bool hitLayer (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
               double tmax, double& t, VeltraRenderVector* normal) noexcept
{
    if (layer.laidFlat == 0)
        return hitSlab (layer, origin, direction, tmax, t, normal);

    VeltraRenderVector localNormal;

    if (! hitSlab (layer, intoLayerFrame (layer, origin), directionIntoLayerFrame (layer, direction),
                   tmax, t, normal != nullptr ? &localNormal : nullptr))
        return false;

    if (normal != nullptr)
        *normal = directionOutOfLayerFrame (layer, localNormal);

    return true;
}

namespace
{
    /**
        Calls visit on each layer of [first, last) in order whose bounds the ray may meet
        within tmax, read afresh before each call, until visit returns true.
    */
    template <typename Visit>
    void visitLayersOnRay (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                           VeltraRenderVector direction, const double& tmax, Visit&& visit) noexcept
    {
        constexpr std::ptrdiff_t chunk = 64;
        const BoundsTest bounds (origin, direction);
        double entries[chunk];

        for (std::ptrdiff_t from = 0; from < last - first; from += chunk)
        {
            const auto* layers = first + from;
            const auto count = std::min (chunk, (last - first) - from);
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
                    return;
            }
        }
    }
}

bool anyLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                  VeltraRenderVector direction, double tmax) noexcept
{
    bool hit = false;

    visitLayersOnRay (first, last, origin, direction, tmax, [&] (const PreparedLayer& layer)
    {
        double t;
        hit = hitLayer (layer, origin, direction, tmax, t);
        return hit;
    });

    return hit;
}

const PreparedLayer* closestLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                                      VeltraRenderVector direction, double& best, VeltraRenderVector& normal) noexcept
{
    const PreparedLayer* found = nullptr;

    visitLayersOnRay (first, last, origin, direction, best, [&] (const PreparedLayer& layer)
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
    });

    return found;
}
}
