/*
 * Checks the one-axis maps that carry a design from its source card to a target card of another
 * shape, in coordinates where the card runs from 0 to 1. The first tests pin the maps on their
 * own: straight lines, point lists with knees, moved spans and the smooth warp. The later ones
 * feed those maps to mapPath, mapItem and warpCards, which turn them into new paths, placements
 * and bridges. A straight map only moves and scales an item; a bent one also rebuilds the outline
 * of shapes and clip art and fits it to the unit box again.
 */
#include "FitTestItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace VeltraPresetFit;
using namespace FitTestItems;

namespace
{
    // Takes the points as they come, with no sorting or checking, so callers list them with x
    // ascending; the lookup works on neighbouring pairs.
    AxisMap pointsMap (std::initializer_list<std::pair<float, float>> points)
    {
        AxisMap map;
        map.points = points;
        return map;
    }

    /** A map with a knee at 0.5: slope 0.4 before it, 1.6 after. */
    AxisMap kneeMap()
    {
        // Both ends stay in place, so the 0.3 that the first half loses is exactly what the second
        // half gains.
        return pointsMap ({ { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 1.0f, 1.0f } });
    }
}

TEST (FitMaps, LinearAndCentredMaps)
{
    // The first argument is the offset and the second the slope, so 1 lands on 0.1 + 0.5 = 0.6.
    const auto linear = AxisMap::linear (0.1f, 0.5f);
    ASSERT_EQ (linear.points.size(), 2u);
    EXPECT_FLOAT_EQ (linear.map (0.0f), 0.1f);
    EXPECT_FLOAT_EQ (linear.map (1.0f), 0.6f);
    EXPECT_FLOAT_EQ (linear.slope (0.3f), 0.5f);

    // Scaling about the middle leaves (1 - k) / 2 free at each end: (1 - 0.75) / 2 = 0.125, which
    // is where 0 lands.
    const auto centred = AxisMap::centred (0.75f);
    EXPECT_FLOAT_EQ (centred.map (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (centred.map (0.0f), 0.125f);
    EXPECT_FLOAT_EQ (centred.slope (0.9f), 0.75f);
}

TEST (FitMaps, PointsLookupPicksTheSegmentAndExtrapolates)
{
    struct Case { float x, mapped, slope; };

    const Case cases[] =
    {
        { 0.25f,  0.1f,  0.4f },
        { 0.5f,   0.2f,  1.6f },    // a knee belongs to the segment after it
        { 0.75f,  0.6f,  1.6f },
        { -0.5f, -0.2f,  0.4f },    // before the card: the first segment runs on
        { 1.5f,   1.8f,  1.6f },    // after it: the last one does
    };

    const auto map = kneeMap();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_NEAR (map.map (c.x), c.mapped, 1e-6f);
        EXPECT_NEAR (map.slope (c.x), c.slope, 1e-6f);
    }

    // Two points at the same place divide by a tiny floor, not by zero.
    const auto step = pointsMap ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 1.0f } });
    EXPECT_TRUE (std::isfinite (step.map (0.5f)));
    EXPECT_TRUE (std::isfinite (step.slope (0.49f)));
}

TEST (FitMaps, IdentityIsBuiltOnceEvenUnderConcurrentFirstUse)
{
    // Sized before the threads start, so each one writes its own slot without a lock and the
    // storage never moves under them.
    std::vector<const AxisMap*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &AxisMap::identity(); });

    // All threads must have finished before the slots are read; join also makes their writes
    // visible here.
    for (auto& t : threads)
        t.join();

    // Addresses are compared, not values: a second instance with equal points would pass a value
    // check.
    for (auto* map : seen)
        EXPECT_EQ (map, &AxisMap::identity());

    EXPECT_FLOAT_EQ (AxisMap::identity().map (0.37f), 0.37f);
    EXPECT_FLOAT_EQ (AxisMap::identity().slope (0.37f), 1.0f);
}

TEST (FitMaps, MoveSpanKeepsTheSpanSizeAndTheRatioOfFreeSpace)
{
    struct Case { float start, end, k, expectedOffset; };

    // The offset is the new start minus k times the old start. In the first row the span shrinks
    // from 0.2 to 0.15, the free 0.85 is split 1 : 3, the new start is 0.2125, and 0.2125 - 0.75 *
    // 0.2 = 0.0625. A span that fills nearly the whole axis has almost no free space to take a
    // ratio from, so from 0.999 on the map is centred instead.
    const Case cases[] =
    {
        { 0.2f,  0.4f,    0.75f, 0.0625f },                 // 0.2125..0.3625, free space 1 : 3
        { 0.0f,  1.0f,    0.5f,  0.25f },                   // the whole axis is centred
        { 0.0f,  0.999f,  0.5f,  0.25f },                   // 0.999 of the axis: still centred
        { 0.0f,  0.998f,  0.5f,  0.0f },                    // just below: moved, starting at 0
        { -0.1f, 0.3f,    0.5f,  0.0f },                    // measured from 0
        { 0.35f, 0.65f,   0.6f,  0.2f },                    // centred span stays centred
        { 0.9f,  1.2f,    0.5f,  0.5f },                    // clipped to 0.9..1: ends flush
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        const auto map = AxisMap::moveSpan (c.start, c.end, c.k);
        EXPECT_NEAR (map.map (0.0f), c.expectedOffset, 1e-5f);
        EXPECT_NEAR (map.slope (0.5f), c.k, 1e-6f);
    }

    // The free space before and after keeps its ratio.
    const auto map = AxisMap::moveSpan (0.2f, 0.4f, 0.75f);
    const auto newStart = map.map (0.2f), newEnd = map.map (0.4f);
    EXPECT_NEAR (newStart, 0.2125f, 1e-6f);
    EXPECT_NEAR (newEnd, 0.3625f, 1e-6f);
    // 0.2125 / 0.6375 and 0.2 / 0.6 are both one third.
    EXPECT_NEAR (newStart / (1.0f - newEnd), 0.2f / 0.6f, 1e-5f);
}

TEST (FitMaps, WarpWithScaleOneIsTheIdentity)
{
    const Warp warp (1.0f, 0.1f);
    EXPECT_EQ (warp.gain, 0.0f);

    // The step is a power of two, so x is exact and the loop really visits 0, 1 and 1.25, covering
    // the joins to the straight parts beyond the card as well.
    for (float x = -0.25f; x <= 1.25f; x += 0.0625f)
    {
        EXPECT_NEAR (warp.map (x), x, 1e-6f);
        EXPECT_NEAR (warp.slope (x), 1.0f, 1e-6f);
    }
}

TEST (FitMaps, WarpKeepsCentreAndEdgeBandsAtScaleK)
{
    const auto k = 0.75f;
    // The second argument is the band width, which the constructor keeps within 0.08..0.5; 0.025
    // is below that range.
    const Warp warp (k, 0.025f);

    EXPECT_FLOAT_EQ (warp.band, 0.08f);         // raised to the narrowest band
    EXPECT_FLOAT_EQ (Warp (k, 0.9f).band, 0.5f);
    // 2049 entries make 2048 intervals. The exact 0 and 1 at the ends keep the table joined to the
    // straight runs outside it, and a sorted table means the warp never folds back on itself.
    ASSERT_EQ (warp.table.size(), 2049u);
    EXPECT_EQ (warp.table.front(), 0.0f);
    EXPECT_EQ (warp.table.back(), 1.0f);
    EXPECT_TRUE (std::is_sorted (warp.table.begin(), warp.table.end()));

    EXPECT_FLOAT_EQ (warp.map (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (warp.map (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (warp.map (1.0f), 1.0f);
    // The warp is symmetric about the middle, so mirrored points land on mirrored places.
    EXPECT_NEAR (warp.map (0.3f), 1.0f - warp.map (0.7f), 1e-6f);

    EXPECT_NEAR (warp.slope (0.5f), k, 1e-6f);
    EXPECT_NEAR (warp.slope (0.01f), k, 1e-6f);
    EXPECT_NEAR (warp.slope (0.99f), k, 1e-6f);
    // The ends stay at 0 and 1, so the average slope has to be 1. With k = 0.75 in the centre and
    // at both edges, the parts between must stretch by more than 1.
    EXPECT_GT (warp.slope (0.2f), 1.0f);        // the ring takes up the extra length

    // Beyond the card the map runs straight on with slope k.
    EXPECT_NEAR (warp.map (1.1f), 1.0f + 0.1f * k, 1e-6f);
    // The edge at 0 is fixed, so -0.2 lands on -0.15.
    EXPECT_NEAR (warp.map (-0.2f), -0.2f * k, 1e-6f);

    // The slope is the derivative of the table.
    for (float x = 0.05f; x < 0.95f; x += 0.05f)
    {
        // The difference is taken over 0.002, about four table intervals, so it measures the trend
        // of the table and not a single step; the tolerance covers what is left.
        const auto h = 0.001f;
        EXPECT_NEAR ((warp.map (x + h) - warp.map (x - h)) / (2.0f * h), warp.slope (x), 0.02f) << x;
    }
}

TEST (FitMaps, MapPathCutsBentLinesIntoShortSteps)
{
    juce::Path line;
    line.startNewSubPath (0.0f, 0.5f);
    line.lineTo (1.0f, 0.5f);

    // A straight line across a knee has to become a bent one, which its two end points alone can't
    // show. The second argument, empty here, is the transform that takes the path to card
    // coordinates before the map is applied.
    const auto mapped = mapPath (line, {}, kneeMap(), true, {});

    std::vector<juce::Point<float>> points;

    // Only starts and line ends are collected, so a curve in the result would be missing from the
    // count below.
    for (juce::Path::Iterator it (mapped); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            points.push_back ({ it.x1, it.y1 });

    ASSERT_EQ (points.size(), 251u);            // 1 / 0.004 steps
    // 250 steps give 251 points with the start. Number 125 sits at 125 * 0.004 = 0.5 on the source
    // line, which the map sends to 0.2.
    EXPECT_NEAR (points[125].x, 0.2f, 1e-5f);   // the knee
    EXPECT_NEAR (points.back().x, 1.0f, 1e-5f);

    for (const auto& p : points)
        EXPECT_EQ (p.y, 0.5f);                  // the other axis is never mapped
}

TEST (FitMaps, MapItemMovesAndScalesWhereTheMapIsStraight)
{
    auto item = shape (0.2f, 0.3f, 0.4f, 0.5f);
    // Kept as a copy because mapItem changes the item in place.
    const auto outline = item.outline;

    // The slope is the same everywhere, so the placement can carry the whole change and the
    // outline stays untouched. The centre goes from 0.3 to 0.4 and the width from 0.2 to 0.1.
    mapItem (item, AxisMap::centred (0.5f), true, 2.0, 100.0, 100.0);

    EXPECT_NEAR (item.placement.center.x, 0.25f + 0.5f * 0.3f, 1e-6f);
    EXPECT_NEAR (item.placement.scale.x, 0.1f, 1e-6f);
    EXPECT_NEAR (item.placement.center.y, 0.4f, 1e-6f);
    EXPECT_NEAR (item.placement.scale.y, 0.2f, 1e-6f);
    EXPECT_EQ (item.outline, outline);
    // The old right edge at 0.4 lands on 0.25 + 0.5 * 0.4 = 0.45. The corners are stored beside
    // centre and scale, so they would go stale if only those two were updated.
    EXPECT_NEAR (item.placement.corners[3].x, 0.45f, 1e-6f);   // corners follow
}

TEST (FitMaps, MapItemBendsArtworkAcrossAKneeButOnlyMovesTextAndPlaceholders)
{
    struct Case { int kind; bool bends; };

    const Case cases[] =
    {
        { VeltraDesignItem::kindShape,             true },
        { VeltraDesignItem::kindClipArt,           true },
        { VeltraDesignItem::kindText,              false },
        { VeltraDesignItem::kindBezierPlaceholder, false },
        { VeltraDesignItem::kindImagePlaceholder,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto item = VeltraDesignItemGeometry::makeItem (c.kind, 100.0, 100.0);

        if (c.kind == VeltraDesignItem::kindClipArt)
        {
            // The triangle touches all four sides of the unit box, so its bounds can be compared
            // with 0 and 1 after the bend.
            juce::Path triangle;
            triangle.addTriangle (0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f);
            item.outline = triangle;
        }

        place (item, 0.3f, 0.2f, 0.7f, 0.8f);
        const auto outline = item.outline;

        mapItem (item, kneeMap(), true, 1.0, 100.0, 100.0);

        if (c.bends)
        {
            // 0.3..0.7 maps onto 0.12..0.52: the outline fills its unit box again.
            EXPECT_NE (item.outline, outline);
            EXPECT_NEAR (item.placement.center.x, 0.32f, 1e-4f);
            EXPECT_NEAR (item.placement.scale.x, 0.4f, 1e-4f);
            EXPECT_NEAR (item.outline.getBounds().getX(), 0.0f, 1e-4f);
            EXPECT_NEAR (item.outline.getBounds().getRight(), 1.0f, 1e-4f);
        }
        else
        {
            // Moved to map(0.5) and scaled by the slope there.
            EXPECT_EQ (item.outline, outline);
            // The centre lies right on the knee, which belongs to the later segment, so the slope
            // used is 1.6 and the width becomes 0.64. The edges aren't mapped one by one; that
            // would give 0.4, as for the artwork above.
            EXPECT_NEAR (item.placement.center.x, 0.2f, 1e-6f);
            EXPECT_NEAR (item.placement.scale.x, 0.4f * 1.6f, 1e-5f);
        }

        EXPECT_NEAR (item.placement.center.y, 0.5f, 1e-5f);
        EXPECT_NEAR (item.placement.scale.y, 0.6f, 1e-5f);
    }
}

TEST (FitMaps, BentFrameKeepsItsOpeningAndEngraving)
{
    auto item = shape (0.3f, 0.2f, 0.7f, 0.8f, 4);  // a ring: an even-odd outline with a hole
    item.engrave.addRectangle (0.4f, 0.4f, 0.2f, 0.2f);
    // The hole exists only through the even-odd rule, so this has to hold before the bend for the
    // checks after it to mean anything.
    ASSERT_FALSE (item.outline.isUsingNonZeroWinding());

    mapItem (item, kneeMap(), true, 1.0, 100.0, 100.0);

    // A new juce::Path starts with non-zero winding, so a rebuilt outline must take the rule over
    // from the old one or the opening could fill up.
    EXPECT_FALSE (item.outline.isUsingNonZeroWinding());
    // 0.5 in the new box is 0.32 on the card, which came from 0.575, or 0.6875 in the old box: a
    // different point of the same hole.
    EXPECT_FALSE (item.outline.contains (0.5f, 0.5f));     // the hole is still a hole
    EXPECT_TRUE (item.outline.contains (0.5f, 0.05f));
    EXPECT_FALSE (item.engrave.isEmpty());

    // The engraving moved with the outline into the new unit box.
    const auto engraveBounds = item.engrave.getBounds();
    EXPECT_GT (engraveBounds.getX(), 0.0f);
    EXPECT_LT (engraveBounds.getRight(), 1.0f);
}

TEST (FitMaps, CollapsedBendReplacesThePathsButKeepsThePlacement)
{
    juce::Path flat;
    flat.startNewSubPath (0.0f, 0.5f);
    flat.lineTo (1.0f, 0.5f);
    // The line has no height, so its mapped bounds can't be stretched to a unit box. The item
    // keeps its old placement in that case.
    auto item = outlined (flat, 0.3f, 0.2f, 0.7f, 0.8f);
    const auto placement = item.placement;

    mapItem (item, kneeMap(), true, 1.0, 100.0, 100.0);

    EXPECT_NE (item.outline, flat);
    EXPECT_EQ (item.placement.center.x, placement.center.x);
    EXPECT_EQ (item.placement.scale.x, placement.scale.x);
    EXPECT_EQ (item.placement.scale.y, placement.scale.y);
}

TEST (FitMaps, WarpCardsWarpsItemsBridgesAndOpeningsEvenWithoutItems)
{
    // Shared and const: one warp with its table serves all the cards.
    const auto warp = std::make_shared<const Warp> (0.5f, 0.1f);

    // The shape is only 0.02 wide and sits in the middle, where the warp has the constant slope k;
    // its width therefore comes out as 0.02 * 0.5 = 0.01.
    auto design = FitTestItems::design (100.0, 100.0, { shape (0.49f, 0.1f, 0.51f, 0.2f) });
    design.textSheet.bridges.push_back ({ 0.2f, 0.3f, 0.8f, 0.4f });
    design.textSheet.openings.push_back ({ false, 0.1f, 0.6f, 0.2f, 0.1f });

    VeltraDesign empty;
    empty.items.clear();
    empty.textSheet.bridges.push_back ({ 0.3f, 0.3f, 0.3f, 0.9f });

    // The cards point into the designs and don't copy them, so warping the cards changes the
    // designs, which have to outlive them.
    std::vector<FitCard> cards { FitCard::forDesign (design), FitCard::forDesign (empty) };
    // A card may have no item list at all; its bridges must still be warped.
    cards[1].items = nullptr;

    warpCards (cards, warp, true, 2.0);

    EXPECT_NEAR (design.items[0].placement.center.x, 0.5f, 1e-6f);
    EXPECT_NEAR (design.items[0].placement.scale.x, 0.02f * warp->slope (0.5f), 1e-6f);

    const auto& bridge = design.textSheet.bridges[0];
    EXPECT_FLOAT_EQ (bridge.x1, warp->map (0.2f));
    EXPECT_FLOAT_EQ (bridge.x2, warp->map (0.8f));
    EXPECT_EQ (bridge.y1, 0.3f);
    EXPECT_EQ (bridge.y2, 0.4f);

    const auto& opening = design.textSheet.openings[0];
    EXPECT_FLOAT_EQ (opening.x, warp->map (0.1f));
    // The width is the distance between the two mapped edges, 0.1 and 0.3, not the old width times
    // a slope, so the opening ends where the warp puts its right edge.
    EXPECT_NEAR (opening.w, warp->map (0.3f) - warp->map (0.1f), 1e-6f);
    EXPECT_EQ (opening.y, 0.6f);
    EXPECT_EQ (opening.h, 0.1f);

    EXPECT_FLOAT_EQ (empty.textSheet.bridges[0].x1, warp->map (0.3f));
}

TEST (FitMaps, BentItemLandsWhereTheMapSendsItsOutlineWhateverItsTurnAndMirror)
{
    struct Case { double orientation; bool flipX, flipY, spareX; };

    const Case cases[] =
    {
        { 0.0,  false, false, true },
        { 0.5,  false, false, true },
        { 0.5,  true,  false, true },
        { -1.2, true,  true,  false },
        { 2.0,  false, true,  false },
    };

    // The source aspect is 1.5 and the target's is 3, so a result that is right only in the
    // source's proportions fails here.
    const auto width = 150.0, height = 100.0, targetAspect = 3.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.orientation) + (c.flipX ? " flipX" : "") + (c.flipY ? " flipY" : ""));

        juce::Path triangle;
        // No two corners mirror each other, so a lost flip or turn moves the bounds.
        triangle.addTriangle (0.0f, 1.0f, 0.3f, 0.0f, 1.0f, 0.8f);
        auto item = outlined (triangle, 0.3f, 0.3f, 0.7f, 0.6f);
        item.placement.orientation = c.orientation;
        item.flipX = c.flipX;
        item.flipY = c.flipY;
        // The corners derive from the orientation, which was set after the item was placed.
        item.placement.recomputeCorners();

        // sheetTransform goes from the unit box to sheet units with turn and mirror applied;
        // dividing by the sheet size brings the result back to 0..1, where the map works.
        const auto toCard = VeltraDesignItemGeometry::sheetTransform (item, width, height)
                                .scaled ((float) (1.0 / width), (float) (1.0 / height));
        // Worked out before mapItem runs, because that call replaces both the outline and the
        // placement this depends on.
        const auto expected = mapPath (item.outline, toCard, kneeMap(), c.spareX, {});

        mapItem (item, kneeMap(), c.spareX, targetAspect, width, height);

        // On the target card (normalised) the item now covers exactly the mapped outline.
        auto landed = item.outline;
        // The same path to 0..1 as before, but through the target sheet, which is targetAspect
        // wide and 1 high.
        landed.applyTransform (VeltraDesignItemGeometry::sheetTransform (item, targetAspect, 1.0)
                                   .scaled ((float) (1.0 / targetAspect), 1.0f));

        const auto a = landed.getBounds(), b = expected.getBounds();
        EXPECT_NEAR (a.getX(), b.getX(), 1e-4f);
        EXPECT_NEAR (a.getY(), b.getY(), 1e-4f);
        EXPECT_NEAR (a.getRight(), b.getRight(), 1e-4f);
        EXPECT_NEAR (a.getBottom(), b.getBottom(), 1e-4f);
        EXPECT_EQ (item.placement.orientation, c.orientation);
    }
}
