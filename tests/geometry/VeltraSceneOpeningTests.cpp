#include "geometry/scene/VeltraSceneSimplify.h"

#include "design/VeltraDesignItemGeometry.h"
#include "support/ScopedThreadLimit.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace VeltraSceneSimplify;
using namespace VeltraSheetGeometry;

namespace
{
    constexpr float side = 400.0f;

    /** The hidden material of a lace sheet as the links leave it: a sheet less islands of squares
        and discs on a jittered grid, and strips of link width that join each island to the next. */
    struct LinkedCut
    {
        juce::Path region, links;
    };

    LinkedCut linkedCut (int seed, int columns, float linkWidth)
    {
        juce::Random random (seed);
        std::vector<juce::Path> islands, strips;
        const auto pitch = side / (float) columns;

        for (int row = 0; row < columns; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const auto cx = pitch * ((float) column + 0.3f + 0.4f * random.nextFloat());
                const auto cy = pitch * ((float) row + 0.3f + 0.4f * random.nextFloat());
                const auto r = pitch * (0.1f + 0.2f * random.nextFloat());
                juce::Path island;

                if (random.nextBool())
                    island.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
                else
                    island.addRectangle (cx - r, cy - r, 2.0f * r, 2.0f * r);

                islands.push_back (std::move (island));

                // Links reach left or up, some of them across to the border.
                juce::Path strip;
                const auto up = random.nextBool();
                const auto length = (random.nextInt (4) == 0 ? 2.0f : 1.0f) * pitch;
                strip.addLineSegment ({ cx, cy, up ? cx : cx - length, up ? cy - length : cy }, linkWidth);
                strips.push_back (std::move (strip));
            }
        }

        juce::Path sheet;
        sheet.addRectangle (0.0f, 0.0f, side, side);
        return { subtract (sheet, unite (islands, {})), unite (strips, {}) };
    }

    double differenceArea (const juce::Path& a, const juce::Path& b)
    {
        return area (subtract (a, b)) + area (subtract (b, a));
    }

    size_t vertexCount (const juce::Path& path)
    {
        size_t count = 0;

        for (const auto& polygon : toPolygons (path))
            count += polygon.size();

        return count;
    }
}

TEST (OpenedRegion, BandsLeaveTheAreaAndThePiecesOfTheWholeOpening)
{
    // Differences stay at the engine's resolution along the seams, far below a
    // ten-thousandth of the sheet's area. Cases without links open the islands' frame
    // and grow it past its edges, as the cut is first cleaned, or only grow it.
    struct Case { int seed, columns; float linkWidth; double shrink, grow; bool linked; size_t bandVertices; };
    const Case cases[] = { { 1, 6, 3.0f, 0.5, 0.5, true, 400 },     { 2, 8, 2.0f, 0.5, 0.5, true, 800 },
                           { 3, 8, 1.2f, 1.0, 1.0, true, 300 },     { 4, 10, 3.0f, 0.5, 0.5, true, 1200 },
                           { 5, 8, 0.8f, 0.5, 0.5, true, 500 },     { 6, 8, 2.5f, 2.0, 2.0, true, 600 },
                           { 7, 8, 2.0f, 0.5, 0.7, false, 300 },    { 8, 8, 2.0f, 1.5, 0.3, false, 400 },
                           { 9, 8, 2.0f, 0.0, 1.2, false, 400 } };

    for (const auto& c : cases)
    {
        const auto cut = linkedCut (c.seed, c.columns, c.linkWidth);
        const auto without = c.linked ? cut.links : juce::Path();
        ASSERT_GT (vertexCount (cut.region) + vertexCount (without), 4 * c.bandVertices) << c.seed;

        const auto rest = c.linked ? subtract (cut.region, without) : cut.region;
        const auto whole = offset (offset (rest, -c.shrink), c.grow);
        const auto banded = openedRegion (cut.region, without, c.shrink, c.grow, c.bandVertices);

        EXPECT_LT (differenceArea (whole, banded), 1e-6 * side * side) << c.seed;
        EXPECT_NEAR (area (banded), area (whole), 1e-6 * side * side) << c.seed;
        EXPECT_EQ (pieceCount (banded), pieceCount (whole)) << c.seed;

        // What stays of the sheet is held together exactly as before.
        juce::Path sheet;
        sheet.addRectangle (-5.0f, -5.0f, side + 10.0f, side + 10.0f);
        EXPECT_EQ (pieceCount (subtract (sheet, banded)), pieceCount (subtract (sheet, whole))) << c.seed;
    }
}

TEST (OpenedRegion, SmallRegionsAreOpenedWholeAsBefore)
{
    const auto cut = linkedCut (7, 4, 2.0f);
    const auto rest = subtract (cut.region, cut.links);
    const auto whole = offset (offset (rest, -0.5), 0.5);

    // At the band size and below, the very same operations run: the same points in the same order.
    EXPECT_EQ (toPolygons (openedRegion (cut.region, cut.links, 0.5, 0.5)), toPolygons (whole));

    const auto count = vertexCount (cut.region) + vertexCount (cut.links);
    EXPECT_EQ (toPolygons (openedRegion (cut.region, cut.links, 0.5, 0.5, count)), toPolygons (whole));
    EXPECT_NE (toPolygons (openedRegion (cut.region, cut.links, 0.5, 0.5, count - 1)), toPolygons (whole));
}

TEST (OpenedRegion, EmptyAndVanishingRegionsGiveNothing)
{
    juce::Path thin;
    thin.addRectangle (0.0f, 0.0f, 300.0f, 0.5f);

    for (size_t bandVertices : { openingBandVertices, size_t (0) })
    {
        EXPECT_TRUE (openedRegion ({}, {}, 0.5, 0.5, bandVertices).isEmpty());
        EXPECT_TRUE (openedRegion (thin, {}, 0.5, 0.7, bandVertices).isEmpty());
        EXPECT_TRUE (openedRegion (thin, thin, 0.1, 0.1, bandVertices).isEmpty());
    }
}

namespace
{
    /** A sheet of side mm at 2 canvas units per mm with a grid of square windows, each taking
        share of its cell: the sheets of a stack differ in share, so that each shows rings. */
    SimplifySheet sheetWithWindows (double sideMM, int columns, double share)
    {
        SimplifySheet sheet;
        sheet.design.widthMM = sheet.design.heightMM = sideMM;
        sheet.design.fullSheet = true;
        sheet.design.textSheet.autoSupports = false;
        sheet.sheetToCanvas = juce::AffineTransform::scale (2.0f);
        const auto pitch = (sideMM - 10.0) / columns;

        for (int i = 0; i < columns * columns; ++i)
        {
            auto window = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, sideMM, sideMM);
            VeltraDesignItemGeometry::setShape (window, 1);
            window.subtract = true;
            window.placement.center.x = (float) ((5.0 + pitch * (i % columns + 0.5)) / sideMM);
            window.placement.center.y = (float) ((5.0 + pitch * (i / columns + 0.5)) / sideMM);
            window.placement.scale.x = window.placement.scale.y = (float) (pitch * share / sideMM);
            window.placement.recomputeCorners();
            sheet.design.items.push_back (window);
        }

        return sheet;
    }
}

TEST (SimplifySheets, SheetsSimplifiedSideBySideGetTheItemsOfOneThread)
{
    for (const int action : { removeHiddenMaterial, closeHiddenCuts })
    {
        // Windows that grow towards the front leave rings of hidden material; windows that
        // shrink towards it leave cuts the sheet in front hides.
        std::vector<SimplifySheet> stack;

        for (int k = 0; k < 4; ++k)
            stack.push_back (sheetWithWindows (40.0, 2, action == removeHiddenMaterial ? 0.3 + 0.15 * k : 0.75 - 0.15 * k));

        auto alone = stack;
        {
            VeltraTest::ScopedThreadLimit oneThread (1);
            simplifySheets (alone, action, Rules(), {});
        }

        simplifySheets (stack, action, Rules(), {});
        int items = 0;

        for (size_t k = 0; k < stack.size(); ++k)
        {
            EXPECT_EQ (stack[k].changed, alone[k].changed) << action << " sheet " << k;
            ASSERT_EQ (stack[k].design.items.size(), alone[k].design.items.size()) << action << " sheet " << k;

            for (size_t i = 0; i < stack[k].design.items.size(); ++i)
            {
                const auto& made = stack[k].design.items[i];
                const auto& expected = alone[k].design.items[i];
                items += made.generated != VeltraDesignItem::userMade ? 1 : 0;
                EXPECT_EQ (made.generated, expected.generated);
                EXPECT_TRUE (made.outline == expected.outline) << action << " sheet " << k << " item " << i;
                EXPECT_EQ (made.placement.center.x, expected.placement.center.x);
                EXPECT_EQ (made.placement.scale.y, expected.placement.scale.y);
            }
        }

        // Every sheet behind the front one lost material; some had cuts to close.
        if (action == removeHiddenMaterial)
            EXPECT_EQ (items, 3);
        else
            EXPECT_GT (items, 0);
    }
}
