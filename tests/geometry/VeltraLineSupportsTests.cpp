/*
 * Checks how loose pieces of a cut sheet are tied back to its body by straight bars. Items are cut
 * from or added to a material and recorded in order by an ItemRegionRecorder. The finished
 * material is split into pieces, and lineSupports turns pieces and regions into joins plus a count
 * of joins made inside groups. Some tests feed these steps by hand to pin exact costs and areas,
 * while others run buildSheet from paths to the final counts. The last test compares the joins
 * with a plain reference search on random sheets.
 */
#include "geometry/VeltraLineSupports.h"
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSupportGeometry.h"
#include "GeometryTestShapes.h"
#include "RandomSupportDesigns.h"
#include "ReferenceLineSupports.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;

namespace
{
    constexpr double bridgeWidth = 1.5;

    /** Recorded regions and pieces of a full 200 x 200 sheet with the given cutting items. */
    struct CutSheet
    {
        // Recorder and material live as long as the fixture, so a second cut works on the sheet
        // the first one left and adds its region after the earlier one.
        ItemRegionRecorder recorder;
        PathsD material { rectangle (0, 0, 200, 200) };
        std::vector<PathsD> pieces;

        void cut (const PathsD& shape)
        {
            const PathsD interior { rectangle (0, 0, 200, 200) };
            // The subtraction comes first so that the recorder sees the sheet with this shape
            // already gone. The pieces are split again afterwards, because lineSupports needs
            // pieces and regions that describe the same state.
            material = combine (ClipType::Difference, material, shape, FillRule::NonZero);
            recorder.record (shape, true, interior, material, {});
            pieces = components (material);
        }
    };

    /** A rectangular ring centred on (100, 100) whose island leaves the given gaps to the hole. */
    PathsD ringWithGaps (double gapX, double gapY)
    {
        // The hole is the island plus a gap on both sides: gaps 5 and 5 give a 20 x 20 hole from
        // 90 to 110 around an island from 95 to 105. The inner rectangle is wound the other way,
        // so the cut leaves it standing.
        const double islandW = 10, islandH = 10;
        const auto holeW = islandW + 2 * gapX, holeH = islandH + 2 * gapY;
        return { rectangle (100 - holeW / 2, 100 - holeH / 2, holeW, holeH),
                 rectangle (100 - islandW / 2, 100 - islandH / 2, islandW, islandH, true) };
    }

    bool isHorizontal (const SupportJoin& join)
    {
        // The comparison is strict, so a bar at exactly 45 degrees counts as not horizontal.
        return std::abs (join.b.x - join.a.x) > std::abs (join.b.y - join.a.y);
    }

    VeltraTextSheet sheetWithPattern (int pattern, double border = 0.0)
    {
        VeltraTextSheet sheet;
        sheet.supportPattern = pattern;
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = border;
        return sheet;
    }

    juce::Path rectanglePath (float x, float y, float w, float h)
    {
        juce::Path path;
        path.addRectangle (x, y, w, h);
        return path;
    }
}

//==============================================================================
TEST (VeltraLineSupports, PatternsThatUseItemRegions)
{
    // Numbers without a pattern of their own, such as 99 and -1, count as active as well. Pattern
    // 3 belongs to the inactive list below, although lineSupports still casts bars for it.
    for (const int pattern : { 1, 2, 4, 5, 6, 7, 15, 23, 99, -1 })
        EXPECT_TRUE (linePatternsActive (pattern)) << pattern;

    for (const int pattern : { 0, 3, 10, 11, 12, 13, 14, 20, 21, 22 })
        EXPECT_FALSE (linePatternsActive (pattern)) << pattern;
}

TEST (VeltraLineSupports, ACutItemRecordsTheIslandsItEnclosesAndCutsEarlierRegions)
{
    const PathsD interior { rectangle (0, 0, 100, 100) };
    ItemRegionRecorder recorder;
    PathsD material;

    // An adding item, then a cutting ring whose outline takes half of the added block away.
    const PathsD block { rectangle (20, 10, 20, 10) };
    material = combine (ClipType::Union, material, block, FillRule::NonZero);
    recorder.record (block, false, interior, material, {});

    const auto ring = GeometryTestShapes::ring (40, 20);      // 0..40 with an island 10..30
    // The sheet is filled before the ring is cut, so the ring leaves a solid 20 x 20 island, which
    // is the 400 expected below. The first region is unaffected by the filling: its block spans x
    // 20 to 40, the ring takes 30 to 40, and 10 x 10 remains.
    material = combine (ClipType::Union, material, PathsD { rectangle (0, 0, 100, 100) }, FillRule::NonZero);
    material = combine (ClipType::Difference, material, ring, FillRule::NonZero);
    recorder.record (ring, true, interior, material, {});

    const auto& regions = recorder.regions();
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_FALSE (regions[0].enclosed);
    EXPECT_NEAR (netArea (regions[0].polygons), 100.0, 1e-6);   // only the half inside the hole stays
    EXPECT_TRUE (regions[1].enclosed);
    EXPECT_NEAR (netArea (regions[1].polygons), 400.0, 1e-6);

    // A cut with no outline of positive area encloses nothing, but still gets its region.
    recorder.record ({ rectangle (50, 50, 5, 5, true) }, true, interior, material, {});
    ASSERT_EQ (recorder.regions().size(), 3u);
    EXPECT_TRUE (recorder.regions()[2].enclosed);
}

TEST (VeltraLineSupports, IslandsAreTheSameWhenTheBuildAppliesARunOfCutsInOneGo)
{
    // Item 1 cuts a square out of what item 2's ring will enclose. Whether the material already
    // lacks item 1's cut (item by item) or not yet (a run applied later), item 2 encloses 300.
    const PathsD interior { rectangle (0, 0, 100, 100) };
    const PathsD full { rectangle (0, 0, 100, 100) };
    const PathsD square { rectangle (45, 45, 10, 10) };
    const PathsD ring { rectangle (30, 30, 40, 40), rectangle (40, 40, 20, 20, true) };

    for (const bool lagging : { false, true })
    {
        SCOPED_TRACE (lagging ? "run applied later" : "item by item");
        ItemRegionRecorder recorder;
        // In the lagging run the material stays the full sheet at both record calls. The island of
        // 20 x 20 = 400 can then lose the square's 100 only through what the recorder kept from
        // the first call.
        auto material = full;

        if (! lagging)
            material = combine (ClipType::Difference, material, square, FillRule::NonZero);

        recorder.record (square, true, interior, material, {});

        if (! lagging)
            material = combine (ClipType::Difference, material, ring, FillRule::NonZero);

        recorder.record (ring, true, interior, material, {});

        ASSERT_EQ (recorder.regions().size(), 2u);
        EXPECT_NEAR (netArea (recorder.regions()[1].polygons), 300.0, 1e-6);
    }
}

TEST (VeltraLineSupports, BarsFollowThePatternAndTheAxisWeights)
{
    struct Case
    {
        int pattern;
        double gapX, gapY;
        int bars;
        int horizontalBars;
    };

    // The disfavoured axis costs three times its length. Pattern 1 with gaps 9 and 2.9 compares 9
    // with 8.7 and goes vertical, while 9 and 3 tie at 9 and stay horizontal. Patterns 2 and 5 add
    // up both bars of an axis first: gaps 5 and 1.6 under pattern 2 give 5 + 5 = 10 against 3 x
    // 3.2 = 9.6. Pattern 3 compares nothing and takes one bar on each side.
    const Case cases[] =
    {
        { 1, 5, 5,     1, 1 },      // equal lengths: the horizontal weight wins
        { 1, 9, 3,     1, 1 },      // vertical exactly three times shorter: still horizontal
        { 1, 9, 2.9,   1, 0 },      // one step more: vertical
        { 4, 5, 5,     1, 0 },      // the vertical patterns weigh the other way
        { 4, 2.9, 9,   1, 1 },
        { 7, 5, 5,     1, 0 },      // an unnamed pattern behaves as the single vertical bar
        { 2, 5, 5,     2, 2 },
        { 2, 5, 1.6,   2, 0 },      // costV 9.6 < costH 10
        { 5, 5, 10,    2, 0 },      // costV 20 < costH 30
        { 5, 3, 10,    2, 2 },      // costH 18 < costV 20
        { 3, 5, 5,     4, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pattern " + std::to_string (c.pattern) + " gaps " + std::to_string (c.gapX) + ", " + std::to_string (c.gapY));
        CutSheet sheet;
        sheet.cut (ringWithGaps (c.gapX, c.gapY));
        ASSERT_EQ (sheet.pieces.size(), 2u);

        // Starting at -1 shows that lineSupports sets the count itself, even when there is nothing
        // to join inside a group.
        int internal = -1;
        const auto joins = lineSupports (c.pattern, sheet.pieces, sheet.recorder.regions(), bridgeWidth, {}, internal);
        EXPECT_EQ (internal, 0);
        ASSERT_EQ ((int) joins.size(), c.bars);

        int horizontal = 0;

        for (const auto& join : joins)
        {
            horizontal += isHorizontal (join) ? 1 : 0;
            // The body is piece 0 and the island piece 1, so a bar starts in the loose piece and
            // ends in the body.
            EXPECT_EQ (join.pieceA, 1u);
            EXPECT_EQ (join.pieceB, 0u);
            // The width comes back as 1 although 1.5 was passed in, so this field does not carry
            // the bridge width.
            EXPECT_EQ (join.width, 1.0f);

            // Fitted ends reach into the island (centred on 100, 100) and into the body.
            EXPECT_LT (std::abs (join.a.x - 100.0f), 5.0f);
            // The island reaches 5 from its centre. The limit is strict, so an end left on the
            // outline, at y 95 or 105, would fail.
            EXPECT_LT (std::abs (join.a.y - 100.0f), 5.0f);
        }

        EXPECT_EQ (horizontal, c.horizontalBars);

        // Of two equal horizontal bars, the one towards smaller x comes first.
        if (c.bars >= 1 && c.horizontalBars >= 1 && c.pattern != 3)
            EXPECT_LT (joins[0].b.x, joins[0].a.x);
    }
}

TEST (VeltraLineSupports, TwoBarsFallBackToThePreferenceOrder)
{
    // An L-shaped body: only the left and the downward rays of the island meet it.
    const PathsD body { { { 0, 0 }, { 20, 0 }, { 20, 80 }, { 100, 80 }, { 100, 100 }, { 0, 100 } } };
    const PathsD island { rectangle (40, 40, 10, 10) };
    const std::vector<PathsD> pieces { body, island };

    int internal = -1;
    // The island has nothing to its right or above it, so neither axis can supply a pair of bars.
    // The two bars come from different axes instead: left from x 40 to 20, then down from y 50 to
    // 80, with y growing downwards.
    const auto joins = lineSupports (2, pieces, {}, bridgeWidth, {}, internal);
    ASSERT_EQ (joins.size(), 2u);
    EXPECT_TRUE (isHorizontal (joins[0]));
    EXPECT_LT (joins[0].b.x, joins[0].a.x);
    EXPECT_FALSE (isHorizontal (joins[1]));
    EXPECT_GT (joins[1].b.y, joins[1].a.y);

    // A single-bar pattern picks the shorter, weighted: left is 20 long, down 30 x 3.
    const auto single = lineSupports (1, pieces, {}, bridgeWidth, {}, internal);
    ASSERT_EQ (single.size(), 1u);
    EXPECT_TRUE (isHorizontal (single[0]));
}

TEST (VeltraLineSupports, AGroupWithoutAnyRayToTheBodyGetsNoBar)
{
    // The body lies off to the side, out of every axis ray of the loose square.
    const std::vector<PathsD> pieces { { rectangle (0, 0, 30, 30) }, { rectangle (50, 50, 10, 10) } };
    // The square covers 50 to 60 on both axes and the body 0 to 30, so no straight ray along x or
    // y can link them. That gives an empty list, not an exception, and the count is still set.
    int internal = -1;
    EXPECT_TRUE (lineSupports (1, pieces, {}, bridgeWidth, {}, internal).empty());
    EXPECT_EQ (internal, 0);
}

TEST (VeltraLineSupports, ItemsTouchingTheFrameAreJoinedInsideTheirGroupWithoutBars)
{
    // One adding item of two blocks: one touches the border ring, the other floats.
    juce::Path item = rectanglePath (10, 40, 20, 20);
    item.addRectangle (50.0f, 40.0f, 10.0f, 20.0f);

    // The first block starts at x 10, where the 10 wide border ends, so it already hangs on the
    // frame. One join across the gap from x 30 to 50 ties the second block to it, and the group
    // then needs no bar.
    const auto result = buildSheet (100.0, 100.0, { { item, false, {} } }, false, sheetWithPattern (1, 10.0), {}, true);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.components, 1);
    EXPECT_EQ (result.internalSupports, 1);
    EXPECT_EQ (result.supports, 0);
    EXPECT_TRUE (result.warning.isEmpty()) << result.warning;
}

TEST (VeltraLineSupports, FourSidesJoinsLoosePiecesFirstThenCastsFourBars)
{
    const std::vector<SheetArtwork> artwork
    {
        { rectanglePath (20, 20, 60, 60), true, {} },
        { rectanglePath (25, 45, 10, 10), false, {} },
        { rectanglePath (45, 45, 10, 10), false, {} },
        { rectanglePath (65, 45, 10, 10), false, {} },
    };

    const auto result = buildSheet (100.0, 100.0, artwork, true, sheetWithPattern (3), {}, true);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.components, 1);
    // Three blocks need two joins to become one group. The four bars are then cast for the group
    // as a whole; four for each block would have made twelve.
    EXPECT_EQ (result.internalSupports, 2);
    EXPECT_EQ (result.supports, 4);
    EXPECT_TRUE (result.warning.isEmpty()) << result.warning;
}

TEST (VeltraLineSupports, ACutAwayLetterOBuildsToOnePiece)
{
    juce::Path letter;
    // With even-odd filling the inner ellipse is a hole in the letter, so cutting the letter
    // leaves an island. With non-zero winding the two ellipses, drawn the same way round, would
    // fill solid and leave nothing to support.
    letter.setUsingNonZeroWinding (false);
    letter.addEllipse (30.0f, 20.0f, 40.0f, 60.0f);
    letter.addEllipse (42.0f, 35.0f, 16.0f, 30.0f);

    for (const int pattern : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE (pattern);
        const auto result = buildSheet (100.0, 100.0, { { letter, true, {} } }, true, sheetWithPattern (pattern), {}, true);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.components, 1);
        EXPECT_GE (result.supports, 1);
        EXPECT_EQ (result.internalSupports, 0);
        EXPECT_FALSE (result.warning.contains ("could not be solved")) << result.warning;
    }

    // Pattern 1: a 40 wide, 60 tall letter gives one horizontal bar.
    const auto one = buildSheet (100.0, 100.0, { { letter, true, {} } }, true, sheetWithPattern (1), {}, true);
    // The gap between the ellipses is 12 along x (30 to 42) and 15 along y (20 to 35). With the
    // vertical weight of pattern 1 that is 12 against 45, hence the horizontal bar.
    ASSERT_EQ (one.solvedBridges.size(), 1u);
    const auto& bar = one.solvedBridges.front();
    EXPECT_GT (std::abs (bar.x2 - bar.x1), std::abs (bar.y2 - bar.y1));
}

TEST (VeltraLineSupports, CancellingStopsGroupingAndBars)
{
    CutSheet sheet;
    sheet.cut (ringWithGaps (5, 5));

    // One pattern for which linePatternsActive holds and one for which it does not, so both kinds
    // are shown to stop.
    for (const int pattern : { 1, 3 })
    {
        int internal = 0;
        EXPECT_EQ (runtimeErrorOf ([&] { (void) lineSupports (pattern, sheet.pieces, sheet.recorder.regions(), bridgeWidth,
                                                              [] { return true; }, internal); }),
                   "Cancelled");
    }

    ItemRegionRecorder recorder;
    const PathsD interior { rectangle (0, 0, 100, 100) };
    // Recorded with an empty callback, so this call completes. The cut below, from 5 to 35, then
    // covers an existing region when it is cancelled.
    recorder.record ({ rectangle (10, 10, 10, 10) }, false, interior, interior, {});
    EXPECT_EQ (runtimeErrorOf ([&] { recorder.record ({ rectangle (5, 5, 30, 30) }, true, interior, interior,
                                                      [] { return true; }); }),
               "Cancelled");
}

TEST (VeltraLineSupports, EveryPatternMakesTheGroupsAndBarsOfThePlainBuildOnRandomSheets)
{
    using RandomSupportDesigns::regularPolygon;

    // Rings cut one by one into a 300 mm sheet: most leave an island, some two, some an island
    // with a ring of its own cut into it, some nothing.
    for (const auto& design : RandomSupportDesigns::designs)
    {
        if (design.scattered)
            continue;

        // Seeding from the design lets a failure be repeated from the seed in its message. An
        // extra draw anywhere in the loop would change the openings after it.
        juce::Random random (design.seed);
        const PathsD interior { rectangle (0, 0, 300, 300) };
        PathsD material = interior;
        ItemRegionRecorder recorder;
        // The grid is the smallest square one that holds the openings: 10 openings give 4 columns
        // and a pitch of 70.
        const auto columns = (int) std::ceil (std::sqrt ((double) design.openings));
        const auto pitch = 280.0 / columns;

        auto cut = [&] (const PathsD& shape)
        {
            material = combine (ClipType::Difference, material, shape, FillRule::NonZero);
            recorder.record (shape, true, interior, material, {});
        };

        for (int i = 0; i < design.openings; ++i)
        {
            // The centre strays at most 0.1 pitch from the middle of its cell and the radius stays
            // below 0.4 pitch. Together that is at most the half pitch to the cell's edge, so
            // neighbouring openings do not run into each other.
            const auto cx = 10 + pitch * (i % columns + 0.5 + 0.2 * (random.nextDouble() - 0.5));
            const auto cy = 10 + pitch * (i / columns + 0.5 + 0.2 * (random.nextDouble() - 0.5));
            const auto r = pitch * (0.3 + 0.1 * random.nextDouble());
            const auto turn = random.nextDouble();
            const auto sides = 4 + random.nextInt (20);

            switch (random.nextInt (5))
            {
                case 0:
                    cut ({ regularPolygon (cx, cy, r, sides, turn, false) });
                    break;
                case 1:
                    // The two islands span about -0.7r to -0.1r and 0.15r to 0.75r around the
                    // centre, so they stay apart as separate pieces.
                    cut ({ regularPolygon (cx, cy, r, sides, turn, false), regularPolygon (cx - r * 0.4, cy, r * 0.3, 5, turn, true),
                           regularPolygon (cx + r * 0.45, cy, r * 0.3, 7, turn, true) });
                    break;
                case 2:
                    cut ({ regularPolygon (cx, cy, r, sides, turn, false), regularPolygon (cx, cy, r * 0.7, 12, turn, true) });
                    // This second cut falls inside the island left by the first, turning it into a
                    // ring with a smaller island at its core. Being a separate item, it also cuts
                    // into the region recorded just before.
                    cut ({ regularPolygon (cx, cy, r * 0.45, 9, turn, false), regularPolygon (cx, cy, r * 0.2, 6, turn, true) });
                    break;
                default:
                    // Draws 3 and 4 both land here, so two openings in five on average are a plain
                    // ring with one island.
                    cut ({ regularPolygon (cx, cy, r, sides, turn, false),
                           regularPolygon (cx, cy, r * (0.3 + 0.3 * random.nextDouble()), 3 + random.nextInt (30), turn, true) });
                    break;
            }
        }

        // Split once, after the last cut, so the pieces match the finished set of regions that
        // both searches read.
        const auto pieces = components (material);

        for (const auto pattern : { 1, 2, 3, 4, 5 })
        {
            int expectedInternal = 0, actualInternal = 0;
            const auto expected = ReferenceLineSupports::lineSupports (pattern, pieces, recorder.regions(), bridgeWidth,
                                                                       {}, expectedInternal);
            const auto actual = lineSupports (pattern, pieces, recorder.regions(), bridgeWidth, {}, actualInternal);
            // The count is compared on its own because it is returned beside the joins and is not
            // part of their list.
            EXPECT_EQ (actualInternal, expectedInternal) << "seed " << design.seed << ", pattern " << pattern;
            RandomSupportDesigns::expectIdenticalJoins (expected, actual, "seed " + std::to_string (design.seed)
                                                                              + ", pattern " + std::to_string (pattern));
        }
    }
}
