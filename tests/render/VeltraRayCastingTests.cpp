/*
 * Checks ray hits on prepared layers, from one slab up to whole lists of layers. Rays worked out
 * by hand first fix the expected distances and normals; seeded random rays then compare the
 * quicker ways through block maps, runs and grid cells with a plain test of each layer in turn.
 * These comparisons are exact, down to the last bit of distance and normal, so a shortcut may skip
 * work but not change a rounding. The helpers in the anonymous namespaces build the layers, the
 * rays and the plain answers. In the closest-hit searches the distance argument is both the reach
 * going in and the result coming out, so each search needs its own copy set to tmax.
 */
#include "render/VeltraAssemblyRender.h"
#include "render/VeltraAssemblyRender_Photographer.h"

#include "render/BoxSceneTestKit.h"
#include "render/RenderTestScenes.h"
#include "render/BoxTestScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace VeltraAssemblyRender;
using Vector = VeltraRenderVector;
using RenderTestScenes::rectangle;

namespace
{
    // Leaves the resolution to the default of sheetLayer; the tests allow for pixels of 1/14 mm
    // with it.
    PreparedLayer sheet (const juce::Path& outline, double front, double back)
    {
        return BoxSceneTestKit::sheetLayer (outline, front, back);
    }

    // Takes two opposite corners, whereas rectangle takes a corner and a size: wall (0, 0, 10, 10,
    // ...) and rectangle (0, 0, 10, 10) agree only because they start at zero.
    PreparedLayer wall (double x0, double y0, double x1, double y1, double front, double back)
    {
        return BoxSceneTestKit::wallLayer (x0, y0, x1, y1, front, back);
    }

    /** A 10 mm square with a 4 mm square hole in its middle. */
    juce::Path ring()
    {
        // The hole runs from 3 to 7 on both axes, so a ray from the centre at 5 meets the material
        // after 2 mm.
        return RenderTestScenes::withOpenings (rectangle (0, 0, 10, 10), rectangle (3, 3, 4, 4));
    }

    // The tolerance holds for each component on its own, not for the length of the difference.
    void expectNear (Vector expected, Vector actual, double tolerance, const char* what)
    {
        EXPECT_NEAR (expected.x, actual.x, tolerance) << what;
        EXPECT_NEAR (expected.y, actual.y, tolerance) << what;
        EXPECT_NEAR (expected.z, actual.z, tolerance) << what;
    }
}

TEST (VeltraRayCastingTest, SlabHitsOnFacesSidesAndInsideWalls)
{
    // The sheet keeps its outline in a raster, so hits on its sides are known only to a pixel,
    // while hits on its faces are held to 1e-12.
    const auto ringSheet = sheet (ring(), 0, 3);
    const auto wallSlab = wall (0, 0, 10, 10, 0, 5);
    const double onePixel = 1.0 / 14;

    struct Case
    {
        const char* what;
        const PreparedLayer* layer;
        Vector origin, direction;
        double tmax;
        bool hit;
        // For a miss the distance, tolerance and normal are placeholders, as the loop stops before
        // it compares them.
        double t, tolerance;
        Vector normal;
    };

    // Distances follow from the planes: from z = 10 down to the back at 3 is 7, and from z = -10
    // up to the front at 0 is 10. A ray that starts inside the material hits at 0, and its normal
    // is the reversed direction, since no face was crossed.
    const Case cases[] = {
        { "starts inside a wall", &wallSlab, { 5, 5, 2 }, { 1, 0, 0 }, 100, true, 0, 0, { -1, 0, 0 } },
        { "inside a wall, any direction", &wallSlab, { 5, 5, 2 }, Vector { 0.6, 0, -0.8 }, 100, true, 0, 0, { -0.6, 0, 0.8 } },
        { "enters a wall's side", &wallSlab, { -5, 5, 2 }, { 1, 0, 0 }, 100, true, 5, 1e-12, { -1, 0, 0 } },
        { "meets a wall's near face", &wallSlab, { 5, 5, 9 }, { 0, 0, -1 }, 100, true, 4, 1e-12, { 0, 0, 1 } },
        { "a wall beyond tmax", &wallSlab, { -5, 5, 2 }, { 1, 0, 0 }, 4.9, false, 0, 0, {} },
        { "down onto the solid face", &ringSheet, { 1.5, 5, 10 }, { 0, 0, -1 }, 100, true, 7, 1e-12, { 0, 0, 1 } },
        { "up onto the far face", &ringSheet, { 1.5, 5, -10 }, { 0, 0, 1 }, 100, true, 10, 1e-12, { 0, 0, -1 } },
        { "along z through the hole", &ringSheet, { 5, 5, 10 }, { 0, 0, -1 }, 100, false, 0, 0, {} },
        { "along z beside the sheet", &ringSheet, { 10.1, 5, 10 }, { 0, 0, -1 }, 100, false, 0, 0, {} },
        { "parallel, from the left", &ringSheet, { -20, 1.5, 1.5 }, { 1, 0, 0 }, 100, true, 20, onePixel, { -1, 0, 0 } },
        { "parallel, from the hole towards +y", &ringSheet, { 5, 5, 1.5 }, { 0, 1, 0 }, 100, true, 2, onePixel, { 0, -1, 0 } },
        { "parallel, leaves before the sheet", &ringSheet, { -20, 1.5, 1.5 }, { 1, 0, 0 }, 19, false, 0, 0, {} },
        { "parallel, above the sheet", &ringSheet, { -20, 1.5, 3.5 }, { 1, 0, 0 }, 100, false, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        // No case expects a negative distance, so a hit that leaves t unwritten fails the
        // comparison.
        double t = -1;
        Vector normal;
        const auto hit = hitSlab (*c.layer, c.origin, c.direction.normalisedOr ({}), c.tmax, t, &normal);
        ASSERT_EQ (c.hit, hit) << c.what;

        if (! hit)
            continue;

        // The added 1e-12 leaves room for rounding where a case asks for a tolerance of 0.
        EXPECT_NEAR (c.t, t, c.tolerance + 1e-12) << c.what;
        // A component may be off by 0.05, which lets a normal lean by about three degrees.
        expectNear (c.normal, normal, 0.05, c.what);

        // Without the normal output the test finds the same distance.
        double bare = -1;
        EXPECT_TRUE (hitSlab (*c.layer, c.origin, c.direction.normalisedOr ({}), c.tmax, bare));
        // Exact equality: asking for the normal must not change how the distance is computed.
        EXPECT_EQ (t, bare) << c.what;
    }
}

TEST (VeltraRayCastingTest, ALaidFlatLayerHitsAtTheSameDistanceInItsOwnFrame)
{
    auto layer = sheet (ring(), 0, 3);
    // Copied before the rotation is set, so this one stays unrotated and serves as the reference.
    const auto local = layer;

    // Stood on its edge: local x stays x, local y becomes scene z, local z becomes scene -y.
    const double r[3][3] = { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } };
    // Each row of r is the scene direction of one local axis. The copy takes all nine doubles, so
    // r must keep the type and shape of the rotation field.
    std::memcpy (layer.rotation, r, sizeof (r));
    layer.laidFlat = 1;
    layer.translation = { 50, 20, 7 };

    // Sums the rows of r weighted by the local components: (1.5, 5, 10) becomes (1.5, -10, 5). The
    // translation is left out so that the same function also serves directions and normals; for
    // the first ray's origin, adding it gives (51.5, 10, 12).
    auto toScene = [&] (Vector v) { return Vector { r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z,
                                                    r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
                                                    r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z }; };

    struct Ray { Vector origin, direction; };
    // Each of these must hit, as a miss in either frame ends the test. They cover a face, a side
    // from outside, a side from within the hole and a slanted entry.
    const Ray rays[] = {
        { { 1.5, 5, 10 }, { 0, 0, -1 } },
        { { -20, 1.5, 1.5 }, { 1, 0, 0 } },
        { { 5, 5, 1.5 }, { 0, 1, 0 } },
        { { 2, 0.5, 9 }, Vector { 0.1, 0.3, -1 }.normalisedOr ({}) },
    };

    for (const auto& ray : rays)
    {
        // The two start values differ, so two calls that both leave their distance unwritten do
        // not pass as equal.
        double localT = -1, sceneT = -2;
        Vector localNormal, sceneNormal;
        ASSERT_TRUE (hitSlab (local, ray.origin, ray.direction, 100, localT, &localNormal));
        ASSERT_TRUE (hitLayer (layer, toScene (ray.origin) + layer.translation, toScene (ray.direction), 100, sceneT, &sceneNormal));

        // A rotation and a shift keep lengths, so the distance needs no conversion between the
        // frames, only a margin for rounding.
        EXPECT_NEAR (localT, sceneT, 1e-9);
        expectNear (toScene (localNormal), sceneNormal, 1e-9, "normal taken back to the scene");
    }

    // The unrotated layer is tested as it stands.
    double t;
    // From z = 10 to the back face at 3 leaves exactly 7.
    EXPECT_TRUE (hitLayer (local, { 1.5, 5, 10 }, { 0, 0, -1 }, 100, t));
    EXPECT_DOUBLE_EQ (7.0, t);
}

// Compares bit patterns at the places where stepping to the next double changes its nature: around
// zero, between subnormal and normal numbers, at powers of two and at the infinities.
TEST (VeltraRayCastingTest, TheNextDoubleAboveIsTheLibrarysOneBitForBit)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    constexpr auto tiny = std::numeric_limits<double>::denorm_min();
    constexpr auto least = std::numeric_limits<double>::min();
    constexpr auto most = std::numeric_limits<double>::max();
    // Some steps worth knowing: both zeros go to tiny, -tiny goes to negative zero, most goes to
    // infinity, -infinity goes to -most, and infinity stays where it is.
    const double cases[] = { 0.0, -0.0, tiny, -tiny, 2 * tiny, least, -least, least - tiny, -(least - tiny),
                             1.0, -1.0, 0.1, -0.1, 1e-4, 123456.789, -1e300, most, -most, infinity, -infinity,
                             std::nextafter (1.0, 0.0), std::nextafter (-1.0, 0.0) };

    // Comparing the doubles themselves would take 0.0 and -0.0 as equal and hide a wrong sign on
    // the step up from -tiny.
    auto bitsOf = [] (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };

    for (const auto v : cases)
        EXPECT_EQ (bitsOf (std::nextafter (v, infinity)), bitsOf (nextAbove (v))) << v;

    // Tested apart from the others because a NaN has many bit patterns, and only being a NaN
    // matters here.
    EXPECT_TRUE (std::isnan (nextAbove (std::numeric_limits<double>::quiet_NaN())));
}

TEST (VeltraRayCastingTest, RayMeetsBoxWithinItsReach)
{
    struct Case { Vector origin, direction; double tmax; bool meets; };
    // The box is the unit cube, so from x = -5 its face lies at 5 and a tmax of exactly 5 still
    // counts. The last ray runs along the diagonal through the edge at x = y = 0, after about
    // 7.07.
    const Case cases[] = {
        { { -5, 0.5, 0.5 }, { 1, 0, 0 }, 10, true },
        { { -5, 0.5, 0.5 }, { 1, 0, 0 }, 5, true },         // just reaches the face
        { { -5, 0.5, 0.5 }, { 1, 0, 0 }, 4.99, false },
        { { -5, 0.5, 0.5 }, { -1, 0, 0 }, 10, false },      // points away
        { { 0.5, 0.5, 0.5 }, { 0, 0, 1 }, 0, true },        // starts inside
        { { -5, 2, 0.5 }, { 1, 0, 0 }, 10, false },         // parallel, outside in y
        { { -5, -5, 0.5 }, Vector { 1, 1, 0 }.normalisedOr ({}), 20, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.meets, rayMeetsBox ({ 0, 0, 0 }, { 1, 1, 1 }, c.origin, c.direction, c.tmax))
            << c.origin.x << "," << c.origin.y << " tmax " << c.tmax;
}

TEST (VeltraRayCastingTest, UnpreparedOrMissingRastersNeverReadPastTheirData)
{
    auto layer = sheet (ring(), 0, 3);
    // The layer gets a raster of its own before the map is cleared, so any other holder of the
    // first raster keeps its data.
    layer.raster = std::make_shared<Raster> (*layer.raster);
    layer.raster->distanceMap.clear();      // as if preparation failed

    double t;
    // The side at x = 0 must still be found from x = -20, to within a pixel, without the distance
    // map to guide the march.
    EXPECT_TRUE (hitSlab (layer, { -20, 1.5, 1.5 }, { 1, 0, 0 }, 100, t));
    EXPECT_NEAR (20.0, t, 1.0 / 14);

    layer.raster = nullptr;
    // With its raster this sheet would be hit at 7; without one the ray must count as a miss
    // rather than follow the null pointer.
    EXPECT_FALSE (hitSlab (layer, { 1.5, 5, 10 }, { 0, 0, -1 }, 100, t));
}

namespace
{
    struct TestRay
    {
        Vector origin, direction;
        double tmax;
    };

    /**
        Rays at a layer from a fixed seed: from anywhere, along z, grazing and parallel to
        the faces, on pixel and block edges, and starting inside the slab.
    */
    std::vector<TestRay> raysAt (const PreparedLayer& layer, std::uint32_t seed, int count)
    {
        RenderTestScenes::SeededNumbers numbers { seed };
        // All rays share one run of numbers, so one draw added or removed changes every ray after
        // it and with that the hit counts the tests expect.
        auto next = [&numbers] { return numbers.next(); };
        // A layer without a raster has no pixel size, so 0.1 stands in to keep the snapping below
        // defined.
        const auto pixel = layer.raster != nullptr ? 1.0 / layer.raster->pixelsPerUnit : 0.1;
        const auto w = layer.x1 - layer.x0, h = layer.y1 - layer.y0, depth = layer.back - layer.front;

        // For a draw from 0 to 1 the point reaches a tenth of the size past the bounds on each
        // side, so some rays pass the sheet by. The braces fix the order of the draws, x before y.
        // Each case below sets its own z.
        auto onRaster = [&] { return Vector { layer.x0 + (next() * 1.2 - 0.1) * w, layer.y0 + (next() * 1.2 - 0.1) * h, 0.0 }; };
        // Rounds the distance from the low side to whole blocks, each coverageBlockSide pixels
        // wide, so the edges line up with the layer's own raster and not with the scene's origin.
        auto onBlockEdge = [&] (double v, double low) { return low + std::round ((v - low) / (coverageBlockSide * pixel)) * coverageBlockSide * pixel; };
        auto randomDirection = [&]
        {
            // An even z together with an even angle spreads directions evenly over the sphere. The
            // radius completes the unit length, for example 0.8 for z = 0.6, and the max keeps the
            // root from a negative argument.
            const auto z = next() * 2 - 1, a = next() * 6.283185307179586, r = std::sqrt (std::max (0.0, 1 - z * z));
            return Vector { r * std::cos (a), r * std::sin (a), z };
        };

        std::vector<TestRay> rays;

        for (int k = 0; k < count; ++k)
        {
            auto p = onRaster();
            Vector d;

            // The variants inside the cases go by k % 2, k % 3 and k % 5, which share no factor
            // with 7, so every combination turns up within 210 rays.
            switch (k % 7)
            {
                case 0:     // from anywhere around the slab
                    d = randomDirection();
                    // The aim point lies between one depth before the front and one depth past the
                    // back; the start is then moved back along the ray by up to twice the width.
                    p = p + Vector { 0, 0, layer.front + (next() * 3 - 1) * depth } - d * (next() * 2 * w);
                    break;
                case 1:     // straight along z, on a pixel edge
                    // Only x is snapped, which puts the ray on the line between two pixel columns,
                    // where rounding decides which column it reads.
                    p.x = layer.x0 + std::round ((p.x - layer.x0) / pixel) * pixel;
                    p.z = layer.back + 5;
                    d = { 0, 0, -1 };
                    break;
                case 2:     // grazing the near face
                    // The slope is at most 1e-13 or 1e-3 before normalising, so the ray is either
                    // as good as parallel to the face or crosses it over a long way.
                    d = Vector { next() - 0.5, next() - 0.5, -(k % 3 == 0 ? 1e-13 : 1e-3) * next() }.normalisedOr ({ 1, 0, 0 });
                    // Starts exactly on the back plane or just under it. Stepping back along d
                    // afterwards lifts the start a little, so the plane is met in the middle of
                    // the way and not at t = 0.
                    p.z = k % 2 == 0 ? layer.back : layer.back - 1e-9;
                    p = p - d * (next() * w);
                    break;
                case 3:     // parallel to the faces, along a block edge
                    // y stays on the edge between two rows of blocks for the whole way, starting 1
                    // to the left of the bounds.
                    p.y = onBlockEdge (p.y, layer.y0);
                    p.z = layer.front + next() * depth;
                    d = { 1, 0, 0 };
                    p.x = layer.x0 - 1;
                    break;
                case 4:     // steep, crossing block corners
                    p.x = onBlockEdge (p.x, layer.x0);
                    p.y = onBlockEdge (p.y, layer.y0);
                    d = Vector { next() - 0.5, next() - 0.5, -4 }.normalisedOr ({ 0, 0, -1 });
                    p = p - d * (depth + 2);
                    // Replaces the height left by the step back. Half of d.z above the back plane
                    // means that the ray reaches this plane at t = 0.5 whatever its slant.
                    p.z = layer.back + 2 * std::abs (d.z) / 4;
                    break;
                case 5:     // from inside the slab
                    // The point may still lie in an opening or beside the outline, so these rays
                    // do not all hit at 0.
                    p.z = layer.front + next() * depth;
                    d = randomDirection();
                    break;
                default:    // through the far face, short reach
                    d = Vector { next() - 0.5, next() - 0.5, 1 }.normalisedOr ({ 0, 0, 1 });
                    p.z = layer.front - 1;
                    break;
            }

            // Every fifth ray gets a reach of up to four depths, which can end before, in or
            // behind the slab; 1e30 stands for no limit.
            rays.push_back ({ p, d, k % 5 == 0 ? next() * 4 * depth : 1e30 });
        }

        return rays;
    }

    // Takes the layer by value and gives it a raster of its own, so the caller's layer keeps its
    // block map. With the map empty hitSlab has to march without it, which gives the reference
    // answers. A layer without a raster comes back as it was.
    PreparedLayer withoutBlockMap (PreparedLayer layer)
    {
        if (layer.raster != nullptr)
        {
            layer.raster = std::make_shared<Raster> (*layer.raster);
            layer.raster->blockMap.clear();
        }

        return layer;
    }
}

TEST (VeltraRayCastingTest, TheBlockMapGivesTheSameHitsAsThePlainMarch)
{
    juce::Path blob;
    blob.addEllipse (-20.0f, -15.0f, 40.0f, 30.0f);

    struct Case
    {
        const char* what;
        PreparedLayer layer;
    };

    const Case cases[] = {
        { "ring at 14 px/mm", sheet (ring(), 0, 3) },
        { "curves, a star and a hairline at 9.7 px/mm", BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 20, 23, 9.7) },
        { "a thin sheet at 2 px/mm", BoxSceneTestKit::sheetLayer (RenderTestScenes::withOpenings (rectangle (-40, -30, 80, 60), blob), -0.5, 0.5, 2) },
    };

    for (const auto& c : cases)
    {
        // With an empty map both sides of the comparison would be the same plain march, and the
        // test would pass without showing anything.
        ASSERT_FALSE (c.layer.raster->blockMap.empty()) << c.what;
        const auto plain = withoutBlockMap (c.layer);
        int hits = 0;

        for (const auto& ray : raysAt (c.layer, 20240917u, 20000))
        {
            double t = -1, plainT = -1;
            Vector normal, plainNormal;
            const auto hit = hitSlab (c.layer, ray.origin, ray.direction, ray.tmax, t, &normal);
            ASSERT_EQ (hitSlab (plain, ray.origin, ray.direction, ray.tmax, plainT, &plainNormal), hit) << c.what;

            double bare = -1;
            // The call without a normal must agree as well, both on the hit and, further down, on
            // the distance.
            ASSERT_EQ (hit, hitSlab (c.layer, ray.origin, ray.direction, ray.tmax, bare)) << c.what;

            if (! hit)
                continue;

            ++hits;
            // Exact on purpose: skipping blocks must land on the same distance as stepping through
            // the pixels, not merely close to it.
            ASSERT_EQ (plainT, t) << c.what;
            ASSERT_EQ (t, bare) << c.what;
            ASSERT_EQ (plainNormal.x, normal.x) << c.what;
            ASSERT_EQ (plainNormal.y, normal.y) << c.what;
            ASSERT_EQ (plainNormal.z, normal.z) << c.what;
        }

        // The rays both meet and miss the sheet.
        EXPECT_GT (hits, 2000) << c.what;
        // Of 20000 rays at least about a tenth must fall on either side, or the comparison would
        // hardly try one of the two outcomes.
        EXPECT_LT (hits, 18000) << c.what;
    }
}

namespace
{
    /** Every layer tested in turn by the plain march, as the loops did before they skipped any. */
    int plainClosest (const std::vector<PreparedLayer>& layers, Vector origin, Vector direction, double& best, Vector& normal)
    {
        int found = -1;

        for (size_t i = 0; i < layers.size(); ++i)
        {
            double t;
            // Each layer writes to its own t and n, so a hit that loses does not overwrite the
            // normal of the best one.
            Vector n;

            // The best distance so far is the reach for the next layer. The strict comparison lets
            // the earlier layer win a tie: of two twins hit at 5, the second fails 5 < 5. On a
            // miss best and normal stay as the caller set them.
            if (! hitLayer (layers[i], origin, direction, best, t, &n) || ! (t < best))
                continue;

            best = t;
            normal = n;
            found = (int) i;
        }

        return found;
    }

    /** The layer stood on its edge (laid flat with its depth upright) at the given place. */
    PreparedLayer standingOnEdge (PreparedLayer layer, Vector at)
    {
        // Local y becomes height and local z becomes -y. The ring placed at (40, 30, 3) thus fills
        // x 40 to 50, y 27 to 30 and z 3 to 13, while its x0 to back fields still hold the bounds
        // in its own frame.
        const double r[3][3] = { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } };
        std::memcpy (layer.rotation, r, sizeof (r));
        layer.laidFlat = 1;
        layer.translation = at;
        return layer;
    }

    /** A table of pieces with gaps between them, a piece stood on its edge, a wall and two sheets stacked. */
    std::vector<PreparedLayer> spreadPieces (int pieces)
    {
        std::vector<PreparedLayer> layers;

        for (int i = 0; i < pieces; ++i)
        {
            // Four pieces to a row, using whole-number division for the row: piece 5 starts at x =
            // 30, y = 26. The steps are larger than the pieces, which leaves the gaps.
            const auto x = 30.0 * (i % 4), y = 26.0 * (i / 4);
            layers.push_back (sheet (i % 2 == 0 ? RenderTestScenes::withOpenings (rectangle (x, y, 24, 20), rectangle (x + 8, y + 6, 6, 5))
                                                : rectangle (x + 3, y, 20, 22), 0, 3));
        }

        // Four layers follow the pieces, so a list of 12 pieces holds 16 layers.
        layers.push_back (standingOnEdge (sheet (ring(), 0, 3), { 40, 30, 3 }));

        layers.push_back (wall (-5, -5, 125, -2, 0, 20));
        // These two touch at z = 6, and the lower one rests at 3 on the level of the pieces'
        // backs, so rays can meet two layers at one distance.
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 3, 6, 9.7));
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 6, 9, 9.7));
        return layers;
    }

    /**
        Sheets stacked along the depth as in a box: twins at the same depth (ties), sheets
        touching and overlapping in depth at different resolutions, so that a march steps
        over an outline next to another sheet's face, a wall through them and a sheet stood
        on its edge.
    */
    std::vector<PreparedLayer> stackedSheets()
    {
        std::vector<PreparedLayer> layers;
        const auto window = RenderTestScenes::withOpenings (rectangle (-2, -2, 27, 21), rectangle (6, 4, 11, 9));
        layers.push_back (sheet (window, 0, 3));
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 3, 6, 9.7));
        // Repeats the first layer, so wherever both are hit the first must be reported.
        layers.push_back (sheet (window, 0, 3));
        // Lies from 2 to 5, overlapping the sheets at 0 to 3 and 3 to 6, with much coarser pixels,
        // so its outline falls elsewhere than theirs.
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 2, 5, 2.5));
        layers.push_back (BoxSceneTestKit::sheetLayer (ring(), 6, 9, 3));
        layers.push_back (wall (-2, 15, 25, 19, 4, 12));
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 5.5, 6.5, 1.3));
        layers.push_back (sheet (window, 9, 12));

        layers.push_back (standingOnEdge (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 0, 3, 4), { 0, 12, 8 }));

        // A twin of the second layer with seven others between them, so the tie rule is also tried
        // on layers far apart in the list.
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 3, 6, 9.7));
        layers.push_back (sheet (window, 12, 15));
        return layers;
    }

    /**
        A closed box as a traced design makes it: a back and a front over the whole box,
        sheets with openings between them at two resolutions, four walls round the sides
        and a piece stood on its edge inside, so that most rays from within meet several
        layers' bounds at once.
    */
    std::vector<PreparedLayer> closedBox()
    {
        std::vector<PreparedLayer> layers;
        // The inside of the box runs from 0 to 40 and from 0 to 30, so this outline reaches 1 mm
        // into each wall and the layers overlap there.
        const auto window = RenderTestScenes::withOpenings (rectangle (-1, -1, 42, 32), rectangle (8, 6, 20, 14));
        const auto holes = RenderTestScenes::withOpenings (RenderTestScenes::withOpenings (rectangle (-1, -1, 42, 32), rectangle (3, 3, 9, 9)),
                                                           rectangle (20, 12, 14, 11));
        layers.push_back (sheet (rectangle (-2, -2, 44, 34), 0, 3));
        layers.push_back (sheet (window, 32, 35));
        layers.push_back (BoxSceneTestKit::sheetLayer (holes, 29, 32, 3.6));
        layers.push_back (sheet (window, 26, 29));
        layers.push_back (BoxSceneTestKit::sheetLayer (holes, 23, 26, 3.6));
        layers.push_back (BoxSceneTestKit::sheetLayer (RenderTestScenes::cutEllipse(), 20, 23, 9.7));
        // The two long walls take in the corners; the other two run only from y = 0 to 30 and
        // touch them without overlapping.
        layers.push_back (wall (-2, -2, 42, 0, 3, 32));
        layers.push_back (wall (-2, 30, 42, 32, 3, 32));
        layers.push_back (wall (-2, 0, 0, 30, 3, 32));
        layers.push_back (wall (40, 0, 42, 30, 3, 32));

        // Stands at x 15 to 25, y 17 to 20 and z 10 to 20, its top level with the front of the
        // sheet above it.
        layers.push_back (standingOnEdge (sheet (ring(), 0, 3), { 15, 20, 10 }));
        return layers;
    }

    /** The layers of the lit three-sheet box with offcuts and paper laid on the table. */
    std::vector<PreparedLayer> boxLayers()
    {
        auto scene = BoxTestScenes::litScene();
        scene.backdrop = 1;

        // The widths are 30, 33, 36 and 39, so no two are alike. The first three get 3.0 and the
        // last 0.0, the paper.
        for (int i = 0; i < 4; ++i)
            scene.leftovers.push_back (BoxTestScenes::leftover (rectangle (0, 0, 30 + 3 * i, 18), i < 3 ? 3.0 : 0.0));

        const auto prepared = prepareBox (RenderTestScenes::threeSheetBox(), scene, 360, 1, false);

        // An empty list makes the size check of the test fail, so a failed preparation is reported
        // and not passed over.
        if (prepared == nullptr || prepared->boxScene == nullptr)
            return {};

        auto layers = prepared->boxScene->layers;

        // Works on the raster behind the pointer, not on the layer, and passes over layers that
        // have none.
        for (auto& layer : layers)
            if (layer.raster != nullptr)
                prepareRaster (*layer.raster);

        return layers;
    }
}

// For each list and ray the plain loop gives the answer, and then the direct search, the runs and
// the grid must each give the same layer, distance and normal, and the same yes or no for any hit.
TEST (VeltraRayCastingTest, LayerLoopsGiveTheSameAnswersAsTestingEveryLayer)
{
    struct Case
    {
        const char* what;
        std::vector<PreparedLayer> layers;
        int rays;
        // Whether the grid made for this list is expected to have more than three cells.
        bool cells;
    };

    const Case cases[] = {
        { "pieces spread on a table", spreadPieces (12), 20000, false },
        { "pieces spread on a table, enough for cells", spreadPieces (20), 10000, true },
        { "more layers than one pass of the quick test takes", spreadPieces (66), 5000, true },
        { "the three-sheet box with its offcuts", boxLayers(), 20000, false },
        { "sheets stacked, touching, overlapping and twinned", stackedSheets(), 30000, false },
        { "a closed box of sheets and walls, seen from within", closedBox(), 30000, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_GT (c.layers.size(), 10u) << c.what;
        std::vector<PreparedLayer> plain;
        // Starts inside out, so the first layer replaces both corners.
        Vector low { 1e300, 1e300, 1e300 }, high = -low;
        bool laidFlat = false;

        for (const auto& layer : c.layers)
        {
            plain.push_back (withoutBlockMap (layer));
            laidFlat = laidFlat || layer.laidFlat != 0;
            // For a layer laid flat these are bounds in its own frame, not in the scene. That will
            // do here, since they only decide where rays start and aim, not what they should hit.
            low = { std::min (low.x, layer.x0), std::min (low.y, layer.y0), std::min (low.z, layer.front) };
            high = { std::max (high.x, layer.x1), std::max (high.y, layer.y1), std::max (high.z, layer.back) };
        }

        // Without a rotated layer the list would not try the path on which bounds and scene have
        // different axes.
        ASSERT_TRUE (laidFlat) << c.what;
        const auto grid = makeLayerGrid (c.layers);
        ASSERT_EQ (c.layers.size(), grid.layerCount);
        ASSERT_EQ (c.cells, grid.columns * grid.rows > 3) << c.what;
        // Starts afresh for each list, so changing one list leaves the rays of the others as they
        // are.
        RenderTestScenes::SeededNumbers numbers { 7u };
        const auto size = high - low;
        const auto* first = c.layers.data();
        const auto* last = first + c.layers.size();
        int hits = 0, misses = 0;

        // Boxes over runs of the whole list, of all but its first layer, of nothing, and
        // boxes made for another list, which must not be trusted for this one.
        const auto runs = makeLayerRuns (first, last);
        const auto laterRuns = makeLayerRuns (first + 1, last);
        const auto noRuns = makeLayerRuns (first, first);
        // The plain copies have the same number of layers and the same bounds and differ only in
        // their address, so a check of the count alone would not tell them apart.
        const auto foreignRuns = makeLayerRuns (plain.data(), plain.data() + plain.size());
        ASSERT_EQ (first, runs.madeFor);
        ASSERT_EQ (c.layers.size(), runs.layerCount);
        int outsideTheRuns = 0;

        for (int k = 0; k < c.rays; ++k)
        {
            // From outside and from within the scene's bounds, on faces, and parallel to an axis.
            Vector origin { low.x + (numbers.next() * 1.4 - 0.2) * size.x, low.y + (numbers.next() * 1.4 - 0.2) * size.y,
                            low.z + (numbers.next() * 3 - 1) * size.z };
            Vector towards { low.x + numbers.next() * size.x, low.y + numbers.next() * size.y, low.z + numbers.next() * size.z };

            // Puts the start exactly on the plane of a back face.
            if (k % 5 == 1)
                origin.z = c.layers[(size_t) k % c.layers.size()].back;

            auto direction = (towards - origin).normalisedOr ({ 0, 0, -1 });

            // The first kind has components of exactly zero, the second a depth component of about
            // 1e-13, which is not zero but gives huge distances when divided by.
            if (k % 7 == 2)
                direction = k % 2 == 0 ? Vector { 1, 0, 0 } : Vector { 0, 0, -1 };
            else if (k % 7 == 3)
                direction = Vector { direction.x, direction.y, 1e-13 }.normalisedOr ({ 1, 0, 0 });

            // Moves on once in eleven rays, so each of the cases below takes every layer of the
            // list in turn.
            const auto& aimed = c.layers[(size_t) (k / 11) % c.layers.size()];

            // Cases 4 to 10 replace what was drawn above; the others keep it.
            switch (k % 11)
            {
                case 4:     // onto a face, where twins and touching sheets tie
                    towards = { aimed.x0 + numbers.next() * (aimed.x1 - aimed.x0), aimed.y0 + numbers.next() * (aimed.y1 - aimed.y0),
                                k % 2 == 0 ? aimed.back : aimed.front };
                    // Starts two scene depths above the target and up to one to either side, so
                    // the ray comes down steeply onto the face.
                    origin = towards + Vector { numbers.next() - 0.5, numbers.next() - 0.5, 1.0 } * (size.z * 2);
                    direction = (towards - origin).normalisedOr ({ 0, 0, -1 });
                    break;
                case 5:     // along a side of a layer's bounds
                    // x lies exactly on the low side of the bounds, where a rounding either way
                    // decides between in and out.
                    origin = { aimed.x0, low.y - 1, aimed.front + numbers.next() * (aimed.back - aimed.front) };
                    direction = k % 2 == 0 ? Vector { 0, 1, 0 } : Vector { 0, 1, -1e-7 }.normalisedOr ({ 0, 1, 0 });
                    break;
                case 6:     // grazing the faces across the stack
                    origin.z = k % 2 == 0 ? aimed.back : aimed.front + 1e-9;
                    direction = Vector { direction.x, direction.y, (numbers.next() - 0.5) * 2e-3 }.normalisedOr ({ 1, 0, 0 });
                    // Half the scene's diagonal back, so the stretch near the drawn point lies in
                    // the middle of the ray.
                    origin = origin - direction * size.length() * 0.5;
                    break;
                case 7:     // along the outside of the whole list's box, just within it or just beyond
                {
                    // Exactly on the face, or 1e-12 outwards or inwards. The factor grows with the
                    // height, about 3.6e-11 in all for a top at 35, so the offset is not lost when
                    // it is added.
                    const auto beyond = (k / 11) % 3 == 0 ? 0.0 : ((k / 11) % 3 == 1 ? 1e-12 : -1e-12) * (1 + std::abs (high.z));
                    origin = { low.x + numbers.next() * size.x, low.y - 1, k % 2 == 0 ? high.z + beyond : low.z - beyond };
                    direction = k % 4 < 2 ? Vector { 0, 1, 0 } : Vector { 0.3, 1, 1e-15 }.normalisedOr ({ 0, 1, 0 });
                    break;
                }
                case 8:     // far outside, passing the list's box by
                    // One to two scene sizes past the high corner. Each of the two directions
                    // leads further away on at least one axis.
                    origin = high + size * (1 + numbers.next());
                    direction = k % 2 == 0 ? Vector { 0, 0, 1 } : Vector { 1, -0.2, 0.1 }.normalisedOr ({ 1, 0, 0 });
                    break;
                case 9:     // from within the list's box, where every layer's bounds may lie ahead
                case 10:
                    // Only the start is replaced; the direction stays the one worked out for the
                    // earlier start.
                    origin = { low.x + (0.05 + 0.9 * numbers.next()) * size.x, low.y + (0.05 + 0.9 * numbers.next()) * size.y,
                               low.z + (0.05 + 0.9 * numbers.next()) * size.z };
                    break;
                default:
                    break;
            }

            const auto tmax = k % 3 == 0 ? numbers.next() * size.length() : 1e30;

            // Both searches shorten their own copy, and tmax itself stays untouched for the later
            // calls.
            double best = tmax, plainBest = tmax;
            Vector normal, plainNormal;
            const auto* layer = closestLayerHit (first, last, origin, direction, best, normal);
            const auto plainLayer = plainClosest (plain, origin, direction, plainBest, plainNormal);

            // The plain answer is an index, so the pointer is turned into one; -1 and a null
            // pointer both mean a miss.
            ASSERT_EQ (plainLayer, layer == nullptr ? -1 : (int) (layer - first)) << c.what << " ray " << k;
            ASSERT_EQ (plainBest, best) << c.what << " ray " << k;
            ASSERT_EQ (plainNormal.x, normal.x) << c.what;
            ASSERT_EQ (plainNormal.y, normal.y) << c.what;
            ASSERT_EQ (plainNormal.z, normal.z) << c.what;
            ASSERT_EQ (layer != nullptr, anyLayerHit (first, last, origin, direction, tmax)) << c.what << " ray " << k;

            // A layer counts only within the range asked for and only up to the tmax asked for.
            const auto shorter = layer != nullptr && k % 2 == 0 ? best * 0.999 : tmax;
            // k % 4 == 3 happens only for odd k, for which the reach is still tmax, so a ray has
            // either its range or its reach cut, not both.
            const auto from = (size_t) (k % 4 == 3 ? 1 : 0);
            bool plainAny = false;

            // With a closest hit at 8 the shorter reach is 7.992, just too little for it, while a
            // hit at 0 keeps its reach of 0. The loop works the answer out afresh because leaving
            // out the first layer can change it.
            for (size_t i = from; i < plain.size() && ! plainAny; ++i)
            {
                double t;
                plainAny = hitLayer (plain[i], origin, direction, shorter, t);
            }

            ASSERT_EQ (plainAny, anyLayerHit (first + from, last, origin, direction, shorter)) << c.what << " ray " << k;
            // Runs belong to the list they were made for, so the range that starts at the second
            // layer needs laterRuns.
            ASSERT_EQ (plainAny, anyLayerHit (first + from, last, from == 0 ? runs : laterRuns, origin, direction, shorter))
                << c.what << " ray " << k;

            // Through the runs' boxes: the same layer, distance and normal.
            struct RunCase
            {
                const char* what;
                // Held by reference, so the runs must outlive the array of cases; this is why
                // oneRun has a name of its own.
                const LayerRuns& runs;
                size_t from, to;
            };

            // Moves along the list with k, so each layer is in turn a list of its own.
            const auto one = (size_t) k % c.layers.size();
            const auto oneRun = makeLayerRuns (first + one, first + one + 1);
            const RunCase runCases[] = {
                { "the whole list", runs, 0, c.layers.size() },
                { "all but the first layer", laterRuns, 1, c.layers.size() },
                { "one layer", oneRun, one, one + 1 },
                { "no layers", noRuns, 0, 0 },
                { "boxes made for another list", foreignRuns, 0, c.layers.size() },
            };

            for (const auto& r : runCases)
            {
                // The rule of plainClosest, applied to a part of the list. For no layers the loop
                // does not run, which leaves -1, the full tmax and an untouched normal as the
                // expected answer.
                double expectedBest = tmax, runBest = tmax;
                Vector expectedNormal, runNormal;
                int expected = -1;

                for (auto i = r.from; i < r.to; ++i)
                {
                    double t;
                    Vector n;

                    if (hitLayer (plain[i], origin, direction, expectedBest, t, &n) && t < expectedBest)
                    {
                        expectedBest = t;
                        expectedNormal = n;
                        expected = (int) i;
                    }
                }

                const auto* runLayer = closestLayerHit (first + r.from, first + r.to, r.runs, origin, direction, runBest, runNormal);
                // Counted from the start of the whole list and not of the part, to match the index
                // from the loop above.
                ASSERT_EQ (expected, runLayer == nullptr ? -1 : (int) (runLayer - first)) << r.what << ", " << c.what << " ray " << k;
                ASSERT_EQ (expectedBest, runBest) << r.what << ", " << c.what << " ray " << k;
                ASSERT_EQ (expectedNormal.x, runNormal.x) << r.what << ", " << c.what;
                ASSERT_EQ (expectedNormal.y, runNormal.y) << r.what << ", " << c.what;
                ASSERT_EQ (expectedNormal.z, runNormal.z) << r.what << ", " << c.what;
                ASSERT_EQ (expected >= 0, anyLayerHit (first + r.from, first + r.to, r.runs, origin, direction, tmax))
                    << r.what << ", " << c.what << " ray " << k;
            }

            // Tests the bare box of the whole list, whatever its always flag says, to count the
            // rays that pass it by.
            outsideTheRuns += rayMeetsBox ({ runs.whole.low[0], runs.whole.low[1], runs.whole.low[2] },
                                           { runs.whole.high[0], runs.whole.high[1], runs.whole.high[2] }, origin, direction, tmax)
                ? 0 : 1;

            // Through the grid of cells as well.
            double gridBest = tmax;
            Vector gridNormal;
            const auto* gridLayer = closestLayerHit (c.layers, grid, origin, direction, gridBest, gridNormal);
            // Both searches run over the same list, so the pointers themselves can be compared.
            ASSERT_EQ (layer, gridLayer) << c.what << " ray " << k;
            ASSERT_EQ (best, gridBest) << c.what << " ray " << k;
            ASSERT_EQ (normal.x, gridNormal.x) << c.what;
            ASSERT_EQ (normal.y, gridNormal.y) << c.what;
            ASSERT_EQ (normal.z, gridNormal.z) << c.what;
            ASSERT_EQ (layer != nullptr, anyLayerHit (c.layers, grid, origin, direction, tmax)) << c.what << " ray " << k;
            ++(layer != nullptr ? hits : misses);
        }

        // At least a tenth of the rays on each side, so that neither outcome goes almost untested.
        EXPECT_GT (hits, c.rays / 10) << c.what;
        EXPECT_GT (misses, c.rays / 10) << c.what;
        // Some rays miss the whole list's box, so its skip is tried as well as its way in.
        EXPECT_GT (outsideTheRuns, c.rays / 50) << c.what;
    }
}

TEST (VeltraRayCastingTest, LayerRunsCoverTheirListInOrderWithBoxesAroundTheirLayers)
{
    auto layers = spreadPieces (13);
    // Comparisons with a NaN are false, so no box can be said to hold this layer and its run must
    // not be skipped.
    layers[5].x0 = std::numeric_limits<double>::quiet_NaN();
    const auto runs = makeLayerRuns (layers.data(), layers.data() + layers.size());

    ASSERT_FALSE (runs.runs.empty());
    EXPECT_EQ (0, runs.runs.front().first);
    // The end is one past the last layer. Together with the checks that each run is not empty and
    // starts where the one before ended, this puts every layer in exactly one run, in list order.
    EXPECT_EQ ((int) layers.size(), runs.runs.back().end);
    bool anySkippable = false;

    for (size_t r = 0; r < runs.runs.size(); ++r)
    {
        const auto& run = runs.runs[r];
        ASSERT_LT (run.first, run.end);

        if (r > 0)
            EXPECT_EQ (runs.runs[r - 1].end, run.first);

        bool mustBeEntered = false;

        for (auto i = run.first; i < run.end; ++i)
        {
            const auto& layer = layers[(size_t) i];
            // The standing piece (laid flat) and the layer whose bounds are not a number are met by any ray.
            mustBeEntered = mustBeEntered || layer.laidFlat != 0 || std::isnan (layer.x0);

            // Neither kind has scene bounds to compare, but the ordinary layers in the same run
            // are still checked.
            if (layer.laidFlat != 0 || std::isnan (layer.x0))
                continue;

            const double low[] = { layer.x0, layer.y0, layer.front }, high[] = { layer.x1, layer.y1, layer.back };

            for (int axis = 0; axis < 3; ++axis)
            {
                // Strictly outside the layer, so a ray that runs along its bounds is not lost to
                // rounding in the box test. The box of the whole list may equal that of a run.
                EXPECT_LT (run.low[axis], low[axis]) << "layer " << i;
                EXPECT_GT (run.high[axis], high[axis]) << "layer " << i;
                EXPECT_LE (runs.whole.low[axis], run.low[axis]);
                EXPECT_GE (runs.whole.high[axis], run.high[axis]);
            }
        }

        // Checked both ways: a run with such a layer must be entered, and one without must not be
        // marked for it, or nothing would be gained from its box.
        EXPECT_EQ (mustBeEntered, run.always) << "run " << r;
        anySkippable = anySkippable || ! run.always;
    }

    // The whole list holds the standing piece and the layer with the NaN, so its box may not rule
    // out a ray either.
    EXPECT_TRUE (runs.whole.always);
    // Makes sure that the list also has a run without such layers, so both values of the flag have
    // been seen.
    EXPECT_TRUE (anySkippable);
}
