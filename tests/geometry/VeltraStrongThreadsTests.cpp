#include "geometry/supports/VeltraStrongSupports.h"
#include "RandomSupportDesigns.h"
#include "StrongTestSupport.h"

#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

// The stations' candidates for the swap passes are collected on every core, each search with
// the region sets as they stand after the stations; the solve must choose the same bars, in
// the same order, on any number of threads.

using namespace VeltraSheetGeometry;
using StrongTestSupport::laceMaterial;

namespace
{
    /** Ring openings with an island in each, cut from a frame: the frame's outline runs round
        every ring, enough edges for its searches to go to every core. */
    PathsD ringsWithIslands (int columns, int rows)
    {
        juce::Path rings;
        rings.setUsingNonZeroWinding (false);

        for (int i = 0; i < columns * rows; ++i)
        {
            const float cx = 10.0f + 14.0f * (float) (i % columns), cy = 10.0f + 14.0f * (float) (i / columns);
            rings.addEllipse (cx - 5.6f, cy - 5.6f, 11.2f, 11.2f);
            rings.addEllipse (cx - 2.8f, cy - 2.8f, 5.6f, 5.6f);
        }

        juce::Path outline;
        outline.addRectangle (0.0f, 0.0f, 14.0f * (float) columns + 6.0f, 14.0f * (float) rows + 6.0f);
        return combine (ClipType::Difference, toPolygons (outline), toPolygons (rings), FillRule::EvenOdd);
    }

    struct Solve
    {
        std::vector<SupportJoin> bars;
        int swaps = 0;
    };

    Solve solve (const PathsD& material, const StrongOptions& options, const std::vector<SupportSegment>& guide)
    {
        StrongTestSupport::ScopedVariable debug (bridgeDebugVariable, std::string ("1"));
        StrongTestSupport::LogCapture log;
        Solve result;
        strongSupports (result.bars, material, {}, guide, components (material), options, 1.5, 1.0, {});
        result.swaps = log.countStartingWith ("    swap bar ");
        return result;
    }
}

TEST (StrongThreads, TheSolveChoosesTheSameBarsOnAnyNumberOfThreads)
{
    struct Case { std::string what; PathsD material; StrongOptions options; std::vector<SupportSegment> guide; };
    std::vector<Case> cases {
        { "lace 60 x 40", laceMaterial (60.0, 40.0), strongerOptions (1.0), {} },
        { "lace 40 x 40, pitch 8", laceMaterial (40.0, 40.0, 8.0, 7.2), strongerOptions (1.0), {} },
        { "lace 60 x 40 with guides", laceMaterial (60.0, 40.0), strongOptions(),
          { { 20.0f, 20.0f, 20.0f, 35.0f }, { 40.0f, 12.0f, 52.0f, 12.0f } } },
        { "rings 5 x 4, strong", ringsWithIslands (5, 4), strongOptions(), {} },
        { "rings 5 x 4, stronger", ringsWithIslands (5, 4), strongerOptions (1.0), {} },
    };

    // Islands in a few openings, and pieces strewn across one wide opening.
    for (const auto& design : RandomSupportDesigns::designs)
        if (design.seed == 1 || design.seed == 6)
            cases.push_back ({ "design " + std::to_string (design.seed), RandomSupportDesigns::materialOf (design),
                               strongerOptions (1.0), {} });

    VeltraTest::ScopedThreadLimit limit (1);
    int swaps = 0;

    for (const auto& c : cases)
    {
        limit.set (1);
        const auto expected = solve (c.material, c.options, c.guide);
        ASSERT_FALSE (expected.bars.empty()) << c.what;
        swaps += expected.swaps;

        for (const int threads : { 3, 8 })
        {
            limit.set (threads);
            const auto actual = solve (c.material, c.options, c.guide);
            RandomSupportDesigns::expectIdenticalJoins (expected.bars, actual.bars, c.what + " on " + std::to_string (threads));
            EXPECT_EQ (expected.swaps, actual.swaps) << c.what << " on " << threads;
        }
    }

    // The table must make the swap passes swap, not only look.
    EXPECT_GT (swaps, 0);

    // And hold a frame with outline enough (1,000 edges) for its searches to share the cores.
    StrongTestSupport::SolverParts rings (ringsWithIslands (5, 4));
    EXPECT_GE (rings.parts.regions.front().edges.size(), 1000u);
}
