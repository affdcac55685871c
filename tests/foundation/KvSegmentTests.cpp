/*
 * Checks segment geometry: where two segments cross, how far apart they are, the point halfway
 * between two points, and the round trip through a property set. The two tables of named cases run
 * with the segments in both orders, because neither the crossing nor the distance may depend on
 * which one is asked. Crossings are expected on whole coordinates and compared with zero
 * tolerance.
 */
#include "KvGeometryTestSupport.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvSegment.h"

#include <limits>

using namespace KvGeometryTest;

namespace
{
    KvSegment segment (float x1, float y1, float x2, float y2)
    {
        return { KvPoint::at (x1, y1), KvPoint::at (x2, y2) };
    }
}

TEST (KvSegment, IntersectionOnIntegerCoordinates)
{
    struct Case { const char* what; KvSegment a, b; bool found; KvPoint at; };
    const auto p = KvPoint::at;
    // Inputs are truncated, the result is rounded with halves going away from zero. The lines of
    // "rounded to nearest" cross at (1.5, 0.5), which gives (2, 1), and the mirrored case gives
    // (-2, -1). In "fractions truncated" the inputs become the plain crossing at (5, 5); rounding
    // them instead would lead to 5.5 and so to 6. Parallel and collinear segments report no
    // crossing, even when they overlap.
    const Case cases[] {
        { "crossing",                segment (0, 0, 10, 10), segment (0, 10, 10, 0),  true,  p (5, 5) },
        { "touching at an end",      segment (0, 0, 10, 0),  segment (10, 0, 10, 10), true,  p (10, 0) },
        { "T junction",              segment (0, 0, 10, 0),  segment (5, 0, 5, 7),    true,  p (5, 0) },
        { "rounded to nearest",      segment (0, 0, 3, 1),   segment (0, 1, 3, 0),    true,  p (2, 1) },
        { "negative rounded",        segment (0, 0, -3, -1), segment (0, -1, -3, 0),  true,  p (-2, -1) },
        { "fractions truncated",     segment (0.9f, 0.9f, 10.9f, 10.9f), segment (0.2f, 10.7f, 10.1f, 0.8f), true, p (5, 5) },
        { "parallel",                segment (0, 0, 10, 0),  segment (0, 5, 10, 5),   false, {} },
        { "collinear overlapping",   segment (0, 0, 10, 0),  segment (5, 0, 15, 0),   false, {} },
        { "apart",                   segment (0, 0, 10, 0),  segment (20, -5, 20, 5), false, {} },
        { "lines cross, not segments", segment (0, 0, 4, 4), segment (10, 0, 6, 4),   false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KvPoint crossing = p (-99, -99);
        EXPECT_EQ (c.a.intersect (c.b, crossing), c.found);
        EXPECT_EQ (c.b.intersect (c.a, crossing), c.found);

        // On a miss only the return value is checked, not what is left in the point.
        if (c.found)
            expectNear (crossing, c.at, 0);
    }
}

TEST (KvSegment, FarAndBrokenCoordinatesAreSafe)
{
    // Squaring this value exceeds the range of a float, so products of such coordinates become
    // infinite, and subtracting infinities gives NaN.
    constexpr float huge = 1.0e30f;
    const auto notANumber = std::numeric_limits<float>::quiet_NaN();
    const KvSegment cases[] {
        segment (-huge, -huge, huge, huge), segment (notANumber, 0, 10, notANumber),
        segment (-huge, huge, huge, -huge), segment (std::numeric_limits<float>::infinity(), 0, 0, 0),
    };

    for (const auto& a : cases)
        for (const auto& b : cases)
        {
            KvPoint crossing;
            // The result is ignored for these pairs; the call only has to return, while the
            // distance must also be a number.
            a.intersect (b, crossing);
            EXPECT_FALSE (std::isnan (segmentDistance (a, b)));
        }

    KvPoint crossing;
    // These two are the diagonals of one huge square, so a true crossing exists at the origin and
    // must still be found.
    ASSERT_TRUE (cases[0].intersect (cases[2], crossing));
    expectNear (crossing, 0, 0, 0);
}

TEST (KvSegment, Distances)
{
    struct Case { const char* what; KvSegment a, b; float distance; };
    // "end to end" measures from (10, 0) to (13, 4), a 3-4-5 triangle. "further than cap" has a
    // gap of 999999, which is reported as 65535.
    const Case cases[] {
        { "crossing",         segment (0, 0, 10, 10), segment (0, 10, 10, 0),  0 },
        { "parallel",         segment (0, 0, 10, 0),  segment (0, 5, 10, 5),   5 },
        { "end to end",       segment (0, 0, 10, 0),  segment (13, 4, 20, 4),  5 },
        { "end to middle",    segment (0, 0, 10, 0),  segment (5, 3, 5, 30),   3 },
        { "zero length",      segment (3, 4, 3, 4),   segment (0, 0, 0, 0),    5 },
        { "further than cap", segment (0, 0, 1, 0),   segment (1.0e6f, 0, 1.0e6f, 1), 65535 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (segmentDistance (c.a, c.b), c.distance, 1.0e-3f);
        EXPECT_NEAR (segmentDistance (c.b, c.a), c.distance, 1.0e-3f);
    }

    EXPECT_FLOAT_EQ (pointDistance (KvPoint::at (1, 2), KvPoint::at (4, 6)), 5.0f);
}

TEST (KvSegment, MidpointIsAFreshPoint)
{
    auto a = KvPoint::at (2, 4);
    auto b = KvPoint::at (6, -8);
    // These odd components, and the stale one in the target below, must not reach the result: w
    // comes out as 1 and the extras as 0.
    a.w = 3;
    b.extra[1] = 9;

    KvPoint midpoint;
    midpoint.extra[2] = 5;
    segmentMidpointTransform (midpoint, a, b);

    expectNear (midpoint, 4, -2, 0);
    EXPECT_EQ (midpoint.w, 1.0f);
    EXPECT_EQ (midpoint.extra[0], 0.0f);
    EXPECT_EQ (midpoint.extra[1], 0.0f);
    EXPECT_EQ (midpoint.extra[2], 0.0f);
}

TEST (KvSegment, SavesAndLoadsUnderAKey)
{
    KvPropertySet set;
    // Values are written with six significant digits, so 1234567 is stored as 1.23457e+06 and
    // comes back as 1234570.
    segment (1.5f, -2, 1234567, 0.1f).save (set, "edge");

    const auto stored = set.getXmlValue ("edge");
    ASSERT_NE (stored, nullptr);
    KvPropertySet values;
    values.restoreFromXml (*stored);
    EXPECT_EQ (values.getAllProperties().getAllKeys(), juce::StringArray ({ "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y" }));
    EXPECT_EQ (values.getAllProperties().getAllValues(), juce::StringArray ({ "1.5", "-2", "1.23457e+06", "0.1" }));

    // Starts from values that differ from the saved ones, so a coordinate that load skipped would
    // show up.
    auto loaded = segment (9, 9, 9, 9);
    loaded.load (set, "edge");
    expectNear (loaded.mPt1, 1.5f, -2, 0);
    expectNear (loaded.mPt2, 1234570, 0.1f, 0);

    // No XML under the key leaves the segment as it was.
    set.setString ("text", "not xml");
    for (const char* key : { "missing", "text" })
    {
        auto untouched = segment (1, 2, 3, 4);
        untouched.load (set, key);
        expectNear (untouched.mPt1, 1, 2, 0);
        expectNear (untouched.mPt2, 3, 4, 0);
    }
}
