/*
 * Checks the tree of bounding boxes built over a scene's triangles and the ray query that walks
 * it. Hand-made scenes fill the triangle list, call buildMeshHierarchy and only then call hitMesh.
 * The build reorders the list so that each leaf owns one contiguous run, and it drops unusable
 * triangles, so an index taken before the build means nothing after it. Two helpers judge the
 * result independently: collectLeaves walks the tree to check its structure, and bruteForce finds
 * the nearest triangle without using the tree.
 */
#include "render/BoxSceneTestKit.h"

#include <algorithm>
#include <limits>
#include <random>

using namespace BoxSceneTestKit;

namespace
{
    /** A small triangle in the z = 0 plane whose centroid lies at c. */
    MeshTriangle triangleAround (Vector c, double size = 0.3)
    {
        // The corner offsets cancel on both axes (-1 + 2 - 1 = 0), so the centroid is c for any
        // size.
        return triangle (c + Vector { -size, -size, 0 }, c + Vector { 2 * size, -size, 0 }, c + Vector { -size, 2 * size, 0 });
    }

    Vector centroidOf (const MeshTriangle& t)
    {
        // Both edges start at vertex, so the mean of the three corners is vertex plus a third of
        // their sum.
        return t.vertex + (t.edge1 + t.edge2) * (1.0 / 3.0);
    }

    /** The runs of triangles of every leaf below a node. */
    void collectLeaves (const Photographer& mesh, int node, std::vector<int>& owner, int depth, int& deepest)
    {
        // The owner list must come in zeroed with one entry per triangle, and deepest must start
        // at 0. The caller then expects each entry to be exactly 1: 0 means a lost triangle, 2 one
        // shared by two leaves.
        const auto& n = mesh.bvhNodes[(size_t) node];
        deepest = std::max (deepest, depth);

        // A count of zero marks an inner node. Its children are asserted first because a negative
        // index cast to size_t would read far outside the node list. ASSERT leaves just this call,
        // so the callers up the recursion carry on.
        if (n.count == 0)
        {
            ASSERT_GE (n.left, 0);
            ASSERT_GE (n.right, 0);
            collectLeaves (mesh, n.left, owner, depth + 1, deepest);
            collectLeaves (mesh, n.right, owner, depth + 1, deepest);
            return;
        }

        EXPECT_EQ (-1, n.left);
        EXPECT_EQ (-1, n.right);
        EXPECT_LE (n.count, maxTrianglesPerLeaf);

        for (int i = n.first; i < n.first + n.count; ++i)
        {
            ++owner[(size_t) i];
            const auto& t = mesh.triangles[(size_t) i];

            for (const auto p : { t.vertex, t.vertex + t.edge1, t.vertex + t.edge2 })
            {
                // The comparisons are strict on purpose: a flat triangle has no extent along one
                // axis and passes only if its box was padded there.
                EXPECT_TRUE (p.x > n.minX && p.x < n.maxX && p.y > n.minY && p.y < n.maxY && p.z > n.minZ && p.z < n.maxZ)
                    << "triangle " << i << " pokes out of its leaf";
            }
        }
    }

    /** Every triangle, one at a time, without the hierarchy: what hitMesh must agree with. */
    bool bruteForce (const Photographer& mesh, Vector o, Vector d, double tmax, double& best, int& index)
    {
        // Starting at tmax makes the later t < best test enforce the range limit too, so a hit
        // exactly at tmax does not count. On a miss best stays at tmax and index at -1.
        best = tmax;
        index = -1;

        for (size_t i = 0; i < mesh.triangles.size(); ++i)
        {
            const auto& tri = mesh.triangles[i];
            // This is the Möller-Trumbore test: u and v are the hit's weights along edge1 and
            // edge2, and t is its distance along d. Masks are not consulted, so the answer is
            // comparable with hitMesh only for meshes without them.
            const auto p = d.cross (tri.edge2);
            const auto det = tri.edge1.dot (p);

            // The determinant is near zero when the ray runs parallel to the triangle or the
            // triangle has no area; skipping it avoids dividing by almost nothing.
            if (std::abs (det) < 1e-12)
                continue;

            const auto inverseDet = 1.0 / det;
            const auto s = o - tri.vertex;
            const auto u = s.dot (p) * inverseDet;
            const auto q = s.cross (tri.edge1);
            const auto v = d.dot (q) * inverseDet;
            const auto t = tri.edge2.dot (q) * inverseDet;

            // The lower limit of 1e-4 must match the one in hitMesh, or rays starting close to a
            // triangle would disagree. At equal distance the lower index wins, because t < best is
            // strict.
            if (u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && t > 1e-4 && t < best)
            {
                best = t;
                index = (int) i;
            }
        }

        return index >= 0;
    }
}

TEST (VeltraBoxMeshTest, SmallMeshesMakeOneLeafAndFiveSplitTwoAndThree)
{
    for (int count = 0; count <= 5; ++count)
    {
        auto mesh = emptyScene();

        for (int i = 0; i < count; ++i)
            mesh->triangles.push_back (triangleAround ({ (double) i, 0, 0 }));

        buildMeshHierarchy (*mesh);

        // With no triangles there is not even a root node, so the query has to answer without
        // reading node 0.
        if (count == 0)
        {
            EXPECT_TRUE (mesh->bvhNodes.empty());
            EXPECT_FALSE (hitMesh (*mesh, { 0, 0, 5 }, { 0, 0, -1 }, 100));
            continue;
        }

        // Up to four triangles stay in the root, which is then a leaf itself.
        if (count <= 4)
        {
            ASSERT_EQ (1u, mesh->bvhNodes.size()) << count;
            EXPECT_EQ (0, mesh->bvhNodes[0].first);
            EXPECT_EQ (count, mesh->bvhNodes[0].count);
            EXPECT_EQ (-1, mesh->bvhNodes[0].left);
            continue;
        }

        // Five are halved with integer division, 5 / 2 = 2, so the left leaf holds triangles 0 and
        // 1 and the right one holds three starting at 2.
        ASSERT_EQ (3u, mesh->bvhNodes.size());
        const auto& root = mesh->bvhNodes[0];
        EXPECT_EQ (0, root.count);
        EXPECT_EQ (2, mesh->bvhNodes[(size_t) root.left].count);
        EXPECT_EQ (3, mesh->bvhNodes[(size_t) root.right].count);
        EXPECT_EQ (2, mesh->bvhNodes[(size_t) root.right].first);
    }
}

TEST (VeltraBoxMeshTest, SplitsAlongTheWidestSpreadOfCentroids)
{
    struct Case
    {
        const char* what;
        std::vector<Vector> centroids;
        /** The axis the two triangles of the left leaf must be the smallest on. */
        int axis;
    };

    // The centroids are arranged so that a wrong axis puts other triangles on the left. In the
    // second case x and y both spread over 4: sorting by x gives the left leaf x = 0 and 1,
    // sorting by y would give it x = 4 and 3. A tie must go to x.
    const Case cases[] = {
        { "only z differs", { { 1, 1, 3 }, { 1, 1, 0 }, { 1, 1, 4 }, { 1, 1, 1 }, { 1, 1, 2 } }, 2 },
        { "x and y spread alike: x", { { 0, 4, 0 }, { 4, 0, 0 }, { 1, 2, 0 }, { 3, 1, 0 }, { 2, 3, 0 } }, 0 },
        { "y spreads most", { { 0, 0, 0 }, { 1, 9, 0 }, { 2, 3, 0 }, { 3, 1, 0 }, { 4, 6, 0 } }, 1 },
        { "z ties with x: x", { { 0, 0, 4 }, { 4, 0, 0 }, { 1, 0, 3 }, { 3, 0, 1 }, { 2, 0, 2 } }, 0 },
    };

    for (const auto& c : cases)
    {
        auto mesh = emptyScene();

        for (const auto& centre : c.centroids)
            mesh->triangles.push_back (triangleAround (centre));

        buildMeshHierarchy (*mesh);
        const auto& left = mesh->bvhNodes[(size_t) mesh->bvhNodes[0].left];
        ASSERT_EQ (2, left.count) << c.what;

        auto along = [&] (const Vector& v) { return c.axis == 0 ? v.x : (c.axis == 1 ? v.y : v.z); };
        std::vector<double> all;

        for (const auto& centre : c.centroids)
            all.push_back (along (centre));

        // The order inside a leaf is not part of the contract, so both lists are sorted and
        // compared as sets.
        std::sort (all.begin(), all.end());

        std::vector<double> inLeft;

        // Centroids are recomputed from the reordered triangle list, since the build has moved the
        // triangles away from their places in c.centroids.
        for (int i = 0; i < 2; ++i)
            inLeft.push_back (along (centroidOf (mesh->triangles[(size_t) (left.first + i)])));

        std::sort (inLeft.begin(), inLeft.end());

        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR (all[i], inLeft[i], 1e-12) << c.what;
    }
}

TEST (VeltraBoxMeshTest, AFlatTriangleGetsABoxTwoTenThousandthsThick)
{
    auto mesh = emptyScene();
    mesh->triangles.push_back (triangle ({ 0, 5, 0 }, { 3, 5, 0 }, { 0, 5, 2 }));
    buildMeshHierarchy (*mesh);

    ASSERT_EQ (1u, mesh->bvhNodes.size());
    const auto& node = mesh->bvhNodes[0];
    // The triangle lies in the plane y = 5, so the whole 2e-4 is padding. Along x the same padding
    // is added to its own width of 3.
    EXPECT_NEAR (2e-4, node.maxY - node.minY, 1e-15);
    EXPECT_NEAR (3 + 2e-4, node.maxX - node.minX, 1e-12);

    // A ray straight down meets it through that thin box.
    double t;
    // The ray meets the plane at x = 1, z = 0.5, with weights 1/3 and 1/4 that add up to less than
    // 1, so it is well inside the triangle.
    EXPECT_TRUE (hitMesh (*mesh, { 1, 0, 0.5 }, { 0, 1, 0 }, 100, &t));
    EXPECT_NEAR (5.0, t, 1e-12);
}

TEST (VeltraBoxMeshTest, UnusableTrianglesAreLeftOutOfTheHierarchy)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto mesh = emptyScene();
    mesh->triangles.push_back (triangleAround ({ 0, 0, 0 }));
    mesh->triangles.push_back (triangle ({ 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }));          // on one line
    mesh->triangles.push_back (triangle ({ 5, 5, 5 }, { 5, 5, 5 }, { 5, 5, 5 }));          // one point
    mesh->triangles.push_back (triangle ({ nan, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }));
    mesh->triangles.push_back (triangle ({ 0, 0, 0 }, { inf, 0, 0 }, { 0, 1, 0 }));
    auto badNormal = triangleAround ({ 3, 0, 0 });
    // The corners of this one are fine; a single bad normal component is enough to reject it.
    badNormal.normals[1].y = nan;
    mesh->triangles.push_back (badNormal);
    mesh->triangles.push_back (triangleAround ({ 6, 0, 0 }));

    buildMeshHierarchy (*mesh);

    // Seven went in, and only the first and the last are usable. The others leave the triangle
    // list itself, not just the tree.
    ASSERT_EQ (2u, mesh->triangles.size());
    ASSERT_EQ (1u, mesh->bvhNodes.size());

    for (const auto v : { mesh->bvhNodes[0].minX, mesh->bvhNodes[0].maxX, mesh->bvhNodes[0].minY, mesh->bvhNodes[0].maxZ })
        EXPECT_TRUE (std::isfinite (v));
}

TEST (VeltraBoxMeshTest, TheHierarchyAgreesWithEveryTriangleOnRandomRays)
{
    // A fixed seed repeats the same mesh and rays on every run, so a reported ray number can be
    // looked up again.
    std::mt19937 random (12345);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto mesh = emptyScene();

    for (int i = 0; i < 600; ++i)
    {
        const Vector c { unit (random) * 100, unit (random) * 40, unit (random) * 100 };
        // The order in which the three corner() arguments are evaluated is unspecified, so the
        // mesh may differ between compilers. The checks below do not depend on its exact shape.
        auto corner = [&] { return c + Vector { unit (random) * 8 - 4, unit (random) * 8 - 4, unit (random) * 8 - 4 }; };
        mesh->triangles.push_back (triangle (corner(), corner(), corner()));
    }

    buildMeshHierarchy (*mesh);
    const auto n = mesh->triangles.size();
    ASSERT_EQ (600u, n);
    // A binary tree with at most n leaves has at most 2n - 1 nodes.
    EXPECT_LE (mesh->bvhNodes.size(), 2 * n);

    std::vector<int> owner (n, 0);
    int deepest = 0;
    collectLeaves (*mesh, 0, owner, 0, deepest);
    EXPECT_TRUE (std::all_of (owner.begin(), owner.end(), [] (int k) { return k == 1; })) << "every triangle in exactly one leaf";
    // Halving 600 triangles down to runs of four takes about 8 levels, so 30 leaves ample room but
    // still catches a lopsided tree.
    EXPECT_LT (deepest, 30);

    int hits = 0;

    for (int r = 0; r < 1000; ++r)
    {
        // Origins reach 20 units beyond the cloud of centroids on each side, so rays start both
        // inside and outside the mesh.
        const Vector origin { unit (random) * 140 - 20, unit (random) * 80 - 20, unit (random) * 140 - 20 };
        const Vector target { unit (random) * 100, unit (random) * 40, unit (random) * 100 };
        const auto direction = (target - origin).normalisedOr ({ 0, 0, 1 });
        // Every third ray is cut off at 30, so the distance limit is tested along with unlimited
        // rays.
        const auto tmax = r % 3 == 0 ? 30.0 : 1e30;

        double expectedT;
        int expectedIndex;
        const auto expected = bruteForce (*mesh, origin, direction, tmax, expectedT, expectedIndex);

        double t = -1, u = -1, v = -1;
        int index = -1;
        ASSERT_EQ (expected, hitMesh (*mesh, origin, direction, tmax, &t, &u, &v, &index)) << "ray " << r;
        // Without output pointers only the yes or no matters, and it must agree with the
        // nearest-hit query for the same ray.
        EXPECT_EQ (expected, hitMesh (*mesh, origin, direction, tmax)) << "any-hit, ray " << r;

        if (! expected)
            continue;

        ++hits;
        EXPECT_DOUBLE_EQ (expectedT, t) << "ray " << r;
        // The brute force ran on the list as the build left it, so the two indices can be compared
        // directly.
        EXPECT_EQ (expectedIndex, index) << "ray " << r;
        EXPECT_TRUE (u >= 0 && v >= 0 && u + v <= 1);
    }

    EXPECT_GT (hits, 200) << "the rays should meet the mesh often enough to test it";
}

TEST (VeltraBoxMeshTest, MasksLetATriangleCountFromHalfAlphaOn)
{
    struct Case { std::uint8_t alpha; bool counts; };
    // The threshold falls between 127 and 128, the two byte values on either side of half of 255.
    const Case cases[] = { { 128, true }, { 127, false }, { 255, true }, { 0, false } };

    for (const auto& c : cases)
    {
        auto mesh = emptyScene();
        MeshMask mask;
        mask.width = mask.height = 4;
        // A uniform mask gives the same alpha wherever and however it is sampled, so just the
        // threshold is under test.
        mask.alpha.assign (16, c.alpha);
        mesh->meshMasks.push_back (mask);

        auto tri = triangle ({ 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 });
        tri.mask = 0;
        // One pair per corner, in mask pixels. They equal the corner positions here, so a hit at
        // (1.2, 1.2) reads the mask at (1.2, 1.2).
        const float coordinates[3][2] = { { 0, 0 }, { 4, 0 }, { 0, 4 } };
        std::memcpy (tri.maskCoordinates, coordinates, sizeof (coordinates));
        tri.paper = true;
        mesh->triangles.push_back (tri);
        buildMeshHierarchy (*mesh);

        // Inside the mask's pixels: the alpha there decides.
        EXPECT_EQ (c.counts, hitMesh (*mesh, { 1.2, 1.2, 5 }, { 0, 0, -1 }, 100)) << (int) c.alpha;
    }

    // A masked triangle whose outline leaves a corner empty: that corner lets rays through.
    auto mesh = emptyScene();
    MeshMask mask;
    mask.width = mask.height = 8;
    mask.alpha.assign (64, 255);

    // Clears the 4 by 4 pixel corner at the origin; rows are stored one after another, eight
    // pixels each.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask.alpha[(size_t) (y * 8 + x)] = 0;

    mesh->meshMasks.push_back (mask);
    auto tri = triangle ({ 0, 0, 0 }, { 8, 0, 0 }, { 0, 8, 0 });
    tri.mask = 0;
    const float coordinates[3][2] = { { 0, 0 }, { 8, 0 }, { 0, 8 } };
    std::memcpy (tri.maskCoordinates, coordinates, sizeof (coordinates));
    mesh->triangles.push_back (tri);
    buildMeshHierarchy (*mesh);

    // The point (1.5, 1.5) is inside the triangle but over cleared pixels. The point (6, 1) below
    // is also inside, since 6 + 1 < 8, and its pixel column 6 is opaque.
    EXPECT_FALSE (hitMesh (*mesh, { 1.5, 1.5, 5 }, { 0, 0, -1 }, 100));
    EXPECT_TRUE (hitMesh (*mesh, { 6.0, 1.0, 5 }, { 0, 0, -1 }, 100));
}

TEST (VeltraBoxMeshTest, TrianglesNearerThanATenThousandthAreTheSurfaceARayLeaves)
{
    auto mesh = emptyScene();
    mesh->triangles.push_back (triangle ({ -5, -5, 0 }, { 5, -5, 0 }, { -5, 5, 0 }));
    buildMeshHierarchy (*mesh);

    struct Case { double start; bool hit; };
    // The ray goes straight down onto z = 0, so the start height is also the hit distance. The
    // limit itself, 1e-4, does not count as a hit.
    const Case cases[] = { { 5e-5, false }, { 1e-4, false }, { 2e-4, true }, { 3, true } };

    for (const auto& c : cases)
    {
        double t = -1;
        EXPECT_EQ (c.hit, hitMesh (*mesh, { -1, -1, c.start }, { 0, 0, -1 }, 100, &t)) << c.start;
        // The query without outputs must apply the same near limit as the one that returns t.
        EXPECT_EQ (c.hit, hitMesh (*mesh, { -1, -1, c.start }, { 0, 0, -1 }, 100)) << c.start;

        if (c.hit)
            EXPECT_NEAR (c.start, t, 1e-12);
    }

    // tmax is exclusive for triangles.
    EXPECT_FALSE (hitMesh (*mesh, { -1, -1, 3 }, { 0, 0, -1 }, 3.0));
}

TEST (VeltraBoxMeshTest, PreparedBoxScenesArriveWithTheirHierarchyBuilt)
{
    for (const auto backdrop : { 0, 1 })
    {
        VeltraBoxScene options;
        options.backdrop = backdrop;
        options.seed = 7;
        const auto prepared = prepareBox (RenderTestScenes::threeSheetBox (60, 45), options, 300, 2, true);
        ASSERT_NE (nullptr, prepared);
        // This reference points into prepared, which has to stay alive for the rest of the loop
        // body.
        const auto& scene = *prepared->boxScene;

        // Triangles without a tree would never be hit, so both lists must be empty or filled
        // together.
        EXPECT_EQ (scene.triangles.empty(), scene.bvhNodes.empty()) << backdrop;
        // The workbench brings shavings and chips; the studio table nothing.
        EXPECT_EQ (backdrop == 1, ! scene.triangles.empty()) << backdrop;

        // An empty scene has no node 0 for collectLeaves to start from.
        if (scene.triangles.empty())
            continue;

        std::vector<int> owner (scene.triangles.size(), 0);
        int deepest = 0;
        collectLeaves (scene, 0, owner, 0, deepest);
        EXPECT_TRUE (std::all_of (owner.begin(), owner.end(), [] (int k) { return k == 1; })) << backdrop;
    }
}
