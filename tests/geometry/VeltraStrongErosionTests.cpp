#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraPolygonClipper.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// The erosion unites the stroke of its outlines in shares on several threads; the eroded
// material must be what one stroke of all outlines, united at once, leaves.

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;

namespace
{
    /** A closed outline of n points around (cx, cy) whose radius wobbles, as a traced edge does. */
    PathD wobbly (double cx, double cy, double radius, int n, bool hole = false)
    {
        PathD outline;

        for (int i = 0; i < n; ++i)
        {
            const auto t = 2.0 * juce::MathConstants<double>::pi * (double) i / (double) n;
            const auto r = radius * (1.0 + 0.04 * std::sin (37.0 * t) + 0.02 * std::sin (113.0 * t + 1.0));
            outline.push_back ({ cx + r * std::cos (t), cy + (hole ? -1.0 : 1.0) * r * std::sin (t) });
        }

        return outline;
    }

    PathD outlineOf (size_t points)
    {
        return wobbly (0.0, 0.0, 10.0, (int) points);
    }

    /** The eroded material as one stroke of every outline, united at once, leaves it. */
    std::vector<PathsD> erodedAtOnce (const PathsD& material, double width)
    {
        // The same simplification the erosion makes.
        const auto simplified = VeltraPolygonClipper::simplifyPaths (material, 0.02, true);
        const auto band = strokeBand (simplified, width, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
        return components (combine (ClipType::Difference, material, band, FillRule::NonZero));
    }

    double differenceArea (const std::vector<PathsD>& a, const std::vector<PathsD>& b)
    {
        const auto one = polygonsOf (a), other = polygonsOf (b);
        return std::abs (area (toPath (combine (ClipType::Difference, one, other, FillRule::NonZero))))
             + std::abs (area (toPath (combine (ClipType::Difference, other, one, FillRule::NonZero))));
    }
}

TEST (StrongErosion, SharesHoldEveryOutlineInOrderWithAboutTheSamePoints)
{
    using Ranges = std::vector<std::pair<size_t, size_t>>;

    struct Case { const char* what; std::vector<size_t> sizes; Ranges expected; };
    const Case cases[] = {
        { "no outlines", {}, {} },
        { "one small outline", { 10 }, { { 0, 1 } } },
        { "the fewest points of a share, in four outlines", { 64, 64, 64, 64 }, { { 0, 4 } } },
        { "one point fewer is still one share", { 64, 64, 64, 63 }, { { 0, 4 } } },
        { "a share's fewest points, then one outline more", { 128, 128, 1 }, { { 0, 2 }, { 2, 3 } } },
        { "the most shares, each at its fewest points",
          std::vector<size_t> (16, 128), { { 0, 2 }, { 2, 4 }, { 4, 6 }, { 6, 8 }, { 8, 10 }, { 10, 12 }, { 12, 14 }, { 14, 16 } } },
        { "one point past the most shares' fewest: shares grow instead of adding a ninth",
          [] { std::vector<size_t> sizes (16, 128); sizes.push_back (1); return sizes; }(),
          { { 0, 3 }, { 3, 6 }, { 6, 9 }, { 9, 12 }, { 12, 15 }, { 15, 17 } } },
        { "one large outline among small ones", { 5000, 10, 10, 10 }, { { 0, 1 }, { 1, 4 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PathsD outlines;

        for (const auto size : c.sizes)
            outlines.push_back (outlineOf (size));

        const auto shares = erosionShares (outlines);
        EXPECT_EQ (shares, c.expected);
        EXPECT_LE (shares.size(), erosionShareCount);
    }
}

TEST (StrongErosion, ErodedMaterialIsWhatOneUnitedStrokeLeaves)
{
    // A frame holding traced-looking pieces, one with a hole and an island in it, and pieces
    // close enough for their strokes to overlap across shares.
    PathsD traced { rectangle (0, 0, 200, 150), rectangle (8, 8, 184, 134, true) };
    traced.push_back (wobbly (50, 50, 30, 900));
    traced.push_back (wobbly (50, 50, 15, 400, true));
    traced.push_back (wobbly (50, 50, 6, 200));

    for (int i = 0; i < 12; ++i)
        traced.push_back (wobbly (110.0 + 14.0 * (i % 4), 40.0 + 14.0 * (i / 4), 6.6, 150));

    PathsD necks { rectangle (0, 0, 60, 40), rectangle (60, 18, 30, 1.2), rectangle (90, 0, 60, 40) };

    struct Case { const char* what; PathsD material; double width; };
    const Case cases[] = {
        { "traced pieces in a frame", traced, 1.5 },
        { "traced pieces, a wide erosion", traced, 4.0 },
        { "two squares joined by a neck", necks, 1.5 },
        { "the narrowest erosion", traced, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto material = combine (ClipType::Union, c.material, {}, FillRule::NonZero);
        const auto shared = erodeMaterial (material, c.width);
        const auto once = erodedAtOnce (material, c.width);

        ASSERT_FALSE (once.empty());
        EXPECT_EQ (shared.size(), once.size());

        // Either side's outline may lie half a step of the polygon grid off the other's.
        const auto gridStep = 1.0 / VeltraPolygonClipper::scale;
        EXPECT_LT (differenceArea (shared, once), GeometryTestShapes::perimeterOf (polygonsOf (once)) * gridStep / 2);

        // Pieces come largest first, as they always did.
        for (size_t i = 0; i < std::min (shared.size(), once.size()); ++i)
            EXPECT_NEAR (std::abs (area (shared[i].front())), std::abs (area (once[i].front())),
                         GeometryTestShapes::perimeterOf ({ once[i].front() }) * gridStep / 2) << "piece " << i;
    }
}
