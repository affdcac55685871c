/*
 * Checks which surface a ray meets first and whether a shadow ray is blocked, over flat layers,
 * the table, the backdrop and the triangle mesh. Most tests use one wall and one sheet at round
 * coordinates, so expected distances can be worked out by hand. castRay reports the nearest hit
 * with its point, normal and material, while layersOccluded only answers yes or no within a given
 * length; the two have to agree. Mesh tests must build the hierarchy after adding triangles and
 * then switch the mesh on.
 */
#include "render/BoxSceneTestKit.h"
#include "render/BoxTestScenes.h"

#include "render/VeltraAssemblyRender_Materials.h"

#include <limits>

using namespace BoxSceneTestKit;
using RenderTestScenes::rectangle;

namespace
{
    /** A box scene of one wall (x 0..10, y -20..-17, z 0..20) and one sheet (x 0..10, y -10..0, z 5..8) on the table. */
    std::unique_ptr<Photographer> wallAndSheet()
    {
        auto scene = emptyScene();
        scene->layers.push_back (wallLayer (0, -20, 10, -17, 0, 20));
        scene->layers.push_back (sheetLayer (rectangle (0, -10, 10, 10), 5, 8, 4));
        // Sets the distances for rays that pass the layers: from z 20 it is 70 to the backdrop,
        // from z 40 it is 90.
        scene->backdropZ = -50;
        return scene;
    }
}

TEST (VeltraBoxRayTest, ShadowRaysFromInsideAWallAreAlwaysBlocked)
{
    // The middle of the wall: x 5 of 0..10, y -18.5 of -20..-17, z 10 of 0..20.
    auto scene = wallAndSheet();
    const Vector inside { 5, -18.5, 10 };

    // The length of 1e-9 ends long before any face of the wall, so the answer has to come from the
    // start lying in solid material and not from crossing a surface.
    for (const auto& direction : { Vector { 1, 0, 0 }, Vector { 0, -1, 0 }, Vector { 0, 0, 1 }, Vector { 0.6, 0.8, 0 } })
        EXPECT_TRUE (layersOccluded (*scene, inside, direction, 1e-9));

    // Just outside, looking away, nothing is in the way.
    EXPECT_FALSE (layersOccluded (*scene, { 5, -25, 10 }, { 0, -1, 0 }, 100));
    // The sheet blocks a segment only as far as it reaches.
    EXPECT_TRUE (layersOccluded (*scene, { 5, -5, 20 }, { 0, 0, -1 }, 12.01));
    // The sheet's near face is at z 8, which is 12 below the start at z 20: a ray of 12.01 touches
    // it and one of 11.99 falls short.
    EXPECT_FALSE (layersOccluded (*scene, { 5, -5, 20 }, { 0, 0, -1 }, 11.99));
}

TEST (VeltraBoxRayTest, PropLayersAreTestedOnlyWhereTheirBoxLies)
{
    // Layer 1, the sheet, is the prop; its guard box is placed elsewhere or around it.
    struct Case
    {
        // The bounds run min x, y, z and then max x, y, z. Layers from firstPropLayer on count as
        // props, and -1 means there are none.
        const char* what;
        int firstPropLayer;
        double bounds[6];
        bool blocked;
    };

    // Comparisons with NaN come out false, so these bounds cannot describe a box that a ray
    // enters.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "no props: every layer, bounds never read", -1, { nan, nan, nan, nan, nan, nan }, true },
        { "the prop box around the sheet", 1, { -1, -11, 4, 11, 1, 9 }, true },
        { "the prop box elsewhere", 1, { 100, 100, 100, 101, 101, 101 }, false },
        { "every layer a prop, box around both", 0, { -1, -21, -1, 11, 1, 21 }, true },
    };

    for (const auto& c : cases)
    {
        auto scene = wallAndSheet();
        scene->firstPropLayer = c.firstPropLayer;
        std::copy (std::begin (c.bounds), std::end (c.bounds), scene->propBounds);

        // In the third row the ray does pass through the sheet, yet it must go unnoticed because
        // the prop box lies elsewhere. Whoever moves a prop therefore has to keep the bounds
        // around it, or its hits are lost.
        EXPECT_EQ (c.blocked, layersOccluded (*scene, { 5, -5, 20 }, { 0, 0, -1 }, 100)) << c.what;

        // The closest-hit search has to skip props by the same rule, or a surface would show in
        // the picture without casting a shadow. A skipped sheet lets the ray run on to the
        // backdrop.
        const auto hit = castRay (*scene, { 5, -5, 20 }, { 0, 0, -1 });
        EXPECT_EQ (c.blocked ? SceneHit::layerFace : SceneHit::backdrop, hit.kind) << c.what;
    }
}

TEST (VeltraBoxRayTest, ClosestHitsOverLayersPlanesAndTheMesh)
{
    auto scene = wallAndSheet();
    // A wood triangle standing in front of the sheet, facing the camera.
    scene->triangles.push_back (triangle ({ 20, -9, 30 }, { 30, -9, 30 }, { 20, -1, 30 }, { 0.6, 0.5, 0.4 }));
    // Needed after the last triangle is added, since the mesh is searched through this hierarchy.
    buildMeshHierarchy (*scene);

    // The expected t is plain distance along the unit direction. A miss is reported as 1e30, so
    // that any real hit is nearer.
    struct Case
    {
        const char* what;
        bool meshVisible;
        Vector origin, direction;
        int kind;
        double t;
        Vector normal;
    };

    const Case cases[] = {
        { "onto the sheet's near face", false, { 5, -5, 20 }, { 0, 0, -1 }, SceneHit::layerFace, 12, { 0, 0, 1 } },
        { "down onto the table", false, { 30, -10, 20 }, { 0, 1, 0 }, SceneHit::table, 10, { 0, -1, 0 } },
        { "back onto the wall of the room", false, { 30, -5, 20 }, { 0, 0, -1 }, SceneHit::backdrop, 70, { 0, 0, 1 } },
        { "up and away from the back wall", false, { 30, -5, 20 }, Vector { 0, -1, 1 }.normalisedOr ({}), SceneHit::nothing, 1e30, {} },
        { "up towards the camera", false, { 30, -5, 20 }, { 0, -1, 0 }, SceneHit::nothing, 1e30, {} },
        { "a hidden mesh is passed", false, { 22, -7, 40 }, { 0, 0, -1 }, SceneHit::backdrop, 90, { 0, 0, 1 } },
        { "a shown mesh is met", true, { 22, -7, 40 }, { 0, 0, -1 }, SceneHit::triangle, 10, { 0, 0, 1 } },
        { "the mesh only within the nearer layer", true, { 5, -5, 40 }, { 0, 0, -1 }, SceneHit::layerFace, 32, { 0, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        // Flips the switch on the same scene: the hierarchy stays built, and hiding the mesh must
        // be enough to let rays through.
        scene->meshVisible = c.meshVisible;
        const auto hit = castRay (*scene, c.origin, c.direction);
        ASSERT_EQ (c.kind, hit.kind) << c.what;
        EXPECT_NEAR (c.t, hit.t, 1e-9) << c.what;

        // After a miss the point and normal have no meaning, so just the missing layer is checked.
        if (c.kind == SceneHit::nothing)
        {
            EXPECT_EQ (nullptr, hit.layer);
            continue;
        }

        expectNear (c.normal, hit.normal, 1e-9, c.what);
        expectNear (c.origin + c.direction * c.t, hit.point, 1e-9, c.what);
        // The layer pointer is set for layer hits and stays null for the table, the backdrop and
        // the mesh, so it can tell them apart.
        EXPECT_EQ (c.kind == SceneHit::layerFace, hit.layer != nullptr) << c.what;
    }

    // A triangle hit carries its material: wood with its grain, not paper.
    scene->meshVisible = true;
    const auto onTriangle = castRay (*scene, { 22, -7, 40 }, { 0, 0, -1 });
    EXPECT_FALSE (onTriangle.paper);
    EXPECT_GT (onTriangle.colour.x, 0.0);
    // The hit at (22, -7) lies 2 of 10 along the first edge and 2 of 8 along the second, which
    // gives the weights 0.2 and 0.25.
    expectNear (meshTriangleColour (scene->triangles[0], 0.2, 0.25), onTriangle.colour, 1e-9, "the grain at the hit");
}

TEST (VeltraBoxRayTest, MeshNormalsBlendTheCornersAndFallBackWhenTheyCancel)
{
    auto scene = emptyScene();
    auto tri = triangle ({ 0, 0, 0 }, { 10, 0, 0 }, { 0, 10, 0 });
    tri.normals[0] = { 1, 0, 0 };
    tri.normals[1] = { 0, 1, 0 };
    tri.normals[2] = { 0, 0, 1 };
    scene->triangles.push_back (tri);
    // Its first two normals cancel and the third is zero, so along the whole middle line the blend
    // has no direction.
    auto opposed = triangle ({ 20, 0, 0 }, { 30, 0, 0 }, { 20, 10, 0 });
    opposed.normals[0] = { 1, 0, 0 };
    opposed.normals[1] = { -1, 0, 0 };
    opposed.normals[2] = { 0, 0, 0 };
    scene->triangles.push_back (opposed);
    buildMeshHierarchy (*scene);
    scene->meshVisible = true;

    // At the centroid the three normals weigh the same.
    const auto hit = castRay (*scene, { 10.0 / 3, 10.0 / 3, -5 }, { 0, 0, 1 });
    ASSERT_EQ (SceneHit::triangle, hit.kind);
    expectNear (Vector { 1, 1, 1 }.normalisedOr ({}), hit.normal, 1e-9, "blended normal");

    // Halfway between two opposite normals nothing is left: the fallback.
    const auto cancelled = castRay (*scene, { 25, 0.0, -5 }, { 0, 0, 1 });
    // At x 25 on the first edge the corners weigh 0.5, 0.5 and 0, and the sum is a zero vector.
    // Normalising it without a fallback would divide by zero.
    ASSERT_EQ (SceneHit::triangle, cancelled.kind);
    expectNear ({ 0, 0, 1 }, cancelled.normal, 1e-12, "fallback normal");
}

TEST (VeltraBoxRayTest, APreparedSceneHasBoxesOverItsDesignAndItsPropLayers)
{
    auto scene = BoxTestScenes::litScene();

    // Pieces with a thickness are laid on the table as extra layers, which gives the prepared box
    // a prop group next to its design group.
    for (int i = 0; i < 3; ++i)
        scene.leftovers.push_back (BoxTestScenes::leftover (rectangle (0, 0, 30 + 3 * i, 18), 3.0));

    const auto prepared = prepareBox (RenderTestScenes::threeSheetBox(), scene, 360, 1, false);
    ASSERT_NE (nullptr, prepared);
    const auto& box = *prepared->boxScene;
    // Both groups must hold at least one layer, or the checks of the two run tables would compare
    // empty ranges.
    ASSERT_GT (box.firstPropLayer, 0);
    ASSERT_LT (box.firstPropLayer, (int) box.layers.size());

    // Each table remembers the address of its first layer and how many it covers. If the layer
    // list grew or moved afterwards, the address would no longer match, so the tables have to be
    // made last.
    EXPECT_EQ (box.layers.data(), box.designRuns.madeFor);
    EXPECT_EQ ((size_t) box.firstPropLayer, box.designRuns.layerCount);
    EXPECT_EQ (box.layers.data() + box.firstPropLayer, box.propRuns.madeFor);
    EXPECT_EQ (box.layers.size() - (size_t) box.firstPropLayer, box.propRuns.layerCount);

    // A ray down the middle of the box meets a design layer through the boxes; one that
    // passes above the box and its props meets none.
    const Vector middle { 0.5 * (box.partsMinX + box.partsMaxX), 0.5 * (box.partsMinY + box.partsMaxY), box.partsMaxZ + 100 };
    // Starts 100 in front of the nearest part, so the whole depth of the box lies ahead of the
    // ray.
    EXPECT_EQ (SceneHit::layerFace, castRay (box, middle, { 0, 0, -1 }).kind);
    EXPECT_FALSE (layersOccluded (box, { middle.x, box.partsMinY - 1000, middle.z }, { 0, 0, -1 }, 1e6));
}
