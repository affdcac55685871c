/*
 * Checks the test for rings that cross or touch themselves, and the step that splits such rings
 * into simple ones. isSimple is compared with a plain check of every pair of edges, first on
 * written-out rings with known answers, which test the reference as well, then on random rings.
 * resolve is judged by its result: each ring must be simple and the area must stay the same. The
 * paths use even-odd filling, on which that area depends.
 */
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/VeltraSimpleRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
    using PathD = VeltraPolygonClipper::PathD;
    using PointD = VeltraPolygonClipper::PointD;

    /** Every pair of edges, by the book: the reference for the sweep. */
    bool simpleByEveryPair (const PathD& ring)
    {
        const auto n = ring.size();

        // Twice the signed area of the triangle a, b, c: its sign tells on which side of the line
        // a-b the point c lies, and 0 means on the line.
        auto cross = [] (PointD a, PointD b, PointD c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
        auto sign = [] (double v) { return (v > 0.0) - (v < 0.0); };
        // Only a box check, so it holds just for a p already known to be on the line through a and
        // b.
        auto onSegment = [] (PointD a, PointD b, PointD p)
        {
            return std::min (a.x, b.x) <= p.x && p.x <= std::max (a.x, b.x) && std::min (a.y, b.y) <= p.y && p.y <= std::max (a.y, b.y);
        };

        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                const auto a = ring[i], b = ring[(i + 1) % n], c = ring[j], d = ring[(j + 1) % n];
                // The closing edge ends where the first one begins, so the pair 0 and n - 1 also
                // shares a point.
                const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);

                if (neighbours)
                {
                    // Only a turn straight back overlaps a neighbour.
                    const auto shared = j == i + 1 ? b : a;
                    // p and q are the far ends. On one line, a positive dot product puts both on
                    // the same side of the shared point: (0, 0), (10, 0), (5, 0) gives 50 and
                    // overlaps, while (0, 0), (5, 0), (10, 0) gives -25 and runs straight on.
                    const auto p = j == i + 1 ? a : b;
                    const auto q = j == i + 1 ? d : c;
                    if (sign (cross (p, shared, q)) == 0 && (p.x - shared.x) * (q.x - shared.x) + (p.y - shared.y) * (q.y - shared.y) > 0)
                        return false;
                    continue;
                }

                // Two edges cross when each has its ends on different sides of the other. The zero
                // cases add edges that merely touch or lie along each other.
                const auto o1 = sign (cross (a, b, c)), o2 = sign (cross (a, b, d)), o3 = sign (cross (c, d, a)), o4 = sign (cross (c, d, b));
                if ((o1 != o2 && o3 != o4) || (o1 == 0 && onSegment (a, b, c)) || (o2 == 0 && onSegment (a, b, d))
                    || (o3 == 0 && onSegment (c, d, a)) || (o4 == 0 && onSegment (c, d, b)))
                    return false;
            }

        return true;
    }

    // Needs at least one point, since the first is read without a check.
    juce::Path pathOf (const PathD& ring)
    {
        juce::Path path;
        path.setUsingNonZeroWinding (false);
        path.startNewSubPath ((float) ring[0].x, (float) ring[0].y);
        for (size_t i = 1; i < ring.size(); ++i)
            path.lineTo ((float) ring[i].x, (float) ring[i].y);
        path.closeSubPath();
        return path;
    }

    std::vector<juce::Path> subPathsOf (const juce::Path& path)
    {
        std::vector<juce::Path> rings;
        for (const auto& polygon : VeltraSheetGeometry::toPolygons (path))
            rings.push_back (pathOf (polygon));
        return rings;
    }
}

TEST (VeltraSimpleRings, TellsRingsThatMeetThemselves)
{
    struct Case { const char* name; PathD ring; bool simple; };
    // Touching at a single point already counts as meeting; a point repeated in a row, or one
    // lying along a straight edge, does not.
    const Case cases[] = {
        { "square",                     { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } },                     true },
        { "triangle",                   { { 0, 0 }, { 10, 0 }, { 5, 8 } },                                    true },
        { "bow tie",                    { { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } },                      false },
        { "repeated points",            { { 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 10 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, true },
        { "straight through a vertex",  { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } },            true },
        { "doubles back",               { { 0, 0 }, { 10, 0 }, { 5, 0 }, { 5, 10 } },                        false },
        { "spike out and back",         { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 10 }, { 5, 20 }, { 5, 10 }, { 0, 10 } }, false },
        { "touches itself at a point",  { { 0, 0 }, { 10, 0 }, { 5, 5 }, { 10, 10 }, { 0, 10 }, { 5, 5 } },  false },
        { "vertex on another edge",     { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 0 }, { 0, 10 } },            false },
        { "small loop at a corner",     { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 11, 9 }, { 9, 9 }, { 0, 10 } },  false },
        { "too few points",             { { 0, 0 }, { 10, 0 } },                                              true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (VeltraSimpleRings::isSimple (c.ring), c.simple) << c.name;

        // The reference knows neither repeated points nor rings too small to have an inside.
        if (c.ring.size() >= 3 && std::adjacent_find (c.ring.begin(), c.ring.end()) == c.ring.end())
            EXPECT_EQ (simpleByEveryPair (c.ring), c.simple) << "the reference disagrees on " << c.name;
    }
}

TEST (VeltraSimpleRings, TheSweepAgreesWithEveryPairOnRandomRings)
{
    // A fixed seed gives the same rings on each run, so a failing round can be repeated.
    std::mt19937 random (85);
    int crossing = 0, simple = 0;

    for (int round = 0; round < 600; ++round)
    {
        // Star-shaped rings (simple) with a few points pushed across now and then.
        const int n = 3 + (int) (random() % 40);
        PathD ring;
        for (int i = 0; i < n; ++i)
        {
            const auto angle = juce::MathConstants<double>::twoPi * i / n;
            auto radius = 20.0 + (double) (random() % 200) / 10.0;
            // A negative radius puts the point on the far side of the centre: 30 becomes -15, and
            // the edges to it cut through the ring.
            if (random() % 8 == 0)
                radius = -radius / 2.0;
            // Whole coordinates make exact touches more likely and keep the reference's cross
            // products free of rounding.
            ring.push_back ({ std::round (50.0 + radius * std::cos (angle)), std::round (50.0 + radius * std::sin (angle)) });
        }

        const auto expected = simpleByEveryPair (ring);
        ASSERT_EQ (VeltraSimpleRings::isSimple (ring), expected) << "round " << round;
        (expected ? simple : crossing) += 1;
    }

    // Agreement would prove little if nearly all the rings were of one kind.
    EXPECT_GT (crossing, 50);
    EXPECT_GT (simple, 50);
}

TEST (VeltraSimpleRings, ACrossingRingBecomesSimpleRingsOfTheSameAreaAndOthersStayAsTheyAre)
{
    juce::Path path;
    path.setUsingNonZeroWinding (false);

    // A curved ring that is simple, and a bow tie whose lobes are 50 each.
    path.startNewSubPath (100.0f, 0.0f);
    path.cubicTo (120.0f, 0.0f, 120.0f, 20.0f, 100.0f, 20.0f);
    path.closeSubPath();
    path.startNewSubPath (0.0f, 0.0f);
    path.lineTo (10.0f, 10.0f);
    path.lineTo (10.0f, 0.0f);
    path.lineTo (0.0f, 10.0f);
    path.closeSubPath();

    const auto resolved = VeltraSimpleRings::resolve (path);
    EXPECT_FALSE (resolved.isUsingNonZeroWinding());

    for (const auto& ring : VeltraSheetGeometry::toPolygons (resolved))
        EXPECT_TRUE (VeltraSimpleRings::isSimple (ring));

    EXPECT_NEAR (VeltraSheetGeometry::area (resolved), VeltraSheetGeometry::area (path), 1e-3);
    // The tie is cut at (5, 5), where its diagonals cross, into two triangles of 10 * 5 / 2 = 25
    // each.
    EXPECT_EQ (subPathsOf (resolved).size(), 3u) << "the curve and the tie's two lobes";

    // The simple ring comes through as it was, curve and all.
    juce::Path::Iterator it (resolved);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (100.0f, 0.0f));
    ASSERT_TRUE (it.next());
    // A flattened curve would show a line here; for a cubic, x3 and y3 hold the end point.
    EXPECT_EQ (it.elementType, juce::Path::Iterator::cubicTo);
    EXPECT_EQ (juce::Point<float> (it.x3, it.y3), juce::Point<float> (100.0f, 20.0f));
}

TEST (VeltraSimpleRings, ALoopInsideItsRingKeepsTheEvenOddArea)
{
    // A square whose edge curls round once inside it: even-odd, the curl is a hole.
    const PathD curl { { 0, 0 }, { 20, 0 }, { 20, 20 }, { 4, 20 }, { 4, 10 }, { 12, 10 }, { 12, 16 }, { 2, 16 }, { 2, 20 }, { 0, 20 } };
    ASSERT_FALSE (VeltraSimpleRings::isSimple (curl));

    const auto path = pathOf (curl);
    const auto resolved = VeltraSimpleRings::resolve (path);

    for (const auto& ring : VeltraSheetGeometry::toPolygons (resolved))
        EXPECT_TRUE (VeltraSimpleRings::isSimple (ring));

    EXPECT_NEAR (VeltraSheetGeometry::area (resolved), VeltraSheetGeometry::area (path), 1e-3);
}
