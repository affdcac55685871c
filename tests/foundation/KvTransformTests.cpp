/*
 * Checks a rectangle held as centre, size and orientation, together with the corners and mapping
 * values derived from them. recomputeCorners() fills in the derived part, which mapping, coverage,
 * bounds and hit tests then work from. fitTo() and moveHandle() change only centre and size here,
 * so the corners stay old until recomputeCorners() is called again. Most tests run over a shared
 * set of shapes or a table of cases, with looser tolerances for pixels than for unit coordinates.
 */
#include "KvGeometryTestSupport.h"

#include "foundation/KvTransform.h"
#include "foundation/KvUtilities.h"

using namespace KvGeometryTest;

namespace
{
    constexpr double halfPi = juce::MathConstants<double>::halfPi;
    constexpr double quarterPi = halfPi / 2.0;

    // Own-axis signs of corners 0 (top-left), 1 (bottom-left), 2 (top-right), 3 (bottom-right).
    constexpr int cornerSigns[4][2] { { -1, -1 }, { -1, 1 }, { 1, -1 }, { 1, 1 } };

    struct Shape { float cx, cy, w, h; double orientation; };
    // Mixes square, wide and tall shapes with no turn, quarter and half turns, and odd angles of
    // both signs, so a mix-up of axes or signs shows in at least some of them.
    const Shape shapes[] {
        { 0, 0, 100, 100, 0.0 }, { 50, 50, 100, 50, halfPi }, { -20, 35, 80, 30, 0.3 },
        { 400, 300, 120, 260, -1.2 }, { 10, 10, 40, 40, 2.5 }, { 0, 0, 10, 500, juce::MathConstants<double>::pi },
    };
}

TEST (KvTransform, NewTransformHasItsDefaults)
{
    const KvTransform t;
    expectNear (t.center, 0, 0, 0);
    EXPECT_EQ (t.orientation, 0.0);
    expectNear (t.scale, 100, 100, 0);

    // The corners are still zero although the size is already 100 by 100; nothing is derived
    // before recomputeCorners().
    for (const auto& corner : t.corners)
    {
        expectNear (corner, 0, 0, 0);
        EXPECT_EQ (corner.w, 1.0f);
    }

    EXPECT_EQ (t.shear, 0.0f);
    EXPECT_EQ (t.invEdgeLength, 0.0f);
    EXPECT_EQ (t.invCross, 0.0f);
}

TEST (KvTransform, CornersOfTheDefaultAndTheRotatedRectangle)
{
    KvTransform t;
    t.recomputeCorners();
    const KvPoint expected[] { KvPoint::at (-50, -50), KvPoint::at (-50, 50), KvPoint::at (50, -50), KvPoint::at (50, 50) };

    for (int i = 0; i < 4; ++i)
        expectNear (t.corners[i], expected[i]);

    KvTransform turned;
    turned.scale = KvPoint::at (100, 50);
    // A positive angle turns the shape counterclockwise on a screen whose y axis points down. The
    // own offset (-50, -25) of corner 0 therefore ends up at (-25, 50).
    turned.orientation = halfPi;
    turned.recomputeCorners();
    expectNear (turned.corners[0], -25, 50);   // the own x axis points up the screen
    expectNear (turned.corners[3], 25, -50);
}

TEST (KvTransform, CornersFollowTheOwnAxesAndKeepTheCentreComponents)
{
    for (const auto& s : shapes)
    {
        auto t = rectangle (s.cx, s.cy, s.w, s.h, s.orientation);
        // Set after the rectangle is built, so the corners must be recomputed to pick it up. Extra
        // components of the centre carry over to all four corners.
        t.center.extra[0] = 7.0f;
        t.recomputeCorners();

        for (int i = 0; i < 4; ++i)
        {
            expectNear (t.corners[i], cornerFromAxes (t, cornerSigns[i][0], cornerSigns[i][1]), 1.0e-2f);
            EXPECT_EQ (t.corners[i].w, 1.0f);
            EXPECT_EQ (t.corners[i].extra[0], 7.0f);
        }

        expectNear (t.origin, t.corners[0], 0);
        // A rectangle has neither shear nor perspective at any angle, so these stay at zero apart
        // from rounding.
        EXPECT_NEAR (t.shear, 0.0f, 1.0e-5f);
        EXPECT_NEAR (t.perspectiveU, 0.0f, 1.0e-5f);
        EXPECT_NEAR (t.perspectiveV, 0.0f, 1.0e-5f);
        // The inverse is that of the width: a shape 100 wide gives 0.01.
        EXPECT_NEAR (t.invEdgeLength, 1.0f / s.w, 1.0e-6f);
    }
}

TEST (KvTransform, MapsBetweenTheUnitSquareAndTheQuad)
{
    for (const auto& s : shapes)
    {
        const auto t = rectangle (s.cx, s.cy, s.w, s.h, s.orientation);
        // Listed in corner order: u runs along the own x axis from corner 0 to corner 2, and v
        // along the own y axis from corner 0 to corner 1.
        const float unit[4][2] { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };

        for (int i = 0; i < 4; ++i)
        {
            expectNear (t.mapFromQuad (t.corners[i]), unit[i][0], unit[i][1], 1.0e-4f);
            expectNear (t.mapToQuad (unit[i][0], unit[i][1]), t.corners[i], 1.0e-2f);
        }

        // Goes half a size beyond the quad on every side, as mapping must also hold outside it.
        // Steps of 0.25 are exact in binary, so 1.5 itself is reached.
        for (float u = -0.5f; u <= 1.5f; u += 0.25f)
            for (float v = -0.5f; v <= 1.5f; v += 0.25f)
            {
                const auto point = t.mapToQuad (u, v);
                expectNear (t.mapFromQuad (point), u, v, 1.0e-4f);
                // Without perspective the divisor has no effect, so both mappings agree on
                // rectangles.
                expectNear (t.mapFromQuadUndivided (point), u, v, 1.0e-4f);
            }
    }
}

TEST (KvTransform, CoverageFadesAcrossOnePixelOutside)
{
    const auto t = rectangle (50, 50, 100, 100);

    struct Case { float x, y, hard, soft; bool contains; };
    // Soft coverage falls linearly over one pixel and multiplies the two axes: half a pixel
    // outside gives 0.5, and half a pixel outside on both axes gives 0.25. Hard coverage is 0 as
    // soon as the point is outside. containsPoint() goes with the soft value, so it accepts points
    // in the fading border too.
    const Case cases[] {
        { 50, 50, 1, 1, true },          { 0, 0, 1, 1, true },              { 99.5f, 99.5f, 1, 1, true },
        { 100.5f, 50, 0, 0.5f, true },   { -0.5f, 50, 0, 0.5f, true },      { 50, -0.25f, 0, 0.75f, true },
        { 101.01f, 50, 0, 0, false },        { 102.5f, 50, 0, 0, false },       { 50, 101.5f, 0, 0, false },
        { -0.5f, -0.5f, 0, 0.25f, true }, { 500, 500, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR (t.coverage (KvPoint::at (c.x, c.y), false), c.hard, 1.0e-4f);
        EXPECT_NEAR (t.coverage (KvPoint::at (c.x, c.y), true), c.soft, 1.0e-4f);
        EXPECT_EQ (t.containsPoint (KvPoint::at (c.x, c.y)), c.contains);
    }
}

TEST (KvTransform, CoverageOfARotatedRectangleFollowsItsAxes)
{
    for (const auto& s : shapes)
    {
        const auto t = rectangle (s.cx, s.cy, s.w, s.h, s.orientation);
        EXPECT_EQ (t.coverage (t.center, false), 1.0f);
        // Dividing by the size turns pixels into unit coordinates: this point lies half a pixel
        // past the right edge, within the fading border, and the next one two pixels past it.
        EXPECT_TRUE (t.containsPoint (t.mapToQuad (1.0f + 0.5f / s.w, 0.5f)));
        EXPECT_FALSE (t.containsPoint (t.mapToQuad (1.0f + 2.0f / s.w, 0.5f)));
        EXPECT_FALSE (t.containsPoint (t.mapToQuad (0.5f, -2.0f / s.h)));
    }
}

TEST (KvTransform, PixelBoundsTruncateAndIncludeTheLastPixel)
{
    struct Case { float left, top, right, bottom; KvPixelRect expected; };
    // Edges are truncated towards zero, then the right and bottom ones lose 1 to name the last
    // pixel: -10.7 to 20.9 gives -10 to 19. Left and top are at most 50000, and right and bottom
    // at least -1, so quads far out or wholly negative get the bounds of the last two cases.
    const Case cases[] {
        { 0, 0, 100, 50,                   { 0, 0, 99, 49 } },
        { -10.7f, 5.2f, 20.9f, 30.5f,      { -10, 5, 19, 29 } },
        { 60000, 70000, 60100, 70100,      { 50000, 50000, 60099, 70099 } },
        { -500, -400, -300, -200,          { -500, -400, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        const auto t = rectangle ((c.left + c.right) / 2, (c.top + c.bottom) / 2, c.right - c.left, c.bottom - c.top);
        const auto bounds = t.pixelBounds();
        EXPECT_EQ (bounds.left, c.expected.left);
        EXPECT_EQ (bounds.top, c.expected.top);
        EXPECT_EQ (bounds.right, c.expected.right);
        EXPECT_EQ (bounds.bottom, c.expected.bottom);
    }

    // A rotated quad is bounded by its outermost corners.
    const auto diamond = rectangle (0, 0, 100, 100, quarterPi).pixelBounds();
    EXPECT_EQ (diamond.left, -70.0f);
    EXPECT_EQ (diamond.right, 69.0f);
}

TEST (KvTransform, FitModesScalePositionsAndSizes)
{
    struct Case { int mode; KvPoint newFrame, oldFrame; KvPoint center, scale; };
    const auto p = KvPoint::at;
    // The frame doubles in width in all but one case. Mode 1 scales each axis by its own ratio, so
    // 500 by 500 moves to (1000, 500) and the size becomes 200 by 100. Mode 2 applies the ratio 2
    // to everything, mode 3 the ratio 1. Mode 4 moves the centre per axis but sizes by the smaller
    // ratio, which the halved width shows with 50 by 50. Modes 0 and 5 change nothing.
    const Case cases[] {
        { 1, p (2000, 1000), p (1000, 1000), p (1000, 500), p (200, 100) },
        { 2, p (2000, 1000), p (1000, 1000), p (1000, 1000), p (200, 200) },
        { 3, p (2000, 1000), p (1000, 1000), p (500, 500), p (100, 100) },
        { 4, p (2000, 1000), p (1000, 1000), p (1000, 500), p (100, 100) },
        { 4, p (500, 1000), p (1000, 1000), p (250, 500), p (50, 50) },
        { 0, p (2000, 1000), p (1000, 1000), p (500, 500), p (100, 100) },
        { 5, p (2000, 1000), p (1000, 1000), p (500, 500), p (100, 100) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto t = rectangle (500, 500, 100, 100);
        const auto cornerBefore = t.corners[0];
        t.fitTo (c.newFrame, c.oldFrame, c.mode);
        expectNear (t.center, c.center);
        expectNear (t.scale, c.scale);
        // Fitting leaves the corners as they were, so a caller has to recompute them.
        expectNear (t.corners[0], cornerBefore, 0);
    }
}

TEST (KvTransform, HandlePointsAreCornersAndEdgeMidpoints)
{
    const auto t = rectangle (50, 50, 100, 60, 0.4);
    const auto mid = [&t] (int a, int b)
    {
        return KvPoint::at ((t.corners[a].x + t.corners[b].x) / 2, (t.corners[a].y + t.corners[b].y) / 2);
    };

    // Handles 0 to 3 are the corners, then come the middles of the top, bottom, left and right
    // edges.
    const KvPoint expected[] { t.corners[0], t.corners[1], t.corners[2], t.corners[3],
                               mid (0, 2), mid (1, 3), mid (0, 1), mid (2, 3) };

    for (int handle = 0; handle < 8; ++handle)
    {
        const auto h = t.handlePoint (handle);
        expectNear (h, expected[handle]);
        EXPECT_EQ (h.w, 1.0f);
    }
}

TEST (KvTransform, MovingHandlesOfTheUnrotatedRectangle)
{
    struct Case { const char* what; int handle; KvPoint to; bool keepAspect, sizeOnly; KvPoint size, center; };
    const auto p = KvPoint::at;
    // The quad spans 0 to 100 on both axes. Normally the opposite corner or edge stays put: corner
    // 0 dragged to (-50, -20) keeps (100, 100), giving 150 by 120 around (25, 40). Keeping the
    // aspect of a corner takes the larger side; on an edge the same flag grows both sides about
    // the centre, so 160 is 110 from the middle and gives 220. "Size only" leaves the centre
    // alone. Sizes stop at the minimum of 10, still measured from the fixed side.
    const Case cases[] {
        { "corner 3",                3, p (200, 250), false, false, p (200, 250), p (100, 125) },
        { "corner 3, aspect kept",   3, p (200, 250), true,  false, p (250, 250), p (125, 125) },
        { "corner 3, width drives",  3, p (300, 150), true,  false, p (300, 300), p (150, 150) },
        { "corner 3, size only",     3, p (200, 250), false, true,  p (200, 250), p (50, 50) },
        { "corner 0",                0, p (-50, -20), false, false, p (150, 120), p (25, 40) },
        { "corner 1",                1, p (20, 130),  false, false, p (80, 130),  p (60, 65) },
        { "corner 2",                2, p (130, 20),  false, false, p (130, 80),  p (65, 60) },
        { "corner past minimum",     3, p (5, -40),   false, false, p (10, 10),   p (5, 5) },
        { "top edge",                4, p (70, -50),  false, false, p (100, 150), p (50, 25) },
        { "top edge, symmetric",     4, p (70, -50),  true,  false, p (100, 200), p (50, 50) },
        { "bottom edge",             5, p (0, 130),   false, false, p (100, 130), p (50, 65) },
        { "left edge",               6, p (-30, 0),   false, false, p (130, 100), p (35, 50) },
        { "right edge",              7, p (160, 90),  false, false, p (160, 100), p (80, 50) },
        { "right edge, symmetric",   7, p (160, 90),  true,  true,  p (220, 100), p (50, 50) },
        { "edge past minimum",       7, p (-40, 50),  false, false, p (10, 100),  p (5, 50) },
        { "no such handle",          8, p (300, 300), false, false, p (100, 100), p (50, 50) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto t = rectangle (50, 50, 100, 100);
        const auto cornerBefore = t.corners[0];
        t.moveHandle (c.handle, c.to, c.keepAspect, c.sizeOnly, KvPoint::at (10, 10));
        expectNear (t.scale, c.size);
        expectNear (t.center, c.center);
        expectNear (t.corners[0], cornerBefore, 0);
    }
}

TEST (KvTransform, DraggedHandleFollowsThePointAndTheOppositeOneStays)
{
    // The handle opposite each handle, and which sizes a drag away from it grows.
    struct Handle { int opposite; bool growsWidth, growsHeight; };
    constexpr Handle handles[] {
        { 3, true, true }, { 2, true, true }, { 1, true, true }, { 0, true, true },
        { 5, false, true }, { 4, false, true }, { 7, true, false }, { 6, true, false },
    };

    for (const auto& s : shapes)
        for (int handle = 0; handle < 8; ++handle)
        {
            SCOPED_TRACE (testing::Message() << s.orientation << " handle " << handle);
            auto t = rectangle (s.cx, s.cy, s.w, s.h, s.orientation);
            const auto anchor = t.handlePoint (handles[handle].opposite);
            const auto dragged = t.handlePoint (handle);

            // Drag away from the anchor by a fifth of the distance between them.
            const auto target = KvPoint::at (dragged.x + (dragged.x - anchor.x) / 5, dragged.y + (dragged.y - anchor.y) / 5);
            // The minimum of 1 by 1 lies far below all the shapes, so it does not affect the
            // outcome.
            t.moveHandle (handle, target, false, false, KvPoint::at (1, 1));
            // Needed before the handles are read again, because moving a handle does not update
            // the corners.
            t.recomputeCorners();

            expectNear (t.handlePoint (handles[handle].opposite), anchor, 0.05f);
            expectNear (t.handlePoint (handle), target, 0.05f);
            // The anchor stays and the distance to it grows by a fifth, so a width of 100 becomes
            // 120. An edge handle changes only the size across its edge.
            expectNear (t.scale, handles[handle].growsWidth ? s.w * 1.2f : s.w,
                        handles[handle].growsHeight ? s.h * 1.2f : s.h, 0.05f);
        }
}

TEST (KvTransform, MarqueeMeetsTheQuad)
{
    struct Case { const char* what; KvTransform quad; KvPixelRect marquee; bool meets; };
    // Looking for corners inside the other shape is not enough: in "edges crossing" neither shape
    // has a corner within the other. Comparing bounds is not enough either: the rotated quad
    // reaches 70.7 along the axes, so its bounds overlap the marquee from (40, 40), yet its
    // slanted edge passes that corner by. An unset marquee meets nothing.
    const Case cases[] {
        { "quad corner inside",              rectangle (50, 50, 100, 100),        { 90, 90, 200, 200 }, true },
        { "quad inside",                     rectangle (50, 50, 20, 20),          { 0, 0, 100, 100 },   true },
        { "marquee inside a rotated quad",   rectangle (500, 500, 600, 400, 0.7), { 480, 480, 520, 520 }, true },
        { "edges crossing",                  rectangle (50, 50, 100, 100),        { -20, 40, 120, 60 }, true },
        { "apart",                           rectangle (50, 50, 100, 100),        { 200, 200, 300, 300 }, false },
        { "apart from a rotated quad",       rectangle (0, 0, 100, 100, quarterPi), { 40, 40, 90, 90 }, false },
        { "rotated quad over a similar one", rectangle (50, 50, 100, 100, quarterPi), { 0, 0, 100, 100 }, true },
        { "unset marquee",                   rectangle (50, 50, 100, 100),        unsetPixelRect,       false },
        { "zero marquee away from the quad", rectangle (500, 500, 100, 100),      { 0, 0, 0, 0 },       false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.quad.intersectsRect (c.marquee), c.meets);
    }
}
