/*
 * Finds what a ray meets in the box scene: layers, the table and backdrop planes, and the
 * triangles of a mesh. buildMeshHierarchy and indexLayerRuns prepare the scene and must run after
 * its triangles and layers are in place and before the first ray. castRay then looks for the
 * nearest hit, passing the distance found so far from one test to the next, while segmentBlocked
 * stops at the first obstacle. The rays read the scene without changing it; editing the triangles
 * or layers makes the prepared data stale.
 */
#include "render/VeltraAssemblyRender_BoxRays.h"

#include "render/VeltraAssemblyRender_Materials.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    /** Boxes are widened by this on every side, so a flat triangle still has a box to meet. */
    constexpr double boxMargin = 1e-4;
    /** Triangle hits nearer than this are the surface a ray leaves from. */
    constexpr double nearestTriangleHit = 1e-4;
    // Used both for direction components close to zero and for the determinant of a triangle seen
    // edge-on.
    constexpr double parallelLimit = 1e-12;
    // Halving by count keeps the tree shallow: a million triangles need about 18 levels, far below
    // this size.
    constexpr int traversalStackSize = 64;
    /** A mask lets a triangle count from half of full alpha on. */
    constexpr double opaqueMaskAlpha = 127.5;

    Vector corner (const MeshTriangle& tri, int k) noexcept
    {
        return k == 0 ? tri.vertex : (k == 1 ? tri.vertex + tri.edge1 : tri.vertex + tri.edge2);
    }

    // The mean of the three corners, written with the edges that start at vertex.
    Vector centroid (const MeshTriangle& tri) noexcept
    {
        return tri.vertex + (tri.edge1 + tri.edge2) * (1.0 / 3.0);
    }

    double axisOf (const Vector& v, int axis) noexcept
    {
        return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
    }

    bool finite (const Vector& v) noexcept
    {
        return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z);
    }

    /** A triangle a ray can meet and shade without producing a value that is not a number. */
    bool usable (const MeshTriangle& tri) noexcept
    {
        // A centroid that is not a number would break the ordering nth_element needs in buildBvh,
        // so such triangles must go before the tree is built.
        if (! (finite (tri.vertex) && finite (tri.edge1) && finite (tri.edge2)))
            return false;

        for (const auto& n : tri.normals)
            if (! finite (n))
                return false;

        for (int k = 0; k < 3; ++k)
            if (! (std::isfinite (tri.grain[k]) && std::isfinite (tri.colour[k])
                     && std::isfinite (tri.maskCoordinates[k][0]) && std::isfinite (tri.maskCoordinates[k][1])))
                return false;

        return tri.edge1.cross (tri.edge2).length() > 0.0;
    }

    /** The slab method on [0, limit] with precomputed inverse direction components. */
    bool meetsNode (const BvhNode& node, const Vector& origin, const double inverse[3], double limit) noexcept
    {
        // Starting at 0 rejects boxes behind the origin, and far starts at the limit so boxes
        // beyond the best hit are skipped. A box from x = 2 to 4 seen along +x from 0 gives 2 to
        // 4; with a limit of 1, near exceeds far and it is missed.
        double near = 0.0, far = limit;
        const double low[] = { node.minX, node.minY, node.minZ }, high[] = { node.maxX, node.maxY, node.maxZ };
        const double o[] = { origin.x, origin.y, origin.z };

        for (int axis = 0; axis < 3; ++axis)
        {
            auto t0 = (low[axis] - o[axis]) * inverse[axis], t1 = (high[axis] - o[axis]) * inverse[axis];

            // A negative direction component meets the high plane first.
            if (t0 > t1)
                std::swap (t0, t1);

            near = std::max (near, t0);
            far = std::min (far, t1);

            // Written as a negation so that a limit that is not a number counts as a miss.
            if (! (near <= far))
                return false;
        }

        return true;
    }

    /** The mask's alpha at a pixel position, bilinear, pixel (i, j) at (i, j); 0 outside. */
    double maskAlphaAt (const MeshMask& mask, double x, double y) noexcept
    {
        // Also guards the conversions to int below, which would be undefined for huge or
        // non-finite values. Positions this far outside would blend nothing but zeros.
        if (! (std::isfinite (x) && std::isfinite (y)) || mask.width < 1 || mask.height < 1
             || mask.alpha.size() < (size_t) mask.width * (size_t) mask.height
             || x < -2.0 || y < -2.0 || x > mask.width + 1.0 || y > mask.height + 1.0)
            return 0.0;

        // floor, unlike a plain cast, rounds negatives down: x = -0.25 gives column -1 and fx =
        // 0.75, so the alpha fades out across the mask's border.
        const auto fi = std::floor (x), fj = std::floor (y);
        const auto i = (int) fi, j = (int) fj;
        const auto fx = x - fi, fy = y - fj;

        auto at = [&] (int a, int b) -> double
        {
            return a >= 0 && b >= 0 && a < mask.width && b < mask.height ? mask.alpha[(size_t) b * (size_t) mask.width + (size_t) a] : 0.0;
        };

        // With fx = 0.25 between alphas 0 and 200 a row gives 50, which is under opaqueMaskAlpha.
        const auto top = at (i, j) * (1.0 - fx) + at (i + 1, j) * fx;
        const auto bottom = at (i, j + 1) * (1.0 - fx) + at (i + 1, j + 1) * fx;
        return top * (1.0 - fy) + bottom * fy;
    }

    // Decides whether a hit at barycentric u, v counts. A negative mask index means the triangle
    // has no mask and is solid; an index past the list rejects the hit.
    bool maskAccepts (const Photographer& mesh, const MeshTriangle& tri, double u, double v) noexcept
    {
        if (tri.mask < 0)
            return true;

        if (tri.mask >= (int) mesh.meshMasks.size())
            return false;

        const auto w = 1.0 - u - v;
        const auto& m = tri.maskCoordinates;
        // Mask coordinates put the first pixel's centre at 0.5, maskAlphaAt puts it at 0, hence
        // the shift by half a pixel.
        const auto x = w * m[0][0] + u * m[1][0] + v * m[2][0] - 0.5;
        const auto y = w * m[0][1] + u * m[1][1] + v * m[2][1] - 0.5;
        return maskAlphaAt (mesh.meshMasks[(size_t) tri.mask], x, y) >= opaqueMaskAlpha;
    }

    bool propsOnRay (const Photographer& scene, Vector origin, Vector direction, double tmax) noexcept
    {
        const auto* b = scene.propBounds;
        return rayMeetsBox ({ b[0], b[1], b[2] }, { b[3], b[4], b[5] }, origin, direction, tmax);
    }

    /** The layers that are always tested, and those behind the props' box. */
    int alwaysTestedLayers (const Photographer& scene) noexcept
    {
        // A negative firstPropLayer means there are no prop layers. With 10 layers and
        // firstPropLayer 7, layers 0 to 6 are tested for each ray and 7 to 9 after the box test.
        // The minimum keeps the split inside the list.
        const auto n = (int) scene.layers.size();
        return scene.firstPropLayer < 0 ? n : std::min (scene.firstPropLayer, n);
    }
}

//==============================================================================
void buildMeshHierarchy (Photographer& mesh)
{
    auto& triangles = mesh.triangles;
    // Removal shifts the later triangles and the build reorders the rest, so triangle indices
    // taken before this call no longer apply.
    triangles.erase (std::remove_if (triangles.begin(), triangles.end(), [] (const MeshTriangle& t) { return ! usable (t); }),
                     triangles.end());

    mesh.bvhNodes.clear();
    // Leaves hold at least one triangle, so a binary tree over n of them has at most 2n - 1 nodes.
    mesh.bvhNodes.reserve (2 * triangles.size());

    if (! triangles.empty())
        buildBvh (mesh, 0, (int) triangles.size());
}

// The node claims its index before its children are built, which puts the root at 0, where hitMesh
// starts. Count must be at least 1: a leaf with count 0 would be read as an inner node.
int buildBvh (Photographer& mesh, int first, int count)
{
    auto& nodes = mesh.bvhNodes;
    const auto index = (int) nodes.size();
    nodes.push_back ({});

    // Inverted bounds, so the first point added sets both ends.
    Vector boxLow { 1e300, 1e300, 1e300 }, boxHigh { -1e300, -1e300, -1e300 };
    // The centroids get a box of their own for choosing the split axis; one long triangle would
    // stretch the full box without telling how the triangles are spread.
    Vector centreLow = boxLow, centreHigh = boxHigh;

    auto grow = [] (Vector& low, Vector& high, const Vector& p)
    {
        low = { std::min (low.x, p.x), std::min (low.y, p.y), std::min (low.z, p.z) };
        high = { std::max (high.x, p.x), std::max (high.y, p.y), std::max (high.z, p.z) };
    };

    for (int i = first; i < first + count; ++i)
    {
        const auto& tri = mesh.triangles[(size_t) i];

        for (int k = 0; k < 3; ++k)
            grow (boxLow, boxHigh, corner (tri, k));

        grow (centreLow, centreHigh, centroid (tri));
    }

    {
        auto& node = nodes[(size_t) index];
        node.minX = boxLow.x - boxMargin;  node.minY = boxLow.y - boxMargin;  node.minZ = boxLow.z - boxMargin;
        node.maxX = boxHigh.x + boxMargin; node.maxY = boxHigh.y + boxMargin; node.maxZ = boxHigh.z + boxMargin;
        node.left = node.right = -1;
        node.first = node.count = 0;
    }

    if (count > maxTrianglesPerLeaf)
    {
        const auto extent = centreHigh - centreLow;
        // On a tie x wins over y, and z must exceed both: extents of 3, 5, 5 choose y.
        const auto axis = extent.z > std::max (extent.x, extent.y) ? 2 : (extent.y > extent.x ? 1 : 0);
        const auto half = count / 2;
        const auto begin = mesh.triangles.begin() + first;

        // Partitions without fully sorting: centroids before the middle are no greater than those
        // after it. The cut goes by count, so it makes progress even if all the centroids
        // coincide; 9 triangles become 4 and 5, then the 5 become 2 and 3.
        std::nth_element (begin, begin + half, begin + count, [axis] (const MeshTriangle& a, const MeshTriangle& b)
        {
            return axisOf (centroid (a), axis) < axisOf (centroid (b), axis);
        });

        // The left call reorders just its own half, so the right half's range stays valid.
        const auto left = buildBvh (mesh, first, half);
        const auto right = buildBvh (mesh, first + half, count - half);
        // The list may have grown since: address the node afresh.
        nodes[(size_t) index].left = left;
        nodes[(size_t) index].right = right;
    }
    else
    {
        // The range refers to the list's order as it is now, so the triangles must not be moved
        // after the build.
        nodes[(size_t) index].first = first;
        nodes[(size_t) index].count = count;
    }

    return index;
}

//==============================================================================
void indexLayerRuns (Photographer& scene)
{
    // Splits the layers at the same point as layersOccluded and castRay, so each set of runs
    // matches the range it is later passed with. Run it again if the layers or firstPropLayer
    // change.
    const auto* layers = scene.layers.data();
    const auto designLayers = alwaysTestedLayers (scene);
    scene.designRuns = makeLayerRuns (layers, layers + designLayers);
    scene.propRuns = makeLayerRuns (layers + designLayers, layers + scene.layers.size());
}

// The design layers are tested unconditionally; the prop layers cost a test just for rays that
// meet the box around them.
bool layersOccluded (const Photographer& scene, Vector origin, Vector direction, double tmax) noexcept
{
    const auto* layers = scene.layers.data();
    const auto designLayers = alwaysTestedLayers (scene);

    if (anyLayerHit (layers, layers + designLayers, scene.designRuns, origin, direction, tmax))
        return true;

    return scene.firstPropLayer >= 0 && propsOnRay (scene, origin, direction, tmax)
        && anyLayerHit (layers + designLayers, layers + scene.layers.size(), scene.propRuns, origin, direction, tmax);
}

// Walks the tree with its own stack and tests leaf triangles by the Möller-Trumbore method. tOut
// alone selects the nearest-hit mode; without it u, v and the index are not written either. On a
// miss no output is written.
bool hitMesh (const Photographer& mesh, Vector origin, Vector direction, double tmax,
              double* tOut, double* uOut, double* vOut, int* triangleOut) noexcept
{
    const auto& nodes = mesh.bvhNodes;
    const auto& triangles = mesh.triangles;

    if (nodes.empty() || triangles.empty())
        return false;

    const auto closest = tOut != nullptr;
    double inverse[3];

    for (int axis = 0; axis < 3; ++axis)
    {
        const auto d = axisOf (direction, axis);
        // Replacing near-zero components by 1e-12 with the same sign keeps the inverse finite, so
        // a zero distance to a slab plane does not become 0 times infinity in meetsNode.
        inverse[axis] = 1.0 / (std::abs (d) > parallelLimit ? d : (d < 0 ? -parallelLimit : parallelLimit));
    }

    int stack[traversalStackSize];
    int depth = 0;
    stack[depth++] = 0;
    // Shrinks with each accepted hit, so nodes and triangles farther away drop out early.
    auto best = tmax;
    bool found = false;

    while (depth > 0)
    {
        // Counts the node about to be popped. Replacing it by two children adds one entry, so a
        // push leaves at most 63 of the 64 in use.
        const auto heldBefore = depth;
        const auto nodeIndex = stack[--depth];

        if (nodeIndex < 0 || nodeIndex >= (int) nodes.size())
            continue;

        const auto& node = nodes[(size_t) nodeIndex];

        if (! meetsNode (node, origin, inverse, best))
            continue;

        // Inner nodes are recognised by a count of 0; their first is not used.
        if (node.count == 0)
        {
            // A deeper tree than the stack holds loses that branch rather than overrunning.
            if (heldBefore <= traversalStackSize - 2)
            {
                stack[depth++] = node.left;
                // The right child is visited first. The order affects speed, not the nearest
                // distance, since best decides.
                stack[depth++] = node.right;
            }

            continue;
        }

        const auto end = std::min (node.first + node.count, (int) triangles.size());

        for (int i = std::max (node.first, 0); i < end; ++i)
        {
            const auto& tri = triangles[(size_t) i];
            const auto p = direction.cross (tri.edge2);
            const auto det = tri.edge1.dot (p);

            // Near zero the ray runs along the triangle's plane. The sign is ignored, so triangles
            // can be hit from both sides.
            if (std::abs (det) < parallelLimit)
                continue;

            const auto inverseDet = 1.0 / det;
            const auto s = origin - tri.vertex;
            // u and v weigh the corners at edge1 and edge2, and vertex gets the remainder, 1 - u -
            // v.
            const auto u = s.dot (p) * inverseDet;

            if (u < 0.0 || u > 1.0)
                continue;

            const auto q = s.cross (tri.edge1);
            const auto v = direction.dot (q) * inverseDet;

            if (v < 0.0 || u + v > 1.0)
                continue;

            const auto t = tri.edge2.dot (q) * inverseDet;

            // The mask is looked up last, once the distance qualifies. A transparent spot leaves
            // best as it was, so the ray goes on to what lies behind.
            if (! (t > nearestTriangleHit && t < best) || ! maskAccepts (mesh, tri, u, v))
                continue;

            if (! closest)
                return true;

            found = true;
            best = t;
            *tOut = t;

            if (uOut != nullptr)        *uOut = u;
            if (vOut != nullptr)        *vOut = v;
            if (triangleOut != nullptr) *triangleOut = i;
        }
    }

    return found;
}

// Passing no outputs lets hitMesh stop at the first accepted triangle, and the mesh is not
// searched when a layer already blocks.
bool segmentBlocked (const Photographer& scene, Vector origin, Vector direction, double tmax) noexcept
{
    return layersOccluded (scene, origin, direction, tmax)
        || (scene.meshVisible && hitMesh (scene, origin, direction, tmax));
}

// Tests layers, planes and mesh in turn, each limited by the distance in hit.t. A later test must
// come strictly nearer to replace an earlier hit.
SceneHit castRay (const Photographer& scene, Vector origin, Vector direction) noexcept
{
    SceneHit hit;

    auto testLayers = [&] (size_t from, size_t to, const LayerRuns& runs)
    {
        const auto* layers = scene.layers.data();

        // hit.t serves as both limit and result here, and hit.normal is filled in by the same
        // call.
        if (const auto* layer = closestLayerHit (layers + from, layers + to, runs, origin, direction, hit.t, hit.normal))
        {
            hit.kind = SceneHit::layerFace;
            hit.layer = layer;
        }
    };

    const auto designLayers = (size_t) alwaysTestedLayers (scene);
    testLayers (0, designLayers, scene.designRuns);

    // The design layers may already have shortened hit.t, so props hidden behind them can be
    // skipped at the box test.
    if (scene.firstPropLayer >= 0 && propsOnRay (scene, origin, direction, hit.t))
        testLayers (designLayers, scene.layers.size(), scene.propRuns);

    auto onPlane = [&] (double t, int kind, Vector normal)
    {
        // Planes at or behind the origin do not count. For a table at y = 100, an origin at y = 40
        // and direction.y = 0.6, t is 100.
        if (t > 0.0 && t < hit.t)
        {
            hit.t = t;
            hit.kind = kind;
            // A plane in front of a layer found earlier must clear it, as layer is set for the
            // kind layerFace alone.
            hit.layer = nullptr;
            hit.normal = normal;
        }
    };

    // Both planes face the room: rays going up or towards the camera pass them.
    if (direction.y > 1e-9)
        onPlane ((scene.tableY - origin.y) / direction.y, SceneHit::table, { 0.0, -1.0, 0.0 });

    if (direction.z < -1e-9)
        onPlane ((scene.backdropZ - origin.z) / direction.z, SceneHit::backdrop, { 0.0, 0.0, 1.0 });

    // Left unset on purpose: hitMesh writes all four when it returns true, and they are read in
    // that case alone.
    double t, u, v;
    int index;

    if (scene.meshVisible && hitMesh (scene, origin, direction, hit.t, &t, &u, &v, &index))
    {
        const auto& tri = scene.triangles[(size_t) index];
        const auto w = 1.0 - u - v;
        hit.t = t;
        hit.kind = SceneHit::triangle;
        hit.layer = nullptr;
        // Blended normals come out shorter than 1 and can even cancel out, hence the normalisation
        // with a fallback.
        hit.normal = (tri.normals[0] * w + tri.normals[1] * u + tri.normals[2] * v).normalisedOr ({ 0.0, 0.0, 1.0 });
        hit.colour = meshTriangleColour (tri, u, v);
        hit.paper = tri.paper;
    }

    // Computed once at the end, when hit.t is final; for a ray that meets nothing, point keeps its
    // default.
    if (hit.kind != SceneHit::nothing)
        hit.point = origin + direction * hit.t;

    return hit;
}
}
