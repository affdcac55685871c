/*
 * Tests the light bake of the box scene, from whole bakes down to single steps. The whole-bake
 * tests prepare a small scene, change its lights or panels, run bake() or bakeLightMap() and read
 * the panels' buffers, which hold three floats per texel, row by row. The step tests build a bare
 * panel, write known light into it and call one function, so the expected numbers can be worked
 * out by hand. The buffers change roles on the way: a gathering pass writes to gatheringWork and
 * is finished into bouncedLight, while normaliseLedLight adds up what all three hold in
 * directLight and leaves the other two at zero.
 */
#include "render/BoxBakeTestScenes.h"
#include "render/BoxTestScenes.h"
#include "render/BoxSceneTestKit.h"
#include "render/RenderThreadCap.h"

#include "render/VeltraAssemblyRender_Bake.h"
#include "render/VeltraAssemblyRender_LightSampling.h"
#include "render/VeltraAssemblyRender_Materials.h"

#include <map>
#include <mutex>

using namespace BoxSceneTestKit;
using BoxBakeTestScenes::smallBakeScene;

namespace
{
    // Copies the buffers in panel order, so that two results can be compared with == and no
    // tolerance. The copy outlives the next bake, which writes into the scene's own buffers.
    std::vector<std::vector<float>> allBuffers (const Photographer& scene)
    {
        std::vector<std::vector<float>> buffers;

        for (const auto& panel : scene.panels)
            for (const auto& buffer : panel.buffers)
                buffers.push_back (buffer);

        return buffers;
    }

    // Comparing two bakes does not replace this check: an infinity equals itself, so two equally
    // broken bakes would still match.
    bool allFinite (const Photographer& scene)
    {
        for (const auto& panel : scene.panels)
            for (const auto& buffer : panel.buffers)
                for (const auto v : buffer)
                    if (! std::isfinite (v))
                        return false;

        return true;
    }

    // The weights add up to 1, so a grey texel's luminance is its channel value. The normalisation
    // tests rely on this to read a mean directly.
    double luminance (const float* rgb)
    {
        return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    }

    /** Counts what every gathering row did, per pass and per kind of panel. */
    struct RayCounter
    {
        struct Count { long long texels = 0, samples = 0, rays = 0; };

        // Called by bakeLightMap with the tally of a gathered row. The row number is ignored, so
        // the rows of one pass and kind of panel add up in one entry.
        void rowGathered (int pass, int panel, int, const BakeRowTally& tally)
        {
            // Rows may be gathered on several threads. The lock has to cover the map lookup as
            // well as the sums, because operator[] inserts an entry the first time a key is seen.
            const std::lock_guard<std::mutex> lock (mutex);
            auto& c = counts[{ pass, panel == tablePanel }];
            c.texels += tally.texels;
            c.samples += tally.samples;
            c.rays += tally.rays;
        }

        // Has to be set before the bake starts. At -1 no panel index matches, and the table's rows
        // would be counted with the other panels.
        int tablePanel = -1;
        std::mutex mutex;
        std::map<std::pair<int, bool>, Count> counts;
    };

    /** A panel facing the given way with nothing around it but the sky. */
    std::unique_ptr<Photographer> skyOnly (Vector origin, Vector normal)
    {
        auto scene = emptyScene();
        // No back wall: its plane lies in front of every texel, so no ray meets it.
        scene->backdropZ = 1e9;
        // Three different channels, so that a swapped or repeated channel shows up in the expected
        // values.
        scene->skyRadiance = { 1.0, 0.5, 0.25 };
        scene->partsMinX = 0; scene->partsMaxX = 1; scene->partsMinY = -1; scene->partsMaxY = 0; scene->partsMaxZ = 1;
        scene->roomLight.radiance = {};
        // With one sample, a texel gathered in the last pass holds the light of a single ray,
        // which a test can work out again from the same random numbers.
        scene->bakeSamples = 1;
        // The first axis must not be parallel to the normal, or the cross product below would be
        // zero. For the normal (0, -1, 0) u is (1, 0, 0) and the second axis (0, 0, 1).
        const Vector u = std::abs (normal.y) > 0.5 ? Vector { 1, 0, 0 } : Vector { 0, 1, 0 };
        addLightPanel (*scene, origin, u, normal.cross (u), normal, 1.0, 4, 3);
        return scene;
    }
}

// The single-threaded bake is the reference. The same scene object is then baked again with other
// thread limits, so this also shows that nothing left over from an earlier bake changes the next
// one.
TEST (VeltraBoxBakeTest, BuffersAreTheSameAfterEveryBakeAndOnAnyNumberOfThreads)
{
    auto prepared = smallBakeScene (true);
    ASSERT_NE (nullptr, prepared);
    auto& scene = *prepared->boxScene;

    std::vector<std::vector<float>> first;
    {
        // The inner block ends the cap as soon as the reference is taken, so the limit it replaced
        // is back before the loop sets its own.
        const RenderThreadCap cap (1);
        scene.bake();
        first = allBuffers (scene);
    }

    ASSERT_TRUE (allFinite (scene));
    EXPECT_GT (scene.ledScale, 0.0);

    for (const auto threads : { 8, 2 })
    {
        // Spoil the buffers: the bake must not depend on what they held.
        for (auto& panel : scene.panels)
            for (auto& buffer : panel.buffers)
                std::fill (buffer.begin(), buffer.end(), 7.0f);

        const RenderThreadCap cap (threads);
        scene.bake();
        // Exact equality, not closeness: a texel's sum must not depend on which thread gathered it
        // or on the order in which the rows finished.
        EXPECT_TRUE (allBuffers (scene) == first) << threads << " threads";
    }
}

// The LED scale is chosen so that the mean luminance of the lit texels becomes 1.25 times the
// target. With the other sources black, that mean can be read from the baked direct light.
TEST (VeltraBoxBakeTest, TheMainLedsLightTheirTexelsToTheBrightnessTarget)
{
    for (const auto target : { 1.0, 0.37 })
    {
        auto prepared = smallBakeScene (true);
        auto& scene = *prepared->boxScene;
        scene.brightnessTarget = target;
        // Only the LEDs: no room, no inner light, no sky.
        scene.roomLight.radiance = {};
        scene.innerLights[0].radiance = {};
        scene.skyRadiance = {};
        scene.bake();

        // Needed before the loop, which divides by ledScale.
        ASSERT_GT (scene.ledScale, 0.0);
        double sum = 0, lit = 0;

        for (const auto& panel : scene.panels)
        {
            // The table is left out of the mean that the scale is measured on.
            if (panel.table)
                continue;

            for (size_t texel = 0; texel < panel.mask.size(); ++texel)
            {
                const auto y = luminance (panel.buffers[directLight].data() + texel * 3);

                // Dividing by the scale gives back the luminance before scaling, which is what the
                // bake holds against its 3e-8 threshold. Testing the scaled value would select
                // other texels, and the mean would miss the target.
                if (panel.mask[texel] != 0 && y / scene.ledScale > 3e-8)
                {
                    sum += y;
                    lit += 1;
                }
            }
        }

        // Also keeps the division below from being 0 / 0 if no texel was lit.
        ASSERT_GT (lit, 10.0);
        // The tolerance is relative, one millionth of the expected mean: for the target 0.37 that
        // mean is 0.4625.
        EXPECT_NEAR (1.25 * target, sum / lit, 1.25 * target * 1e-6);
    }
}

// Without LEDs there is nothing to measure, so the scale is exactly 0 and no glow light is chosen.
// What remains in the buffers comes from the other sources.
TEST (VeltraBoxBakeTest, ABoxWithoutWallsHasOnlyTheRoomsLightAndItsBounces)
{
    auto prepared = smallBakeScene (false);
    auto& scene = *prepared->boxScene;
    ASSERT_TRUE (scene.ledLights.empty());
    scene.bake();

    EXPECT_EQ (0.0, scene.ledScale);
    EXPECT_FALSE (scene.glowChosen);
    EXPECT_TRUE (allFinite (scene));

    double direct = 0, bounced = 0;

    // Sums over the panels, the table included, since single texels may well be dark. The size of
    // buffer 0 serves for both buffers, which have the same length within a panel.
    for (const auto& panel : scene.panels)
        for (size_t k = 0; k < panel.buffers[0].size(); ++k)
        {
            direct += panel.buffers[directLight][k];
            bounced += panel.buffers[bouncedLight][k];
        }

    EXPECT_GT (direct, 0.0);
    EXPECT_GT (bounced, 0.0);
}

// Early passes cast a third of bakeSamples per texel but at least 16, and the last pass casts
// bakeSamples unchanged. The table gets twice as many in either case.
TEST (VeltraBoxBakeTest, GatheringPassesCastTheirRayBudgetPerTexel)
{
    struct Case { int bakeSamples; int early, last; };
    // 48 / 3 is 16 and 51 / 3 is 17. For 10 the third would be 3, so the early passes are raised
    // to 16, while the last pass keeps its 10 and casts fewer than they do.
    const Case cases[] = { { 48, 16, 48 }, { 96, 32, 96 }, { 10, 16, 10 }, { 51, 17, 51 } };

    for (const auto& c : cases)
    {
        auto prepared = smallBakeScene (true, 6.0, 40.0);
        auto& scene = *prepared->boxScene;
        scene.bakeSamples = c.bakeSamples;
        // A new counter for each case, since its entries only ever grow.
        RayCounter counter;
        // A copy of the index is enough here, as the panels are not rearranged between this line
        // and the bake.
        counter.tablePanel = scene.tablePanel;
        bakeLightMap (scene, counter);

        for (int pass = 0; pass < 4; ++pass)
        {
            const auto perTexel = pass == 3 ? c.last : c.early;

            for (const auto table : { false, true })
            {
                // operator[] makes an entry of zeros if a pass never reported. The assertion on
                // texels catches that; without it 0 == 0 would pass.
                const auto& count = counter.counts[{ pass, table }];
                ASSERT_GT (count.texels, 0) << pass << " " << table;
                // With 48 samples, 100 table texels in pass 0 have to add up to 100 * 16 * 2 =
                // 3200 samples.
                EXPECT_EQ (count.texels * perTexel * (table ? 2 : 1), count.samples) << "pass " << pass << (table ? " table" : "");
                // A sample need not cast a ray, so rays may stay below samples, but more than half
                // of them have to.
                EXPECT_LE (count.rays, count.samples);
                EXPECT_GT (count.rays, count.samples / 2);
            }
        }
    }

    EXPECT_EQ (16, BakeSteps::gatheringRays (48, 0));
    EXPECT_EQ (48, BakeSteps::gatheringRays (48, 3));
}

TEST (VeltraBoxBakeTest, APanelWithoutMaterialKeepsEmptyBuffers)
{
    auto prepared = smallBakeScene (true);
    auto& scene = *prepared->boxScene;
    const auto& sheet = scene.layers[1];
    // A reference, not a copy, so that clearing the mask reaches the scene that is baked.
    auto& empty = scene.panels[(size_t) sheet.panels[0]];
    std::fill (empty.mask.begin(), empty.mask.end(), 0);
    // With no texel on the material, dilation has nothing to spread from, so the buffers have to
    // stay at exactly 0.
    scene.bake();

    for (const auto& buffer : empty.buffers)
        EXPECT_TRUE (std::all_of (buffer.begin(), buffer.end(), [] (float v) { return v == 0.0f; }));

    // Its neighbour face still has light.
    const auto& other = scene.panels[(size_t) sheet.panels[1]].buffers[directLight];
    EXPECT_TRUE (std::any_of (other.begin(), other.end(), [] (float v) { return v > 0.0f; }));
}

// Bakes one scene three times, each with another list of candidates, and compares the table's
// direct light between the bakes.
TEST (VeltraBoxBakeTest, TheGlowLightIsOneTheTableInFrontCanSee)
{
    const auto hidden = [] { auto light = BoxBakeTestScenes::stripUnderTop (15, -5, 10, false); light.centre.y = 5; return light; }();

    auto prepared = smallBakeScene (true);
    auto& scene = *prepared->boxScene;
    // Copied, because the list it comes from is replaced next.
    const auto visible = scene.glowCandidates[0];

    // Hidden behind the back panel from every table point: never chosen.
    scene.glowCandidates = { hidden };
    scene.bake();
    EXPECT_FALSE (scene.glowChosen);
    // Also a copy: the following bakes overwrite this buffer, and both later comparisons need it.
    const auto unlitTable = scene.panels[(size_t) scene.tablePanel].buffers[directLight];

    scene.glowCandidates.clear();
    scene.bake();
    // A bake with no candidates at all gives the same table, so the hidden candidate added
    // nothing, not even a little.
    EXPECT_TRUE (scene.panels[(size_t) scene.tablePanel].buffers[directLight] == unlitTable) << "no glow on the table";

    // The hidden light comes first, so simply taking the first candidate would fail.
    scene.glowCandidates = { hidden, visible };
    scene.bake();
    ASSERT_TRUE (scene.glowChosen);
    expectNear (visible.centre, scene.glowLight.centre, 0, "the visible candidate");

    // The glow lights the table in front of the box.
    const auto& lit = scene.panels[(size_t) scene.tablePanel].buffers[directLight];
    double gained = 0;

    for (size_t k = 0; k < lit.size(); ++k)
        gained += lit[k] - unlitTable[k];

    // The sum over all texels and channels is compared, so the test does not depend on where on
    // the table the glow falls.
    EXPECT_GT (gained, 0.0);
}

// y grows downwards, so a panel facing up has the normal (0, -1, 0). Each texel casts one ray into
// a bare sky, and the test repeats the ray's random numbers to predict its brightness.
TEST (VeltraBoxBakeTest, SkyRaysAreBrighterTheHigherTheyPoint)
{
    struct Case { const char* what; Vector origin, normal; bool upwards; };
    const Case cases[] = {
        { "facing up, above the table", { 0, -50, 0 }, { 0, -1, 0 }, true },
        { "facing down, below the table", { 0, 50, 0 }, { 0, 1, 0 }, false },
    };

    for (const auto& c : cases)
    {
        auto scene = skyOnly (c.origin, c.normal);
        const auto& panel = scene->panels[0];
        // gatherRow is called directly here, so the panels are cleared by hand first.
        BakeSteps::clearPanels (*scene);

        for (int row = 0; row < panel.rows; ++row)
        {
            BakeRowTally tally;
            // Pass 3 is used because the last pass takes bakeSamples as it is. An early pass would
            // raise the single sample to 16, and the texel would hold a mean of many rays.
            BakeSteps::gatherRow (*scene, 3, 0, row, tally);
            EXPECT_EQ (panel.columns, tally.rays) << c.what;
        }

        for (int j = 0; j < panel.rows; ++j)
            for (int i = 0; i < panel.columns; ++i)
            {
                double r[4];
                // The seed must be made from the same panel, column and row as in the gathering,
                // and the offsets drawn for the same pass, or r[0] would belong to another ray.
                SceneRandom::gatheringOffsets (SceneRandom::texelSeed (0, i, j), 3, r);
                // One ray per texel: its height above the horizon is sqrt (1 - r0).
                const auto factor = c.upwards ? 0.75 + 0.25 * std::sqrt (1.0 - r[0]) : 0.75;
                const auto* got = panel.buffers[gatheringWork].data() + ((size_t) j * (size_t) panel.columns + (size_t) i) * 3;
                EXPECT_NEAR (1.0 * factor, got[0], 1e-6) << c.what;
                EXPECT_NEAR (0.5 * factor, got[1], 1e-6) << c.what;
                EXPECT_NEAR (0.25 * factor, got[2], 1e-6) << c.what;
            }
    }
}

// Each round gives an empty texel the mean of its filled neighbours, diagonal ones included. So
// light moves one column per round, and column 7 is out of reach after six.
TEST (VeltraBoxBakeTest, DilationFillsSixTexelsOutwardsFromTheMask)
{
    auto scene = emptyScene();
    addLightPanel (*scene, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 1.0, 10, 2);
    auto& panel = scene->panels[0];
    std::fill (panel.mask.begin(), panel.mask.end(), 0);
    // The panel is 10 texels wide, so indices 0 and 10 are the first texels of its two rows.
    panel.mask[0] = panel.mask[10] = 1;
    auto& buffer = panel.buffers[0];
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    buffer[0] = 2.0f;   // texel (0, 0), red
    buffer[30] = 4.0f;  // texel (0, 1), red

    dilatePanel (panel, buffer);

    // Column 1 sees both seeds: 3; further columns the mean of what the round before filled.
    for (int i = 1; i <= 6; ++i)
        EXPECT_FLOAT_EQ (3.0f, buffer[(size_t) i * 3]) << i;

    EXPECT_EQ (0.0f, buffer[7 * 3]) << "past six rounds nothing is filled";
    EXPECT_EQ (2.0f, buffer[0]) << "texels on the mask keep their light";

    // Nothing valid: nothing changes.
    std::fill (panel.mask.begin(), panel.mask.end(), 0);
    // The buffer still holds the light filled in above, so an unwanted change would show, which it
    // might not in a buffer of zeros.
    const auto before = buffer;
    dilatePanel (panel, buffer);
    EXPECT_TRUE (before == buffer);
}

// The panel has 6 x 4 texels of size 2 with its corner at (10, 20). A texel's centre lies half a
// cell in, so a point's column is (x - 10) / 2 - 0.5, held within 0 to 5, and its row is found
// alike.
TEST (VeltraBoxBakeTest, LookupsBlendTexelCentresAndHoldAtTheEdges)
{
    auto scene = emptyScene();
    addLightPanel (*scene, { 10, 20, 5 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 2.0, 12, 8);
    auto& panel = scene->panels[0];
    auto& buffer = panel.buffers[0];

    // The values rise evenly along both axes, so blending between centres gives 10 * row + column
    // for fractions too: x = 15.5 is column 2.25, and at row 0 the lookup reads 2.25.
    for (int j = 0; j < panel.rows; ++j)
        for (int i = 0; i < panel.columns; ++i)
            buffer[((size_t) j * (size_t) panel.columns + (size_t) i) * 3] = (float) (10 * j + i);

    struct Case { double x, y, expected; };
    const Case cases[] = {
        { 11, 21, 0 },          // texel (0, 0)'s centre
        { 15, 23, 12 },         // texel (2, 1)'s centre
        { 16, 23, 12.5 },       // halfway to (3, 1)
        { 15, 24, 17 },         // halfway to (2, 2)
        { 0, 0, 0 },            // before the grid: held at (0, 0)
        { 100, 100, 35 },       // past it: held at the last texel (5, 3)
        { 15.5, 21, 2.25 },
    };

    // A second buffer, read at the same spot, as a hit reads the direct and the bounced light.
    auto& second = panel.buffers[1];

    // Falls where the first buffer rises, so reading the wrong buffer at a shared spot cannot give
    // the right value.
    for (size_t k = 0; k < second.size(); ++k)
        second[k] = (float) (1000 - 7 * (int) k);

    for (const auto& c : cases)
    {
        const Vector point { c.x, c.y, 5 };
        EXPECT_NEAR (c.expected, panelLookup (panel, buffer, point).x, 1e-12) << c.x << ", " << c.y;

        // The spot depends on the panel and the point, not on a buffer, so one spot serves several
        // lookups.
        const auto spot = panelSpot (panel, point);

        for (const auto* b : { &buffer, &second })
        {
            const auto once = panelLookup (panel, *b, spot), own = panelLookup (panel, *b, point);
            // Compared exactly: looking up by spot has to be the same arithmetic as looking up by
            // point, only split in two.
            EXPECT_TRUE (once.x == own.x && once.y == own.y && once.z == own.z) << c.x << ", " << c.y;
        }
    }

    // A buffer too short for the grid reads as black, at a spot as at a point.
    const std::vector<float> shortBuffer (5, 1.0f);
    // The grid needs 6 * 4 * 3 = 72 floats and this buffer has 5. The size has to be checked
    // before reading, on the spot path as well.
    EXPECT_EQ (0.0, panelLookup (panel, shortBuffer, panelSpot (panel, { 15, 23, 5 })).x);
}

// Panel slots 0 and 1 belong to a layer's faces towards +z and -z. On a wall with an edge, slots 2
// and 3 are its outer and inner side. The hit's normal tells them apart, and -1 means that no
// panel covers the surface.
TEST (VeltraBoxBakeTest, HitsFindThePanelOfTheirFace)
{
    auto prepared = smallBakeScene (true);
    const auto& scene = *prepared->boxScene;
    const auto& sheet = scene.layers[1];
    const auto& topWall = scene.layers[3];
    const auto& leftWall = scene.layers[5];
    // The expected slots below hold only if these layers really are walls along x and along y, so
    // a changed scene fails here first.
    ASSERT_TRUE (topWall.hasEdge && topWall.edgeAlongX);
    ASSERT_TRUE (leftWall.hasEdge && ! leftWall.edgeAlongX);

    // Kind 0 is a layer, 1 the table and 2 the room's back wall. The last two have no layer, so
    // the pointer is null for them.
    auto hitOn = [] (const PreparedLayer* layer, int kind, Vector point, Vector normal)
    {
        SceneHit hit;
        hit.kind = kind;
        hit.layer = layer;
        hit.point = point;
        hit.normal = normal;
        hit.t = 1;
        return hit;
    };

    const auto& table = scene.panels[(size_t) scene.tablePanel];
    // The far edge itself still belongs to the table's panel; one unit further there is none.
    const auto tableFar = table.origin.z + table.rows * table.cell;

    struct Case { const char* what; SceneHit hit; int panel; };
    const Case cases[] = {
        { "sheet, near face", hitOn (&sheet, 0, { 2, 2, 23 }, { 0, 0, 1 }), sheet.panels[0] },
        { "sheet, far face", hitOn (&sheet, 0, { 2, 2, 20 }, { 0, 0, -1 }), sheet.panels[1] },
        { "sheet, cut edge", hitOn (&sheet, 0, { 8, 10, 21 }, { -1, 0, 0 }), -1 },
        { "top wall, its upper face", hitOn (&topWall, 0, { 5, -3, 10 }, { 0, -1, 0 }), topWall.panels[2] },
        { "top wall, inside the box", hitOn (&topWall, 0, { 5, 0, 10 }, { 0, 1, 0 }), topWall.panels[3] },
        { "top wall, its end", hitOn (&topWall, 0, { 0, -1, 10 }, { -1, 0, 0 }), -1 },
        { "left wall, outside", hitOn (&leftWall, 0, { -3, 5, 10 }, { -1, 0, 0 }), leftWall.panels[2] },
        { "left wall, inside", hitOn (&leftWall, 0, { 0, 5, 10 }, { 1, 0, 0 }), leftWall.panels[3] },
        { "table in front", hitOn (nullptr, 1, { 15, 20, 60 }, { 0, -1, 0 }), scene.tablePanel },
        { "table past the panel", hitOn (nullptr, 1, { 15, 20, tableFar + 1 }, { 0, -1, 0 }), -1 },
        { "table on the panel's far edge", hitOn (nullptr, 1, { 15, 20, tableFar }, { 0, -1, 0 }), scene.tablePanel },
        { "back wall of the room", hitOn (nullptr, 2, { 15, 5, -130 }, { 0, 0, 1 }), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.panel, panelOfHit (scene, c.hit)) << c.what;
}

// Light leaving a hit is the light arriving there times the surface's albedo. Where that arriving
// light comes from depends on the hit: a panel's buffers, the mean of two panels, or a light
// sampled on the spot.
TEST (VeltraBoxBakeTest, HitRadianceReadsPanelsOrLightsWhatHasNone)
{
    auto prepared = smallBakeScene (true);
    auto& scene = *prepared->boxScene;
    // Has to come before the lookups: in an unbaked scene both sides could be black and agree
    // without proving anything.
    scene.bake();

    SceneHit onSheet;
    onSheet.kind = SceneHit::layerFace;
    onSheet.layer = &scene.layers[0];
    onSheet.point = { 15, 10, 3 };
    onSheet.normal = { 0, 0, 1 };
    const auto& panel = scene.panels[(size_t) scene.layers[0].panels[0]];
    // The baked light is split over two buffers, and a hit needs their sum.
    const auto baked = panelLookup (panel, panel.buffers[directLight], onSheet.point)
                     + panelLookup (panel, panel.buffers[bouncedLight], onSheet.point);
    expectNear (baked.times (surfaceAlbedo (scene, onSheet)), hitRadiance (scene, onSheet), 1e-12, "a panel's light");

    SceneHit backWall;
    backWall.kind = SceneHit::backdrop;
    backWall.point = { 15, -10, scene.backdropZ };
    backWall.normal = { 0, 0, 1 };
    // No panel covers the back wall, so it is lit directly: shadows off, and 0.5, 0.5 for the
    // centre of the lamp.
    const auto lamp = sampleInnerLight (scene, backWall.point, backWall.normal, false, nullptr, 0.5, 0.5);
    expectNear ((scene.skyRadiance + lamp).times (surfaceAlbedo (scene, backWall)), hitRadiance (scene, backWall), 1e-12,
                "sky and the lamp's centre");

    // A cut edge: the mean of its layer's two faces.
    SceneHit edge;
    edge.kind = SceneHit::layerFace;
    edge.layer = &scene.layers[1];
    edge.point = { 8.0, 10, 21.5 };
    edge.normal = { 1, 0, 0 };
    Vector mean;

    // Each face counts half, with direct and bounced light together, both read at the edge's own
    // point.
    for (const auto slot : { 0, 1 })
    {
        const auto& face = scene.panels[(size_t) edge.layer->panels[slot]];
        mean += (panelLookup (face, face.buffers[directLight], edge.point) + panelLookup (face, face.buffers[bouncedLight], edge.point)) * 0.5;
    }

    expectNear (mean.times (surfaceAlbedo (scene, edge)), hitRadiance (scene, edge), 1e-12, "cut edge");
}

TEST (VeltraBoxBakeTest, AFullyPreparedSceneBakesToFiniteLightTheSameOnEveryRun)
{
    // The preparation's own lights, room, workbench dressing and an offcut lying on the table.
    auto options = BoxTestScenes::litScene();
    options.backdrop = 1;
    options.seed = 3;
    options.leftovers.push_back (BoxTestScenes::leftover (RenderTestScenes::rectangle (0, 0, 25, 12), 3.0));
    const auto parts = BoxTestScenes::box (40, 30, 2);

    std::vector<std::vector<float>> first;

    for (const auto threads : { 1, 4 })
    {
        // Prepared anew in each round from the same parts and options, so the comparison covers
        // the preparation as well as the bake.
        auto prepared = prepareBox (parts, options, 300, 2, true);
        ASSERT_NE (nullptr, prepared);
        auto& scene = *prepared->boxScene;
        ASSERT_FALSE (scene.ledLights.empty());
        BoxBakeTestScenes::coarsenPanels (scene, 4.0, 20.0);
        prepareRasters (distinctRasters (scene.layers));

        // Set by hand after the rasters are prepared: a layer takes the mean colour of its raster,
        // or a fixed brown if it has none.
        for (auto& layer : scene.layers)
            layer.tint = layer.raster != nullptr ? layer.raster->meanColour : Vector { 0.5, 0.4, 0.3 };

        const RenderThreadCap cap (threads);
        scene.bake();

        EXPECT_TRUE (allFinite (scene));
        EXPECT_GT (scene.ledScale, 0.0);
        EXPECT_TRUE (scene.glowChosen);

        // Has to be asserted before the index is used: a negative value cast to size_t would reach
        // far past the end of the layers.
        ASSERT_GE (scene.firstPropLayer, 0) << "the offcut found a place";
        {
            const auto& offcut = scene.panels[(size_t) scene.layers[(size_t) scene.firstPropLayer].panels[0]];
            const auto& light = offcut.buffers[directLight];
            EXPECT_TRUE (std::any_of (light.begin(), light.end(), [] (float v) { return v > 0.0f; })) << "the offcut is lit";
        }

        // The single-threaded round comes first and leaves the reference that the round with four
        // threads is held against.
        if (threads == 1)
            first = allBuffers (scene);
        else
            EXPECT_TRUE (allBuffers (scene) == first);
    }
}

// Early passes gather the texels with even column and row, plus those that could not be filled
// from them. The last pass gathers that same set and whatever the camera sees. An empty shown list
// counts as everything seen.
TEST (VeltraBoxBakeTest, EarlyPassesGatherEveryOtherTexelAndTheLoneOnes)
{
    struct Case { const char* what; std::vector<int> offMaterial; int pass; int gathered; std::vector<std::uint8_t> shown = {}; };
    // A panel of 5 x 3 texels; the coarse grid is (0, 0), (2, 0), (4, 0), (0, 2), (2, 2), (4, 2).
    const std::vector<std::uint8_t> middleRowShown { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 };
    // With the hole, (4, 0) and (4, 2) are left of the coarse grid. (1, 0), (0, 1), (1, 1), (2, 1)
    // and (1, 2) have lost all their coarse neighbours, while (3, 1) can still be filled from
    // column 4. The middle row has no coarse texel, so showing it adds all its five.
    const Case cases[] = {
        { "the last pass gathers every texel", {}, 3, 15 },
        { "early passes gather the coarse grid", {}, 0, 6 },
        { "the second early pass alike", {}, 2, 6 },
        // Around a hole over (0, 0) ... (2, 2) five texels keep no coarse neighbour: they are gathered themselves.
        { "texels with no coarse neighbour on the material", { 0, 2, 10, 12 }, 1, 2 + 5 },
        { "the last pass, where the camera sees nothing, the coarse grid", {}, 3, 6, std::vector<std::uint8_t> (15, 0) },
        { "the last pass, the coarse grid and what the camera sees", {}, 3, 6 + 5, middleRowShown },
        { "an early pass whatever the camera sees", {}, 1, 6, middleRowShown },
    };

    for (const auto& c : cases)
    {
        auto scene = skyOnly ({ 0, -50, 0 }, { 0, -1, 0 });
        // The panel from skyOnly is replaced, so the 5 x 3 panel gets index 0, which gatherRow is
        // given below.
        scene->panels.clear();
        addLightPanel (*scene, { 0, -50, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 }, 1.0, 5, 3);
        auto& panel = scene->panels[0];

        for (const auto texel : c.offMaterial)
            panel.mask[(size_t) texel] = 0;

        panel.shown = c.shown;
        BakeSteps::clearPanels (*scene);
        auto gathered = 0;

        for (int row = 0; row < panel.rows; ++row)
        {
            BakeRowTally tally;
            BakeSteps::gatherRow (*scene, c.pass, 0, row, tally);
            gathered += tally.texels;
        }

        EXPECT_EQ (c.gathered, gathered) << c.what;
    }
}

namespace
{
    /** One 3 x 3 panel whose texel (2, 2) lies off the material, with light in its working buffer there that must not leak in. */
    std::unique_ptr<Photographer> panelWithACornerOff()
    {
        auto scene = emptyScene();
        addLightPanel (*scene, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 1.0, 3, 3);
        auto& panel = scene->panels[0];
        panel.mask[8] = 0;
        // Large enough to be noticed: if it leaked into the centre's fill, the mean of 4, 8, 12
        // and 100 would be 31 instead of 8.
        panel.buffers[gatheringWork][8 * 3] = 100.0f;
        return scene;
    }
}

// An early pass fills a texel with the mean of the coarse texels next to it that lie on the
// material. It does not smooth, so the coarse texels keep their exact values.
TEST (VeltraBoxBakeTest, EarlyPassesFillBetweenTheCoarseTexelsOnTheMaterial)
{
    auto scene = panelWithACornerOff();
    auto& panel = scene->panels[0];
    auto& work = panel.buffers[gatheringWork];
    work[0 * 3] = 4.0f;                                     // the coarse texels (0, 0), (2, 0), (0, 2)
    work[2 * 3] = 8.0f;
    work[6 * 3] = 12.0f;
    work[4 * 3] = 16.0f;                                    // not gathered: overwritten

    BakeSteps::finishGatheringPass (*scene, 2);
    const auto& light = panel.buffers[bouncedLight];
    auto red = [&] (int i, int j) { return light[(size_t) (j * 3 + i) * 3]; };

    EXPECT_EQ (4.0f, red (0, 0));
    EXPECT_EQ (8.0f, red (2, 0));
    EXPECT_FLOAT_EQ (8.0f, red (1, 1));                     // its three coarse neighbours on the material
    // Between two coarse texels in a row: (4 + 8) / 2. The texel below the first one lies between
    // 4 and 12 and gets 8.
    EXPECT_FLOAT_EQ (6.0f, red (1, 0));
    EXPECT_FLOAT_EQ (8.0f, red (0, 1));
    EXPECT_FLOAT_EQ (8.0f, red (2, 1));                     // (2, 2) is off the material
    EXPECT_FLOAT_EQ (12.0f, red (1, 2));
    // Off the material: dilated from its neighbours after the fill.
    EXPECT_FLOAT_EQ ((8.0f + 8.0f + 12.0f) / 3, red (2, 2));
}

// The weight is 4 for the texel itself, 2 for a neighbour along an edge and 1 for one at a corner.
// The sum is divided by the weights found on the mask, so a border or a hole does not darken its
// surroundings.
TEST (VeltraBoxBakeTest, TheLastPassSmoothsOverTheMaskWithWeightsFourTwoAndOne)
{
    auto scene = panelWithACornerOff();
    auto& panel = scene->panels[0];
    panel.buffers[gatheringWork][4 * 3] = 16.0f;            // the centre

    BakeSteps::finishGatheringPass (*scene, 3);
    const auto& light = panel.buffers[bouncedLight];
    auto red = [&] (int i, int j) { return light[(size_t) (j * 3 + i) * 3]; };

    EXPECT_FLOAT_EQ (16.0f * 4 / 15, red (1, 1));           // its own weight 4 of the 15 left
    // On the top row, weights 4 + 2 + 2 + 2 + 1 + 1 = 12 are left. The share is taken of the
    // gathered 16, not of the smoothed centre, so the smoothing must not read its own results.
    EXPECT_FLOAT_EQ (16.0f * 2 / 12, red (1, 0));           // an edge neighbour of the centre
    EXPECT_FLOAT_EQ (16.0f / 9, red (0, 0));                // a corner neighbour
    EXPECT_FLOAT_EQ (16.0f * 2 / 10, red (2, 1));           // beside the texel off the material
    // Off the material: refilled from its smoothed neighbours.
    EXPECT_FLOAT_EQ ((red (1, 1) + red (2, 1) + red (1, 2)) / 3, red (2, 2));
}

// In the last pass too, a texel that was not gathered is filled from the coarse grid before the
// smoothing, whatever its working buffer holds.
TEST (VeltraBoxBakeTest, TheLastPassFillsTexelsTheCameraCannotSeeFromTheCoarseGrid)
{
    // Seen, the centre becomes (400 + 80 + 40) / 16 = 32.5. Unseen, it is first set to the mean of
    // 4, 8, 12 and 16, which is 10, and the smoothing gives (40 + 80 + 40) / 16, again 10.
    struct Case { const char* what; std::vector<std::uint8_t> shown; float centre; };
    // The coarse texels hold 4 + 2i + 4j; the centre's own gathering left 100 in it.
    const Case cases[] = {
        { "seen: the centre keeps what it gathered, smoothed", {}, (4 * 100.0f + 2 * (6 + 8 + 12 + 14) + (4 + 8 + 12 + 16)) / 16 },
        { "unseen: the centre is filled, and the smoothing keeps the even slope", std::vector<std::uint8_t> (9, 0), 10.0f },
    };

    for (const auto& c : cases)
    {
        auto scene = emptyScene();
        addLightPanel (*scene, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 1.0, 3, 3);
        auto& panel = scene->panels[0];
        panel.shown = c.shown;
        auto& work = panel.buffers[gatheringWork];

        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                work[(size_t) (j * 3 + i) * 3] = 4.0f + 2.0f * (float) i + 4.0f * (float) j;

        // Written after the loop, which would otherwise put the even slope's 10 there and hide
        // whether the fill took place.
        work[4 * 3] = 100.0f;
        BakeSteps::finishGatheringPass (*scene, 3);
        EXPECT_FLOAT_EQ (c.centre, panel.buffers[bouncedLight][4 * 3]) << c.what;
    }
}

// When this step runs, directLight holds the main LEDs, bouncedLight the other LEDs and
// gatheringWork the ambient light. One scale, measured on the main LEDs, applies to both kinds of
// LED; ambient light is added unscaled.
TEST (VeltraBoxBakeTest, LedsTooDarkToMeasureAreSwitchedOffWithTheOtherLeds)
{
    struct Case { float mainLight; double expectedScale; float expectedFirst; };
    // One texel with main LED light, other LEDs' light (0.5) and ambient light (0.25); three dark ones.
    const Case cases[] = {
        { 2e-8f, 0.0, 0.25f },                              // below 3e-8: nothing measured
        { 1.0f, 1.25 * 2.0, (1.0f + 0.5f) * 2.5f + 0.25f }, // the one lit texel's mean becomes 1.25 x 2
    };

    for (const auto& c : cases)
    {
        auto scene = emptyScene();
        scene->brightnessTarget = 2.0;
        addLightPanel (*scene, {}, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 1.0, 2, 2);
        auto& panel = scene->panels[0];

        // Equal channels make the luminance equal to the value written. The three texels left dark
        // must not count: with them the mean would be 0.25 and the scale 10 instead of 2.5.
        for (int channel = 0; channel < 3; ++channel)
        {
            panel.buffers[directLight][(size_t) channel] = c.mainLight;
            panel.buffers[bouncedLight][(size_t) channel] = 0.5f;
            panel.buffers[gatheringWork][(size_t) channel] = 0.25f;
        }

        BakeSteps::normaliseLedLight (*scene);
        EXPECT_NEAR (c.expectedScale, scene->ledScale, 1e-6);
        // In the lit case (1 + 0.5) * 2.5 + 0.25 = 4. In the dark case the scale 0 also removes
        // the other LEDs' 0.5, leaving the ambient 0.25.
        EXPECT_FLOAT_EQ (c.expectedFirst, panel.buffers[directLight][0]);
        EXPECT_EQ (0.0f, panel.buffers[bouncedLight][0]);
        EXPECT_EQ (0.0f, panel.buffers[gatheringWork][0]);
    }
}
