/*
 * Pins down how picture samples are drawn, how a surface point is shaded and how a whole box is
 * traced. The early tests call the sampling steps on their own. The shading tests build a small
 * scene by hand, feed a hand-made hit and one fixed sample to the shading functions, and compare
 * two shades that differ in a single setting, so everything unchanged cancels out. The last tests
 * run the full trace and look at prepared rasters and output bytes. World y points down
 * throughout, so "above the table" means a smaller y.
 */
#include "render/VeltraAssemblyRender_Photograph.h"
#include "render/VeltraAssemblyRender_LightSampling.h"

#include "BoxBakeTestScenes.h"
#include "BoxSceneTestKit.h"
#include "BoxTestScenes.h"
#include "RenderThreadCap.h"

#include <gtest/gtest.h>

#include <set>

using namespace VeltraAssemblyRender;
using namespace BoxSceneTestKit;
using RenderTestScenes::rgbBytes;

namespace
{
    /** The lit three-sheet box with coarse panels and a short bake, to keep the sanitised build quick. */
    std::shared_ptr<Prepared> threeSheetBox (int pixels, int samples)
    {
        // The last argument asks for a preview. A null result is passed on untouched, so the
        // caller has to check it before reading the box scene.
        auto prepared = prepareBox (BoxTestScenes::box (60, 45, 3), BoxTestScenes::litScene(), pixels, samples, true);

        if (prepared != nullptr)
        {
            // Both changes must come before the first trace, which bakes with whatever panels and
            // sample count it finds in the scene.
            BoxBakeTestScenes::coarsenPanels (*prepared->boxScene, 8.0, 40.0);
            // Replaces the 48 bake samples that a preview otherwise gets.
            prepared->boxScene->bakeSamples = 4;
        }

        return prepared;
    }

    // Makes a hit without casting a ray. Nothing ties t, point and normal together, so the caller
    // must pass values that fit its scene, and must set colour and paper itself for a triangle.
    SceneHit hitAt (int kind, Vector point, Vector normal, const PreparedLayer* layer = nullptr)
    {
        SceneHit hit;
        hit.kind = kind;
        hit.t = 10.0;
        hit.point = point;
        hit.normal = normal;
        hit.layer = layer;
        return hit;
    }

    // The same draws for every shade, so two results can differ only through the scene or the hit.
    // The lens pair and the sub-pixel place stay at their defaults, because shading a given hit
    // does not start from the eye.
    PhotoSample fixedSample()
    {
        PhotoSample s;
        s.direct[0] = s.direct[1] = s.glow[0] = s.glow[1] = 0.5;
        s.hemisphere[0] = 0.3; s.hemisphere[1] = 0.7;
        s.reflection[0] = 0.5; s.reflection[1] = 0.25;
        return s;
    }
}

TEST (VeltraBoxPhotographTest, StridesThatShareAFactorWithTheSampleCountMoveToTheNextCoprimeOne)
{
    // Here n is the number of samples per axis. The rows with 7, 11, 13 and 14 per axis pair a
    // stride with a count it shares a factor with; the others are coprime from the start, and n =
    // 1 leaves a single stratum.
    struct Case { std::uint32_t n, stride, start; };
    const Case cases[] = { { 4, 7, 3 }, { 8, 7, 3 }, { 7, 7, 3 }, { 11, 11, 5 }, { 13, 13, 1 }, { 14, 7, 3 }, { 8, 19, 9 }, { 1, 7, 3 } };

    for (const auto& c : cases)
    {
        // A stride is coprime with n x n exactly when it is coprime with n.
        const auto N = c.n * c.n;
        std::set<std::uint32_t> seen;

        for (std::uint32_t k = 0; k < N; ++k)
        {
            const auto i = PhotoSteps::strataIndex (k, N, c.stride, c.start);
            seen.insert (i);

            // Both counts are powers of two and the strides here are odd, so no change is due.
            // With n = 4, k = 2, stride 7 and start 3 the index is 17 mod 16 = 1.
            if (c.n == 4 || c.n == 8)   // the usual counts keep the plain stride
                EXPECT_EQ ((c.stride * k + c.start) % N, i);
        }

        // The set reaches N only if no stratum comes up twice. Stride 7 kept as it is at 7 per
        // axis would visit just 7 of the 49 strata.
        EXPECT_EQ ((size_t) N, seen.size()) << c.n << " per axis, stride " << c.stride;
    }
}

TEST (VeltraBoxPhotographTest, EachSampleDrawsItsPairsFromItsPixelsOffsetsThroughItsStrata)
{
    // The strata worked out once per picture must give each sample the pairs drawn one by one.
    for (const int n : { 1, 3, 4, 8, 11 })
    {
        // Depends on n alone, so one result serves every pixel in the loop below.
        const auto strata = PhotoSteps::sampleStrata (n);
        const auto N = (std::uint32_t) (n * n);
        // Stride and start for the direct, glow, hemisphere and reflection pairs, in that order.
        // The lens pair has no row, as it takes the sample number itself as its stratum.
        const std::uint32_t strides[][2] = { { 7, 3 }, { 11, 5 }, { 13, 1 }, { 19, 9 } };

        for (const auto [x, y] : { std::pair (0, 0), std::pair (17, 5), std::pair (1199, 799) })
        {
            // Ten offsets per pixel, two for each of the five pairs: pair d reads r[2d] and r[2d +
            // 1].
            const auto pixel = PhotoSteps::pixelOffsets (x, y);

            for (std::uint32_t k = 0; k < N; ++k)
            {
                const auto sample = PhotoSteps::samplePairs (pixel, strata, (int) k);
                // The order must match d below, since d picks both the stride row and the offsets.
                const double* drawn[] = { sample.lens, sample.direct, sample.glow, sample.hemisphere, sample.reflection };

                for (int d = 0; d < 5; ++d)
                {
                    // Pair 0 is the lens, so the table is read at d - 1: pair 2, the glow, uses
                    // stride 11 and start 5. At 11 per axis that stride shares a factor with N =
                    // 121, so this also covers the moved strides.
                    const auto i = d == 0 ? k : PhotoSteps::strataIndex (k, N, strides[d - 1][0], strides[d - 1][1]);
                    double a, b;
                    SceneRandom::samplePair (i, N, pixel.r[2 * d], pixel.r[2 * d + 1], a, b);
                    // Compared exactly, not within a tolerance: the shortcut has to repeat the
                    // very same arithmetic, or pictures would change in their last bits.
                    ASSERT_EQ (a, drawn[d][0]) << n << " per axis, sample " << k << ", pair " << d;
                    ASSERT_EQ (b, drawn[d][1]) << n << " per axis, sample " << k << ", pair " << d;
                }

                // Its place in the pixel: column k mod n and row k / n of the n x n grid, at their centres.
                ASSERT_EQ ((((int) k % n) + 0.5) / n, sample.subX) << n << " per axis, sample " << k;
                // With n = 3, sample 5 sits in column 2 and row 1, so subX is 2.5 / 3 and subY is
                // 1.5 / 3. The integer division by n has to happen before the half is added.
                ASSERT_EQ ((((int) k / n) + 0.5) / n, sample.subY) << n << " per axis, sample " << k;
            }
        }
    }
}

TEST (VeltraBoxPhotographTest, WithoutApertureEverySampleStartsAtTheEye)
{
    auto scene = emptyScene();
    scene->eye = { 1, -40, 200 };
    scene->forward = { 0, 0, -1 };
    scene->right = { 1, 0, 0 };
    scene->up = { 0, -1, 0 };
    scene->imageWidth = scene->imageHeight = 16;
    // Must agree with the nine samples and the 3 passed to samplePairs below.
    scene->samplesPerAxis = 3;
    scene->focusDistance = 150;
    std::set<std::pair<double, double>> directions;

    // Aperture 0 is the case under test; 4 is the counter-check that the lens pair does move the
    // origin once there is an opening.
    for (const auto aperture : { 0.0, 4.0 })
    {
        scene->aperture = aperture;
        auto away = 0.0;

        for (int k = 0; k < 9; ++k)
        {
            Vector E, D;
            PhotoSteps::eyeRay (*scene, 5, 7, PhotoSteps::samplePairs (5, 7, k, 3), E, D);
            // Keeps the largest distance of any ray origin from the eye over the nine samples.
            away = std::max (away, (E - scene->eye).length());
            EXPECT_NEAR (1.0, D.length(), 1e-9);

            // The camera looks along -z, so x and y are enough to tell two unit directions apart.
            // Rays of the open aperture stay out, as their directions also depend on the lens
            // point.
            if (aperture == 0.0)
                directions.insert ({ D.x, D.y });
        }

        // Exact zero: without an aperture the origin has to be the eye itself, not a point very
        // near it.
        if (aperture == 0.0)
            EXPECT_EQ (0.0, away);
        else
            EXPECT_GT (away, 0.5);
    }

    // Nine distinct directions for the 3 x 3 grid. Fewer would mean that samples coincide and
    // smooth nothing.
    EXPECT_EQ (9u, directions.size()) << "only the sub-pixel positions differ";
}

TEST (VeltraBoxPhotographTest, RaysThatMeetNothingShowTheSkyBrighterTowardsTheTop)
{
    auto scene = emptyScene();
    scene->skyRadiance = { 0.2, 0.3, 0.4 };
    scene->eye = { 0, -50, 0 };
    // Up and towards the camera's side: past the table and the back wall.
    scene->forward = Vector { 0, -1, 1 }.normalisedOr ({});
    // The camera faces +z here, so its right is -x; in the tests that look along -z it is +x.
    // Swapping the sign would mirror the picture.
    scene->right = { -1, 0, 0 };
    scene->up = Vector { 0, -1, -1 }.normalisedOr ({});
    scene->tanHalfWidth = scene->tanHalfHeight = 0.3;
    scene->imageWidth = 4;
    scene->imageHeight = 8;
    scene->samplesPerAxis = 2;
    // Returns three floats per pixel in linear light, row by row from the top: 4 x 8 x 3 = 96
    // values.
    const auto light = photograph (*scene);
    ASSERT_EQ ((size_t) 4 * 8 * 3, light.size());

    // Channel c of pixel (x, y). For example (2, 5, 0) is element (5 x 4 + 2) x 3 = 66.
    auto at = [&] (int x, int y, int c) { return light[(size_t) (y * 4 + x) * 3 + (size_t) c]; };
    EXPECT_GT (at (1, 0, 2), at (1, 7, 2));
    // Green over red is 0.3 / 0.2 = 1.5 whatever the brightness at that height, so the fade may
    // scale the sky but not tint it.
    EXPECT_NEAR (at (0, 3, 1) / at (0, 3, 0), 1.5, 1e-5) << "the sky's own colour";

    for (int y = 0; y < 8; ++y)
    {
        // The fade stays between three quarters and the whole of the sky's radiance, here 0.15 to
        // 0.2 in red; the small slack covers float rounding.
        EXPECT_GE (at (2, y, 0), 0.75 * 0.2 - 1e-6);
        EXPECT_LE (at (2, y, 0), 0.2 + 1e-6);
    }
}

TEST (VeltraBoxPhotographTest, ADressingTriangleSeenFromBehindIsLitThroughItsTint)
{
    auto scene = emptyScene();
    scene->tableY = 100;
    scene->roomLight.centre = { 0, -20, 60 };   // in front of the triangle, which stands upright
    scene->roomLight.normal = { 0, 0, -1 };
    scene->roomLight.halfU = { 2, 0, 0 };
    scene->roomLight.halfV = { 0, 2, 0 };
    // The half vectors are 2 long each, so the lamp is a 4 x 4 square. The area is stored
    // separately and has to be kept in step with them.
    scene->roomLight.area = 16;
    scene->roomLight.radiance = { 3, 3, 3 };
    scene->skyRadiance = { 0.1, 0.1, 0.1 };
    const auto sample = fixedSample();
    const Vector colour { 0.8, 0.6, 0.4 };

    // The normal stays at +z and only the ray turns round: a ray travelling along +z, with the
    // normal, sees the triangle's back.
    auto shade = [&] (bool paper, bool fromBehind)
    {
        auto hit = hitAt (SceneHit::triangle, { 0, -20, 0 }, { 0, 0, 1 });
        hit.colour = colour;
        hit.paper = paper;
        return PhotoSteps::shadeMesh (*scene, hit, { 0, 0, fromBehind ? 1.0 : -1.0 }, sample);
    };

    const auto paperFront = shade (true, false), paperBack = shade (true, true), woodBack = shade (false, true);
    // Front - back of paper = (1 - 0.16) of the lamp's light through the front; wood passes its own tint.
    const auto lampLight = (paperFront - paperBack).x / (0.84 * colour.x);
    // With no lamp light both sides of the tint check would be zero and it would pass without
    // testing anything.
    ASSERT_GT (lampLight, 0.0);
    const Vector woodTint { 0.42, 0.33, 0.2 };
    // The sky's share is the same in both back views and cancels, which leaves colour x (wood tint
    // - paper tint) x lamp. In red that is 0.8 x (0.42 - 0.16) = 0.208 of the lamp's light.
    expectNear (colour.times (woodTint - Vector { 0.16, 0.16, 0.16 }) * lampLight, woodBack - paperBack, 1e-9, "tint");
    EXPECT_GT (paperBack.x, 0.0);
}

namespace
{
    /** A plain table lit by a lamp far off to the side and a dim sky, without reflections. */
    auto tableUnderALamp()
    {
        auto scene = emptyScene();
        scene->skyRadiance = { 0.2, 0.2, 0.2 };
        scene->tableTextureWidth = scene->tableTextureHeight = 1;
        // A single texel gives the table one colour at every point, so position cannot affect the
        // shade.
        scene->tableTexture = { 0.5f, 0.4f, 0.3f };
        scene->roomLight.centre = { 1000, -300, 0 };
        scene->roomLight.normal = Vector { -1, 1, 0 }.normalisedOr ({});
        scene->roomLight.halfU = { 0, 0, 5 };
        scene->roomLight.halfV = { 5, 5, 0 };
        scene->roomLight.area = 200;
        scene->roomLight.radiance = { 1, 1, 1 };
        // Without a mirrored part the shade is direct light, ambient light and glow, which lets
        // the tests below compare plain multiples.
        scene->tableReflection = 0.0;
        return scene;
    }
}

TEST (VeltraBoxPhotographTest, ATablePointHiddenFromTheGlowKeepsWhatTheShadowStrengthLeaves)
{
    auto scene = tableUnderALamp();
    scene->glowChosen = true;
    scene->ledColour = { 1, 0.8, 0.6 };
    scene->glowLight.centre = { 0, -30, 0 };
    scene->glowLight.normal = { 0, 1, 0 };
    scene->glowLight.axisU = { 1, 0, 0 };
    scene->glowLight.axisV = { 0, 0, 1 };
    scene->glowLight.sizeU = scene->glowLight.sizeV = 2;
    scene->glowLight.power = 50;
    scene->glowLight.reference = 1e-9;   // any blocked share counts whole: b = 1
    // Spans y -15 to -10, between the glow at y -30 and the table point at the origin. The lamp
    // still gets through: its ray climbs 0.3 per unit of x, so at the wall's end, x = 20, it is
    // only 6 above the table.
    scene->layers.push_back (wallLayer (-20, -15, 20, -10, -20, 20));
    const auto hit = hitAt (SceneHit::table, { 0, 0, 0 }, { 0, -1, 0 });

    // At strength 0 a blocked glow adds no light and takes none away, so this shade is the plain
    // direct and ambient light.
    scene->tableShadowStrength = 0.0;
    const auto open = PhotoSteps::shadeSurface (*scene, hit, Vector { 0, 1, -1 }.normalisedOr ({}), fixedSample());
    scene->tableShadowStrength = 0.9;
    const auto shaded = PhotoSteps::shadeSurface (*scene, hit, Vector { 0, 1, -1 }.normalisedOr ({}), fixedSample());

    ASSERT_GT (open.x, 0.0);
    // With b = 1 and strength 0.9 the factor is 1 - 0.9 x 1 = 0.1, applied to all the remaining
    // light.
    expectNear (open * 0.1, shaded, 1e-12, "10 % of direct and ambient, no glow");

    // The strength is still 0.9 here. Without the wall nothing is blocked, so it must have no
    // effect.
    scene->layers.clear();
    const auto lit = PhotoSteps::shadeSurface (*scene, hit, Vector { 0, 1, -1 }.normalisedOr ({}), fixedSample());
    EXPECT_GT (lit.x, open.x) << "unblocked, the glow adds light and nothing is taken";
}

TEST (VeltraBoxPhotographTest, AGlowTurnedAwayOrBehindThePointLeavesItsShadeExactlyAsWithoutTheGlow)
{
    auto scene = tableUnderALamp();
    scene->tableShadowStrength = 0.9;
    scene->ledColour = { 1, 0.8, 0.6 };
    scene->glowLight.axisU = { 1, 0, 0 };
    scene->glowLight.axisV = { 0, 0, 1 };
    scene->glowLight.sizeU = scene->glowLight.sizeV = 2;
    scene->glowLight.power = 50;
    scene->glowLight.reference = 1e-9;   // any blocked share would count whole

    // The table point at the origin faces up (-y); the mesh point beside it faces the same way.
    const auto table = hitAt (SceneHit::table, { 0, 0, 0 }, { 0, -1, 0 });
    // Sits 5 above the table, between it and the glow in the cases that place the glow at y -30.
    auto mesh = hitAt (SceneHit::triangle, { 0, -5, 0 }, { 0, -1, 0 });
    mesh.colour = { 0.8, 0.6, 0.4 };
    const auto view = Vector { 0, 1, -1 }.normalisedOr ({});

    struct Case { const char* what; Vector centre, normal; bool wall; bool lights; };
    // The first row is the control that shows this glow does reach the point. In the others the
    // light faces away, is seen edge on, or lies on the far side of the table's surface.
    const Case cases[] = {
        { "above, facing the table", { 0, -30, 0 }, { 0, 1, 0 }, false, true },
        { "above, turned away", { 0, -30, 0 }, { 0, -1, 0 }, false, false },
        { "above, turned away, behind a wall", { 0, -30, 0 }, { 0, -1, 0 }, true, false },
        { "above, side on", { 0, -30, 0 }, { 1, 0, 0 }, false, false },
        { "under the table, facing it", { 0, 30, 0 }, { 0, -1, 0 }, false, false },
        { "under the table, facing it, behind a wall", { 0, 30, 0 }, { 0, -1, 0 }, true, false },
    };

    for (const auto& c : cases)
    {
        scene->layers.clear();
        if (c.wall)
            scene->layers.push_back (wallLayer (-20, -15, 20, -10, -20, 20));

        // The dark shade is taken again for each case, because the wall can change the other light
        // at the point too. Only the glow switch differs between the two shades.
        scene->glowChosen = false;
        const auto darkTable = PhotoSteps::shadeSurface (*scene, table, view, fixedSample());
        scene->glowChosen = true;
        scene->glowLight.centre = c.centre;
        scene->glowLight.normal = c.normal;
        const auto glowTable = PhotoSteps::shadeSurface (*scene, table, view, fixedSample());

        if (c.lights)
        {
            EXPECT_GT (glowTable.x, darkTable.x) << c.what;
            continue;
        }

        // Exactly: no negative light and no shadow from a glow that cannot reach the point.
        EXPECT_EQ (darkTable.x, glowTable.x) << c.what;
        // One blocked share wrongly counted would show at once, as the tiny reference turns it
        // into a 90 % shadow.
        EXPECT_EQ (darkTable.y, glowTable.y) << c.what;
        EXPECT_EQ (darkTable.z, glowTable.z) << c.what;

        // Two rows get past this: the glow turned away without a wall, and the one seen side on.
        if (c.wall || c.centre.y > 0.0)
            continue;   // the mesh point's back would face the glow under the table

        scene->glowChosen = false;
        const auto darkMesh = PhotoSteps::shadeMesh (*scene, mesh, view, fixedSample());
        scene->glowChosen = true;
        const auto glowMesh = PhotoSteps::shadeMesh (*scene, mesh, view, fixedSample());
        EXPECT_EQ (darkMesh.x, glowMesh.x) << c.what << " (mesh)";
        EXPECT_EQ (darkMesh.z, glowMesh.z) << c.what << " (mesh)";
    }
}

// Two parallel sheets with the lamp beyond the upper one: the point on the lower sheet's face at z
// 1 looks towards the lamp at z 9, and the sheet at z 5 to 6 blocks it.
TEST (VeltraBoxPhotographTest, ShadowStrengthAboveOneDarkensABlockedLayerSampleToBlackAtTwo)
{
    auto scene = emptyScene();
    scene->skyRadiance = { 0.3, 0.3, 0.3 };
    scene->layers.push_back (sheetLayer (RenderTestScenes::rectangle (0, 0, 40, 40), 0, 1, 4));
    scene->layers.push_back (sheetLayer (RenderTestScenes::rectangle (0, 0, 40, 40), 5, 6, 4));
    scene->partsMinX = scene->partsMinY = 0;
    scene->partsMaxX = scene->partsMaxY = 40;
    scene->partsMaxZ = 10;
    scene->innerLightCount = 1;
    auto& lamp = scene->innerLights[0];
    lamp.centre = { 20, 20, 9 };
    lamp.normal = { 0, 0, -1 };
    lamp.halfU = { 1, 0, 0 };
    lamp.halfV = { 0, 1, 0 };
    lamp.area = 4;
    lamp.radiance = { 5, 5, 5 };
    // Keeps a pointer into the layer list, so it must be made after the last push_back; growing
    // the vector would leave it dangling.
    const auto hit = hitAt (SceneHit::layerFace, { 20, 20, 1 }, { 0, 0, 1 }, &scene->layers[0]);

    auto shade = [&] (double strength)
    {
        scene->shadowStrength = strength;
        return PhotoSteps::shadeSurface (*scene, hit, { 0, 0, -1 }, fixedSample());
    };

    // At strength 1 the lamp's light is fully removed and what remains is ambient. Anything beyond
    // 1 eats into that remainder as 2 - strength: half at 1.5, nothing at 2.
    const auto full = shade (1.0);
    ASSERT_GT (full.x, 0.0);
    expectNear (full * 0.5, shade (1.5), 1e-12, "halved");
    expectNear ({}, shade (2.0), 1e-12, "black");
}

TEST (VeltraBoxPhotographTest, ARasterWithoutSolidPixelsTintsItsLayersWithTheEdgeBase)
{
    Photographer scene;
    auto raster = std::make_shared<Raster>();
    raster->width = raster->height = 4;
    // Sixteen pixels that are all partly covered, none at the full 255, so there is no solid pixel
    // to take a tint from.
    raster->coverage.assign (16, 100);
    raster->colour.assign (48, 200);
    PreparedLayer layer;
    layer.raster = raster;
    // Both copies hold the same raster, so its one preparation has to serve two layers.
    scene.layers = { layer, layer };

    // The picture is refused for its missing size, yet the layers have been prepared by then,
    // which the checks below rely on.
    EXPECT_FALSE (traceBox (scene).isValid()) << "no picture size";
    EXPECT_TRUE (raster->prepared);

    for (const auto& l : scene.layers)
        expectNear ({ 0.012, 0.007, 0.004 }, l.tint, 1e-12, "tint");
}

TEST (VeltraBoxPhotographTest, TracingTwiceReusesTheDistanceMapsAndGivesTheSameBytesOnAnyThreadCount)
{
    auto scene = threeSheetBox (64, 1);
    ASSERT_NE (nullptr, scene);
    ASSERT_NE (nullptr, scene->boxScene);

    const auto first = trace (scene);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (64, std::max (first.getWidth(), first.getHeight()));
    EXPECT_TRUE (scene->boxScene->meshVisible || scene->boxScene->bvhNodes.empty());

    // Remembers where each map's data lies. Building a map anew would normally move it, so equal
    // addresses after the second trace show that it was kept.
    std::vector<const std::uint8_t*> maps;

    for (const auto& layer : scene->boxScene->layers)
        if (layer.raster != nullptr)
        {
            EXPECT_TRUE (layer.raster->prepared);
            maps.push_back (layer.raster->distanceMap.data());
        }

    const auto reference = rgbBytes (first);
    EXPECT_EQ (reference, rgbBytes (trace (scene)));

    // Steps along with the filter on raster, which has to be the same in both loops or the
    // addresses would be compared with the wrong layers.
    size_t i = 0;

    for (const auto& layer : scene->boxScene->layers)
        if (layer.raster != nullptr)
            EXPECT_EQ (maps[i++], layer.raster->distanceMap.data()) << "prepared once";

    for (const auto cap : { 1, 2, 4, 8 })
    {
        // Holds for the scope of one pass, so it must be created before the trace and outlive it.
        // Each pass builds a fresh box, so that preparing and baking run under the cap as well.
        RenderThreadCap limit (cap);
        EXPECT_EQ (reference, rgbBytes (trace (threeSheetBox (64, 1)))) << cap << " threads";
    }

    // The box is lit: the picture is not black and not flat.
    std::set<std::uint8_t> levels (reference.begin(), reference.end());
    // A black or evenly coloured picture would also be equal on every run; more than 20 byte
    // values rule that out.
    EXPECT_GT (levels.size(), 20u);
}
