/*
 * Checks how a scene is split into horizontal bands and joined again. Neighbouring cores must meet
 * exactly, while each band also carries material from a margin beyond its core, so that work near
 * a cut sees its surroundings. The tests compare every layer of a band with the region it came
 * from, check where a cut falls, and unite overlapping pieces again.
 */
#include "geometry/scene/VeltraSceneBands.h"

#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectanglePath;

namespace
{
    /** Rows of discs and squares, rows apart by gap: a lace of many vertices. */
    PathsD rowsOfShapes (int rows, int columns, float pitch, float gap)
    {
        std::vector<juce::Path> shapes;

        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                // With a pitch of 20 and a gap of 4, shapes of 16 start every 24 units, which
                // leaves 8 free between rows and 4 between columns.
                const auto x = pitch * (float) column, y = (pitch + gap) * (float) row;
                shapes.push_back ((row + column) % 2 == 0 ? GeometryTestShapes::ellipsePath (x, y, 0.8f * pitch, 0.8f * pitch)
                                                          : rectanglePath (x, y, 0.8f * pitch, 0.8f * pitch));
            }
        }

        return normalize (unite (shapes, {}));
    }
}

TEST (SceneBands, CoresTileTheRangeAndHoldEverythingWithinTheirMargins)
{
    struct Case { int rows; size_t bandVertices; double margin; };
    // The budgets range from 50 vertices, where the margin limits how thin a band may get, to
    // 100000, where splitting is not demanded.
    const Case cases[] = { { 6, 400, 2.0 }, { 9, 1000, 5.0 }, { 4, 100000, 1.0 }, { 12, 50, 3.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rows);
        const auto shapes = rowsOfShapes (c.rows, 8, 20.0f, 4.0f);
        // A ring 3 units wide around the shapes. Its long sides cross the cuts, so no cut can
        // avoid every edge.
        const auto frame = normalize (subtract (rectanglePath (-5, -5, 170, 300), rectanglePath (-2, -2, 164, 294)));
        const double low = -10.0, high = 300.0;
        const auto bands = VeltraSceneBands::split ({ shapes, frame }, low, high, c.margin, c.bandVertices);
        ASSERT_FALSE (bands.empty());

        EXPECT_EQ (bands.front().low, low);
        EXPECT_EQ (bands.back().high, high);

        for (size_t i = 0; i < bands.size(); ++i)
        {
            const auto& band = bands[i];
            ASSERT_EQ (band.layers.size(), 2u);

            if (i > 0)
                EXPECT_EQ (band.low, bands[i - 1].high);

            // A band over its vertex budget is one too thin to halve.
            if (VeltraSceneBands::vertexCount (band.layers) > c.bandVertices)
                EXPECT_LT (band.high - band.low, 4.0 * c.margin);

            // Within its core and margins each layer is exactly the region it was cut from.
            const auto reach = rectanglePath (-20.0f, (float) (band.low - c.margin), 200.0f, (float) (band.high - band.low + 2.0 * c.margin));

            for (size_t layer = 0; layer < 2; ++layer)
            {
                const auto original = toPath (layer == 0 ? shapes : frame);
                const auto part = toPath (unionOf (band.layers[layer]));
                // Comparing areas inside the reach shows that nothing was lost there; the next
                // check shows that nothing sticks out beyond it.
                EXPECT_NEAR (area (intersect (part, reach)), area (intersect (original, reach)), 1e-3);
                EXPECT_NEAR (area (subtract (part, reach)), 0.0, 1e-3);
            }
        }

        if (c.bandVertices < VeltraSceneBands::vertexCount (shapes))
            EXPECT_GT (bands.size(), 1u);
    }
}

TEST (SceneBands, CutsGoWhereFewEdgesCross)
{
    // Two rows of shapes with a wide gap between them near the middle: the cut goes through it.
    const auto shapes = rowsOfShapes (2, 10, 20.0f, 30.0f);
    // One vertex less than the shapes have forces a split. The rows cover 0 to 16 and 50 to 66, so
    // the cut must fall in the empty stretch between them.
    const auto bands = VeltraSceneBands::split ({ shapes }, 0.0, 82.0, 1.0, VeltraSceneBands::vertexCount (shapes) - 1);
    ASSERT_EQ (bands.size(), 2u);
    EXPECT_GT (bands[0].high, 16.0);
    EXPECT_LT (bands[0].high, 50.0);
}

TEST (SceneBands, JoinUnitesPiecesAcrossTheirOverlap)
{
    // The pieces overlap from 9.95 to 10.05, so the union is 19.95 high and 10 wide: 199.5, where
    // adding both areas would give 200.5.
    const auto lower = normalize (rectanglePath (0, 0, 10, 10.05f)), upper = normalize (rectanglePath (0, 9.95f, 10, 10));
    const auto joined = VeltraSceneBands::join ({ lower, {}, upper });
    EXPECT_EQ (pieceCount (joined), 1);
    EXPECT_NEAR (area (joined), 199.5, 1e-2);   // the engine keeps 1/1024 of a unit
    // With nothing but empty pieces the result is an empty path, while an empty piece among
    // others, as above, is simply passed over.
    EXPECT_TRUE (VeltraSceneBands::join ({ {}, {} }).isEmpty());
}
