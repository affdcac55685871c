#include "geometry/scene/VeltraSceneSimplify.h"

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
