#include "geometry/VeltraSmartSupports.h"
#include "geometry/VeltraSupportGeometry.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using GeometryTestShapes::runtimeErrorOf;

namespace
{
    /** Two squares of the given side 10 apart, linked by a neck 1 wide at mid-height: one piece. */
    PathsD dumbbell (double side)
    {
        const PathsD parts { rectangle (0, 0, side, side), rectangle (side + 10, 0, side, side),
                             rectangle (side - 1, side / 2 - 0.5, 12, 1) };
        return unionOf (parts);
    }

    std::vector<SupportJoin> smartJoinsOf (const PathsD& material, const std::vector<SupportSegment>& holding = {},
                                           double bridgeWidth = 2.0)
    {
        std::vector<SupportJoin> joins;
        smartSupports (material, holding, components (material), joins, smartOptions(), {}, bridgeWidth, 1.0);
        return joins;
    }
}

//==============================================================================
TEST (VeltraSmartSupports, JoinsNarrowWithTheSmallerPiecesArea)
{
    struct Case
    {
        double side;        // of the loose square
        double scale;
        float expected;
    };

    // w = 2: full width at an area of 49 (sqrt 49 / 7 = 1).
    const Case cases[] =
    {
        { 2.0,  1.0,  0.5f },           // v = 2/7, below the floor
        { 5.0,  1.0,  5.0f / 7.0f },
        { 7.0,  1.0,  1.0f },
        { 10.0, 1.0,  1.0f },
        { 2.0,  0.1,  1.0f },           // the floor 0.5 / 0.2 exceeds 1: full width
        { 2.0,  4.0,  0.5f },
        { 2.0,  0.25, 1.0f },           // 0.5 / 0.5 = 1 exactly
        { 2.0,  0.3,  0.5f / 0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("side " + std::to_string (c.side) + " scale " + std::to_string (c.scale));
        const std::vector<PathsD> pieces { { rectangle (0, 0, 100, 100), rectangle (40, 40, 20, 20, true) },
                                           { rectangle (50 - c.side / 2, 50 - c.side / 2, c.side, c.side) } };
        PathsD material;

        for (const auto& piece : pieces)
            append (material, piece);

        SupportJoin join;
        join.pieceA = 1;
        join.pieceB = 0;
        join.a = { 50.0f, 50.0f };
        join.b = { 40.0f, 50.0f };
        std::vector<SupportJoin> joins { join };

        smartSupports (material, {}, pieces, joins, smartOptions(), {}, 2.0, c.scale);
        ASSERT_EQ (joins.size(), 1u);
        EXPECT_NEAR (joins[0].width, c.expected, 1e-6f);
        EXPECT_EQ (joins[0].a, join.a);
        EXPECT_EQ (joins[0].b, join.b);
        EXPECT_EQ (joins[0].pieceA, 1u);
    }
}

TEST (VeltraSmartSupports, APieceCountsByItsAreaWithoutItsHoles)
{
    // An 8 x 8 square with a 6 x 6 hole: 28, not 64, so v = sqrt 28 / 7.
    const std::vector<PathsD> pieces { { rectangle (0, 0, 100, 100), rectangle (40, 40, 20, 20, true) },
                                       { rectangle (46, 46, 8, 8), rectangle (47, 47, 6, 6, true) } };
    PathsD material = pieces[0];
    append (material, pieces[1]);

    std::vector<SupportJoin> joins (1);
    joins[0].pieceA = 1;
    smartSupports (material, {}, pieces, joins, smartOptions(), {}, 2.0, 1.0);
    EXPECT_NEAR (joins[0].width, std::sqrt (28.0) / 7.0, 1e-6);
}

TEST (VeltraSmartSupports, ADumbbellOfLargeSquaresIsJoinedAcrossItsNeck)
{
    const auto material = dumbbell (50);
    ASSERT_EQ (components (material).size(), 1u);

    const auto joins = smartJoinsOf (material);
    ASSERT_EQ (joins.size(), 1u);
    EXPECT_EQ (joins[0].pieceA, 0u);
    EXPECT_EQ (joins[0].pieceB, 0u);
    EXPECT_EQ (joins[0].width, 1.0f);

    // The regions end half a band short of the 10 wide gap on each side, less the small nubs
    // the bevelled band leaves where the neck meets each square.
    EXPECT_NEAR (joins[0].a.getDistanceFrom (joins[0].b), 12.0f, 1.5f);
    EXPECT_NEAR (joins[0].a.y, 25.0f, 24.0f);

    // Squares of 30 make regions of about 28 across: 28 + 2 < 40, no join.
    EXPECT_TRUE (smartJoinsOf (dumbbell (30)).empty());
}

TEST (VeltraSmartSupports, AHandDrawnBridgeAlongTheNeckKeepsTheCoreWhole)
{
    const std::vector<SupportSegment> along { { 45.0f, 25.0f, 65.0f, 25.0f } };
    EXPECT_TRUE (smartJoinsOf (dumbbell (50), along).empty());

    // A bridge elsewhere changes nothing; one too short to measure is skipped.
    const std::vector<SupportSegment> elsewhere { { 10.0f, 10.0f, 20.0f, 10.0f }, { 55.0f, 25.0f, 55.0f, 25.0f } };
    EXPECT_EQ (smartJoinsOf (dumbbell (50), elsewhere).size(), 1u);
}

TEST (VeltraSmartSupports, ThinMaterialThatLosesMoreThanHalfItsCoreGetsNoJoin)
{
    // Two 50 x 50 outlines drawn with strokes 2.5 wide, linked by a neck: the core keeps far less
    // than half of the area, even though each ring leaves a large region.
    PathsD parts { rectangle (0, 0, 50, 50), rectangle (2.5, 2.5, 45, 45, true),
                   rectangle (60, 0, 50, 50), rectangle (62.5, 2.5, 45, 45, true),
                   rectangle (49, 24.5, 12, 1) };
    const auto material = unionOf (parts);
    ASSERT_EQ (components (material).size(), 1u);
    EXPECT_TRUE (smartJoinsOf (material).empty());
}

TEST (VeltraSmartSupports, NoJoinsAndSingleRegionsStayEmpty)
{
    EXPECT_TRUE (smartJoinsOf ({}).empty());
    EXPECT_TRUE (smartJoinsOf ({ rectangle (0, 0, 100, 100) }).empty());
}

TEST (VeltraSmartSupports, CancellingStopsOnceTheCoreIsBuiltWithTheWidthsSet)
{
    const auto material = dumbbell (50);
    auto pieces = components (material);
    pieces.push_back ({ rectangle (200, 0, 2, 2) });

    std::vector<SupportJoin> joins (1);
    joins[0].pieceA = 1;
    joins[0].width = 0.25f;

    int polls = 0;
    const CancelCallback cancel = [&polls] { ++polls; return true; };
    const std::vector<SupportSegment> holding { { 45.0f, 25.0f, 65.0f, 25.0f } };

    EXPECT_EQ (runtimeErrorOf ([&] { smartSupports (material, holding, pieces, joins, smartOptions(), cancel, 2.0, 1.0); }),
               "Cancelled");
    EXPECT_EQ (polls, 1);
    ASSERT_EQ (joins.size(), 1u);
    EXPECT_EQ (joins[0].width, 0.5f);
}

TEST (VeltraSmartSupports, AFailedSolveKeepsTheShortestJoinsWithANotice)
{
    // The pieces are sound, so the shortest joins are found, but the material the smart step
    // works on holds a coordinate no boolean operation accepts.
    const std::vector<PathsD> pieces { { rectangle (0, 0, 100, 100), rectangle (30, 30, 40, 40, true) },
                                       { rectangle (45, 45, 10, 10) } };
    const auto tooFar = VeltraPolygonClipper::maxCoordinate() * 10.0;
    const PathsD material { { { 0, 0 }, { tooFar, 0 }, { 0, 10 } } };

    VeltraTextSheet sheet;
    sheet.supportPattern = 22;
    const CancelCallback cancel;
    const SupportProblem problem { sheet, material, pieces, {}, {}, cancel };

    const auto solution = solveSupports (problem);
    EXPECT_EQ (solution.warning,
               juce::String ("Smart supports could not be solved (Unable to combine sheet paths.); the shortest joins were used."));

    const auto shortest = connectPieces (pieces, cancel, sheet.bridgeMM);
    ASSERT_EQ (solution.joins.size(), shortest.size());
    ASSERT_EQ (solution.joins.size(), 1u);
    EXPECT_EQ (solution.joins[0].a, shortest[0].a);
    EXPECT_EQ (solution.joins[0].b, shortest[0].b);
    EXPECT_EQ (solution.joins[0].width, shortest[0].width);
}
