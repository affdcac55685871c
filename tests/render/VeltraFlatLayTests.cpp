/*
 * Follows a set of flat pieces from their outlines to a finished photograph: preparePieces
 * arranges them and builds the flat-lay scene, and trace turns that scene into an image. The first
 * tests look at the arrangement inside the prepared scene, the next mostly call the colour and
 * relief functions with points made by hand, and the later ones shoot single rays or render whole
 * pictures. The last group holds fast versions of small calculations to the plain formulas, bit
 * for bit, so that a shortcut cannot alter a picture.
 */
#include "RenderTestScenes.h"
#include "RenderThreadCap.h"
#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_FlatLay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace VeltraAssemblyRender;
using RenderTestScenes::rectangle;

namespace
{
    // The outline starts at (10, 20) and not at the origin, so a result that kept the piece's own
    // offset would miss the expected positions.
    VeltraShapeFill piece (double w, double h, juce::Colour colour = juce::Colour (0xffd9b98c))
    {
        VeltraShapeFill shape;
        shape.outline = rectangle (10.0, 20.0, w, h);
        shape.fill = juce::FillType (colour);
        return shape;
    }

    VeltraPieceSet setOf (std::initializer_list<juce::Point<double>> sizes, int tableStyle = 0)
    {
        VeltraPieceSet set;
        set.tableStyle = tableStyle;
        for (const auto& s : sizes)
            set.pieces.push_back (piece (s.x, s.y));
        return set;
    }

    /** A piece layer's solid width and height, from its raster's bounds less the raster margin. */
    juce::Point<double> layerSize (const PreparedLayer& layer)
    {
        // Six raster pixels of margin in all along each axis, divided by pixelsPerUnit to bring
        // them into the units of the layer's bounds.
        const auto margin = 6.0 / layer.raster->pixelsPerUnit;
        return { layer.x1 - layer.x0 - margin, layer.y1 - layer.y0 - margin };
    }

    // Hands out a reference into the prepared object, so the shared pointer must not be null and
    // must outlive the reference.
    FlatLay& flatLayOf (const std::shared_ptr<Prepared>& prepared)
    {
        return *prepared->flatLayScene;
    }
}

//==============================================================================
TEST (FlatLayArrangement, APieceTurnsOnItsSideOnlyPastTheRatio)
{
    // The limit is a height of 2.2 times the width, and the exact ratio still stands upright: 10
    // by 22 stays, 10 by 22.0001 turns. A piece wider than it is tall stays as it is.
    struct Case { double w, h; bool turns; } cases[] = {
        { 10.0, 22.0, false }, { 10.0, 22.0001, true }, { 10.0, 30.0, true }, { 10.0, 20.0, false }, { 30.0, 10.0, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (turnsOnItsSide (c.w, c.h), c.turns) << c.w << " x " << c.h;

        const auto prepared = preparePieces (setOf ({ { c.w, c.h } }), 200, 1);
        ASSERT_NE (prepared, nullptr);
        const auto size = layerSize (flatLayOf (prepared).layers[0]);
        const auto tolerance = 2.0 / flatLayOf (prepared).layers[0].raster->pixelsPerUnit;
        EXPECT_NEAR (size.x, c.turns ? c.h : c.w, tolerance) << c.w << " x " << c.h;
        EXPECT_NEAR (size.y, c.turns ? c.w : c.h, tolerance) << c.w << " x " << c.h;
    }
}

TEST (FlatLayArrangement, OnePieceIsCentredInTheView)
{
    const auto prepared = preparePieces (setOf ({ { 80.0, 50.0 } }, 2), 200, 1);
    ASSERT_NE (prepared, nullptr);
    const auto& scene = flatLayOf (prepared);
    // The arranged piece starts at zero whatever its outline's offset, so its centre is half of 80
    // by 50. The extent here is its longer side.
    EXPECT_NEAR (scene.centreX, 40.0, 1e-9);
    EXPECT_NEAR (scene.centreY, 25.0, 1e-9);
    EXPECT_DOUBLE_EQ (scene.extent, 80.0);

    // The camera looks at the centre, left and right alike.
    EXPECT_DOUBLE_EQ (scene.eye.x, 40.0);
    EXPECT_NEAR (scene.viewCentreX, 0.0, 1e-12);
}

TEST (FlatLayArrangement, GapFollowsTheMedianLongerSideWithinItsLimits)
{
    // The gap is 0.07 of the median longer side, held between 4 and 24: a side of 20 would give
    // 1.4 and gets 4, 1000 would give 70 and gets 24, and 100 gives 7. With two pieces the index 2
    // / 2 = 1 picks the longer of the two sides, 200, and so 14.
    struct Case { std::vector<juce::Point<double>> sizes; double gap; } cases[] = {
        { { { 20.0, 5.0 } }, 4.0 },
        { { { 1000.0, 50.0 } }, 24.0 },
        { { { 100.0, 100.0 } }, 7.0 },
        { { { 10.0, 10.0 }, { 100.0, 10.0 }, { 200.0, 10.0 } }, 7.0 },      // index n / 2 of the sorted sides
        { { { 10.0, 10.0 }, { 200.0, 10.0 } }, 14.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (flatLayGap (c.sizes), c.gap);
}

TEST (FlatLayArrangement, HeightsBeyondTheRowRatioNeverShareARow)
{
    // Widths so small that any row width would hold them all together.
    const std::vector<juce::Point<double>> sizes { { 5.0, 100.0 }, { 5.0, 54.0 }, { 5.0, 100.0 }, { 5.0, 56.0 }, { 5.0, 30.0 } };

    for (const auto aspect : { 0.01, 1.0, 1000.0 })
    {
        const auto a = arrangeOnShelves (sizes, 4.0, aspect);
        ASSERT_EQ (a.rows.size(), sizes.size());

        // Compares all pairs in a row and not just neighbours, since a chain of small steps in
        // height could otherwise add up to a large one.
        for (size_t i = 0; i < sizes.size(); ++i)
            for (size_t j = i + 1; j < sizes.size(); ++j)
                if (a.rows[i] == a.rows[j])
                    EXPECT_GE (std::min (sizes[i].y, sizes[j].y) / std::max (sizes[i].y, sizes[j].y), 0.55) << i << ", " << j;
    }

    // Within the ratio, pieces that fit share a row.
    const auto wide = arrangeOnShelves (sizes, 4.0, 1000.0);
    // 56 / 100 = 0.56 lies above the limit of 0.55, so these two share a row; 54 / 100 = 0.54 lies
    // below it, and the pair is parted even for a very wide target.
    EXPECT_EQ (wide.rows[2], wide.rows[3]);
    EXPECT_NE (wide.rows[0], wide.rows[1]);
}

TEST (FlatLayArrangement, TiesKeepTheEarlierCandidate)
{
    // Two equal squares: one row (A(1) = B(1) = 10 puts them in a column) and one row of two
    // score the same against the aspect that lies between them; the first candidate stays.
    const std::vector<juce::Point<double>> sizes { { 10.0, 10.0 }, { 10.0, 10.0 } };
    // Stacked, the squares take 10 by 10 + 4 + 10 = 24, and side by side 24 by 10. The geometric
    // mean of the two shapes is 1, which each misses by the same factor of 2.4, so the scores tie.
    const auto column = 10.0 / 24.0, row = 24.0 / 10.0;
    const auto between = std::sqrt (column * row);
    const auto a = arrangeOnShelves (sizes, 4.0, between);
    EXPECT_EQ (a.rows[0], 0);
    EXPECT_EQ (a.rows[1], 1);
    EXPECT_DOUBLE_EQ (a.width, 10.0);
    EXPECT_DOUBLE_EQ (a.height, 24.0);
}

TEST (FlatLayArrangement, TheMatOfTableStyleOneIsWideEnoughAndThePiecesLieOnIt)
{
    const auto prepared = preparePieces (setOf ({ { 5.0, 5.0 }, { 6.0, 4.0 } }, 1), 120, 1);
    ASSERT_NE (prepared, nullptr);
    const auto& scene = flatLayOf (prepared);
    ASSERT_EQ (scene.matLayer, 2);
    ASSERT_EQ (scene.layers.size(), 3u);

    const auto& mat = scene.layers[2];
    EXPECT_GE (layerSize (mat).x, 304.0 - 2.0 / mat.raster->pixelsPerUnit);
    // Heights stack up from the table: the mat reaches from 0 to 14, and the pieces start where it
    // ends and are 3 thick.
    EXPECT_DOUBLE_EQ (mat.front, 0.0);
    EXPECT_DOUBLE_EQ (mat.back, 14.0);
    EXPECT_DOUBLE_EQ (scene.extent, 304.0);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_DOUBLE_EQ (scene.layers[(size_t) i].front, 14.0);
        EXPECT_DOUBLE_EQ (scene.layers[(size_t) i].back, 17.0);
    }
}

TEST (FlatLayArrangement, PixelSizeIsLimitedAndThePictureIsThreeByTwo)
{
    // The last argument below asks for 0 samples, which is raised to one per axis, whatever the
    // picture's size.
    struct Case { int asked, width, height; } cases[] = { { 63, 64, 43 }, { 64, 64, 43 }, { 2400, 2400, 1600 }, { 8192, 8192, 5461 }, { 8193, 8192, 5461 } };

    for (const auto& c : cases)
    {
        const auto prepared = preparePieces (setOf ({ { 30.0, 20.0 } }), c.asked, 0);
        ASSERT_NE (prepared, nullptr);
        EXPECT_EQ (flatLayOf (prepared).imageWidth, c.width) << c.asked;
        EXPECT_EQ (flatLayOf (prepared).imageHeight, c.height) << c.asked;
        EXPECT_EQ (flatLayOf (prepared).samplesPerAxis, 1);
    }
}

TEST (FlatLayArrangement, PiecesWithoutAShapeTakeNoPart)
{
    VeltraPieceSet set;
    set.pieces.push_back ({});                                        // empty outline
    set.pieces.push_back (piece (0.0, 10.0));                         // no width
    auto line = piece (10.0, 10.0);
    line.outline.clear();
    line.outline.startNewSubPath (0.0f, 0.0f);
    line.outline.lineTo (10.0f, 0.0f);                                // no height
    set.pieces.push_back (line);
    // One infinite point makes the bounds infinite, though the rest of the outline is an ordinary
    // rectangle, so the whole piece has to be dropped.
    auto infinite = piece (10.0, 10.0);
    infinite.outline.lineTo (std::numeric_limits<float>::infinity(), 5.0f);
    set.pieces.push_back (infinite);

    // With no usable piece there is no scene, and trace has to take that null and give back a null
    // image.
    EXPECT_EQ (preparePieces (set, 200, 1), nullptr);
    EXPECT_TRUE (trace (preparePieces (set, 200, 1)).isNull());

    set.pieces.push_back (piece (20.0, 10.0));
    const auto prepared = preparePieces (set, 200, 1);
    ASSERT_NE (prepared, nullptr);
    EXPECT_EQ (flatLayOf (prepared).layers.size(), 1u);
}

//==============================================================================
TEST (FlatLaySurfaces, PlanksShareTheirLookWithinASegmentAndChangeItAtASeam)
{
    VeltraPieceSet set = setOf ({ { 30.0, 20.0 } });
    set.tablePicture = RenderTestScenes::woodGrain();
    const auto prepared = preparePieces (set, 64, 1);
    const auto& scene = flatLayOf (prepared);

    // Builds a table hit by hand, kind 1 with the normal straight up, so the wood is read at a
    // chosen point without shooting a ray.
    const auto albedoAt = [&scene] (double x, double y)
    {
        FlatLayHit hit;
        hit.kind = 1;
        hit.point = { x, y, 0.0 };
        hit.normal = { 0.0, 0.0, 1.0 };
        return flatLayAlbedo (scene, hit);
    };

    // Inside one plank row, away from seams, texture moves with the point: a plank is one
    // continuous stretch of wood, so two points 1/4.884 mm apart along y read neighbouring texels.
    const auto a = albedoAt (100.0, 60.0), b = albedoAt (100.0, 60.0 + 64.0 / 4.8840048840048835);
    // The second point lies 64 / 4.884, about 13.1 mm, further on, at y = 73.1. That is still
    // short of the plank's edge at 168, so both points belong to the same plank.
    EXPECT_NEAR (a.x, b.x, 1e-9);       // one texture period along y: same offset and brightness
    EXPECT_NEAR (a.y, b.y, 1e-9);

    // Across a plank's long edge (y = 168) the next row starts: offset and brightness change.
    const auto below = albedoAt (100.0, 167.0), above = albedoAt (100.0, 169.0);
    EXPECT_GT (std::abs (below.x - above.x) + std::abs (below.y - above.y), 1e-4);

    // The seam itself is darker than the wood either side.
    EXPECT_LT (albedoAt (100.0, 168.0).x, below.x);
}

TEST (FlatLaySurfaces, WithoutATablePictureThePlanksAreTheFallbackBrown)
{
    const auto prepared = preparePieces (setOf ({ { 30.0, 20.0 } }), 64, 1);
    const auto& scene = flatLayOf (prepared);
    ASSERT_EQ (scene.textureWidth, 1);
    EXPECT_FLOAT_EQ (scene.texture[0], 0.4f);
    EXPECT_FLOAT_EQ (scene.texture[1], 0.21f);
    EXPECT_FLOAT_EQ (scene.texture[2], 0.09f);

    FlatLayHit hit;
    hit.kind = 1;
    hit.point = { 50.0, 80.0, 0.0 };
    const auto c = flatLayAlbedo (scene, hit);
    // A plank scales all three channels by one brightness, so the colour is checked through
    // ratios, 0.525 and 0.225, which that brightness leaves alone.
    EXPECT_NEAR (c.y / c.x, 0.21 / 0.4, 1e-6);
    EXPECT_NEAR (c.z / c.x, 0.09 / 0.4, 1e-6);
}

TEST (FlatLaySurfaces, AMirroredPlankReadsTheTextureFlipped)
{
    // A texture that is a ramp across x: a plank with an odd hash reads it backwards as "across" grows.
    juce::Image ramp (juce::Image::RGB, 256, 4, false);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            ramp.setPixelAt (x, y, juce::Colour ((juce::uint8) x, (juce::uint8) x, (juce::uint8) x));

    VeltraPieceSet set = setOf ({ { 30.0, 20.0 } });
    set.tablePicture = ramp;
    const auto prepared = preparePieces (set, 64, 1);
    const auto& scene = flatLayOf (prepared);

    int rising = 0, falling = 0;

    // Many plank rows: some rise with y, the mirrored ones fall.
    for (int row = 0; row < 40; ++row)
    {
        const auto y0 = row * 168.0 + 40.0;
        FlatLayHit a, b;
        a.kind = b.kind = 1;
        a.point = { 300.0, y0, 0.0 };
        b.point = { 300.0, y0 + 0.5, 0.0 };
        // Half a millimetre along y is about 2.4 texels, so the step on the ramp is small, and its
        // sign tells which way the plank reads the texture.
        const auto da = flatLayAlbedo (scene, b).x - flatLayAlbedo (scene, a).x;

        if (std::abs (da) > 0.5)
            continue;                       // wrapped around the ramp's end

        (da > 0 ? rising : falling)++;
    }

    EXPECT_GT (rising, 5);
    EXPECT_GT (falling, 5);
}

TEST (FlatLaySurfaces, ThePaintedBackdropShowsSkyAboveAndDotlessGroundFarBelowTheHorizon)
{
    auto set = setOf ({ { 100.0, 100.0 } }, 3);
    set.seed = 7;
    const auto prepared = preparePieces (set, 64, 1);
    // Takes a copy of the scene, so that raising the dot density leaves the prepared one as it
    // was.
    auto scene = flatLayOf (prepared);
    scene.dotDensity = 1.0;                 // a dot in every cell, were dots shown

    const auto bAt = [&scene] (double w) { return w + scene.horizon; };
    // Inverts b = (y - centreY) / (1.7 * extent) + 0.5, so that a chosen height in the backdrop
    // can be turned into a point to look up.
    const auto yAt = [&scene] (double b) { return (b - 0.5) * 1.7 * scene.extent + scene.centreY; };

    for (const auto x : { 0.0, 37.0, 91.0, 250.0 })
    {
        // Far in the sky: only the gradient (0.66 D, 0.8 D, D).
        const auto bSky = bAt (-0.2);
        const auto sky = paintedBackdrop (scene, x, yAt (bSky));
        const auto d = 1.1 - 0.3 * bSky;
        EXPECT_NEAR (sky.x, 0.66 * d, 1e-9);
        EXPECT_NEAR (sky.y, 0.8 * d, 1e-9);
        EXPECT_NEAR (sky.z, d, 1e-9);

        // Far on the near side: ground and its lift, no dot.
        const auto bGround = bAt (1.5);
        const auto a = x / (1.7 * scene.extent);
        const auto ground = paintedBackdrop (scene, x, yAt (bGround));
        const auto texture = 0.9 * backdropNoise (3.0 * (a + scene.offsetX), 3.0 * (bGround + scene.offsetY)) + 0.5;
        const auto lift = std::max (0.0, bGround - 0.75);
        // With a density of 1 a dot would be due in each cell, so a match with ground and lift
        // alone, to 1e-9, shows that dots are left out here.
        EXPECT_NEAR (ground.x, 0.2 * lift + scene.groundColour.x * texture, 1e-9);
        EXPECT_NEAR (ground.z, 0.1 * lift + scene.groundColour.z * texture, 1e-9);
    }
}

TEST (FlatLaySurfaces, ADotDensityOfOneTenthLeavesAboutNineCellsInTenEmpty)
{
    int dots = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            dots += backdropCellHasDot (3, i, j, 0.1) ? 1 : 0;

    // Of 10000 cells about 1000 are expected. The spread of such a count is sqrt (10000 * 0.1 *
    // 0.9) = 30, so the limits sit more than three spreads away.
    EXPECT_GT (dots, 900);
    EXPECT_LT (dots, 1100);
}

TEST (FlatLaySurfaces, AUniformPrintHasAReliefNormalStraightUp)
{
    for (const auto kind : { 0, 1 })
    {
        auto set = setOf ({ { 40.0, 30.0 } });
        set.surfaceKind = kind;
        const auto prepared = preparePieces (set, 100, 1);
        const auto& scene = flatLayOf (prepared);
        const auto& layer = scene.layers[0];

        for (const auto& p : { juce::Point<double> (10.0, 10.0), { 20.0, 15.0 }, { 35.0, 25.0 } })
        {
            const auto n = flatLayReliefNormal (scene, layer, { p.x, p.y, 3.0 });
            EXPECT_DOUBLE_EQ (n.z, 1.0) << kind;
        }
    }

    // The woven kind tilts its normal, but keeps it unit length.
    auto set = setOf ({ { 40.0, 30.0 } });
    set.surfaceKind = 2;
    const auto prepared = preparePieces (set, 100, 1);
    const auto n = flatLayReliefNormal (flatLayOf (prepared), flatLayOf (prepared).layers[0], { 13.0, 7.0, 3.0 });
    // A normal that was not unit length would also scale the light worked out from it, hence a
    // check on length beside the one on tilt.
    EXPECT_NEAR (n.length(), 1.0, 1e-12);
    EXPECT_LT (n.z, 1.0);
}

//==============================================================================
TEST (FlatLayPhotograph, ARayThatMeetsNothingSeesTheBackground)
{
    const auto prepared = preparePieces (setOf ({ { 40.0, 30.0 } }, 2), 64, 1);
    const auto& scene = flatLayOf (prepared);
    const auto hit = flatLayFirstHit (scene, { 0.0, 0.0, 50.0 }, { 0.0, 0.0, 1.0 });
    EXPECT_EQ (hit.kind, -1);
    EXPECT_DOUBLE_EQ (scene.backgroundColour.x, 0.2);
    EXPECT_DOUBLE_EQ (scene.backgroundColour.y, 0.186);
    EXPECT_DOUBLE_EQ (scene.backgroundColour.z, 0.172);
}

TEST (FlatLayPhotograph, OnlyTheWoodenTablesHaveAWallAndSun)
{
    struct Case { int style; bool wallAndSun; } cases[] = { { 0, true }, { 1, true }, { 2, false }, { 3, false }, { 9, false } };

    for (const auto& c : cases)
    {
        const auto prepared = preparePieces (setOf ({ { 40.0, 30.0 } }, c.style), 64, 1);
        const auto& scene = flatLayOf (prepared);
        EXPECT_EQ (scene.wall, c.wallAndSun) << c.style;
        EXPECT_EQ (scene.sun, c.wallAndSun) << c.style;
        EXPECT_EQ (scene.wallLine <= -3.0 * scene.thickness, true) << c.style;

        // A ray straight back along the table meets the wall only where there is one.
        const auto hit = flatLayFirstHit (scene, { 20.0, 100.0, 50.0 }, { 0.0, -1.0, 0.0 });
        // The ray runs towards negative y at a height of 50, above the thin piece and parallel to
        // the table, so a wall, kind 2, is the one thing it can meet.
        EXPECT_EQ (hit.kind, c.wallAndSun ? 2 : -1) << c.style;
    }
}

TEST (FlatLayPhotograph, ATablePointInAPiecesShadowGetsNoDirectLightButTheBounce)
{
    const auto prepared = preparePieces (setOf ({ { 60.0, 60.0 } }), 96, 1);
    const auto& scene = flatLayOf (prepared);
    ASSERT_TRUE (scene.sun);

    // Works as a shadow ray: a hit on any layer, however far along the ray up to 1e30, hides the
    // light. The table and the wall are not asked.
    const auto blocked = [&scene] (VeltraRenderVector from, VeltraRenderVector towards)
    {
        for (const auto& layer : scene.layers)
        {
            double t;
            if (hitLayer (layer, from, towards, 1e30, t))
                return true;
        }
        return false;
    };

    // Just beyond the piece's far edge, where both lights come from over the piece.
    const VeltraRenderVector shaded { 30.0, 61.0, 0.02 }, open { 30.0, 75.0, 0.02 };
    // The piece ends at y = 60. One unit beyond it, its raised edge hides both lights; fifteen
    // units beyond, both lights clear it.
    EXPECT_TRUE (blocked (shaded, scene.sunDirection));
    EXPECT_TRUE (blocked (shaded, scene.fillDirection));
    EXPECT_FALSE (blocked (open, scene.sunDirection));
    EXPECT_FALSE (blocked (open, scene.fillDirection));

    // A bounce ray leaving the shaded point away from the piece still finds the room.
    const auto bounce = flatLayFirstHit (scene, shaded, VeltraRenderVector { 0.0, 0.6, 0.8 });
    // The direction (0, 0.6, 0.8) has length 1, since 0.36 + 0.64 = 1, and leans towards greater
    // y, away from the piece.
    EXPECT_EQ (bounce.kind, -1);
}

TEST (FlatLayPhotograph, SunStripesRepeatEveryFivePointTwoHundredthsOfTheExtent)
{
    const auto prepared = preparePieces (setOf ({ { 120.0, 80.0 } }), 64, 1);
    const auto& scene = flatLayOf (prepared);

    // Walk across the blind (v) at u = 0.5 on the table, without jitter, and note where light starts and ends.
    std::vector<double> starts, lengths;
    bool was = false;
    double start = 0.0;
    constexpr int steps = 20000;
    // A step is 0.8 / 20000 = 0.00004. The start or end of a stripe is known to one step, and a
    // distance between two of them to two, which is the tolerance below.
    const auto step = 0.8 / steps;

    for (int i = 0; i <= steps; ++i)
    {
        const auto u = 0.5, v = -0.45 + step * i;
        // Turns u and v by the blind's direction and scales them by the extent, the way back from
        // the blind's coordinates to a point on the table.
        const VeltraRenderVector p { scene.centreX + (u * scene.blindX - v * scene.blindY) * scene.extent,
                                     scene.centreY + (u * scene.blindY + v * scene.blindX) * scene.extent, 0.0 };
        const auto lit = sunlightPasses (scene, p, 0.5, 0.5);

        if (lit && ! was)
            starts.push_back (start = v);
        if (! lit && was && ! starts.empty())
            lengths.push_back (v - start);
        was = lit;
    }

    ASSERT_GE (starts.size(), 12u);
    // The edge of the window patch may cut the first stripe, so its start is not compared. The
    // length check below skips the first and the last stripe for the same reason.
    for (size_t i = 2; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i] - starts[i - 1], 0.052, 2.0 * step);
    for (size_t i = 1; i + 1 < lengths.size(); ++i)
        EXPECT_NEAR (lengths[i], 0.52 * 0.052, 2.0 * step);

    // Outside the window patch there is no sun at all, nor on a point beside the patch.
    const VeltraRenderVector outside { scene.centreX + 0.1 * scene.blindX * scene.extent, scene.centreY + 0.1 * scene.blindY * scene.extent, 0.0 };
    EXPECT_FALSE (sunlightPasses (scene, outside, 0.5, 0.5));

    // A raised point is projected along the sun first: its patch lies shifted on the table.
    const VeltraRenderVector raised { scene.centreX, scene.centreY, 40.0 };
    // Follows the sun's direction down from a height of 40 until z is 0, so the sideways shift is
    // 40 times x / z and y / z.
    const VeltraRenderVector shadowPoint { scene.centreX - scene.sunDirection.x * 40.0 / scene.sunDirection.z,
                                           scene.centreY - scene.sunDirection.y * 40.0 / scene.sunDirection.z, 0.0 };
    EXPECT_EQ (sunlightPasses (scene, raised, 0.3, 0.7), sunlightPasses (scene, shadowPoint, 0.3, 0.7));
}

TEST (FlatLayPhotograph, ThePictureIsTheSameOnEveryRunAndAnyThreadCount)
{
    for (const auto style : { 0, 1, 3 })
    {
        auto set = setOf ({ { 40.0, 30.0 }, { 20.0, 50.0 }, { 15.0, 15.0 } }, style);
        // The second piece is 20 by 50, a ratio of 2.5, so it is turned on its side, and this
        // engraving, which lies inside the outline's own coordinates, has to turn with it.
        set.pieces[1].engraving = rectangle (15.0, 30.0, 8.0, 8.0);
        set.tablePicture = RenderTestScenes::woodGrain();
        set.seed = 11;

        std::vector<std::uint8_t> first;
        // The first run, on one thread, gives the reference. The second changes the thread count,
        // and the third repeats that count, which can catch a result that depends on timing.
        for (const auto cap : { 1, 8, 8 })
        {
            RenderThreadCap limit (cap);
            const auto image = trace (preparePieces (set, 96, 2));
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), 96);
            EXPECT_EQ (image.getHeight(), 64);

            const auto bytes = RenderTestScenes::rgbBytes (image);
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ (bytes, first) << "style " << style << " cap " << cap;
        }

        // For review: the same scene at a size a person can judge.
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
        if (folder.isNotEmpty())
        {
            const auto image = trace (preparePieces (set, 600, 2));
            const auto file = juce::File (folder).getChildFile ("flatlay-style-" + juce::String (style) + ".png");
            // juce::FileOutputStream appends to a file that exists, so an older picture has to go
            // first or the new data would follow the old.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out));
        }
    }
}

//==============================================================================
namespace
{
    // Compares the bytes and not the values, so 0.0 and -0.0 count as different, and a
    // not-a-number can match itself.
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    /** How the texture wrapped its coordinates before: fmod, then one size added below zero. */
    double plainWrap (double v, int size)
    {
        v = std::fmod (v, (double) size);
        // fmod keeps the sign of v, so -0.5 in 256 becomes 255.5. A tiny negative such as -1e-300
        // rounds up to 256 itself, and -256 gives -0.0, which is not below zero and stays. The
        // shortcut has to repeat both.
        if (v < 0) v += size;
        return v;
    }

    /** A spread of coordinates from a seed, about ±range. */
    double spread (std::uint32_t i, double range)
    {
        // hashUnit moves in steps of 2^-24, which at a range of 2e4 leaves gaps of about 0.0024;
        // the second term, below 0.001, adds finer fractions.
        return (2.0 * hashUnit (i * 0x9E3779B1u) - 1.0) * range + hashUnit (i ^ 0x5bd1e995u) * 1e-3;
    }
}

TEST (FlatLayShortcuts, WrappedTexelsMatchFmodBitForBit)
{
    const auto limit = 4503599627370496.0;   // 2^52: the division's shortcut ends here
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { double v; int size; };
    const Case cases[] = {
        { 0.0, 256 }, { -0.0, 256 }, { 255.99999999999997, 256 }, { 256.0, 256 }, { -256.0, 256 },
        { std::nextafter (256.0, 0.0), 256 }, { std::nextafter (256.0, 1e9), 256 },
        { -std::nextafter (256.0, 0.0), 256 }, { -std::nextafter (256.0, 1e9), 256 },
        { -1e-300, 256 }, { 1e-300, 256 }, { -4.9e-324, 7 }, { 3.0 * 1000.0, 1000 }, { -3.0 * 1000.0, 1000 },
        { 15500.25, 1 }, { -15500.25, 1 }, { 0.5, 1 }, { -0.5, 1 }, { 1.0, 1 },
        { std::nextafter (limit, 0.0), 8192 }, { limit, 8192 }, { -std::nextafter (limit, 0.0), 8191 }, { -limit, 8191 },
        { 1e300, 3 }, { -1e300, 3 }, { inf, 5 }, { -inf, 5 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameBits (wrapTexel (c.v, c.size), plainWrap (c.v, c.size)))
            << c.v << " in " << c.size << ": " << wrapTexel (c.v, c.size) << " against " << plainWrap (c.v, c.size);

    EXPECT_TRUE (std::isnan (wrapTexel (std::nan (""), 4)));

    // Quotients that sit on or a hair off a whole number, where the division may round up.
    for (const auto size : { 1, 3, 7, 256, 1000, 1023, 8192 })
        for (std::int64_t k = -40; k <= 40; ++k)
        {
            // A quotient that rounds to the wrong side of a whole number would shift the result by
            // one full size, so the values next to each multiple are the ones to try.
            const auto whole = (double) (k * size);
            for (const auto v : { whole, std::nextafter (whole, -inf), std::nextafter (whole, inf), whole + 0.5, whole - 1e-9 })
                EXPECT_TRUE (sameBits (wrapTexel (v, size), plainWrap (v, size))) << v << " in " << size;
        }

    // Texture coordinates as planks make them, and far beyond.
    for (const auto size : { 1, 5, 512, 1536, 8192 })
        for (std::uint32_t i = 0; i < 4000; ++i)
            for (const auto range : { 2e4, 1e9, 1e15 })
            {
                const auto v = spread (i + (std::uint32_t) size, range);
                ASSERT_TRUE (sameBits (wrapTexel (v, size), plainWrap (v, size))) << v << " in " << size;
            }
}

TEST (FlatLayShortcuts, SeamShadeMatchesTheExpBitForBit)
{
    const auto plain = [] (double depth, double distance, double width) { return 1.0 - depth * std::exp (-distance * distance / width); };

    struct Case { double depth, width; };
    const Case cases[] = { { 0.4, 0.0784 }, { 0.35, 0.0484 }, { 1.0, 0.0784 }, { 1.0, 1e-6 }, { 0.0, 0.0484 }, { 1.5, 0.0784 } };

    for (const auto& c : cases)
    {
        // The distance at which the exponent is -40, and one step either side of it.
        const auto edge = std::sqrt (40.0 * c.width);
        for (const auto d : { edge, std::nextafter (edge, 0.0), std::nextafter (edge, 1e9), 0.0, -edge, 2.0 * edge, 1e3, 1e200 })
            EXPECT_TRUE (sameBits (seamShade (c.depth, d, c.width), plain (c.depth, d, c.width)))
                << "depth " << c.depth << " width " << c.width << " at " << d;

        for (std::uint32_t i = 0; i < 20000; ++i)
        {
            const auto d = std::abs (spread (i, 6.0 * edge));
            ASSERT_TRUE (sameBits (seamShade (c.depth, d, c.width), plain (c.depth, d, c.width)))
                << "depth " << c.depth << " width " << c.width << " at " << d;
        }
    }
}

TEST (FlatLayShortcuts, SampleStepsHoldWhatEachSampleWouldWorkOut)
{
    for (const auto n : { 1, 2, 6, 16, 64 })
    {
        const auto steps = flatLaySampleSteps (n);
        const auto count = n * n;
        ASSERT_EQ ((int) steps.size(), count);

        for (int j = 0; j < count; ++j)
        {
            const std::int64_t jj = j;
            // 13, 7, 11 and 19 share no factor with the counts used here (1, 4, 36, 256 and 4096),
            // so each formula visits each stratum once. With n = 2, (13 * j + 1) % 4 runs 1, 2, 3,
            // 0.
            const int strata[5] = { j, (int) ((13 * jj + 1) % count), (int) ((7 * jj + 3) % count),
                                    (int) ((11 * jj + 5) % count), (int) ((19 * jj + 9) % count) };
            const auto& step = steps[(size_t) j];

            for (int k = 0; k < 5; ++k)
            {
                ASSERT_EQ (step.strata[k], strata[k]) << "n " << n << " sample " << j;
                ASSERT_TRUE (sameBits (step.inverse[k], radicalInverse ((std::uint32_t) strata[k])));
            }

            for (int k = 0; k < 4; ++k)
            {
                ASSERT_TRUE (sameBits (step.turns[k].c, std::cos (6.283185307179586 * step.inverse[k]))) << "n " << n << " sample " << j;
                ASSERT_TRUE (sameBits (step.turns[k].s, std::sin (6.283185307179586 * step.inverse[k]))) << "n " << n << " sample " << j;
            }

            // The pixel is split into n by n cells with a sample in the middle of each: with n =
            // 2, sample 1 lies at (0.75, 0.25) and sample 2 at (0.25, 0.75).
            ASSERT_TRUE (sameBits (step.qx, ((j % n) + 0.5) / n)) << "n " << n << " sample " << j;
            ASSERT_TRUE (sameBits (step.qy, ((j / n) + 0.5) / n)) << "n " << n << " sample " << j;
        }
    }

    // A count below one still gives the one sample at the pixel's centre.
    const auto one = flatLaySampleSteps (0);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].qx, 0.5);
    EXPECT_EQ (one[0].qy, 0.5);
}
