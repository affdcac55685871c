#include "geometry/VeltraEachPieceSupports.h"
#include "geometry/VeltraSupportGeometry.h"
#include "GeometryTestShapes.h"
#include "RandomSupportDesigns.h"
#include "ReferenceEachPieceSupports.h"
#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;

namespace
{
    constexpr double bridgeWidth = 1.5;

    /** A 100 x 100 ring with a 40 x 40 hole, and a 10 x 10 island in its middle. */
    std::vector<PathsD> islandInRing()
    {
        PathsD material { rectangle (0, 0, 100, 100), rectangle (30, 30, 40, 40, true), rectangle (45, 45, 10, 10) };
        return components (unionOf (material));
    }

    struct Flags
    {
        bool horizontal, twoBars, bothAxes;
    };

    Flags flagsOf (int pattern)
    {
        return { pattern == 10 || pattern == 11 || pattern == 14, pattern == 11 || pattern == 13, pattern == 14 };
    }

    std::vector<SupportJoin> joinsFor (int pattern, const std::vector<PathsD>& pieces, const CancelCallback& cancel = {})
    {
        const auto flags = flagsOf (pattern);
        return joinEachPiece (pieces, flags.horizontal, flags.twoBars, flags.bothAxes, cancel, bridgeWidth);
    }

    bool runsAlongX (const SupportJoin& join)
    {
        return std::abs (join.b.y - join.a.y) < 1e-3f && std::abs (join.b.x - join.a.x) > 1.0f;
    }

    bool runsAlongY (const SupportJoin& join)
    {
        return std::abs (join.b.x - join.a.x) < 1e-3f && std::abs (join.b.y - join.a.y) > 1.0f;
    }
}

//==============================================================================
TEST (VeltraEachPieceSupports, NoPiecesOrOneNeedNoJoins)
{
    EXPECT_TRUE (joinsFor (10, {}).empty());
    EXPECT_TRUE (joinsFor (10, { { rectangle (0, 0, 10, 10) } }).empty());
}

TEST (VeltraEachPieceSupports, AnIslandInARingFollowsItsPattern)
{
    struct Case
    {
        int pattern;
        int alongX, alongY;
    };

    const Case cases[] =
    {
        { 10, 1, 0 },
        { 11, 2, 0 },
        { 12, 0, 1 },
        { 13, 0, 2 },
        { 14, 1, 1 },
    };

    const auto pieces = islandInRing();
    ASSERT_EQ (pieces.size(), 2u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        const auto joins = joinsFor (c.pattern, pieces);
        ASSERT_EQ ((int) joins.size(), c.alongX + c.alongY);

        int alongX = 0, alongY = 0;

        for (const auto& join : joins)
        {
            EXPECT_EQ (join.pieceA, 1u);
            EXPECT_EQ (join.pieceB, 0u);
            EXPECT_EQ (join.width, 1.0f);
            alongX += runsAlongX (join) ? 1 : 0;
            alongY += runsAlongY (join) ? 1 : 0;

            // Both ends reach into their pieces: into the island and into the ring.
            const auto islandEnd = juce::Rectangle<float> (45, 45, 10, 10);
            EXPECT_TRUE (islandEnd.contains (join.a));
            EXPECT_FALSE (juce::Rectangle<float> (30, 30, 40, 40).contains (join.b));
        }

        EXPECT_EQ (alongX, c.alongX);
        EXPECT_EQ (alongY, c.alongY);

        // One join per axis goes the negative way when both ways cost the same.
        if (! flagsOf (c.pattern).twoBars)
            for (const auto& join : joins)
                EXPECT_TRUE (join.b.x < join.a.x || join.b.y < join.a.y);
    }
}

TEST (VeltraEachPieceSupports, APieceBesideAnotherGetsTheSameStraightJoinFromEitherAxisFirst)
{
    // A square level with a rectangle, to its right: nothing lies above or below it.
    const std::vector<PathsD> pieces { { rectangle (0, 0, 40, 10) }, { rectangle (50, 0, 10, 10) } };

    const auto horizontalFirst = joinsFor (10, pieces);
    const auto verticalFirst = joinsFor (12, pieces);
    ASSERT_EQ (horizontalFirst.size(), 1u);
    ASSERT_EQ (verticalFirst.size(), 1u);

    const auto& join = horizontalFirst.front();
    EXPECT_TRUE (runsAlongX (join));
    EXPECT_GT (join.a.x, 50.0f);     // inside the square
    EXPECT_LT (join.b.x, 40.0f);     // inside the rectangle
    EXPECT_EQ (join.a, verticalFirst.front().a);
    EXPECT_EQ (join.b, verticalFirst.front().b);
}

TEST (VeltraEachPieceSupports, AReversedRepeatIsNotAddedAndAPairApartIsJoinedAsOne)
{
    // Two equal squares face each other across a 3 wide gap; the largest piece lies far below,
    // out of reach within 45 degrees of x. The second square's join back is a repeat; the pair
    // then reaches the body with one join along y.
    const std::vector<PathsD> pieces { { rectangle (0, 200, 100, 100) },
                                       { rectangle (10, 10, 10, 10) },
                                       { rectangle (23, 10, 10, 10) } };
    const auto joins = joinsFor (10, pieces);
    ASSERT_EQ (joins.size(), 2u);

    const auto& between = joins[0];
    EXPECT_EQ (between.pieceA, 1u);
    EXPECT_EQ (between.pieceB, 2u);
    EXPECT_TRUE (runsAlongX (between));

    EXPECT_EQ (joins[1].pieceB, 0u);
    EXPECT_TRUE (runsAlongY (joins[1]));
    EXPECT_GT (joins[1].b.y, joins[1].a.y);
}

TEST (VeltraEachPieceSupports, AcceptingARepeatUnitesWithoutAdding)
{
    const std::vector<PathsD> pieces { { rectangle (0, 0, 10, 10) }, { rectangle (13, 0, 10, 10) } };
    EachPieceSearch search (pieces, bridgeWidth, {});

    JoinCandidate c;
    c.a = { 9.0f, 5.0f };
    c.b = { 14.0f, 5.0f };
    c.pieceA = 0;
    c.pieceB = 1;
    EXPECT_TRUE (acceptJoin (search, c));
    ASSERT_EQ (search.joins.size(), 1u);

    // Reversed within 1.5 widths (2.25): a repeat. Just beyond it: a join of its own.
    struct Case
    {
        float shift;
        size_t joinsAfter;
    };

    for (const auto& k : { Case { 2.2f, 1u }, Case { 2.3f, 2u } })
    {
        JoinCandidate back;
        back.a = { 14.0f, 5.0f + k.shift };
        back.b = { 9.0f, 5.0f };
        back.pieceA = 1;
        back.pieceB = 0;
        EXPECT_TRUE (acceptJoin (search, back));
        EXPECT_EQ (search.joins.size(), k.joinsAfter);
    }

    EXPECT_EQ (search.find (0), search.find (1));
    EXPECT_FALSE (acceptJoin (search, JoinCandidate::none()));
    EXPECT_EQ (search.joins.size(), 2u);
}

TEST (VeltraEachPieceSupports, ProfilesHoldTheExtentAcrossEachBin)
{
    // A right triangle: along x its top edge rises from y 0 at x 10 to y 10 at x 0.
    const PathsD triangle { { { 0, 0 }, { 10, 0 }, { 0, 10 } } };
    const auto box = boxOf (triangle);

    const auto alongX = pieceProfile (triangle, box, true);
    ASSERT_EQ (alongX.low.size(), 40u);
    EXPECT_DOUBLE_EQ (alongX.step, 0.25);
    EXPECT_DOUBLE_EQ (alongX.origin, 0.0);

    for (size_t j = 0; j < alongX.low.size(); ++j)
    {
        const auto centre = ((double) j + 0.5) * 0.25;
        EXPECT_NEAR (alongX.low[j], 0.0, 1e-9);
        EXPECT_NEAR (alongX.high[j], j == 0 ? 10.0 : 10.0 - centre, 1e-9) << j;   // bin 0 also holds the corner (0, 10)
    }

    // A degenerate piece still gets one bin; a huge one at most 4096.
    const PathsD line { { { 5, 0 }, { 5, 10 }, { 5, 20 } } };
    const auto flat = pieceProfile (line, boxOf (line), true);
    EXPECT_EQ (flat.low.size(), 1u);
    EXPECT_DOUBLE_EQ (flat.step, 1e-6);
    EXPECT_DOUBLE_EQ (flat.low[0], 0.0);
    EXPECT_DOUBLE_EQ (flat.high[0], 20.0);

    struct Case
    {
        double side;
        size_t bins;
    };

    for (const auto& c : { Case { 1024.0, 4096u }, Case { 1024.25, 4096u }, Case { 1023.75, 4095u } })
    {
        const PathsD wide { rectangle (0, 0, c.side, 1) };
        EXPECT_EQ (pieceProfile (wide, boxOf (wide), true).low.size(), c.bins) << c.side;
    }
}

TEST (VeltraEachPieceSupports, CandidatesSortByCostThenByCentreOffsetWithoutReorderingEquals)
{
    const auto candidate = [] (double cost, double offset, std::uint64_t id)
    {
        JoinCandidate c;
        c.cost = cost;
        c.centreOffset = offset;
        c.pieceB = id;
        return c;
    };

    // Costs within 1e-6 of each other go by centre offset; equal entries keep their order, and an
    // entry stops behind the first it is not strictly before (3 stays behind 4, although it would
    // go before 2, whose cost is within 1e-6 of its own).
    std::vector<JoinCandidate> kept { candidate (5.0, 0.0, 0), candidate (1.0, 4.0, 1), candidate (1.0 + 0.6e-6, 3.0, 2),
                                      candidate (1.0 + 1.2e-6, 2.0, 3), candidate (1.0, 4.0, 4) };
    toleranceSort (kept, candidateBefore);

    std::vector<std::uint64_t> order;

    for (const auto& c : kept)
        order.push_back (c.pieceB);

    EXPECT_EQ (order, (std::vector<std::uint64_t> { 2, 1, 4, 3, 0 }));
}

TEST (VeltraEachPieceSupports, SortingFromAChangedOrAddedEntryGivesTheWholeSort)
{
    // Costs a few tolerances apart, so "before" is not transitive and an entry that moves ahead
    // can let a later one past those it leaves behind.
    juce::Random random (47);

    const auto randomCandidate = [&random] (std::uint64_t id)
    {
        JoinCandidate c;
        c.cost = 1.0 + 1e-6 * (double) random.nextInt (6) * 0.5;
        c.centreOffset = (double) random.nextInt (4);
        c.pieceB = id;
        return c;
    };

    const auto orderOf = [] (const std::vector<JoinCandidate>& list)
    {
        std::vector<std::uint64_t> order;

        for (const auto& c : list)
            order.push_back (c.pieceB);

        return order;
    };

    int moved = 0;

    for (int trial = 0; trial < 2000; ++trial)
    {
        std::vector<JoinCandidate> sorted;

        for (std::uint64_t i = 0; i < 1 + (std::uint64_t) random.nextInt ((int) keptCandidates); ++i)
            sorted.push_back (randomCandidate (i));

        toleranceSort (sorted, candidateBefore);
        const auto changed = (size_t) random.nextInt ((int) sorted.size() + 1);
        auto whole = sorted;

        if (changed == sorted.size())
            whole.push_back (randomCandidate (100));
        else
            whole[changed] = randomCandidate (100);

        auto fromChanged = whole;
        toleranceSort (whole, candidateBefore);
        toleranceResort (fromChanged, candidateBefore, changed);
        ASSERT_EQ (orderOf (fromChanged), orderOf (whole)) << "trial " << trial << ", entry " << changed;

        // Count the lists in which entries other than the changed one change places too.
        auto others = orderOf (whole), before = orderOf (sorted);
        others.erase (std::remove (others.begin(), others.end(), (std::uint64_t) 100), others.end());

        if (changed < before.size())
            before.erase (before.begin() + (std::ptrdiff_t) changed);

        moved += others != before ? 1 : 0;
    }

    EXPECT_GT (moved, 20);
}

TEST (VeltraEachPieceSupports, CancellingStopsAtTheFirstTargetVisited)
{
    int polls = 0;
    const auto text = runtimeErrorOf ([&] { (void) joinsFor (10, islandInRing(), [&polls] { ++polls; return true; }); });
    EXPECT_EQ (text, "Cancelled");
    EXPECT_EQ (polls, 1);
}

TEST (VeltraEachPieceSupports, CancellingBetweenPiecesStopsTheSearch)
{
    // Many loose pieces are searched a batch at a time (a few per thread, two threads here);
    // the second look at the callback stops the search.
    const auto pieces = components (unionOf (RandomSupportDesigns::materialOf (RandomSupportDesigns::designs[4])));
    ASSERT_GT (pieces.size(), 60u);

    VeltraTest::ScopedThreadLimit limit (2);

    for (const auto pattern : { 10, 14 })
    {
        int polls = 0;
        const auto text = runtimeErrorOf ([&] { (void) joinsFor (pattern, pieces, [&polls] { return ++polls >= 2; }); });
        EXPECT_EQ (text, "Cancelled") << pattern;
        EXPECT_EQ (polls, 2) << pattern;
    }
}

TEST (VeltraEachPieceSupports, JoinsStartFromTheGentleSideRatherThanASteepSpike)
{
    // A square with a thin spike pointing at the body on its right: the spike's tip faces the
    // body, but its silhouette is too steep to carry a join, so the join leaves the square's side.
    const PathsD spiked { { { 0, 0 }, { 10, 0 }, { 10, 4 }, { 30, 5 }, { 10, 6 }, { 10, 10 }, { 0, 10 } } };
    const std::vector<PathsD> pieces { { rectangle (35, -20, 20, 50) }, spiked };

    const auto joins = joinsFor (10, pieces);
    ASSERT_EQ (joins.size(), 1u);
    EXPECT_LT (joins[0].a.x, 10.0f);
    EXPECT_GT (joins[0].b.x, 35.0f);
    EXPECT_TRUE (runsAlongX (joins[0]));

    // With nothing gentler facing the body, the steep samples still count: a lone wedge gets its join.
    const PathsD wedge { { { 10, 4 }, { 30, 5 }, { 10, 6 } } };
    const auto fromTip = joinsFor (10, { pieces[0], wedge });
    ASSERT_EQ (fromTip.size(), 1u);
    EXPECT_GT (fromTip[0].a.x, 10.0f);
    EXPECT_GT (fromTip[0].b.x, 35.0f);
}

TEST (VeltraEachPieceSupports, EveryPatternMakesTheJoinsOfThePlainSearchOnRandomSheets)
{
    for (const auto& design : RandomSupportDesigns::designs)
    {
        const auto pieces = components (unionOf (RandomSupportDesigns::materialOf (design)));

        for (const auto pattern : { 10, 11, 12, 13, 14 })
        {
            const auto flags = flagsOf (pattern);
            const auto expected = ReferenceEachPieceSupports::joinEachPiece (pieces, flags.horizontal, flags.twoBars,
                                                                             flags.bothAxes, {}, bridgeWidth);
            RandomSupportDesigns::expectIdenticalJoins (expected, joinsFor (pattern, pieces),
                                                        "seed " + std::to_string (design.seed) + ", pattern " + std::to_string (pattern));
        }
    }
}

TEST (VeltraEachPieceSupports, EveryPatternMakesTheJoinsOfThePlainSearchOnARegularGridOfRings)
{
    using RandomSupportDesigns::regularPolygon;

    // The benchmark's sheet, small: ring openings on an exact grid, each with an island. Its
    // mirror images tie many joins to the bit, so the search must keep and order them as the
    // plain search does.
    for (const int columns : { 3, 6 })
    {
        PathsD material { rectangle (0, 0, 300, 300) };
        const auto pitch = 280.0 / columns;

        for (int i = 0; i < columns * columns; ++i)
        {
            const auto cx = 10 + pitch * (i % columns + 0.5), cy = 10 + pitch * (i / columns + 0.5);
            material.push_back (regularPolygon (cx, cy, pitch * 0.4, 48, 0.0, true));
            material.push_back (regularPolygon (cx, cy, pitch * 0.2, 48, 0.0, false));
        }

        const auto pieces = components (unionOf (material));
        ASSERT_EQ (pieces.size(), (size_t) (columns * columns + 1));

        for (const auto pattern : { 10, 11, 12, 13, 14 })
        {
            const auto flags = flagsOf (pattern);
            const auto expected = ReferenceEachPieceSupports::joinEachPiece (pieces, flags.horizontal, flags.twoBars,
                                                                             flags.bothAxes, {}, bridgeWidth);
            RandomSupportDesigns::expectIdenticalJoins (expected, joinsFor (pattern, pieces),
                                                        std::to_string (columns) + " columns, pattern " + std::to_string (pattern));
        }
    }
}
