/*
 * Checks how hidden parts of stacked sheets are cut away, closed or restored, on small scenes
 * whose areas can be worked out by hand. The first tests pass plain paths, a sheet and the
 * material in front of it, and compare areas and piece counts within a tolerance, because
 * offsetting rounds corners. The next ones pass whole stacks, listed back to front, to
 * simplifySheets, which edits them in place: it sets each sheet's changed flag and leaves its
 * generated item last in the design. The last ones wrap such stacks in a job, whose failures
 * arrive as text in the job and not as exceptions.
 */
#include "geometry/scene/VeltraSceneSimplify.h"

#include "geometry/scene/VeltraSheetMerge.h"
#include "design/VeltraDesignItemGeometry.h"

#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

using namespace VeltraSceneSimplify;
using VeltraSheetGeometry::area;
using VeltraSheetGeometry::pieceCount;
using VeltraSheetGeometry::subtract;
using VeltraSheetGeometry::intersect;
using VeltraSheetGeometry::unite;

namespace
{
    juce::Path box (float x, float y, float w, float h)
    {
        juce::Path path;
        path.addRectangle (x, y, w, h);
        return path;
    }

    // Uniting merges the overlap, so shapes that touch or overlap count as one piece and shared
    // area is counted once.
    juce::Path both (const juce::Path& a, const juce::Path& b)
    {
        return unite ({ a, b }, {});
    }

    /** Two 10 x 10 islands, 20 apart, joined only by a strip 4 wide; the front hides the strip's middle. */
    struct TwoIslands
    {
        juce::Path sheet = both (both (box (0, 0, 10, 10), box (30, 0, 10, 10)), box (10, 3, 20, 4));
        // Covers x 12 to 28, so 2 units of the strip show at each end and neither island is
        // touched. Tests that expect whole islands rely on this.
        juce::Path front = box (12, -5, 16, 20);
    };

    KvSegment segment (float x1, float y1, float x2, float y2)
    {
        return { KvPoint::at (x1, y1), KvPoint::at (x2, y2) };
    }

}

TEST (SceneSimplifyRules, HoldTheCommandsValues)
{
    const Rules rules;
    const double values[] = { rules.visibleMargin, rules.minimumCutWidth, rules.linkWidthFactor, rules.coverInset,
                              rules.strayEdgeRatio, rules.visibleOpening, rules.smallPieceHalfWidth,
                              rules.smallPieceArea, rules.supportKeepFactor, rules.edgeOverlap };
    // Same order as the list above: the two arrays are matched by index alone, so a rule added to
    // one needs its value at the same place in the other. The areas and widths expected further
    // down are worked out from these defaults.
    const double expected[] = { 1, 1, 1.5, 0.5, 0.5, 0.25, 0.5, 25, 1.5, 0.2 };

    for (size_t i = 0; i < std::size (values); ++i)
        EXPECT_EQ (values[i], expected[i]) << i;
}

TEST (HiddenMaterial, NothingWithoutOverlap)
{
    const Rules rules;
    struct Case { const char* what; juce::Path sheet, front; };
    // Each case lacks one thing that hiding needs: a front, an overlap or a sheet. An empty path
    // must come back as an empty result and not as an error.
    const Case cases[] = {
        { "no sheet in front", box (0, 0, 20, 20), {} },
        { "front beside the sheet", box (0, 0, 20, 20), box (30, 0, 20, 20) },
        { "no sheet", {}, box (0, 0, 20, 20) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (hiddenMaterial (c.sheet, c.front, {}, 1.5, rules).isEmpty());
    }
}

TEST (HiddenMaterial, WhollyCoveredSheetGoesGrownPastItsEdge)
{
    const Rules rules;
    // The front reaches 10 units past this sheet on every side, so no edge of it is visible and
    // the margin kept beside visible material plays no part.
    const auto sheet = box (0, 0, 20, 20);
    const auto cut = hiddenMaterial (sheet, box (-10, -10, 40, 40), {}, 1.5, rules);

    // Opened by 0.5 and grown by 0.7, the corners leave only crumbs behind.
    EXPECT_LT (area (subtract (sheet, cut)), 0.01);
    // Shrinking by 0.5 and growing by 0.7 moves each edge out by 0.2, so a side of 20 becomes 20 +
    // 2 x 0.2 = 20.4. The tolerance takes up the rounding at the corners. The overlap past the
    // edge keeps slivers from staying along the outline.
    EXPECT_NEAR (area (cut), 20.4 * 20.4, 0.5);

    // What must stay stays.
    const auto keepOut = box (0, 0, 20, 2);
    const auto kept = hiddenMaterial (sheet, box (-10, -10, 40, 40), keepOut, 1.5, rules);
    // Here kept is the cut itself, made with a region to spare. The growth by 0.2 would carry the
    // cut's edge into that region if the region were not honoured after growing too, so the shared
    // area has to be zero.
    EXPECT_NEAR (area (intersect (kept, keepOut)), 0.0, 1e-3);
}

TEST (HiddenMaterial, NarrowHiddenStripsStay)
{
    const Rules rules;
    struct Case { float width; bool cut; };

    // The limit is a minimum cut width of 1. Shrinking takes 0.5 from each side, so a strip 1.0
    // wide is left with nothing and one 1.05 wide with 0.05, which is enough to grow back. A link
    // width of 0 keeps links out of the result.
    for (const auto c : { Case { 0.9f, false }, Case { 1.0f, false }, Case { 1.05f, true }, Case { 3.0f, true } })
    {
        SCOPED_TRACE (c.width);
        const auto strip = box (0, 0, c.width, 20);
        EXPECT_EQ (! hiddenMaterial (strip, box (-5, -5, 30, 30), {}, 0.0, rules).isEmpty(), c.cut);
    }
}

TEST (HiddenMaterial, IslandsJoinedOnlyByHiddenMaterialStayOnePiece)
{
    const Rules rules;
    const TwoIslands scene;
    // Area of everything seen from the front, sheet and cover together. A cut that strayed into
    // visible material would make this union smaller.
    const auto viewBefore = area (both (scene.sheet, scene.front));

    const auto linked = hiddenMaterial (scene.sheet, scene.front, {}, 1.5, rules);
    // An empty cut would leave the sheet in one piece and pass the checks below without testing a
    // link, so the test stops here in that case.
    ASSERT_FALSE (linked.isEmpty());
    const auto remaining = subtract (scene.sheet, linked);
    EXPECT_EQ (pieceCount (remaining), 1);
    EXPECT_NEAR (area (both (remaining, scene.front)), viewBefore, 1e-3 * viewBefore);

    // Hidden material never comes from what is seen: both islands stay whole.
    EXPECT_NEAR (area (intersect (remaining, box (0, 0, 10, 10))), 100.0, 1e-2);
    EXPECT_NEAR (area (intersect (remaining, box (30, 0, 10, 10))), 100.0, 1e-2);

    // Without links the strip goes and the islands fall apart.
    const auto unlinked = hiddenMaterial (scene.sheet, scene.front, {}, 0.0, rules);
    // Each island keeps its visible stub of the strip, which is why two pieces are left and not
    // more. The linked cut has to be smaller than this one, since its link is material left
    // standing.
    EXPECT_EQ (pieceCount (subtract (scene.sheet, unlinked)), 2);
    EXPECT_GT (area (unlinked), area (linked));
}

TEST (HiddenMaterial, VisibleSpecksDoNotCount)
{
    const Rules rules;
    const auto sheet = box (0, 0, 20, 20);

    // A hole in the front 0.8 wide shows a speck that does not survive shrinking by 0.5.
    const auto front = subtract (box (-10, -10, 40, 40), box (9.6f, 9.6f, 0.8f, 0.8f));
    // 0.8 less 0.5 from each side is below zero, so the speck vanishes and cannot grow back.
    EXPECT_TRUE (visibleMaterial (sheet, front, rules, false).isEmpty());

    // A 2 x 2 window shows a piece that counts, grown back or as it was opened.
    const auto window = subtract (box (-10, -10, 40, 40), box (9, 9, 2, 2));
    EXPECT_NEAR (area (visibleMaterial (sheet, window, rules, false)), 4.0, 0.1);
    // The flag picks which shape comes back. With false the window returns at its full 2 x 2 = 4;
    // with true it stays 0.25 smaller on each side, 2 - 2 x 0.25 = 1.5. The tolerances allow for
    // rounded corners.
    EXPECT_NEAR (area (visibleMaterial (sheet, window, rules, true)), 1.5 * 1.5, 0.05);
}

TEST (KeptSupports, KeepOnlySupportsWhoseEndsStayOnSeenMaterial)
{
    const Rules rules;
    const TwoIslands scene;
    // The first and third segments share the end at (5, 5), which matters for the area expected
    // below.
    const std::vector<KvSegment> segments = {
        segment (5, 5, 35, 5),      // island to island
        segment (5, 5, 50, 5),      // one end off the material
        segment (20, 5, 5, 5),      // one end on the hidden strip, which is part of an island's piece
    };

    struct Case { const char* what; juce::Path front; double tolerance; std::vector<bool> keep; };
    // With tolerance 0 even the support from island to island is dropped. Hiding the strip changes
    // nothing for the third one: its end at (20, 5) is covered, but it belongs to a piece that is
    // visible elsewhere.
    const Case cases[] = {
        { "nothing in front", {}, 1.0, { true, false, true } },
        { "tolerance 0", {}, 0.0, { false, false, false } },
        { "strip hidden", scene.front, 1.0, { true, false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts with one stale entry for three segments, so the comparison also shows that the
        // call replaces the list and sizes it to the segments, one flag for each.
        std::vector<bool> keep { true };
        const auto squares = keptSupports (scene.sheet, c.front, {}, segments, keep, c.tolerance, rules);
        EXPECT_EQ (keep, c.keep);

        const auto kept = (double) std::count (keep.begin(), keep.end(), true);
        // Each kept support leaves a square of area 4 at both ends. Two kept supports give 2 x 2 x
        // 4 = 16, less 4 because their squares at (5, 5) coincide, so 12; none kept gives 0.
        EXPECT_NEAR (area (squares), kept * 2 * 4.0 - (kept > 1 ? 4.0 : 0.0), 1e-3);
    }
}

TEST (KeptSupports, HiddenPiecesAwayFromTheBorderLetTheirSupportsGo)
{
    const Rules rules;

    // An island wholly behind the front, held by a support to a visible piece: it goes unless it touches the border ring.
    const auto sheet = both (box (0, 0, 10, 10), box (20, 0, 10, 10));
    // Covers x 18 to 38, which takes in the whole right island and leaves the left one in full
    // view.
    const auto front = box (18, -5, 20, 20);
    const std::vector<KvSegment> segments = { segment (5, 5, 25, 5) };

    std::vector<bool> keep;
    EXPECT_TRUE (keptSupports (sheet, front, {}, segments, keep, 1.0, rules).isEmpty());
    EXPECT_EQ (keep, std::vector<bool> { false });

    // The region now passed overlaps the hidden island from x 28 to 30, so the island counts as
    // held by the border and its support has to stay. Everything else is as in the call before, so
    // this region alone turns the answer round.
    EXPECT_FALSE (keptSupports (sheet, front, box (28, 0, 2, 10), segments, keep, 1.0, rules).isEmpty());
    EXPECT_EQ (keep, std::vector<bool> { true });
}

TEST (KeptSupports, AHiddenPieceWithinTheBorderRingButApartFromItLetsItsSupportsGo)
{
    const Rules rules;
    const auto sheet = both (box (0, 0, 10, 10), box (20, 0, 10, 10));
    const auto front = box (18, -5, 20, 20);
    const std::vector<KvSegment> segments = { segment (5, 5, 25, 5) };

    // The ring's box holds the hidden island, the ring itself comes no nearer than 3.
    const auto ring = subtract (box (-5, -5, 45, 20), box (-3, -3, 41, 16));
    std::vector<bool> keep;
    EXPECT_TRUE (keptSupports (sheet, front, ring, segments, keep, 1.0, rules).isEmpty());
    EXPECT_EQ (keep, std::vector<bool> { false });

    // Grown to reach into the island, it holds it.
    const auto reaching = subtract (box (-5, -5, 45, 20), box (-3, -3, 41, 5));
    EXPECT_FALSE (keptSupports (sheet, front, reaching, segments, keep, 1.0, rules).isEmpty());
    EXPECT_EQ (keep, std::vector<bool> { true });
}

TEST (ConnectingLinks, JoinIslandsThroughTheMaterial)
{
    const TwoIslands scene;
    const auto islands = both (box (0, 0, 10, 10), box (30, 0, 10, 10));
    int calls = 0;

    // The callback has to be called while the links are sought and not just once at the start,
    // hence the count of at least three below.
    const auto links = connectingLinks (islands, scene.sheet, [&] { ++calls; }, 1.5);
    ASSERT_FALSE (links.isEmpty());
    EXPECT_EQ (pieceCount (both (islands, links)), 1);
    EXPECT_GE (calls, 3);

    // Across the strip the link is as wide as asked and keeps off its edges: its cells lie deep enough
    // that a full link width of material stands round them.
    const auto crossing = intersect (links, box (15, -10, 10, 30));
    const auto bounds = crossing.getBounds();
    // The links are found on a grid of cells, so their width is met to about a cell and not
    // exactly. The limits 3 and 7 below are the edges of the strip.
    EXPECT_NEAR (bounds.getHeight(), 1.5f, 0.3f);
    EXPECT_GE (bounds.getY(), 3.0f);
    EXPECT_LE (bounds.getBottom(), 7.0f);
    EXPECT_NEAR (area (subtract (links, scene.sheet)), 0.0, 0.5);

    struct Case { const char* what; juce::Path remaining, material; double width; };
    // Four reasons to add nothing: no width asked for, a single piece that needs no joining, no
    // input at all, and two islands whose material is just themselves, so that no path crosses the
    // gap of 20.
    const Case nothing[] = {
        { "width 0", islands, scene.sheet, 0.0 },
        { "one piece", box (0, 0, 10, 10), scene.sheet, 1.5 },
        { "no material", {}, {}, 1.5 },
        { "no way through", islands, islands, 1.5 },
    };

    for (const auto& c : nothing)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (connectingLinks (c.remaining, c.material, [] {}, c.width).isEmpty());
    }
}

TEST (ConnectingLinks, RasterCellsAreHalfCovered)
{
    // At 4 cells per unit, 10 x 5 units take 40 x 20 cells. The grid has two more each way, 42 x
    // 22, which leaves room beyond the shape.
    const auto grid = LinkGrid::over ({ 0.0f, 0.0f, 10.0f, 5.0f });
    EXPECT_EQ (grid.scale, 4.0);
    EXPECT_EQ (grid.columns, 42);
    EXPECT_EQ (grid.rows, 22);

    // Neither the length nor the values suit the grid, so an empty path can be seen to leave the
    // mask exactly as it was. A caller that wants zeros for an empty path has to clear the mask
    // itself.
    std::vector<std::uint8_t> mask (3, 7);
    rasterizeMask (grid, {}, mask);
    EXPECT_EQ (mask, (std::vector<std::uint8_t> { 7, 7, 7 }));

    // Half a cell of cover counts; less does not.
    rasterizeMask (grid, box (0.0f, 0.0f, 10.0f, 5.0f), mask);
    // Covered cells hold 1, so the sum counts them. The start value 0 is an int, so 800 does not
    // overflow the 8-bit cells.
    EXPECT_EQ (std::accumulate (mask.begin(), mask.end(), 0), 40 * 20);
    // 0.2 units are 0.8 of a cell, more than half, so one column of 20 cells is set; 0.1 units are
    // 0.4 of a cell and set none. The sums fall from call to call, so each one has to clear what
    // the last one set.
    rasterizeMask (grid, box (0.0f, 0.0f, 0.2f, 5.0f), mask);
    EXPECT_EQ (std::accumulate (mask.begin(), mask.end(), 0), 20);
    rasterizeMask (grid, box (0.0f, 0.0f, 0.1f, 5.0f), mask);
    EXPECT_EQ (std::accumulate (mask.begin(), mask.end(), 0), 0);

    // A wide area gets coarser cells, which keeps the grid's size bounded: 2400 x 0.5 = 1200
    // columns and the same two extra. At the fine scale it would need 9602.
    const auto large = LinkGrid::over ({ 0.0f, 0.0f, 2400.0f, 100.0f });
    EXPECT_EQ (large.scale, 0.5);
    EXPECT_EQ (large.columns, 1202);
}

TEST (HiddenCuts, CoveredOpeningsClose)
{
    const Rules rules;
    const auto sheet = subtract (box (0, 0, 40, 40), box (10, 10, 10, 10));

    // A sheet without an opening has nothing to close, and without a front no opening is hidden.
    EXPECT_TRUE (hiddenCuts (box (0, 0, 40, 40), box (0, 0, 40, 40), rules).isEmpty());
    EXPECT_TRUE (hiddenCuts (sheet, {}, rules).isEmpty());

    // Wholly behind the front: closed whole, overlapping its edges by 0.2.
    const auto closed = hiddenCuts (sheet, box (5, 5, 20, 20), rules);
    // The opening of 10 grows by 0.2 on each side to 10.4. The next check matters as much: no part
    // of the opening may stay uncovered, or the closed sheet would show a slit.
    EXPECT_NEAR (area (closed), 10.4 * 10.4, 0.1);
    EXPECT_TRUE (subtract (box (10, 10, 10, 10), closed).isEmpty());

    // A visible strip wider than 0.5 keeps the opening open where it shows.
    const auto showing = hiddenCuts (sheet, box (5, 5, 14.4f, 20), rules);
    EXPECT_NEAR (area (intersect (showing, box (19.4f, 10, 0.6f, 10))), 0.0, 1e-3);

    // A thin opening less than half covered stays open.
    const auto slot = subtract (box (0, 0, 40, 40), box (10, 10, 0.4f, 10));
    EXPECT_TRUE (hiddenCuts (slot, box (0, 0, 40, 14), rules).isEmpty());
}

TEST (HiddenCuts, DeeplyCoveredPartsBoundedByMaterialClose)
{
    const Rules rules;

    // A long slot: its left end shows, its right end lies deep under the front, between slot walls.
    const auto sheet = subtract (box (0, 0, 60, 20), box (5, 8, 50, 4));
    const auto closed = hiddenCuts (sheet, box (20, -5, 45, 30), rules);

    ASSERT_FALSE (closed.isEmpty());
    // The slot's first 14 units, x 5 to 19, lie before the front's edge at 20 and have to stay
    // open. Deep under the front, x 30 to 50, at least 70 of the 80 square units must be filled.
    EXPECT_NEAR (area (intersect (closed, box (5, 8, 14, 4))), 0.0, 1e-3);
    EXPECT_GT (area (intersect (closed, box (30, 8, 20, 4))), 70.0);
}

//==============================================================================
namespace
{
    /** A full sheet of the given size placed on the canvas at (x, y) at 1 unit per mm, with its own hole. */
    SimplifySheet sheetAt (double side, float x, float y, double holeShare = 0.0)
    {
        SimplifySheet sheet;
        sheet.design.widthMM = sheet.design.heightMM = side;
        sheet.design.fullSheet = true;
        // Automatic supports would add material of their own and upset the areas and piece counts,
        // so tests that need them switch them on themselves.
        sheet.design.textSheet.autoSupports = false;
        sheet.sheetToCanvas = juce::AffineTransform::translation (x, y);

        if (holeShare > 0.0)
        {
            auto hole = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, side, side);
            VeltraDesignItemGeometry::setShape (hole, 1);
            // The scale is a share of the sheet, not a length: 0.2 on a sheet of 100 mm makes a
            // hole 20 mm wide. The corners are derived from the placement and have to be computed
            // again after the scale is set.
            hole.placement.scale.x = hole.placement.scale.y = (float) holeShare;
            hole.placement.recomputeCorners();
            hole.subtract = true;
            sheet.design.items.push_back (hole);
        }

        return sheet;
    }

    juce::Path canvasMaterial (const SimplifySheet& sheet)
    {
        // Builds the outline anew from the design, generated items included, so it shows what a
        // changed design really yields. The outline is in the sheet's own millimetres and is moved
        // to the canvas afterwards, so that sheets can be compared.
        auto path = VeltraSheetGeometry::buildOutlineOrThrow (sheet.design, {}).material;
        path.applyTransform (sheet.sheetToCanvas);
        return path;
    }

    juce::Path frontView (const std::vector<SimplifySheet>& sheets)
    {
        std::vector<juce::Path> all;

        for (const auto& sheet : sheets)
            all.push_back (canvasMaterial (sheet));

        // The union tells where some sheet has material, not which sheet is seen there. An equal
        // area before and after means that no cut opened a view through the stack.
        return unite (all, {});
    }

    int generatedCount (const SimplifySheet& sheet, int generated)
    {
        return (int) std::count_if (sheet.design.items.begin(), sheet.design.items.end(),
                                    [&] (const VeltraDesignItem& item) { return item.generated == generated; });
    }

    /** A 100 mm back sheet with a hole under a 40 mm sheet in front. */
    std::vector<SimplifySheet> twoSheets()
    {
        // Back sheet first. Its hole spans 40 to 60 and the front spans 30 to 70, so the hole is
        // wholly hidden with 10 mm of hidden material all round it.
        return { sheetAt (100.0, 0.0f, 0.0f, 0.2), sheetAt (40.0, 30.0f, 30.0f) };
    }
}

TEST (SimplifySheets, RemovingHiddenMaterialKeepsTheViewAndThePieces)
{
    const Rules rules;
    auto sheets = twoSheets();
    const auto before = frontView (sheets);
    const auto backPieces = pieceCount (canvasMaterial (sheets[0]));

    simplifySheets (sheets, removeHiddenMaterial, rules, {});
    EXPECT_TRUE (sheets[0].changed);
    EXPECT_FALSE (sheets[1].changed);
    ASSERT_EQ (generatedCount (sheets[0], VeltraDesignItem::hiddenMaterial), 1);
    EXPECT_TRUE (hasGeneratedItems (sheets[0].design));
    EXPECT_FALSE (hasGeneratedItems (sheets[1].design));

    const auto& item = sheets[0].design.items.back();
    EXPECT_EQ (item.name, "Hidden Material");
    EXPECT_TRUE (item.subtract);

    // The front hides 40 x 40 - 20 x 20 = 1200 square mm of material. At least 900 of it has to
    // go; the rest is room for the margin kept along the front's edge.
    EXPECT_LT (area (canvasMaterial (sheets[0])), 100.0 * 100.0 - 20.0 * 20.0 - 30.0 * 30.0);
    EXPECT_NEAR (area (frontView (sheets)), area (before), 1e-3 * area (before));
    EXPECT_EQ (pieceCount (canvasMaterial (sheets[0])), backPieces);

    // Again: the same item comes back, nothing changes.
    const auto designs = std::vector<VeltraDesign> { sheets[0].design, sheets[1].design };
    // The flags still stand from the first run, so this run has to reset them and not merely leave
    // them alone. Comparing the whole design shows that the item was not stacked a second time or
    // shifted by rounding.
    simplifySheets (sheets, removeHiddenMaterial, rules, {});
    EXPECT_FALSE (sheets[0].changed);
    EXPECT_FALSE (sheets[1].changed);
    EXPECT_TRUE (sheets[0].design == designs[0]);
}

TEST (SimplifySheets, RunningAgainReplacesAnItemThatNoLongerMatches)
{
    struct Case { const char* what; std::function<void (std::vector<SimplifySheet>&)> change; };
    const Case cases[] = {
        { "the front moved", [] (auto& s) { s[1].sheetToCanvas = juce::AffineTransform::translation (35.0f, 30.0f); } },
        { "the front has a window over the back's hole",
          [] (auto& s) { s[1] = sheetAt (40.0, 30.0f, 30.0f, 0.7); } },
        { "the item was turned", [] (auto& s) { s[0].design.items.back().placement.orientation = 0.5; } },
        { "the item was mirrored across", [] (auto& s) { s[0].design.items.back().flipX = true; } },
        { "the item was mirrored down", [] (auto& s) { s[0].design.items.back().flipY = true; } },
        { "the item was hidden", [] (auto& s) { s[0].design.items.back().visible = false; } },
        { "the item was made to add", [] (auto& s) { s[0].design.items.back().subtract = false; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sheets = twoSheets();
        simplifySheets (sheets, removeHiddenMaterial, Rules(), {});
        ASSERT_EQ (generatedCount (sheets[0], VeltraDesignItem::hiddenMaterial), 1);

        c.change (sheets);
        auto expected = sheets;
        // Takes out the generated item, which is the last one, so that the run below starts from a
        // bare sheet in the altered scene. Its result is what the run over the old item has to
        // match exactly.
        expected[0].design.items.pop_back();
        simplifySheets (expected, removeHiddenMaterial, Rules(), {});

        simplifySheets (sheets, removeHiddenMaterial, Rules(), {});
        EXPECT_TRUE (sheets[0].changed);
        ASSERT_EQ (generatedCount (sheets[0], VeltraDesignItem::hiddenMaterial), 1);
        const auto& made = sheets[0].design.items.back();
        const auto& fresh = expected[0].design.items.back();
        EXPECT_EQ (made.placement.center.x, fresh.placement.center.x);
        EXPECT_EQ (made.placement.center.y, fresh.placement.center.y);
        EXPECT_EQ (made.placement.scale.x, fresh.placement.scale.x);
        EXPECT_EQ (made.placement.scale.y, fresh.placement.scale.y);
        EXPECT_EQ (made.placement.orientation, 0.0);
        EXPECT_TRUE (made.outline == fresh.outline);
        EXPECT_TRUE (made.visible && made.subtract && ! made.flipX && ! made.flipY);
    }
}

TEST (SimplifySheets, ClosingCutsSwapsTheItemsAndRestoreTakesThemOut)
{
    const Rules rules;
    auto sheets = twoSheets();
    // Taken before any pass, so that the restore can be compared with the untouched design.
    const auto original = sheets[0].design;

    simplifySheets (sheets, removeHiddenMaterial, rules, {});
    // Runs on a sheet that still carries the hidden material item. That item has to make way for
    // the new one, as a sheet holding both would cut and fill the same place.
    simplifySheets (sheets, closeHiddenCuts, rules, {});
    EXPECT_TRUE (sheets[0].changed);
    EXPECT_EQ (generatedCount (sheets[0], VeltraDesignItem::hiddenMaterial), 0);
    ASSERT_EQ (generatedCount (sheets[0], VeltraDesignItem::closedHiddenCuts), 1);

    const auto& item = sheets[0].design.items.back();
    EXPECT_EQ (item.name, "Closed Hidden Cuts");
    EXPECT_FALSE (item.subtract);
    EXPECT_EQ (pieceCount (canvasMaterial (sheets[0])), 1);
    // The back sheet is solid again, 100 x 100. The fill's overlap of 0.2 lies on material that is
    // already there and adds no area.
    EXPECT_NEAR (area (canvasMaterial (sheets[0])), 100.0 * 100.0, 1.0);

    simplifySheets (sheets, restoreSheets, rules, {});
    EXPECT_TRUE (sheets[0].changed);
    EXPECT_FALSE (sheets[1].changed);
    EXPECT_TRUE (sheets[0].design == original);
    EXPECT_FALSE (hasGeneratedItems (sheets[0].design));
}

TEST (SimplifySheets, LayerInFrontReachesOnlySheetsBehindTheFrontTwo)
{
    const Rules rules;

    // With two sheets there is none behind the front two, so this action has nothing to work on
    // even though the front covers part of the back.
    auto two = twoSheets();
    simplifySheets (two, subtractLayerInFront, rules, {});
    EXPECT_FALSE (two[0].changed);
    EXPECT_FALSE (two[1].changed);

    std::vector<SimplifySheet> three = { sheetAt (100.0, 0.0f, 0.0f), sheetAt (60.0, 20.0f, 20.0f), sheetAt (20.0, 40.0f, 40.0f) };
    simplifySheets (three, subtractLayerInFront, rules, {});
    EXPECT_TRUE (three[0].changed);
    EXPECT_FALSE (three[1].changed);
    EXPECT_FALSE (three[2].changed);
    ASSERT_EQ (generatedCount (three[0], VeltraDesignItem::layerInFront), 1);
    EXPECT_EQ (three[0].design.items.back().name, "Layer in Front");

    // The middle sheet's material is cut out of the back one, apart from the back's own border.
    EXPECT_NEAR (area (canvasMaterial (three[0])), 100.0 * 100.0 - 60.0 * 60.0, 30.0);
}

TEST (SimplifySheets, SmallRegionsAddNothingAndDropOldItems)
{
    const Rules rules;

    // The sheet in front covers a 0.6 x 0.6 corner: too small to cut anything after the margin.
    std::vector<SimplifySheet> sheets = { sheetAt (50.0, 0.0f, 0.0f), sheetAt (10.0, 49.4f, 49.4f) };
    // A leftover item where no sheet covers anything. The pass finds no new region, yet has to
    // take this one out and report the sheet as changed.
    sheets[0].design.items.push_back (makeSimplificationItem (box (10, 10, 5, 5), sheets[0], removeHiddenMaterial));

    simplifySheets (sheets, removeHiddenMaterial, rules, {});
    EXPECT_TRUE (sheets[0].changed);
    EXPECT_FALSE (hasGeneratedItems (sheets[0].design));
}

TEST (SimplifySheets, AFailedBuildStopsThePass)
{
    auto sheets = twoSheets();
    sheets[0].design.widthMM = 0.0;
    EXPECT_EQ (GeometryTestShapes::runtimeErrorOf ([&] { simplifySheets (sheets, removeHiddenMaterial, Rules(), {}); }), "Invalid sheet dimensions.");
    // The width is still 0 here, so the text "Cancelled" shows that the cancel callback is heeded
    // before the bad size is reported.
    EXPECT_EQ (GeometryTestShapes::runtimeErrorOf ([&] { simplifySheets (sheets, closeHiddenCuts, Rules(), [] { return true; }); }), "Cancelled");
}

TEST (SimplifySheets, ItemsAreNamedAndMarkedPerAction)
{
    const auto sheet = sheetAt (100.0, 0.0f, 0.0f);
    struct Case { int action; const char* name; int generated; bool subtract; };
    const Case cases[] = {
        { removeHiddenMaterial, "Hidden Material", VeltraDesignItem::hiddenMaterial, true },
        { closeHiddenCuts, "Closed Hidden Cuts", VeltraDesignItem::closedHiddenCuts, false },
        { subtractLayerInFront, "Layer in Front", VeltraDesignItem::layerInFront, true },
    };

    for (const auto& c : cases)
    {
        const auto item = makeSimplificationItem (box (10, 20, 30, 40), sheet, c.action);
        EXPECT_EQ (item.name, c.name);
        EXPECT_EQ (item.generated, c.generated);
        EXPECT_EQ (item.subtract, c.subtract);
        // The box is turned into shares of the 100 mm sheet: its centre is at 10 + 30 / 2 = 25, so
        // 0.25, and its height of 40 gives a scale of 0.4.
        EXPECT_NEAR (item.placement.center.x, 0.25f, 1e-6f);
        EXPECT_NEAR (item.placement.scale.y, 0.4f, 1e-6f);
    }
}

TEST (SimplifySheets, StrongSupportsComeAndGoWithTheLayerInFront)
{
    const Rules rules;
    std::vector<SimplifySheet> sheets = { sheetAt (100.0, 0.0f, 0.0f), sheetAt (60.0, 20.0f, 20.0f), sheetAt (20.0, 40.0f, 40.0f) };
    sheets[0].design.textSheet.autoSupports = true;
    sheets[0].design.textSheet.supportPattern = 22;
    sheets[1].design.textSheet.autoSupports = true;
    sheets[1].design.textSheet.supportPattern = 21;

    // Supports made editable by hand stay as they are.
    const auto frozen = VeltraSheetBridge { 0.1f, 0.1f, 0.2f, 0.1f, true, 1.0f };
    sheets[2].design.textSheet.bridges = { frozen };

    simplifySheets (sheets, subtractLayerInFront, rules, {});
    // True means that the pattern was switched by this call. The middle sheet has a pattern that
    // needs no switch, and the front one has no automatic supports, so both answer false and stay
    // as they are.
    EXPECT_TRUE (switchToStrongSupports (sheets[0]));
    EXPECT_FALSE (switchToStrongSupports (sheets[1]));
    EXPECT_FALSE (switchToStrongSupports (sheets[2]));
    EXPECT_EQ (sheets[0].design.textSheet.supportPattern, strongSupportPattern);
    EXPECT_EQ (sheets[0].design.items.back().previousSupportPattern, 22);
    EXPECT_FALSE (sheets[2].design.textSheet.autoSupports);
    EXPECT_EQ (sheets[2].design.textSheet.bridges, std::vector<VeltraSheetBridge> { frozen });

    // Running it again keeps the pattern to go back to.
    simplifySheets (sheets, subtractLayerInFront, rules, {});
    EXPECT_FALSE (switchToStrongSupports (sheets[0]));
    EXPECT_FALSE (sheets[0].changed);
    // If the second round had stored the current pattern, the strong one would be recorded here
    // and the restore below could not bring back 22.
    EXPECT_EQ (sheets[0].design.items.back().previousSupportPattern, 22);

    simplifySheets (sheets, restoreSheets, rules, {});
    EXPECT_TRUE (sheets[0].changed);
    EXPECT_EQ (sheets[0].design.textSheet.supportPattern, 22);
    EXPECT_FALSE (hasGeneratedItems (sheets[0].design));
}

TEST (SimplifySheets, RegionsFromHalfASquareUnitUpMakeAnItem)
{
    // A small hole in a 100 mm back sheet, wholly behind the front sheet: closing it fills the
    // hole grown by the edge overlap, 0.47 and 0.54 square units.
    struct Case { double hole; bool item; };
    const Case cases[] = { { 0.32, false }, { 0.36, true } };

    for (const auto& c : cases)
    {
        std::vector<SimplifySheet> sheets = { sheetAt (100.0, 0.0f, 0.0f, c.hole / 100.0), sheetAt (40.0, 30.0f, 30.0f) };
        const auto region = hiddenCuts (canvasMaterial (sheets[0]), canvasMaterial (sheets[1]), Rules());
        // Checks the region itself first, so that a drift in the geometry fails here and is not
        // mistaken for a wrong limit in simplifySheets.
        ASSERT_EQ (area (region) >= minimumItemArea, c.item) << c.hole << " mm: " << area (region);

        simplifySheets (sheets, closeHiddenCuts, Rules(), {});
        EXPECT_EQ (generatedCount (sheets[0], VeltraDesignItem::closedHiddenCuts), c.item ? 1 : 0) << c.hole;
    }
}

TEST (SimplifySheets, EveryAutomaticSheetTurnsStrongWithOrWithoutAnItem)
{
    std::vector<SimplifySheet> sheets = { sheetAt (100.0, 0.0f, 0.0f), sheetAt (60.0, 20.0f, 20.0f), sheetAt (20.0, 40.0f, 40.0f) };

    for (auto& sheet : sheets)
    {
        sheet.design.textSheet.autoSupports = true;
        sheet.design.textSheet.supportPattern = 22;
    }

    simplifySheets (sheets, subtractLayerInFront, Rules(), {});

    // Only the back sheet gets an item, and it remembers the pattern; the front two turn strong all the same.
    for (auto& sheet : sheets)
    {
        // Called on every sheet after the pass, whether or not it received an item. A sheet
        // without one has no place to keep its old pattern.
        EXPECT_TRUE (switchToStrongSupports (sheet));
        EXPECT_EQ (sheet.design.textSheet.supportPattern, strongSupportPattern);
    }

    EXPECT_EQ (sheets[0].design.items.back().previousSupportPattern, 22);
    EXPECT_EQ (generatedCount (sheets[1], VeltraDesignItem::layerInFront), 0);
    EXPECT_EQ (generatedCount (sheets[2], VeltraDesignItem::layerInFront), 0);
}

//==============================================================================
namespace
{
    SimplifyJob jobOf (std::vector<SimplifySheet> sheets, int action)
    {
        SimplifyJob job;
        job.action = action;

        for (auto& sheet : sheets)
        {
            // Maps shares of a sheet to the canvas: first to millimetres, then by the sheet's
            // placement. On a 40 mm sheet at (30, 30) the point (0.5, 0.5) becomes (20, 20) and
            // then (50, 50). The order matters, as the offset would otherwise be scaled too.
            job.unitToCanvas.push_back (juce::AffineTransform::scale ((float) sheet.design.widthMM, (float) sheet.design.heightMM)
                                            .followedBy (sheet.sheetToCanvas));
            job.segments.push_back (sheet.supportSegments);
            job.stored.push_back ({});
            // Each list of the job gets one entry per sheet, in the same order, since they are
            // matched by index.
            job.storedPieces.push_back (0);
        }

        // Moved last, because the loop above still reads the sheets.
        job.sheets = std::move (sheets);
        return job;
    }
}

TEST (SimplifyJob, RebuildsOnlyTheChangedSheets)
{
    auto job = jobOf (twoSheets(), removeHiddenMaterial);
    runSimplifyJob (job);

    ASSERT_TRUE (job.error.isEmpty()) << job.error;
    ASSERT_EQ (job.results.size(), 2u);
    EXPECT_TRUE (job.sheets[0].changed);
    EXPECT_TRUE (job.results[0].error.isEmpty());
    EXPECT_FALSE (job.results[0].material.isEmpty());
    // Results keep one entry per sheet so that the indices match, but the entry of an unchanged
    // sheet stays empty. A reader has to look at the changed flag before using the material.
    EXPECT_TRUE (job.results[1].material.isEmpty());
}

TEST (SimplifyJob, AnyFailureLeavesItsTextAndNoResults)
{
    auto broken = twoSheets();
    broken[1].design.heightMM = 0.0;
    auto job = jobOf (broken, closeHiddenCuts);
    runSimplifyJob (job);
    EXPECT_EQ (job.error, "Invalid sheet dimensions.");

    auto mismatched = jobOf (twoSheets(), removeHiddenMaterial);
    // Leaves one stored entry for two sheets. Lists of unequal length have to end in an error text
    // instead of a read past the end.
    mismatched.stored.pop_back();
    runSimplifyJob (mismatched);
    EXPECT_FALSE (mismatched.error.isEmpty());
}

TEST (SimplifyJob, NothingChangedTexts)
{
    struct Case { int action; const char* text; };
    const Case cases[] = {
        { removeHiddenMaterial, "Nothing changed: no sheet has material to take out under the sheets in front of it." },
        { subtractLayerInFront, "Nothing changed: no sheet behind the front two has material under the sheet in front of it." },
        { closeHiddenCuts, "Nothing changed: no sheet has a cut that the sheets in front of it hide." },
        { restoreSheets, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nothingChangedMessage (c.action), c.text);
}

namespace
{
    VeltraDesignItem centredSquare (double side, double share, bool subtract)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, side, side);
        VeltraDesignItemGeometry::setShape (item, 1);
        item.placement.scale.x = item.placement.scale.y = (float) share;
        item.placement.recomputeCorners();
        item.subtract = subtract;
        return item;
    }

    /**
        A 100 mm back sheet with automatic supports, cut into a frame and a 30 mm island in a
        40 mm hole, under a 20 mm sheet that hides one of its corners; one stored bridge.
    */
    SimplifyJob islandJob (const VeltraSheetBridge& bridge, int storedPieces)
    {
        auto back = sheetAt (100.0, 0.0f, 0.0f);
        back.design.textSheet.autoSupports = true;
        // The hole spans 30 to 70 mm and the island 35 to 65, which leaves a gap 5 mm wide all
        // round. Without a bridge the sheet is therefore two pieces.
        back.design.items = { centredSquare (100.0, 0.4, true), centredSquare (100.0, 0.3, false) };
        // Bridges are stored as shares of the sheet and segments in canvas units. This sheet sits
        // at the origin at 1 unit per mm, so multiplying by 100 is the whole conversion.
        back.supportSegments = { segment (bridge.x1 * 100, bridge.y1 * 100, bridge.x2 * 100, bridge.y2 * 100) };

        // The small sheet covers 5 to 25 mm of the frame's corner, clear of the gap and of both
        // bridges used below. It makes the back sheet change without touching what the bridges
        // hold.
        auto job = jobOf ({ back, sheetAt (20.0, 5.0f, 5.0f) }, removeHiddenMaterial);
        job.stored[0].bridges = { bridge };
        job.storedPieces[0] = storedPieces;
        return job;
    }

    // Turns bridges into readable text for the failure message; the comparison itself does not use
    // it.
    juce::String endsOf (const std::vector<VeltraSheetBridge>& bridges)
    {
        juce::StringArray ends;

        for (const auto& b : bridges)
            ends.add (juce::String (b.x1) + "," + juce::String (b.y1) + "->" + juce::String (b.x2) + "," + juce::String (b.y2));

        return ends.joinIntoString (" ");
    }
}

TEST (SimplifyJob, StoredBridgesStayWhileTheyHoldAsManyPiecesAsBefore)
{
    // Runs from 62 mm on the island to 73 mm on the frame and so spans the gap from 65 to 70. The
    // other bridge has both ends on the frame and joins nothing.
    const VeltraSheetBridge acrossTheGap { 0.62f, 0.5f, 0.73f, 0.5f, true, 1.0f };
    const VeltraSheetBridge onTheFrame { 0.8f, 0.85f, 0.9f, 0.85f, true, 1.0f };

    struct Case { const char* what; VeltraSheetBridge bridge; int storedPieces; bool kept; int components; };
    // A single piece is good enough whatever was stored, even 0. Two pieces are accepted when two
    // were stored, but with one stored they are one too many, so the bridges are solved anew and
    // the sheet ends up in one piece.
    const Case cases[] = {
        { "one piece as stored", acrossTheGap, 1, true, 1 },
        { "one piece, none stored", acrossTheGap, 0, true, 1 },
        { "two pieces as stored", onTheFrame, 2, true, 2 },
        { "a piece more than stored", onTheFrame, 1, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto job = islandJob (c.bridge, c.storedPieces);
        runSimplifyJob (job);

        ASSERT_TRUE (job.error.isEmpty()) << job.error;
        ASSERT_TRUE (job.sheets[0].changed);
        // The support survives in all four cases, so where the bridges are replaced the cause is
        // the piece count and not a dropped support.
        ASSERT_EQ (job.sheets[0].keep, std::vector<bool> { true });
        EXPECT_EQ (job.results[0].components, c.components);

        const auto& solved = job.results[0].solvedBridges;
        EXPECT_EQ (solved == std::vector<VeltraSheetBridge> { c.bridge }, c.kept) << endsOf (solved);
    }
}
