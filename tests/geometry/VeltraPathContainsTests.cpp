/*
 * Compares PathContains with juce::Path::contains on the same polygons, point by point, over a
 * fixed grid and seeded random points, so a mismatch can be repeated.
 */
#include "geometry/supports/VeltraPathContains.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;

TEST (PathContains, AnswersAsTheFrameworkPathDoes)
{
    // A body with round openings and an island, sampled on a grid that hits vertices, edges and
    // the bounds themselves, and at random points.
    juce::Path openings;
    for (int i = 0; i < 6; ++i)
        openings.addEllipse (5.0f + 15.0f * (float) i, 5.0f, 10.0f, 10.0f);

    const auto body = combine (ClipType::Difference, { rectangle (0, 0, 100, 20) }, toPolygons (openings), FillRule::NonZero);
    // Beside the body come nested polygons with a reversed one, a rectangle a thousandth wide, no
    // polygons at all, and a polygon of only two points.
    std::vector<PathsD> shapes { body, { rectangle (0, 0, 10, 10), rectangle (2, 2, 6, 6, true), rectangle (4, 4, 2, 2) },
                                 { rectangle (0.1, 0.1, 1e-3, 1e-3) }, {}, { { { 0, 0 }, { 1, 1 } } } };

    juce::Random random (31);

    for (const auto& shape : shapes)
    {
        const auto path = toPath (shape);
        const PathContains test (shape);
        int inside = 0;

        auto check = [&] (float x, float y)
        {
            const bool expected = path.contains ({ x, y }, 1.0f);
            ASSERT_EQ (test.contains ({ x, y }), expected) << x << "," << y;
            inside += expected ? 1 : 0;
        };

        // A quarter is exact in a float, so the steps add up without rounding and land on edges
        // such as 0, 10 and 20.
        for (float y = -1.0f; y <= 21.0f; y += 0.25f)
            for (float x = -1.0f; x <= 101.0f; x += 0.25f)
                check (x, y);

        for (int i = 0; i < 20000; ++i)
            check (random.nextFloat() * 102.0f - 1.0f, random.nextFloat() * 22.0f - 1.0f);

        // Without this, agreeing on "outside" everywhere would pass too.
        if (shape.size() > 1)
            EXPECT_GT (inside, 100);
    }
}
