/*
 * Checks how one laid-out sheet is merged into the sheet below it, as material or as engraving,
 * and how a job wraps that merge and rebuilds the result. The merge tests build bordered designs,
 * place them on a shared canvas through affine maps and pass them to mergeSheets, which changes
 * the lower sheet in place. The lower design is then compared with an untouched copy, or its
 * geometry with an expected outline. The job tests at the end begin with a real build, because a
 * job also carries the solved bridges and the piece count of the lower sheet's last build.
 */
#include "geometry/scene/VeltraSheetMerge.h"

#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"

#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VeltraSheetGeometry;

namespace
{
    /** A framed sheet: a 4 mm border ring, and what its items add inside it. */
    VeltraDesign framedSheet (double w, double h)
    {
        VeltraDesign design;
        design.widthMM = w;
        design.heightMM = h;
        design.fullSheet = false;
        // Automatic supports are off, so a build holds just the ring and the items; tests that
        // need bridges turn them on again.
        design.textSheet.autoSupports = false;
        return design;
    }

    /** A shape item joined to nothing, centred at (cx, cy) as sheet fractions. */
    VeltraDesignItem shapeAt (const VeltraDesign& design, float cx, float cy)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.placement.center.x = cx;
        item.placement.center.y = cy;
        // The corners are kept beside the centre, so they have to follow it once it has been
        // moved.
        item.placement.recomputeCorners();
        return item;
    }

    // Takes its own copy of the design, so the caller's copy stays as it was and can serve as the
    // expected value after a merge.
    MergeSheet sheetOf (VeltraDesign design, juce::AffineTransform toCanvas, juce::String name = "Upper")
    {
        return { std::move (design), toCanvas, std::move (name), {} };
    }

    // The expected geometry, in the sheet's own millimetres. A design that cannot be built throws
    // here instead of yielding an empty path that might compare equal to another empty one.
    juce::Path builtMaterial (const VeltraDesign& design)
    {
        return buildOutlineOrThrow (design, {}).material;
    }


    // The end points are fractions of the sheet, not millimetres, so they change when a bridge
    // moves to a sheet of another size.
    VeltraSheetBridge bridge (float x1, float y1, float x2, float y2, bool automatic, float width = 1.0f)
    {
        return { x1, y1, x2, y2, automatic, width };
    }
}

// A sheet that collapses to nothing is refused with an exception in both modes, and the lower
// design must come out of the failed call as it went in.
TEST (SheetMerge, SheetWithoutSizeOnTheCanvasChangesNothing)
{
    struct Case { const char* what; juce::AffineTransform lowerMap, upperMap; double lowerW, upperH; };
    // Keeps x and sends every y to 0. Its determinant is 0, so it has no inverse and canvas points
    // cannot be mapped back to the sheet.
    const auto flat = juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        { "lower placement singular", flat, {}, 100.0, 80.0 },
        { "upper placement singular", {}, juce::AffineTransform::scale (0.0f, 2.0f), 100.0, 80.0 },
        { "lower width 0", {}, {}, 0.0, 80.0 },
        { "upper height 0", {}, {}, 100.0, 0.0 },
        { "lower width NaN", {}, {}, std::nan (""), 80.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto lowerDesign = framedSheet (c.lowerW, 80.0);
        auto upperDesign = framedSheet (100.0, c.upperH);
        // Laid out on a sound 100 x 80 sheet, because upperDesign itself may have a height of 0
        // here.
        upperDesign.items.push_back (shapeAt (framedSheet (100.0, 80.0), 0.5f, 0.5f));

        // One lower sheet goes through both modes in turn, so whatever the first failure left
        // behind would still be there for the second check.
        auto lower = sheetOf (lowerDesign, c.lowerMap);
        const auto upper = sheetOf (upperDesign, c.upperMap);

        for (const auto mode : { mergeMaterial, mergeEngraving })
        {
            EXPECT_EQ (GeometryTestShapes::runtimeErrorOf ([&] { mergeSheets (lower, upper, mode, {}); }), "A sheet has no size on the canvas.");
            // A NaN size never compares equal, so only what a merge would add is checked there.
            EXPECT_TRUE (std::isnan (c.lowerW) || lower.design == lowerDesign);
            EXPECT_TRUE (lower.design.items.empty());
        }
    }
}

// Upper items are taken over unchanged only if the lower sheet then rebuilds to the united
// outline. Otherwise they are flattened into a single artwork item, which keeps the look but not
// the separate shapes. Both outcomes are covered.
TEST (SheetMerge, ItemsThatRebuildToTheSameOutlineStayEditable)
{
    const auto lowerDesign = framedSheet (100.0, 80.0);
    auto upperDesign = framedSheet (100.0, 80.0);
    upperDesign.items.push_back (shapeAt (upperDesign, 0.3f, 0.5f));
    upperDesign.items.push_back (shapeAt (upperDesign, 0.7f, 0.5f));

    // Both sheets sit at the same place on the canvas, away from its origin.
    const auto placement = juce::AffineTransform::scale (2.0f).translated (40.0f, 30.0f);
    auto lower = sheetOf (lowerDesign, placement);
    const auto upper = sheetOf (upperDesign, placement);

    ASSERT_TRUE (mergeSheets (lower, upper, mergeMaterial, {}));
    ASSERT_EQ (lower.design.items.size(), 2u);
    EXPECT_TRUE (lower.design.items[0] == upperDesign.items[0]);
    EXPECT_TRUE (lower.design.items[1] == upperDesign.items[1]);

    for (const auto& item : lower.design.items)
        EXPECT_NE (item.name, "Artwork");

    // Moved by a quarter of the sheet, the upper border ring no longer matches: one artwork item.
    auto moved = sheetOf (lowerDesign, placement);
    // The shift is applied before the placement, so it is 50 sheet millimetres, which the scale of
    // 2 turns into 100 canvas units.
    ASSERT_TRUE (mergeSheets (moved, sheetOf (upperDesign, juce::AffineTransform::translation (50.0f, 0.0f)
                                                                .followedBy (placement)),
                              mergeMaterial, {}));
    ASSERT_EQ (moved.design.items.size(), 1u);
    EXPECT_EQ (moved.design.items[0].name, "Upper");
    EXPECT_EQ (moved.design.items[0].shape, VeltraDesignItemGeometry::importedShape);
}

TEST (SheetMerge, RotatedSheetBecomesOneArtworkItem)
{
    // A square sheet turned a quarter about its centre: the border rings coincide, the items do not line up.
    const auto lowerDesign = framedSheet (80.0, 80.0);
    auto upperDesign = framedSheet (80.0, 80.0);
    upperDesign.items.push_back (shapeAt (upperDesign, 0.3f, 0.3f));
    // (40, 40) is the middle of the 80 mm sheet, so the ring maps onto itself while the shape's
    // centre goes from (24, 24) to (56, 24). An item copied unchanged would sit at (24, 24) again,
    // so the merge has to flatten it.
    const auto turn = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 40.0f, 40.0f);

    struct Case { juce::String layerName, itemName; };
    // The artwork item is named after the upper layer; a layer without a name gives it the default
    // name.
    for (const auto& c : { Case { "Leaves", "Leaves" }, Case { "", "Artwork" } })
    {
        SCOPED_TRACE (c.itemName);
        auto lower = sheetOf (lowerDesign, {});
        const auto upper = sheetOf (upperDesign, turn, c.layerName);

        ASSERT_TRUE (mergeSheets (lower, upper, mergeMaterial, {}));
        ASSERT_EQ (lower.design.items.size(), 1u);

        const auto& item = lower.design.items[0];
        EXPECT_EQ (item.name, c.itemName);
        EXPECT_EQ (item.kind, VeltraDesignItem::kindClipArt);
        EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);

        // The expected outline is worked out apart from the merge. The lower sheet has the
        // identity map, so turning the upper material into canvas coordinates also puts it into
        // the lower sheet's coordinates.
        auto upperMaterial = builtMaterial (upperDesign);
        upperMaterial.applyTransform (turn);
        EXPECT_TRUE (sameOutline (builtMaterial (lower.design), unite ({ builtMaterial (lowerDesign), upperMaterial }, {})));
    }
}

TEST (SheetMerge, EngravingNeedsArtworkInsideTheBorder)
{
    const auto lowerDesign = framedSheet (100.0, 80.0);

    auto lower = sheetOf (lowerDesign, {});
    // An upper sheet with nothing but its ring has nothing to engrave. That is reported by the
    // return value, not by an exception, and the same lower sheet can be used for the next merge.
    EXPECT_FALSE (mergeSheets (lower, sheetOf (framedSheet (100.0, 80.0), {}), mergeEngraving, {}));
    EXPECT_TRUE (lower.design == lowerDesign);

    auto upperDesign = framedSheet (100.0, 80.0);
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    // The shape in the middle does not reach the ring, so taking the ring away leaves the whole
    // shape and nothing else.
    const auto shapeOnly = subtract (builtMaterial (upperDesign), sheetFrameOutline (upperDesign));

    ASSERT_TRUE (mergeSheets (lower, sheetOf (upperDesign, {}, "Badge"), mergeEngraving, {}));
    ASSERT_EQ (lower.design.items.size(), 1u);
    auto& item = lower.design.items[0];
    EXPECT_EQ (item.name, "Badge");

    // Only the artwork comes over, as material and as engraving; the upper border stays behind.
    const auto placed = VeltraDesignItemGeometry::sheetOutline (item, 100.0, 80.0);
    EXPECT_NEAR (area (placed), area (shapeOnly), 0.05 * area (shapeOnly));
    EXPECT_TRUE (sameOutline (placed, shapeOnly));
    EXPECT_TRUE (sameOutline (VeltraDesignItemGeometry::sheetEngrave (item, 100.0, 80.0), shapeOnly));
}

TEST (SheetMerge, UpperBridgesFollowTheLowerSheetsSupports)
{
    // A 50 x 40 sheet in the lower right quarter of a 100 x 80 one: relative (x, y) lands on (x + 1, y + 1) / 2.
    auto upperDesign = framedSheet (50.0, 40.0);
    upperDesign.textSheet.autoSupports = true;
    // Covers the whole upper sheet from corner to corner, so it must arrive spanning the lower
    // right quarter, from (0.5, 0.5) to (1, 1).
    upperDesign.textSheet.setAsideBridges = { bridge (0.0f, 0.0f, 1.0f, 1.0f, false, 0.5f) };
    upperDesign.textSheet.bridges = { bridge (0.2f, 0.4f, 0.6f, 0.4f, false), bridge (0.1f, 0.1f, 0.2f, 0.2f, true) };
    auto upper = sheetOf (upperDesign, juce::AffineTransform::translation (50.0f, 40.0f));
    // Held beside the design instead of in it; these come over only in the last case below.
    upper.storedBridges = { bridge (0.4f, 0.0f, 0.4f, 1.0f, true) };

    const auto a = bridge (0.5f, 0.5f, 1.0f, 1.0f, false, 0.5f);
    // The drawn bridge from (0.2, 0.4) to (0.6, 0.4) moves to ((0.2 + 1) / 2, (0.4 + 1) / 2) =
    // (0.6, 0.7) and (0.8, 0.7). Widths are expected to stay as they are.
    const auto b = bridge (0.6f, 0.7f, 0.8f, 0.7f, false);
    const auto frozen = bridge (0.55f, 0.55f, 0.6f, 0.6f, true);
    const auto stored = bridge (0.7f, 0.5f, 0.7f, 1.0f, true);
    const auto own = bridge (0.1f, 0.1f, 0.2f, 0.1f, false);

    struct Case
    {
        const char* what;
        bool autoSupports;
        std::vector<VeltraSheetBridge> lowerBridges, expectedBridges, expectedSetAside;
    };
    // The order counts, because the lists are compared index by index: the lower sheet's own
    // bridges first, then the upper sheet's set-aside ones, those in its design and the stored
    // ones. In the first two cases the automatic ones stay behind.
    const Case cases[] = {
        { "automatic supports: hand-drawn ones join", true, {}, { a, b }, {} },
        { "no supports and no bridges: set aside", false, {}, {}, { a, b } },
        { "hand-drawn supports: everything that held it", false, { own }, { own, a, b, frozen, stored }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto lowerDesign = framedSheet (100.0, 80.0);
        lowerDesign.textSheet.autoSupports = c.autoSupports;
        lowerDesign.textSheet.bridges = c.lowerBridges;
        auto lower = sheetOf (lowerDesign, {});

        ASSERT_TRUE (mergeSheets (lower, upper, mergeMaterial, {}));

        // Coordinates pass through float maps and are compared within 1e-5, while the flag and the
        // width must match exactly. A failed size check leaves only this lambda, which keeps the
        // loop within both lists.
        auto expectNear = [] (const std::vector<VeltraSheetBridge>& got, const std::vector<VeltraSheetBridge>& expected)
        {
            ASSERT_EQ (got.size(), expected.size());

            for (size_t i = 0; i < got.size(); ++i)
            {
                SCOPED_TRACE (i);
                EXPECT_NEAR (got[i].x1, expected[i].x1, 1e-5f);
                EXPECT_NEAR (got[i].y1, expected[i].y1, 1e-5f);
                EXPECT_NEAR (got[i].x2, expected[i].x2, 1e-5f);
                EXPECT_NEAR (got[i].y2, expected[i].y2, 1e-5f);
                EXPECT_EQ (got[i].automatic, expected[i].automatic);
                EXPECT_EQ (got[i].width, expected[i].width);
            }
        };

        expectNear (lower.design.textSheet.bridges, c.expectedBridges);
        expectNear (lower.design.textSheet.setAsideBridges, c.expectedSetAside);
    }
}

TEST (SheetMerge, NothingTakenOverWhenNothingMerges)
{
    // An upper sheet without material of its own: no item and none of its bridges arrive.
    auto upperDesign = framedSheet (100.0, 80.0);
    // With all four borders at 0 and no items, the only thing left to bring over is the drawn
    // bridge, and that must not arrive alone.
    upperDesign.textSheet.borderLeftMM = upperDesign.textSheet.borderTopMM = 0.0;
    upperDesign.textSheet.borderRightMM = upperDesign.textSheet.borderBottomMM = 0.0;
    upperDesign.textSheet.bridges = { bridge (0.2f, 0.4f, 0.6f, 0.4f, false) };

    const auto lowerDesign = framedSheet (100.0, 80.0);
    auto lower = sheetOf (lowerDesign, {});

    // The check below means something only if this design really builds to nothing, so the test
    // steps aside when the builder still produces material.
    if (! builtMaterial (upperDesign).isEmpty())
        GTEST_SKIP() << "a sheet without borders still builds material";

    EXPECT_FALSE (mergeSheets (lower, sheetOf (upperDesign, {}), mergeMaterial, {}));
    EXPECT_TRUE (lower.design == lowerDesign);
}

TEST (SheetMerge, CancelLeavesTheLowerSheet)
{
    auto upperDesign = framedSheet (100.0, 80.0);
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    const auto lowerDesign = framedSheet (100.0, 80.0);
    auto lower = sheetOf (lowerDesign, {});

    // The last argument is asked whether to stop. It says yes at once here, and the merge ends
    // with an exception before anything is written to the lower sheet; the empty callback used
    // elsewhere lets a merge run through.
    EXPECT_EQ (GeometryTestShapes::runtimeErrorOf ([&] { mergeSheets (lower, sheetOf (upperDesign, {}), mergeMaterial, [] { return true; }); }),
               "Cancelled");
    EXPECT_TRUE (lower.design == lowerDesign);
}

TEST (SheetMerge, ArtworkItemCoversExactlyItsOutline)
{
    VeltraDesign design;
    design.widthMM = 200.0;
    design.heightMM = 100.0;

    juce::Path outline;
    outline.addTriangle (20.0f, 10.0f, 80.0f, 10.0f, 50.0f, 60.0f);
    juce::Path engraving;
    engraving.addRectangle (40.0f, 20.0f, 10.0f, 10.0f);

    auto item = artworkItemFromPath (outline, design, engraving);
    EXPECT_EQ (item.name, "Artwork");
    EXPECT_EQ (item.kind, VeltraDesignItem::kindClipArt);
    EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);
    EXPECT_TRUE (item.shapeAsset.isEmpty());
    EXPECT_FALSE (item.lockAspect);
    EXPECT_FALSE (item.silhouette);
    // The triangle's box runs from (20, 10) to (80, 60). Its centre (50, 35) on a 200 x 100 sheet
    // gives 0.25 and 0.35, and its size 60 x 50 gives 0.3 and 0.5.
    EXPECT_NEAR (item.placement.center.x, 0.25f, 1e-6f);
    EXPECT_NEAR (item.placement.center.y, 0.35f, 1e-6f);
    EXPECT_NEAR (item.placement.scale.x, 0.3f, 1e-6f);
    EXPECT_NEAR (item.placement.scale.y, 0.5f, 1e-6f);

    // The item keeps its outline in a box from 0 to 1 on both axes, and the placement stretches it
    // back to size.
    const auto unitBox = item.outline.getBounds();
    EXPECT_NEAR (unitBox.getX(), 0.0f, 1e-6f);
    EXPECT_NEAR (unitBox.getRight(), 1.0f, 1e-6f);
    EXPECT_NEAR (unitBox.getBottom(), 1.0f, 1e-6f);

    EXPECT_TRUE (sameOutline (VeltraDesignItemGeometry::sheetOutline (item, 200.0, 100.0), outline));
    // The engraving has to be stored relative to the outline's box. Fitted to a box of its own,
    // the 10 x 10 square would come back filling the triangle's whole 60 x 50 box.
    EXPECT_TRUE (sameOutline (VeltraDesignItemGeometry::sheetEngrave (item, 200.0, 100.0), engraving));
}

TEST (SheetMerge, SameOutlineIgnoresOnlySlivers)
{
    auto square = [] (float x, float side)
    {
        juce::Path path;
        path.addRectangle (x, 0.0f, side, side);
        return path;
    };

    struct Case { const char* what; juce::Path a, b; bool same; };
    // A shifted square differs from the first by a strip as wide as the shift on two sides. A
    // strip of 0.09 still counts as a sliver, one of 0.2 does not.
    const Case cases[] = {
        { "identical", square (0.0f, 10.0f), square (0.0f, 10.0f), true },
        { "moved by 0.09", square (0.0f, 10.0f), square (0.09f, 10.0f), true },
        { "moved by 0.2", square (0.0f, 10.0f), square (0.2f, 10.0f), false },
        { "one inside the other", square (0.0f, 10.0f), square (0.0f, 5.0f), false },
        { "both empty", {}, {}, true },
        { "one empty", square (0.0f, 10.0f), {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (sameOutline (c.a, c.b), c.same);
        // Both orders are needed: the small square minus the large one leaves nothing, so a
        // difference taken one way only would call the two equal.
        EXPECT_EQ (sameOutline (c.b, c.a), c.same);
    }
}

TEST (SheetMerge, FrameOutlineIsTheBorderRing)
{
    auto design = framedSheet (100.0, 80.0);
    // Neither this flag nor the item may show in the frame, and the item must still be in the
    // design after the call.
    design.fullSheet = true;
    design.items.push_back (shapeAt (design, 0.5f, 0.5f));

    const auto frame = sheetFrameOutline (design);
    // 4 mm off each side leaves 92 x 72 inside 100 x 80, so the ring covers 8000 - 6624 = 1376
    // square millimetres.
    EXPECT_NEAR (area (frame), 100.0 * 80.0 - 92.0 * 72.0, 1e-2);
    EXPECT_EQ (design.items.size(), 1u);

    // An impossible size gives an empty frame from one function and an exception from the other,
    // so callers of the two have to check differently.
    design.widthMM = -1.0;
    EXPECT_TRUE (sheetFrameOutline (design).isEmpty());
    EXPECT_EQ (GeometryTestShapes::runtimeErrorOf ([&] { buildOutlineOrThrow (design, {}); }), "Invalid sheet dimensions.");
}

//==============================================================================
namespace
{
    /** A framed sheet with automatic supports and a loose shape in its middle, and its last build. */
    struct SupportedSheet
    {
        VeltraDesign design = framedSheet (100.0, 80.0);
        VeltraSheetResult built;

        SupportedSheet()
        {
            design.textSheet.autoSupports = true;
            design.items.push_back (shapeAt (design, 0.5f, 0.5f));
            // The build works on a copy, so design stays as it was set up and the solved bridges
            // are found only in built.
            auto copy = design;
            built = buildDesignSheet (copy, {}, true);
        }
    };

    // Sets up a job as if the lower sheet had just been built. The stored solution and the reuse
    // flag let the job try the old supports first, and lastComponents is the piece count that
    // tells whether they still hold. Both sheets have the identity map and so coincide.
    MergeJob engravingJob (const SupportedSheet& lower, const VeltraDesign& upperDesign)
    {
        MergeJob job;
        job.lower = sheetOf (lower.design, {});
        job.upper = sheetOf (upperDesign, {}, "Badge");
        job.mode = mergeEngraving;
        job.stored = { lower.built.solvedBridges, lower.built.internalSupports };
        job.reuse = true;
        job.lastComponents = lower.built.components;
        return job;
    }
}

TEST (MergeJob, StoredSolutionIsReusedWhileThePieceCountHolds)
{
    const SupportedSheet lower;
    ASSERT_TRUE (lower.built.error.isEmpty());
    // Without solved bridges there would be nothing to reuse, and the comparisons below would say
    // little.
    ASSERT_FALSE (lower.built.solvedBridges.empty());

    // The same artwork over the lower sheet's own: one build with the stored solution.
    auto same = framedSheet (100.0, 80.0);
    same.items.push_back (shapeAt (same, 0.5f, 0.5f));
    auto job = engravingJob (lower, same);
    runMergeJob (job);
    EXPECT_TRUE (job.error.isEmpty()) << job.error;
    EXPECT_TRUE (job.changed);
    EXPECT_EQ (job.builds, 1);
    EXPECT_EQ (job.result.solvedBridges, lower.built.solvedBridges);

    // Artwork elsewhere is a piece the stored supports do not hold: solved again, it is held.
    auto elsewhere = framedSheet (100.0, 80.0);
    elsewhere.items.push_back (shapeAt (elsewhere, 0.2f, 0.3f));
    auto second = engravingJob (lower, elsewhere);
    runMergeJob (second);
    EXPECT_TRUE (second.error.isEmpty()) << second.error;
    // The first build tries the stored supports and ends with another piece count, the second
    // solves afresh. The count then returns to that of the lower sheet, with different bridges.
    EXPECT_EQ (second.builds, 2);
    EXPECT_EQ (second.result.components, lower.built.components);
    EXPECT_NE (second.result.solvedBridges, lower.built.solvedBridges);
}

TEST (MergeJob, FailuresAndEmptySheetsLeaveTheLowerSheet)
{
    const SupportedSheet lower;

    auto flat = engravingJob (lower, framedSheet (100.0, 80.0));
    // The width collapses to 0. runMergeJob does not let the exception out but keeps its text in
    // error, and no build is started.
    flat.upper.sheetToCanvas = juce::AffineTransform::scale (0.0f, 1.0f);
    runMergeJob (flat);
    EXPECT_EQ (mergeFailedMessage (flat.error), "The sheets were left as they are: A sheet has no size on the canvas.");
    EXPECT_FALSE (flat.changed);
    EXPECT_EQ (flat.builds, 0);

    auto borderOnly = engravingJob (lower, framedSheet (100.0, 80.0));
    runMergeJob (borderOnly);
    // Having nothing to merge is not a failure: error stays empty and only changed tells that the
    // lower sheet is the same.
    EXPECT_TRUE (borderOnly.error.isEmpty());
    EXPECT_FALSE (borderOnly.changed);
    EXPECT_TRUE (borderOnly.lower.design == lower.design);
    EXPECT_EQ (mergeNothingChangedMessage (borderOnly.upper.layerName), "Nothing changed: Badge has no artwork inside its border.");

    EXPECT_EQ (mergeTitle (mergeMaterial), "Merge Down");
    EXPECT_EQ (mergeTitle (mergeEngraving), "Merge as Engraving");
}
