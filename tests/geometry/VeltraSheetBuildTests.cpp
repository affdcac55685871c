/*
 * Checks buildSheet against areas, piece counts and warnings worked out by hand on small sheets,
 * mostly 100 mm wide. Helpers make the settings and simple artwork, and table-driven cases then
 * vary one thing at a time: borders, fill rules, item order, supports, cancellation and outline.
 * Areas read from the result are the main measure, so tests that want exact numbers switch
 * automatic supports off or choose artwork that needs none. The last tests check the option
 * values, the choice of solver by pattern number and the scaling of bridges to millimetres.
 */
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraBarFillets.h"
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraSupportOptions.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace VeltraSheetGeometry;

namespace
{
    // An absolute allowance in square millimetres, meant for straight-edged shapes; the circles
    // further down need a relative one.
    constexpr double areaTolerance = 2e-3;

    // Only the borders are set here. Automatic supports are on by default, so a test that needs
    // its loose pieces left alone must turn them off itself.
    VeltraTextSheet sheetWithBorders (double border)
    {
        VeltraTextSheet sheet;
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = border;
        return sheet;
    }

    using GeometryTestShapes::rectanglePath;

    juce::Path rectangle (float x, float y, float w, float h)
    {
        return rectanglePath (x, y, w, h);
    }

    /** A square ring whose hole holds a square island: cutting it out leaves the island loose. */
    juce::Path ringAround (float cx, float cy, float outerSide, float innerSide)
    {
        return GeometryTestShapes::ringPath (cx, cy, outerSide, innerSide, false);
    }

    /** A full 100 x 100 sheet with a ring cut out of it: a 10 x 10 island stands loose in the middle. */
    std::vector<SheetArtwork> looseIsland()
    {
        // The cut covers 35 to 65 both ways and the island 45 to 55, so 900 - 100 = 800 is removed
        // and 100 stands loose. Bridge coordinates in the tests below are chosen against these
        // edges.
        return { { ringAround (50, 50, 30, 10), true, {} } };
    }

    // Tells whether a build gave up before producing anything. The error itself is left to the
    // caller, and resolved must still be true, since only a build without supports clears it.
    bool isDefaultApartFromError (const VeltraSheetResult& result)
    {
        return result.material.isEmpty() && result.materialEngrave.isEmpty() && result.overlay1.isEmpty()
            && result.overlay2.isEmpty() && result.loosePieces.isEmpty() && result.solvedBridges.empty()
            && result.components == 0 && result.supports == 0 && result.internalSupports == 0
            && result.warning.isEmpty() && result.resolved;
    }

    // Compared word for word with the build's warning. The first applies to manual supports and to
    // pattern 0, the second to the other patterns tried here.
    const juce::String looseWithoutPattern = "Loose pieces remain. Add bridges or enable automatic supports.";
    const juce::String looseWithPattern = "Loose pieces remain. Add a bridge or choose another support pattern.";
}

TEST (SheetBuild, FrameBordersAndEmptySheets)
{
    struct Case
    {
        const char* name;
        double border;
        bool fullSheet;
        double expectedArea;
        int expectedPieces;
        bool expectLooseWarning;
    };

    // A ring's area is the sheet less its interior: with borders of 4 the interior is 92 x 42,
    // leaving 5000 - 3864 = 1136. Each border is held at 0.45 of its own dimension, so 100 gives
    // 45 at the sides and 22.5 at top and bottom, and an interior of 10 x 5. Without borders there
    // are 0 pieces, and the warning still appears because the sheet is not one piece.
    const Case cases[] =
    {
        { "border ring",                    4.0,   false, 5000.0 - 92.0 * 42.0, 1, false },
        { "full sheet",                     4.0,   true,  5000.0,               1, false },
        { "borders clamp to 0.45",          100.0, false, 5000.0 - 10.0 * 5.0,  1, false },
        // 100 x 50: top and bottom are held at 22.5, left and right at 45.
        { "a step below the height's limit", 22.4, false, 5000.0 - 55.2 * 5.2,  1, false },
        { "on the height's limit",          22.5,  false, 5000.0 - 55.0 * 5.0,  1, false },
        { "a step past the height's limit", 22.6,  false, 5000.0 - 54.8 * 5.0,  1, false },
        { "a step below the width's limit", 44.9,  false, 5000.0 - 10.2 * 5.0,  1, false },
        { "on the width's limit",           45.0,  false, 5000.0 - 10.0 * 5.0,  1, false },
        { "a step past the width's limit",  45.1,  false, 5000.0 - 10.0 * 5.0,  1, false },
        { "no borders leave no material",   0.0,   false, 0.0,                  0, true },
        { "negative borders count as 0",    -3.0,  false, 0.0,                  0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = buildSheet (100.0, 50.0, {}, c.fullSheet, sheetWithBorders (c.border), {}, true);

        EXPECT_TRUE (result.error.isEmpty());
        // Borders are taken as floats: a relative allowance keeps far below the 1 mm² a step changes.
        EXPECT_NEAR (area (result.material), c.expectedArea, std::max (areaTolerance, 2.0e-5 * c.expectedArea));
        EXPECT_EQ (result.components, c.expectedPieces);
        EXPECT_EQ (result.warning, c.expectLooseWarning ? looseWithoutPattern : juce::String());
        EXPECT_TRUE (result.resolved);
    }
}

TEST (SheetBuild, InvalidSizesAndCancellationAtTheStart)
{
    // NaN fails every ordered comparison, so a plain test for "not above zero" and one for "zero
    // or less" treat it differently; both dimensions are tried.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double width, height;
        bool cancel;
        const char* expected;
    };

    // The row with width 0, height NaN and a cancel expects "Cancelled": the callback is asked
    // before the size is checked.
    const Case cases[] =
    {
        { 0.0,   50.0, false, "Invalid sheet dimensions." },
        { 100.0, 0.0,  false, "Invalid sheet dimensions." },
        { -5.0,  50.0, false, "Invalid sheet dimensions." },
        { nan,   50.0, false, "Invalid sheet dimensions." },
        { 100.0, nan,  false, "Invalid sheet dimensions." },
        { inf,   50.0, false, "Invalid sheet dimensions." },
        { 100.0, -inf, false, "Invalid sheet dimensions." },
        { 0.0,   nan,  true,  "Cancelled" },
        { 100.0, 50.0, true,  "Cancelled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const CancelCallback cancel = [&c] { return c.cancel; };
        // The item lies inside the borders and would add material, so an empty result shows that
        // the build really stopped early.
        const auto result = buildSheet (c.width, c.height, { { rectangle (10, 10, 20, 20), false, {} } },
                                        false, sheetWithBorders (4.0), cancel, true);

        EXPECT_EQ (result.error, juce::String (c.expected));
        EXPECT_TRUE (isDefaultApartFromError (result));
    }
}

TEST (SheetBuild, ItemsActOnlyInsideTheBorder)
{
    // The item runs from x = -10 to 20, but the interior starts at 4, so 16 of its 30 mm count: 16
    // x 10 = 160 is added or cut. On the full sheet the strip from 0 to 4 stays, which shows that
    // borders protect material there too.
    struct Case
    {
        const char* name;
        bool fullSheet;
        SheetArtwork item;
        double expectedArea;
    };

    // 100 x 50 with borders of 4: the ring is 1136, the interior 92 x 42.
    const Case cases[] =
    {
        { "adding item over the border adds only inside",       false, { rectangle (-10, 10, 30, 10), false, {} }, 1136.0 + 16.0 * 10.0 },
        { "subtracting item over the border keeps the border",  true,  { rectangle (-10, 10, 30, 10), true,  {} }, 5000.0 - 16.0 * 10.0 },
        { "adding item wholly inside the border",               false, { rectangle (40, 20, 10, 10),  false, {} }, 1136.0 + 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sheet = sheetWithBorders (4.0);
        // Bars would add to the area, and the third item stands loose inside the ring.
        sheet.autoSupports = false;
        const auto result = buildSheet (100.0, 50.0, { c.item }, c.fullSheet, sheet, {}, true);
        EXPECT_NEAR (area (result.material), c.expectedArea, areaTolerance);
    }
}

TEST (SheetBuild, ItemsKeepTheirOwnFillRule)
{
    juce::Path nested;
    // Both rectangles are wound the same way, so the inner one has winding number 2: filled under
    // non-zero, empty under even-odd. The cut is therefore 900 or 900 - 100 = 800.
    nested.addRectangle (10.0f, 10.0f, 30.0f, 30.0f);
    nested.addRectangle (20.0f, 20.0f, 10.0f, 10.0f);

    for (const bool nonZero : { true, false })
    {
        SCOPED_TRACE (nonZero ? "non-zero" : "even-odd");
        nested.setUsingNonZeroWinding (nonZero);

        auto sheet = sheetWithBorders (0.0);
        sheet.autoSupports = false;
        const auto result = buildSheet (50.0, 50.0, { { nested, true, {} } }, true, sheet, {}, true);

        // Even-odd leaves the inner square standing as a loose island.
        EXPECT_NEAR (area (result.material), nonZero ? 2500.0 - 900.0 : 2500.0 - 800.0, areaTolerance);
        // Under non-zero the inner square goes with the rest and one piece remains; under even-odd
        // the 10 x 10 island counts as a second piece.
        EXPECT_EQ (result.components, nonZero ? 1 : 2);
    }
}

TEST (SheetBuild, WithoutSupportsOnlyMaterialAndEngraving)
{
    auto sheet = sheetWithBorders (4.0);
    // A bridge from (10, 25) to (90, 25) crosses the ring's cut. It must leave no trace in this
    // build, neither in overlay2 nor in the material's area.
    sheet.bridges.push_back ({ 0.1f, 0.5f, 0.9f, 0.5f, false, 1.0f });

    const std::vector<SheetArtwork> artwork
    {
        { ringAround (50, 25, 20, 10), true, {} },
        { rectangle (40, 20, 20, 10), false, rectangle (0, 0, 100, 50) },
    };

    const auto result = buildSheet (100.0, 50.0, artwork, true, sheet, {}, false);

    EXPECT_TRUE (result.error.isEmpty());
    // False here means that supports were not worked out, so the zero component count and the
    // empty warning say nothing about loose pieces.
    EXPECT_FALSE (result.resolved);
    EXPECT_TRUE (result.overlay1.isEmpty());
    EXPECT_TRUE (result.overlay2.isEmpty());
    EXPECT_TRUE (result.loosePieces.isEmpty());
    EXPECT_EQ (result.components, 0);
    EXPECT_TRUE (result.warning.isEmpty());
    EXPECT_TRUE (result.solvedBridges.empty());

    // The ring is cut, then the rectangle fills it again where it lies; the engraving covers
    // the whole sheet but is clipped to the material.
    const auto expected = 5000.0 - (400.0 - 100.0) + (200.0 - 100.0);
    // The ring cuts 400 - 100 = 300. The 20 x 10 rectangle covers the 10 x 10 island, which is
    // already there, and so restores only 100: 5000 - 300 + 100 = 4800.
    EXPECT_NEAR (area (result.material), expected, areaTolerance);
    EXPECT_NEAR (area (result.materialEngrave), expected, areaTolerance);
}

// The numbers tell the orders apart. In order, the ring of 900 gains 900, loses 100 and gains 36,
// making 1736. Uniting both additions before the cut would lose the 36 and give 1700; cutting
// first would give 1800.
TEST (SheetBuild, RunsOfItemsApplyInOrder)
{
    // Add, cut, add again: each run must be applied before the next side starts.
    const std::vector<SheetArtwork> artwork
    {
        { rectangle (10, 10, 30, 30), false, {} },
        { rectangle (20, 20, 10, 10), true, {} },
        { rectangle (22, 22, 6, 6), false, {} },
    };

    for (const bool withSupports : { false, true })
    {
        SCOPED_TRACE (withSupports ? "with supports" : "without supports");
        auto sheet = sheetWithBorders (5.0);
        // The block and the small square inside its hole both stand loose, so automatic bars would
        // spoil the sum.
        sheet.autoSupports = false;
        const auto result = buildSheet (50.0, 50.0, artwork, false, sheet, {}, withSupports);
        EXPECT_NEAR (area (result.material), 2500.0 - 1600.0 + 900.0 - 100.0 + 36.0, areaTolerance);
    }
}

TEST (SheetBuild, LoosePiecesAndTheirWarning)
{
    const auto artwork = looseIsland();

    struct Case
    {
        const char* name;
        bool autoSupports;
        int pattern;
        bool reuseEmptySolution;
        int expectedPieces;
        juce::String expectedWarning;
    };

    // A null stored solution lets the solver run, while an empty one counts as already solved and
    // leaves the island loose. That is how the warning can be checked for patterns that would
    // otherwise hold the island.
    const Case cases[] =
    {
        { "manual supports without bridges",    false, 0,  false, 2, looseWithoutPattern },
        { "shortest joins hold the island",     true,  0,  false, 1, {} },
        { "empty stored solution, pattern 0",   true,  0,  true,  2, looseWithoutPattern },
        { "empty stored solution, Smart",       true,  22, true,  2, looseWithPattern },
        { "empty stored solution, lines",       true,  1,  true,  2, looseWithPattern },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sheet = sheetWithBorders (0.0);
        sheet.autoSupports = c.autoSupports;
        sheet.supportPattern = c.pattern;

        const SolvedSupports nothingSolved;
        const auto result = buildSheet (100.0, 100.0, artwork, true, sheet, {}, true, nullptr,
                                        c.reuseEmptySolution ? &nothingSolved : nullptr);

        EXPECT_EQ (result.components, c.expectedPieces);
        EXPECT_EQ (result.warning, c.expectedWarning);
        // The path of loose pieces is empty exactly when a single piece remains.
        EXPECT_EQ (result.loosePieces.isEmpty(), c.expectedPieces == 1);

        if (c.expectedPieces == 2)
        {
            // Only the island is reported, 10 x 10 = 100, and not the body around it.
            EXPECT_NEAR (area (result.loosePieces), 100.0, areaTolerance);
        }
    }
}

TEST (SheetBuild, ShortestJoinsBecomeSolvedBridges)
{
    auto sheet = sheetWithBorders (0.0);
    sheet.supportPattern = 0;

    const auto result = buildSheet (100.0, 100.0, looseIsland(), true, sheet, {}, true);

    // An assertion that ends the test, since the lines below index the first bridge.
    ASSERT_EQ (result.solvedBridges.size(), 1u);
    EXPECT_EQ (result.supports, 1);
    // Supports and internal supports are separate counts that add up to the number of solved
    // bridges, here 1 + 0.
    EXPECT_EQ (result.internalSupports, 0);
    EXPECT_TRUE (result.solvedBridges[0].automatic);
    // Automatic bars are drawn in overlay1 and hand-drawn bridges in overlay2, which must stay
    // empty here.
    EXPECT_FALSE (result.overlay1.isEmpty());
    EXPECT_TRUE (result.overlay2.isEmpty());

    // The join runs across the cut between the island (30..70 minus the ring) and the body,
    // whose ends are fractions of the sheet.
    for (const auto value : { result.solvedBridges[0].x1, result.solvedBridges[0].y1,
                              result.solvedBridges[0].x2, result.solvedBridges[0].y2 })
    {
        // The cut spans 0.35 to 0.65 of the sheet. The bounds leave 0.05, or 5 mm, on each side
        // for the join to overlap the material.
        EXPECT_GE (value, 0.3f);
        EXPECT_LE (value, 0.7f);
    }

    // Reusing the solution gives the same sheet without solving again.
    SolvedSupports stored { result.solvedBridges, result.internalSupports };
    // The null is the sheet outline, which comes before the stored solution in the argument list.
    // The bridges must come back equal, while the area only has to agree within the allowance.
    const auto again = buildSheet (100.0, 100.0, looseIsland(), true, sheet, {}, true,
                                   nullptr, &stored);
    EXPECT_EQ (again.components, 1);
    EXPECT_TRUE (again.solvedBridges == result.solvedBridges);
    EXPECT_NEAR (area (again.material), area (result.material), areaTolerance);
}

TEST (SheetBuild, StoredInternalSupportCounts)
{
    // Runs from (50, 28) in the body to (50, 47) in the island, over the cut between y = 35 and
    // 45. It is stored twice below to have two bridges to count, without any new geometry.
    const VeltraSheetBridge across { 0.5f, 0.28f, 0.5f, 0.47f, true, 1.0f };

    struct Case
    {
        int storedInternal;
        int expectedInternal;
        int expectedSupports;
    };

    // The stored count is held between 0 and the number of bridges, and supports are what is left:
    // 1 gives 2 - 1 = 1, while 5 is held at 2 and leaves 0.
    const Case cases[] =
    {
        { -1, 0, 2 },
        { 0,  0, 2 },
        { 1,  1, 1 },
        { 5,  2, 0 },   // capped at the number of bridges
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedInternal);
        auto sheet = sheetWithBorders (0.0);
        sheet.supportPattern = 1;

        SolvedSupports stored { { across, across }, c.storedInternal };
        const auto result = buildSheet (100.0, 100.0, looseIsland(), true, sheet, {}, true,
                                        nullptr, &stored);

        EXPECT_EQ (result.internalSupports, c.expectedInternal);
        EXPECT_EQ (result.supports, c.expectedSupports);
        EXPECT_EQ (result.solvedBridges.size(), 2u);
    }
}

TEST (SheetBuild, HandDrawnBridges)
{
    const auto artwork = looseIsland();

    struct Case
    {
        const char* name;
        VeltraSheetBridge bridge;
        int expectedPieces;
        bool expectBridgeShape;
    };

    // The first bridge goes from (50, 30) to the island's centre and crosses the cut. The second,
    // from (10, 10) to (20, 10), lies on solid sheet, so there is no new shape to show in overlay2
    // and the island stays loose.
    const Case cases[] =
    {
        { "across the cut holds the island",  { 0.5f, 0.3f, 0.5f, 0.5f, false, 1.0f }, 1, true },
        { "wholly over material adds nothing", { 0.1f, 0.1f, 0.2f, 0.1f, false, 1.0f }, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sheet = sheetWithBorders (0.0);
        // With automatic supports on, the island would be held in both cases and the drawn bridge
        // would prove nothing.
        sheet.autoSupports = false;
        sheet.bridges.push_back (c.bridge);

        const auto result = buildSheet (100.0, 100.0, artwork, true, sheet, {}, true);
        EXPECT_EQ (result.components, c.expectedPieces);
        EXPECT_EQ (! result.overlay2.isEmpty(), c.expectBridgeShape);
        // Solved bridges list only what a solver found; drawn ones stay in the sheet's own list.
        EXPECT_TRUE (result.solvedBridges.empty());
    }
}

TEST (SheetBuild, StrongPatternsDropCrumbs)
{
    // A 1 x 1 island is below the crumb area (bridge width 1.5 squared); a 5 x 5 one is not.
    struct Case
    {
        int pattern;
        float island;
        int expectedPieces;
        double expectedArea;
    };

    // The ring cuts 400 - 1 = 399. Dropping the 1 x 1 crumb, which is below 1.5 x 1.5 = 2.25,
    // makes the loss a full 400. An expected area of -1 marks the case whose area depends on the
    // bar and is only bounded.
    const Case cases[] =
    {
        { 21, 1.0f, 1, 10000.0 - 400.0 },
        { 20, 1.0f, 1, 10000.0 - 400.0 },
        { 0,  1.0f, 1, -1.0 },          // shortest joins keep the crumb and hold it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        auto sheet = sheetWithBorders (0.0);
        sheet.supportPattern = c.pattern;

        const auto result = buildSheet (100.0, 100.0, { { ringAround (50, 50, 20, c.island), true, {} } }, true, sheet, {}, true);
        EXPECT_EQ (result.components, c.expectedPieces);

        if (c.expectedArea > 0.0)
        {
            EXPECT_NEAR (area (result.material), c.expectedArea, areaTolerance);
        }
        else
        {
            // The kept crumb adds 1 and its bar a little more, so half a square millimetre above
            // 9600 is enough to tell it from a dropped one.
            EXPECT_GT (area (result.material), 10000.0 - 400.0 + 0.5);
        }
    }
}

TEST (SheetBuild, DroppedCrumbsAndFinishedBarsKeepMaterialAndPiecesInStep)
{
    // A second ring's 8 x 8 island is always held by bars; the first island is a crumb below
    // the crumb area (2 x 2 here) and a piece at it.
    struct Case
    {
        int pattern;
        float island;
        bool dropped;
    };

    // The limit is exclusive. An island of 1.99 has 3.9601, below 4, and goes; one of 2.0 has
    // exactly 4 and stays.
    const Case cases[] =
    {
        { 20, 1.99f, true },
        { 20, 2.0f,  false },
        { 21, 1.99f, true },
        { 21, 2.0f,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pattern) + " " + juce::String (c.island));
        auto sheet = sheetWithBorders (0.0);
        sheet.supportPattern = c.pattern;
        // Sets the crumb limit as well as the bar width: the limit is the square of this value.
        sheet.bridgeMM = 2.0;

        // The rings cover 40 to 60 and 10 to 30, so they do not touch, and bars for one island
        // need not cross the other's cut.
        const auto result = buildSheet (100.0, 100.0, { { ringAround (50, 50, 20, c.island), true, {} },
                                                        { ringAround (20, 20, 20, 8), true, {} } },
                                        true, sheet, {}, true);
        ASSERT_TRUE (result.error.isEmpty());

        // The material's polygons never overlap: their signed areas add up to its filled area.
        double signedSum = 0.0;

        // Holes are wound against outlines and count as negative. Were a bar left lying over the
        // body as a polygon of its own, the overlap would count twice here but once in the filled
        // area.
        for (const auto& polygon : toPolygons (result.material))
            signedSum += VeltraPolygonClipper::area (polygon);

        EXPECT_NEAR (signedSum, area (result.material), areaTolerance);

        // The pieces are counted afresh from the finished material. A crumb dropped from the path
        // but not from the piece list, or the reverse, would show as a different number.
        const auto found = components (normalize (result.material));
        EXPECT_EQ ((int) found.size(), result.components);

        double looseArea = 0.0;

        // Starts at 1 because the first component is taken as the sheet's body; the rest must add
        // up to the reported loose pieces.
        for (size_t i = 1; i < found.size(); ++i)
            looseArea += area (toPath (found[i]));

        EXPECT_NEAR (area (result.loosePieces), looseArea, areaTolerance);

        // The island is centred on 50 both ways, so one value serves as left and top: 50 - 1.99 /
        // 2 = 49.005.
        const auto islandLeft = 50.0f - c.island / 2.0f;
        const auto onIsland = area (intersect (result.material, rectangle (islandLeft, islandLeft, c.island, c.island)));
        EXPECT_NEAR (onIsland, c.dropped ? 0.0 : (double) c.island * c.island, areaTolerance);
    }
}

TEST (SheetBuild, FailedBooleanOperationsThrow)
{
    // Coordinates beyond what the polygon engine takes make every combine fail.
    const std::vector<SheetArtwork> artwork { { rectangle (1.0e30f, 1.0e30f, 1.0e29f, 1.0e29f), false, {} } };

    // Written out instead of using EXPECT_THROW because the message is checked too. An exception
    // of another type is not caught here and fails the test.
    try
    {
        (void) buildSheet (100.0, 50.0, artwork, false, sheetWithBorders (4.0), {}, true);
        FAIL() << "the build should have thrown";
    }
    catch (const std::runtime_error& failure)
    {
        EXPECT_STREQ (failure.what(), "Unable to combine sheet paths.");
    }
}

TEST (SheetBuild, CancellationPerItem)
{
    // The first poll (at the start) lets the build run; the next one, at the first item, stops it.
    int polls = 0;
    // Captures the counter by reference, so the test can read afterwards how often the build
    // asked.
    const CancelCallback cancel = [&polls] { return ++polls > 1; };

    const auto result = buildSheet (100.0, 50.0, { { rectangle (10, 10, 5, 5), false, {} } }, false,
                                    sheetWithBorders (4.0), cancel, true);
    EXPECT_EQ (result.error, juce::String ("Cancelled"));
    // The item is asked about before it is applied, and nothing is asked after the stop. Here the
    // cancel comes back as an error in the result, not as an exception.
    EXPECT_EQ (polls, 2);
}

// Once a solver is running, a cancel leaves buildSheet as an exception and not as a "Cancelled"
// result, so a caller that passes a callback has to handle both.
TEST (SheetBuild, CancellationInsideASolverReachesTheCaller)
{
    // Polls: the start, the one item, then whatever the solver asks; the third one stops it.
    for (const int pattern : { 20, 21, 22 })
    {
        SCOPED_TRACE (pattern);
        auto sheet = sheetWithBorders (0.0);
        sheet.supportPattern = pattern;

        int polls = 0;
        // Stays true from the third call on, so it does not matter how often the solver asks. The
        // counter starts afresh for each pattern.
        const CancelCallback cancel = [&polls] { return ++polls >= 3; };
        EXPECT_THROW ((void) buildSheet (100.0, 100.0, looseIsland(), true, sheet, cancel, true), std::runtime_error);
    }
}

TEST (SheetBuild, OutlineCutsTheSheet)
{
    juce::Path disc;
    // The disc touches the sheet's edges and cuts away the corners.
    disc.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);

    for (const bool fullSheet : { true, false })
    {
        SCOPED_TRACE (fullSheet ? "full sheet" : "border ring");
        auto sheet = sheetWithBorders (fullSheet ? 0.0 : 5.0);
        const auto result = buildSheet (100.0, 100.0, {}, fullSheet, sheet, {}, true, &disc);

        const auto discArea = juce::MathConstants<double>::pi * 50.0 * 50.0;
        // The border follows the outline: 5 mm in from a radius of 50 leaves an inner circle of
        // 45. The ring is about 7854 - 6362 = 1492; a border along the rectangle would give
        // another area.
        const auto innerArea = juce::MathConstants<double>::pi * 45.0 * 45.0;

        // The flattened circles lose a little area to their chords.
        const auto expected = fullSheet ? discArea : discArea - innerArea;
        // The allowance is relative: about 15.7 for the disc and 3 for the ring.
        EXPECT_NEAR (area (result.material), expected, expected * 0.002);
        EXPECT_EQ (result.components, 1);
    }
}

//==============================================================================
TEST (SupportOptions, ValuesTheBuildHandsToItsSolvers)
{
    // The defaults are compared exactly, so a changed weight shows up here and not first as bars
    // in other places.
    const BarWeights weights;
    EXPECT_EQ (weights.acrossFactor, 0.75);
    EXPECT_EQ (weights.alongFactor, 1.6);
    EXPECT_EQ (weights.smallAreaFactor, 0.6);
    EXPECT_EQ (weights.openEdgeRatio, 0.4);
    EXPECT_EQ (weights.thinFactor, 0.75);
    EXPECT_EQ (weights.secondScale, 0.5);
    EXPECT_EQ (weights.secondReach, 1.5);

    const auto smart = smartOptions();
    EXPECT_EQ (smart.neckFactor, 1.0);
    EXPECT_EQ (smart.minRegionSize, 40.0);
    EXPECT_EQ (smart.fullWidthSize, 3.5);
    EXPECT_EQ (smart.minWidthFraction, 0.5);
    EXPECT_EQ (smart.minWidth, 0.5);

    // These spacings are the base for the stronger options below, whose values at scale 1 are 0.28
    // of them: 70 x 0.28 = 19.6 and 30 x 0.28 = 8.4.
    const auto strong = strongOptions();
    EXPECT_EQ (strong.stationSpacing, 70.0);
    EXPECT_EQ (strong.minSpan, 30.0);
    EXPECT_EQ (strong.widthFactor, 1.0);
    EXPECT_FALSE (strong.crossBySpan);
    EXPECT_TRUE (strong.weightByArea);

    struct Case
    {
        double scale;
        double expectedSpacing, expectedSpan;
    };

    // Both lengths are divided by the scale, so 2 halves them and 0.5 doubles them. The scale is
    // held between 0.001 and 1000: 0 and -3 count as 0.001, which avoids dividing by zero or
    // getting negative lengths, and 5000 counts as 1000.
    const Case cases[] =
    {
        { 1.0,    19.6,           8.4 },
        { 2.0,    9.8,            4.2 },
        { 0.5,    39.2,           16.8 },
        { 0.0,    19.6 * 1000.0,  8.4 * 1000.0 },
        { -3.0,   19.6 * 1000.0,  8.4 * 1000.0 },
        { 5000.0, 19.6 / 1000.0,  8.4 / 1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto stronger = strongerOptions (c.scale);
        // The allowance grows with the expected value, which runs from 0.0196 to 19600.
        EXPECT_NEAR (stronger.stationSpacing, c.expectedSpacing, 1e-9 * c.expectedSpacing);
        EXPECT_NEAR (stronger.minSpan, c.expectedSpan, 1e-9 * c.expectedSpan);
        EXPECT_EQ (stronger.widthFactor, 1.0);
        EXPECT_TRUE (stronger.crossBySpan);
        EXPECT_FALSE (stronger.weightByArea);
    }
}

TEST (SupportDispatch, PatternsReachTheirSolvers)
{
    struct Case
    {
        int pattern;
        SupportSolver expected;
    };

    // The line solver also takes numbers outside the known patterns, such as 99 and -1, so an
    // unknown value still reaches a solver.
    const Case cases[] =
    {
        { 0, SupportSolver::shortest },
        { 1, SupportSolver::linePattern }, { 3, SupportSolver::linePattern }, { 5, SupportSolver::linePattern },
        { 7, SupportSolver::linePattern }, { 99, SupportSolver::linePattern }, { -1, SupportSolver::linePattern },
        { 10, SupportSolver::eachPiece }, { 14, SupportSolver::eachPiece },
        { 20, SupportSolver::strong }, { 21, SupportSolver::strong },
        { 22, SupportSolver::smart },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        EXPECT_EQ (solverForPattern (c.pattern), c.expected);
    }
}

TEST (SupportDispatch, EveryPatternYieldsAConnectedSheet)
{
    // Solvers that fail (or are not part of this build) fall back to the shortest joins.
    for (const int pattern : { 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 20, 21, 22 })
    {
        SCOPED_TRACE (pattern);
        auto sheet = sheetWithBorders (0.0);
        sheet.supportPattern = pattern;

        const auto result = buildSheet (100.0, 100.0, looseIsland(), true, sheet, {}, true);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.components, 1);
        // The island cannot hold without a bridge, so one piece and no bridge would mean that the
        // island had been dropped or the cut filled.
        EXPECT_GE (result.solvedBridges.size(), 1u);

        // Only patterns 20 and 21 may report that they fell back to the shortest joins. For them
        // the reason in front may vary, so just the ending is compared.
        if (pattern != 20 && pattern != 21)
        {
            EXPECT_TRUE (result.warning.isEmpty()) << result.warning;
        }
        else if (! result.warning.isEmpty())
        {
            EXPECT_TRUE (result.warning.endsWith ("); the shortest joins were used.")) << result.warning;
        }
    }
}

TEST (SupportDispatch, BridgeSegmentsAreScaledInFloat)
{
    // x fractions scale with the width and y fractions with the height: 0.25 x 200 and 0.5 x 100
    // both give 50. The unequal sides would expose swapped factors, and the values are exact in
    // float, so equality can be tested.
    const std::vector<VeltraSheetBridge> bridges { { 0.25f, 0.5f, 1.0f, 0.0f, false, 1.0f } };
    const auto segments = bridgeSegmentsInMillimetres (bridges, 200.0, 100.0);

    ASSERT_EQ (segments.size(), 1u);
    EXPECT_EQ (segments[0].x1, 50.0f);
    EXPECT_EQ (segments[0].y1, 50.0f);
    EXPECT_EQ (segments[0].x2, 200.0f);
    EXPECT_EQ (segments[0].y2, 0.0f);
}
