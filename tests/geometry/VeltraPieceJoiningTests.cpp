/*
 * Lays out small pieces with known distances and compares the joins, landing zones, insets, bars,
 * bounds, clips and nearest points that come back with values that follow from the layout. Piece 0
 * is the body in the layouts given to connectPieces, and each join runs from a newly held piece,
 * pieceA, to one held before it, pieceB, so the order of the joins matters. A last argument of
 * zero or below leaves the ends on the outlines, which the tests of choice and order rely on; the
 * tests of refined ends pass 1.0. Join ends are floats while polygons are doubles, so checks
 * either cast the vertex first or allow a tolerance.
 */
#include "geometry/VeltraPieceJoining.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;
using GeometryTestShapes::signedArea;

namespace
{
    /** One piece: a rectangle as the union would hand it over. */
    PathsD block (double x, double y, double w, double h)
    {
        return combine (ClipType::Union, { rectangle (x, y, w, h) }, {}, FillRule::NonZero);
    }

    // Projects p onto each edge, with the last point wrapping round to the first, and clamps to
    // the edge's ends. For p (25, 5) and the edge (20, 0) to (20, 20), t is 100 / 400 = 0.25, the
    // nearest point (20, 5) and the distance 5. An edge of no length counts as a point, and
    // polygons without points leave 1e300.
    double distanceToEdges (juce::Point<float> p, const PathsD& polygons)
    {
        double best = 1e300;

        for (auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i)
            {
                auto s = polygon[i], e = polygon[(i + 1) % polygon.size()];
                double dx = e.x - s.x, dy = e.y - s.y, len = dx * dx + dy * dy;
                double t = len > 0 ? std::clamp (((p.x - s.x) * dx + (p.y - s.y) * dy) / len, 0.0, 1.0) : 0.0;
                best = std::min (best, std::hypot (s.x + t * dx - p.x, s.y + t * dy - p.y));
            }

        return best;
    }

    // Looks only at indices 0, stride, 2 * stride and so on, so it also tells whether a vertex
    // belongs to the sampled ones. The comparison is exact after the cast to float, so a point
    // that was moved at all no longer matches. The stride must be at least 1, or the loop would
    // not advance.
    bool isVertexOf (juce::Point<float> p, const PathD& polygon, size_t stride)
    {
        for (size_t k = 0; k < polygon.size(); k += stride)
            if ((float) polygon[k].x == p.x && (float) polygon[k].y == p.y)
                return true;

        return false;
    }

    /** Pieces scattered over a sheet, the body first and largest. */
    std::vector<PathsD> scatteredPieces (int count)
    {
        std::vector<PathsD> pieces { block (0, 0, 100, 100) };

        for (int i = 1; i < count; ++i)
        {
            // Loose pieces start at x 110, clear of the body's edge at 100. The remainders scatter
            // them in a repeatable way: piece 1 lands at (147, 53) with size 5 by 4.
            const double x = 110.0 + (i * 37) % 300;
            const double y = (i * 53) % 280;
            pieces.push_back (block (x, y, 4.0 + (i % 3), 3.0 + (i % 4)));
        }

        return pieces;
    }
}

TEST (VeltraPieceJoining, FewerThanTwoPiecesNeedNoJoinsAndNeverAskToCancel)
{
    int asked = 0;
    // Answers true at once, so a single question would end the search with an error as well as
    // raise the count.
    auto cancel = [&asked] { ++asked; return true; };

    for (auto& pieces : { std::vector<PathsD>(), std::vector<PathsD> { block (0, 0, 10, 10) } })
        EXPECT_TRUE (connectPieces (pieces, cancel, 1.0).empty());

    EXPECT_EQ (asked, 0);
}

TEST (VeltraPieceJoining, TwoPiecesJoinTheLooseOneToTheBody)
{
    const std::vector<PathsD> pieces { block (0, 0, 20, 20), block (25, 5, 10, 10) };
    const auto joins = connectPieces (pieces, {}, 0.0);

    ASSERT_EQ (joins.size(), 1u);
    EXPECT_EQ (joins[0].pieceA, 1u);
    EXPECT_EQ (joins[0].pieceB, 0u);
    // The join carries a width of 1 although the call passed 0; that argument only decides whether
    // the ends are refined.
    EXPECT_EQ (joins[0].width, 1.0f);
    EXPECT_FLOAT_EQ (joins[0].a.x, 25.0f);
    EXPECT_FLOAT_EQ (joins[0].b.x, 20.0f);
    // The facing edges are x 25 and x 20, so the shortest join is level and 5 long. It starts at a
    // corner of the loose piece and may end in the middle of the body's edge.
    EXPECT_FLOAT_EQ (joins[0].a.y, joins[0].b.y);
    EXPECT_TRUE (isVertexOf (joins[0].a, pieces[1][0], 1));
    EXPECT_NEAR (distanceToEdges (joins[0].b, pieces[0]), 0.0, 1e-6);
}

TEST (VeltraPieceJoining, EveryLoosePieceIsHeldOnceThroughATree)
{
    struct Case { int count; double width; };
    // A negative width must behave like 0 and leave the ends unrefined.
    const Case cases[] = { { 2, 0.0 }, { 3, 0.0 }, { 7, -1.0 }, { 25, 0.0 } };

    for (auto [count, width] : cases)
    {
        const auto pieces = scatteredPieces (count);
        const auto joins = connectPieces (pieces, {}, width);
        ASSERT_EQ (joins.size(), (size_t) count - 1) << count;

        // Starts with the body. Each join must lead to a piece already in the set and add one that
        // is not, so count - 1 joins that pass form a tree without loops that reaches every piece.
        std::set<std::uint64_t> held { 0 };

        for (auto& join : joins)
        {
            EXPECT_TRUE (held.count (join.pieceB) == 1) << "piece " << join.pieceB << " is not held yet";
            EXPECT_TRUE (held.insert (join.pieceA).second) << "piece " << join.pieceA << " joined twice";
            EXPECT_TRUE (isVertexOf (join.a, pieces[join.pieceA][0], 1)) << "unrefined ends start at a vertex";
            // Coordinates here go beyond 256, where neighbouring floats are about 3e-5 apart, so
            // the rounded end can sit slightly off the edge.
            EXPECT_NEAR (distanceToEdges (join.b, pieces[join.pieceB]), 0.0, 1e-4);
        }

        EXPECT_EQ (held.size(), (size_t) count);
    }
}

TEST (VeltraPieceJoining, EachStepTakesTheNearestLoosePieceAndTiesGoToTheLowerIndex)
{
    struct Case { const char* what; std::vector<PathsD> pieces; std::vector<std::uint64_t> order; };

    // In the mirror cases both gaps are 5, so the order follows the index whichever side comes
    // first. In "nearer second" the gaps to the body are 10 and 2, so piece 2 goes first.
    const Case cases[] =
    {
        { "mirror images",   { block (0, 0, 20, 20), block (-8, 5, 3, 3), block (25, 5, 3, 3) }, { 1, 2 } },
        { "mirror swapped",  { block (0, 0, 20, 20), block (25, 5, 3, 3), block (-8, 5, 3, 3) }, { 1, 2 } },
        { "nearer second",   { block (0, 0, 20, 20), block (30, 5, 3, 3), block (22, 5, 3, 3) }, { 2, 1 } },
        { "chain outward",   { block (0, 0, 20, 20), block (45, 5, 3, 3), block (38, 5, 3, 3), block (23, 5, 3, 3) }, { 3, 2, 1 } },
    };

    for (auto& c : cases)
    {
        const auto joins = connectPieces (c.pieces, {}, 0.0);
        ASSERT_EQ (joins.size(), c.order.size()) << c.what;

        for (size_t i = 0; i < joins.size(); ++i)
            EXPECT_EQ (joins[i].pieceA, c.order[i]) << c.what << " join " << i;
    }

    // Chained pieces hang on their nearer neighbour, not on the body.
    const auto chain = connectPieces (cases[3].pieces, {}, 0.0);
    // Piece 2 is 12 from piece 3 but 18 from the body; piece 1 is then 4 from piece 2 but 25 from
    // the body. Distances therefore have to be measured again to each newly held piece.
    EXPECT_EQ (chain[1].pieceB, 3u);
    EXPECT_EQ (chain[2].pieceB, 2u);
}

TEST (VeltraPieceJoining, APieceInAHoleIsJoinedToTheHoleEdge)
{
    const auto body = combine (ClipType::Union, GeometryTestShapes::ring (100, 60), {}, FillRule::NonZero);
    ASSERT_EQ (body.size(), 2u);
    const std::vector<PathsD> pieces { body, block (45, 45, 10, 10) };

    const auto joins = connectPieces (pieces, {}, 0.0);
    ASSERT_EQ (joins.size(), 1u);

    // The hole runs against the outer outline and so has a negative area, which finds it whatever
    // order the union returns the two polygons in.
    const PathsD hole { signedArea ({ body[0] }) < 0 ? body[0] : body[1] };
    EXPECT_NEAR (distanceToEdges (joins[0].b, hole), 0.0, 1e-6);
    EXPECT_NEAR (joins[0].a.getDistanceFrom (joins[0].b), 25.0f, 1e-4);
}

TEST (VeltraPieceJoining, LargePolygonsAreSampled)
{
    struct Case { int points; size_t stride; };
    // The expected strides agree with the point count divided by 96 and rounded down: 191 gives 1,
    // 192 gives 2 and 400 gives 4. The pair 191 and 192 pins the place where sampling begins.
    const Case cases[] = { { 150, 1 }, { 191, 1 }, { 192, 2 }, { 400, 4 } };

    for (auto& c : cases)
    {
        PathD circle;

        for (int k = 0; k < c.points; ++k)
        {
            // The offset of 1.37 keeps two vertices from tying for leftmost. With 192 points the
            // angle reaches half a turn at k = 94.63, so vertex 95 is leftmost, and a stride of 2
            // skips it.
            const double angle = juce::MathConstants<double>::twoPi * (k + 1.37) / c.points;
            circle.push_back ({ 60.0 + 10.0 * std::cos (angle), 10.0 + 10.0 * std::sin (angle) });
        }

        // The body's right edge at x 40 reaches well above and below the circle, so the nearest
        // vertex is simply the one with the smallest x among those looked at.
        const std::vector<PathsD> pieces { block (0, -50, 40, 120), { circle } };
        const auto joins = connectPieces (pieces, {}, 0.0);
        ASSERT_EQ (joins.size(), 1u);
        EXPECT_TRUE (isVertexOf (joins[0].a, circle, c.stride)) << c.points;

        // The phase puts the leftmost vertex at an odd index, off every stride above 1.
        const auto leftmost = std::min_element (circle.begin(), circle.end(), [] (auto& p, auto& q) { return p.x < q.x; });
        const bool atLeftmost = joins[0].a == juce::Point<float> ((float) leftmost->x, (float) leftmost->y);
        EXPECT_EQ (atLeftmost, c.stride == 1) << c.points;
    }
}

TEST (VeltraPieceJoining, CancellingStopsTheSearch)
{
    for (int allowed : { 0, 1, 3 })
    {
        int asked = 0;
        // Answers false for the first `allowed` questions and true from then on. A final count of
        // allowed + 1 shows that the first true ends the search and that nothing asks again.
        auto cancel = [&] { return asked++ >= allowed; };
        EXPECT_EQ (runtimeErrorOf ([&] { connectPieces (scatteredPieces (6), cancel, 1.0); }), "Cancelled") << allowed;
        EXPECT_EQ (asked, allowed + 1);
    }

    EXPECT_EQ (runtimeErrorOf ([] { connectPieces (scatteredPieces (6), [] { return false; }, 1.0); }), "");
}

TEST (VeltraPieceJoining, RefinedEndsLandHalfABridgeInsideBothPieces)
{
    const std::vector<PathsD> pieces { block (0, 0, 20, 20), block (25, 5, 10, 10) };
    const auto joins = connectPieces (pieces, {}, 1.0);

    ASSERT_EQ (joins.size(), 1u);
    // Half of the width 1.0 is 0.5, so the ends move from 25 to 25.5 and from 20 to 19.5. The
    // loose piece spans y 5 to 15, which leaves 5.5 to 14.5 for an end that keeps the same
    // distance from its corners.
    EXPECT_NEAR (joins[0].a.x, 25.5f, 1e-3);
    EXPECT_NEAR (joins[0].b.x, 19.5f, 1e-3);
    EXPECT_NEAR (joins[0].a.y, joins[0].b.y, 1e-3);
    EXPECT_GE (joins[0].a.y, 5.5f - 1e-3f);
    EXPECT_LE (joins[0].a.y, 14.5f + 1e-3f);
}

TEST (VeltraPieceJoining, AnEndNearAThinStripLandsOnTheCoreUnlessTheStripIsMuchNearer)
{
    // A block with a strip 0.4 thick reaching out to the right along y 19.8 .. 20.2.
    const auto body = combine (ClipType::Union, { rectangle (0, 0, 40, 40), rectangle (40, 19.8, 30, 0.4) }, {}, FillRule::NonZero);

    struct Case { const char* what; double looseY; bool onCore; };
    // The loose block's left side is x 44, so it is 4 from the core block's edge at x 40. From y
    // 24 the strip's top at 20.2 is 3.8 away, hardly nearer than the core; from y 22 it is only
    // 1.8 away, and the strip wins.
    const Case cases[] =
    {
        { "core is not much farther", 24.0, true },
        { "strip is much nearer",     22.0, false },
    };

    for (auto& c : cases)
    {
        const std::vector<PathsD> pieces { body, block (44, c.looseY, 6, 6) };
        const auto unrefined = connectPieces (pieces, {}, 0.0);
        const auto joins = connectPieces (pieces, {}, 1.0);
        ASSERT_EQ (joins.size(), 1u);
        // If the unrefined join did not begin at the strip, the case would say nothing about
        // refinement choosing between strip and core.
        ASSERT_NEAR (unrefined[0].b.y, 20.2f, 1e-3) << c.what << ": the join should start at the strip";

        if (c.onCore)
        {
            EXPECT_NEAR (joins[0].b.x, 39.5f, 1e-3) << c.what;
            // The bound is the distance covered by a shift of 5 along both axes, about 7.07, so
            // the end may not wander off to a remote part of the core.
            EXPECT_LE (joins[0].b.getDistanceFrom (unrefined[0].b), std::sqrt (2.0f) * 5.0f) << c.what;
        }
        else
        {
            // The strip is 0.4 thick, too thin to go 0.5 deep from either side, so the end stays
            // on its upper edge.
            EXPECT_NEAR (joins[0].b.y, 20.2f, 1e-3) << c.what;
            EXPECT_GT (joins[0].b.x, 40.0f) << c.what;
        }
    }
}

TEST (VeltraPieceJoining, ASmallThinPieceMayBeLandedOnAnywhere)
{
    // At 0.5 thick the sliver has no inside left after losing 0.5 from each side. Its end stays on
    // the outline, while the body's end still goes in to 19.5.
    const auto sliver = block (24, 9.8, 2, 0.5);
    const std::vector<PathsD> pieces { block (0, 0, 20, 20), sliver };
    const auto joins = connectPieces (pieces, {}, 1.0);

    ASSERT_EQ (joins.size(), 1u);
    EXPECT_NEAR (distanceToEdges (joins[0].a, sliver), 0.0, 1e-3);
    EXPECT_NEAR (joins[0].b.x, 19.5f, 1e-3);
}

TEST (VeltraPieceJoining, LandingZoneFarFromThePieceIsEmpty)
{
    // The core is handed over as a callback so that it is fetched only when needed; a point with
    // no part of the piece near it must not cause that.
    bool coreAsked = false;
    const PathsD core;
    const auto zone = landingZone (block (0, 0, 10, 10), { 50.0f, 50.0f },
                                   [&]() -> const PathsD& { coreAsked = true; return core; }, landingReach, 1.0);
    EXPECT_TRUE (zone.primary.empty());
    EXPECT_TRUE (zone.secondary.empty());
    EXPECT_FALSE (coreAsked);
}

TEST (VeltraPieceJoining, LandingZonesFollowThePieceNearThePoint)
{
    const auto strip = combine (ClipType::Union, { rectangle (0, 0, 40, 40), rectangle (40, 19.8, 30, 0.4) }, {}, FillRule::NonZero);
    const auto stripCore = pieceCore (strip, 1.0);
    const auto sliver = block (24, 9.8, 2, 0.5);
    const PathsD noCore;

    // The point count is checked for each primary polygon, and 0 means it is left unchecked. Cases
    // hold only a pointer to the core, so stripCore and noCore have to outlive them.
    struct Case { const char* what; PathsD piece; juce::Point<float> p; const PathsD* core;
                  size_t primaryCount; size_t primaryPoints; size_t secondaryCount; };

    const Case cases[] =
    {
        // Wide material: the inset neighbourhood, one polygon.
        { "wide",           block (0, 0, 20, 20), { 20, 10 }, &noCore,    1, 0, 0 },
        // A small thin piece: the whole piece as it is.
        { "small and thin", sliver,               { 24, 10 }, &noCore,    1, 4, 0 },
        // A strip near the core: the core first, the strip's two long edges second.
        { "strip by core",  strip,                { 44, 20.2f }, &stripCore, 1, 0, 2 },
        // A strip far from any core: its two long edges only.
        { "strip alone",    strip,                { 60, 20.2f }, &stripCore, 2, 2, 0 },
    };

    for (auto& c : cases)
    {
        // The trailing return type makes the lambda hand out the core itself; without it, the
        // lambda would return a copy.
        const auto zone = landingZone (c.piece, c.p, [&]() -> const PathsD& { return *c.core; }, landingReach, 1.0);
        ASSERT_EQ (zone.primary.size(), c.primaryCount) << c.what;
        EXPECT_EQ (zone.secondary.size(), c.secondaryCount) << c.what;

        if (c.primaryPoints > 0)
            for (auto& polygon : zone.primary)
                EXPECT_EQ (polygon.size(), c.primaryPoints) << c.what;
    }
}

TEST (VeltraPieceJoining, CoresAndInsetsLoseHalfTheWidthAlongEveryOutline)
{
    // Outer corners stay sharp; a hole's corners grow round under the inset and beveled in the core.
    const double quarterDiscCorner = 0.25 - juce::MathConstants<double>::pi * 0.25 / 4.0;
    const double bevelCorner = 0.125;

    struct Case { const char* what; PathsD polygons; double thickness; double insetArea; double coreArea; };

    const Case cases[] =
    {
        { "square",         block (0, 0, 10, 10),  2.0, 64.0, 64.0 },
        { "ring",           combine (ClipType::Union, GeometryTestShapes::ring (10, 4), {}, FillRule::NonZero), 1.0,
                            81.0 - (25.0 - 4.0 * quarterDiscCorner), 81.0 - (25.0 - 4.0 * bevelCorner) },
        { "narrow strip",   block (0, 0, 10, 0.8), 1.0, 0.0, 0.0 },
    };

    for (auto& c : cases)
    {
        EXPECT_NEAR (signedArea (insetByStroke (c.polygons, c.thickness)), c.insetArea, 0.03) << c.what;
        EXPECT_NEAR (signedArea (pieceCore (c.polygons, c.thickness)), c.coreArea, 0.03) << c.what;
    }
}

TEST (VeltraPieceJoining, BarsHaveTheirLengthAndWidth)
{
    struct Case { juce::Point<float> a, b; bool extend; float width; juce::Rectangle<float> bounds; };

    const Case cases[] =
    {
        { { 0, 0 },  { 10, 0 }, false, 2.0f, { 0.0f, -1.0f, 10.0f, 2.0f } },
        { { 0, 0 },  { 10, 0 }, true,  2.0f, { -0.01f, -1.0f, 10.02f, 2.0f } },
        { { 3, 8 },  { 3, 2 },  true,  1.0f, { 2.5f, 1.99f, 1.0f, 6.02f } },
    };

    for (auto& c : cases)
    {
        // barPath moves the points it is given when it extends, so it gets copies and the case
        // keeps the original ends for the length check.
        auto a = c.a, b = c.b;
        const auto bar = barPath (a, b, c.extend, c.width);
        const auto bounds = bar.getBounds();
        EXPECT_NEAR (bounds.getX(), c.bounds.getX(), 1e-4);
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), 1e-4);
        EXPECT_NEAR (bounds.getWidth(), c.bounds.getWidth(), 1e-4);
        EXPECT_NEAR (bounds.getHeight(), c.bounds.getHeight(), 1e-4);
        EXPECT_NEAR (a.getDistanceFrom (b), c.a.getDistanceFrom (c.b) + (c.extend ? 0.02f : 0.0f), 1e-4);
    }

    // Ends only 0.00005 apart give no usable direction: the bar comes back empty and the points
    // stay unmoved, even though extending was asked for.
    juce::Point<float> a (1.0f, 1.0f), b (1.00005f, 1.0f);
    EXPECT_TRUE (barPath (a, b, true, 1.0f).isEmpty());
    EXPECT_EQ (a, juce::Point<float> (1.0f, 1.0f));
    EXPECT_EQ (b, juce::Point<float> (1.00005f, 1.0f));
}

TEST (VeltraPieceJoining, BoundsArePerPolygon)
{
    // The empty polygon still gets an entry, a default rectangle, so that index i of the result
    // keeps belonging to polygon i. The triangle spans x -5 to 2 and y -1 to 9, hence 7 by 10.
    const PathsD polygons { rectangle (1, 2, 3, 4), {}, { { -5, 7 }, { 2, -1 }, { 0, 9 } } };
    const auto bounds = pathBounds (polygons);

    ASSERT_EQ (bounds.size(), 3u);
    EXPECT_EQ (bounds[0], juce::Rectangle<double> (1, 2, 3, 4));
    EXPECT_EQ (bounds[1], juce::Rectangle<double>());
    EXPECT_EQ (bounds[2], juce::Rectangle<double> (-5, -1, 7, 10));
}

TEST (VeltraPieceJoining, ClippingKeepsWhatLiesInsideTheRectangle)
{
    struct Case { const char* what; PathsD polygons; double area; size_t count; };

    // The triangle's long side follows x + y = 2, so a corner with two sides of 2 and area 2
    // remains inside. A polygon that merely touches the border has no area left and is dropped,
    // not returned as a flat one.
    const Case cases[] =
    {
        { "inside",              { rectangle (2, 2, 3, 3) },                         9.0,  1 },
        { "across one side",     { rectangle (-5, 2, 8, 4) },                        12.0, 1 },
        { "over every side",     { rectangle (-5, -5, 20, 20) },                     100.0, 1 },
        { "triangle corner",     { { { -2, -2 }, { 4, -2 }, { -2, 4 } } },           2.0,  1 },
        { "touching one side",   { rectangle (10, 2, 5, 5) },                        0.0,  0 },
        { "outside",             { rectangle (20, 20, 5, 5) },                       0.0,  0 },
        { "too few points",      { { { 1, 1 }, { 5, 5 } } },                         0.0,  0 },
        { "two, order kept",     { rectangle (1, 1, 2, 2), rectangle (6, 6, 8, 8) }, 4.0 + 16.0, 2 },
    };

    for (auto& c : cases)
    {
        const auto clipped = clipToRect (c.polygons, nullptr, 0, 0, 10, 10);
        ASSERT_EQ (clipped.size(), c.count) << c.what;
        EXPECT_NEAR (std::abs (signedArea (clipped)), c.area, 1e-9) << c.what;

        for (auto& polygon : clipped)
            for (auto& p : polygon)
            {
                // There is no tolerance here: cut points must lie exactly on the border or within
                // it.
                EXPECT_TRUE (p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 10) << c.what;
            }
    }

    // The total area cannot show a swap, so the first polygon is checked alone: it must be the one
    // of area 4, not the one cut down to 16.
    const auto clipped = clipToRect ({ rectangle (1, 1, 2, 2), rectangle (6, 6, 8, 8) }, nullptr, 0, 0, 10, 10);
    EXPECT_NEAR (std::abs (GeometryTestShapes::signedArea ({ clipped[0] })), 4.0, 1e-9);

    // Given rectangles stand in for the polygons' own bounds.
    const PolygonBounds farAway { { 100, 100, 1, 1 } };
    // The polygon lies wholly inside, yet it is dropped because its given bounds are elsewhere.
    // Bounds passed in must therefore match the polygons index by index, or material is lost.
    EXPECT_TRUE (clipToRect ({ rectangle (2, 2, 3, 3) }, &farAway, 0, 0, 10, 10).empty());
}

TEST (VeltraPieceJoining, ClosestPointsLookBothWays)
{
    struct Case { const char* what; PathsD a, b; juce::Point<float> onA, onB; };

    // In the first case the nearest spot on b, (5, 1), is no vertex, so a's vertices must be
    // measured against b's edges; the second swaps the roles. In the last, (0, 0) and (0, 10) are
    // both 3 away and the earlier one stays.
    const Case cases[] =
    {
        { "vertex of a to edge of b", { { { 0, 0 }, { 2, 1 }, { 0, 2 } } }, { rectangle (5, -10, 3, 20) }, { 2, 1 }, { 5, 1 } },
        { "vertex of b to edge of a", { rectangle (5, -10, 3, 20) }, { { { 0, 0 }, { 2, 1 }, { 0, 2 } } }, { 5, 1 }, { 2, 1 } },
        { "single points",            { { { 1, 1 } } }, { { { 4, 5 } } },                                 { 1, 1 }, { 4, 5 } },
        { "first of equals kept",     { { { 0, 0 } }, { { 0, 10 } } }, { rectangle (3, -20, 1, 40) },     { 0, 0 }, { 3, 0 } },
    };

    for (auto& c : cases)
    {
        juce::Point<float> onA, onB;
        ASSERT_TRUE (closestPoints (c.a, c.b, onA, onB)) << c.what;
        EXPECT_EQ (onA, c.onA) << c.what;
        EXPECT_EQ (onB, c.onB) << c.what;
    }

    // When either side has no points there is no distance to report: the result is false and both
    // outputs keep the values they had before the call.
    for (auto& [a, b] : { std::pair<PathsD, PathsD> { {}, block (0, 0, 1, 1) }, { block (0, 0, 1, 1), {} }, { { {} }, block (0, 0, 1, 1) } })
    {
        juce::Point<float> onA (7.0f, 8.0f), onB (9.0f, 10.0f);
        EXPECT_FALSE (closestPoints (a, b, onA, onB));
        EXPECT_EQ (onA, juce::Point<float> (7.0f, 8.0f));
        EXPECT_EQ (onB, juce::Point<float> (9.0f, 10.0f));
    }
}
