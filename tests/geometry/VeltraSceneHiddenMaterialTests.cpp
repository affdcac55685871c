#include "geometry/scene/VeltraSceneSimplify.h"

#include <juce_core/juce_core.h>

#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

using namespace VeltraSceneSimplify;
using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectanglePath;

namespace
{
    constexpr float side = 100.0f;
    constexpr float frameWidth = 4.3f;      // off the links' raster: a gap of exactly twice the opening radius is a tie
    constexpr double allowedDifference = 1e-3;  // of the sheet's area

    juce::Path window (bool round, float cx, float cy, float r)
    {
        return round ? GeometryTestShapes::ellipsePath (cx - r, cy - r, 2.0f * r, 2.0f * r)
                     : rectanglePath (cx - r, cy - r, 2.0f * r, 2.0f * r);
    }

    /**
        A lace sheet behind a lace front: windows on a jittered grid, each front window a little
        larger (a ring of the sheet shows: an island once the hidden material goes), smaller
        (the sheet's window hides) or missing (all of the cell is hidden). The border ring and
        a few support ends must stay.
    */
    struct LaceScene
    {
        juce::Path sheet, front, keepOut;
        double linkWidth = 0.0;
    };

    LaceScene laceScene (int seed, int columns)
    {
        juce::Random random (seed);
        std::vector<juce::Path> sheetWindows, frontWindows, supportEnds;
        const auto pitch = (side - 2.0f * frameWidth) / (float) columns;

        for (int row = 0; row < columns; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const auto cx = frameWidth + pitch * ((float) column + 0.4f + 0.2f * random.nextFloat());
                const auto cy = frameWidth + pitch * ((float) row + 0.4f + 0.2f * random.nextFloat());
                const auto r = pitch * (0.15f + 0.1f * random.nextFloat());
                sheetWindows.push_back (window (random.nextBool(), cx, cy, r));

                const auto kind = random.nextInt (10);

                if (kind < 7)
                    frontWindows.push_back (window (random.nextBool(), cx + random.nextFloat() - 0.5f, cy,
                                                    r + pitch * (0.05f + 0.1f * random.nextFloat())));
                else if (kind < 9)
                    frontWindows.push_back (window (random.nextBool(), cx, cy, 0.7f * r));

                if (random.nextInt (8) == 0)
                    supportEnds.push_back (rectanglePath (cx + r + 1.0f, cy - 3.0f, 6.0f, 6.0f));
            }
        }

        const auto whole = rectanglePath (0.0f, 0.0f, side, side);
        supportEnds.push_back (subtract (whole, rectanglePath (frameWidth, frameWidth, side - 2.0f * frameWidth, side - 2.0f * frameWidth)));

        LaceScene scene;
        scene.sheet = subtract (whole, unite (sheetWindows, {}));
        scene.front = subtract (rectanglePath (-10.0f, -10.0f, side + 20.0f, side + 20.0f), unite (frontWindows, {}));
        scene.keepOut = unite (supportEnds, {});
        scene.linkWidth = 1.5 + 2.5 * random.nextDouble();
        return scene;
    }

    /** The hidden material worked out step by step on the whole sheet, one operation after another. */
    juce::Path stepByStep (const juce::Path& sheet, const juce::Path& front, const juce::Path& keepOut, double linkWidth,
                           const Rules& rules)
    {
        const auto behind = intersect (sheet, front);

        if (behind.isEmpty())
            return {};

        auto visible = visibleMaterial (sheet, front, rules, false);

        if (! visible.isEmpty())
            visible = offset (visible, rules.visibleMargin + rules.edgeOverlap);

        auto cut = visible.isEmpty() ? behind : subtract (behind, visible);
        const auto halfCut = 0.5 * rules.minimumCutWidth;

        if (! cut.isEmpty())
            cut = offset (cut, -halfCut);

        if (cut.isEmpty())
            return {};

        cut = offset (cut, rules.edgeOverlap + halfCut);

        if (! keepOut.isEmpty())
            cut = subtract (cut, keepOut);

        if (cut.isEmpty() || linkWidth <= 0.0)
            return cut;

        const auto links = connectingLinks (subtract (sheet, cut), sheet, [] {}, linkWidth);

        if (links.isEmpty())
            return cut;

        cut = subtract (cut, links);

        if (! cut.isEmpty())
            cut = offset (cut, -halfCut);

        return cut.isEmpty() ? cut : offset (cut, halfCut);
    }

    double differenceArea (const juce::Path& a, const juce::Path& b)
    {
        return area (subtract (a, b)) + area (subtract (b, a));
    }
}

TEST (HiddenMaterial, LaceScenesLoseWhatTheStepByStepCutTakesAndStayInOnePiece)
{
    // The cut is worked out in fewer and smaller steps than one operation after another, and
    // in bands on large sheets: the same region up to the flattening of its curves, which may
    // move a link by a raster cell. Removed material may differ by a thousandth of the sheet
    // at most (measured: 1e-5 to 2e-5 here, 1.9e-4 where a link moves, 2.3e-6 on a sheet of
    // 1,000 islands); the pieces may not differ at all.
    struct Case { int seed, columns; size_t bandVertices; };
    const Case cases[] = { { 1, 3, hiddenBandVertices }, { 2, 5, hiddenBandVertices }, { 3, 5, 600 }, { 6, 5, 1500 },
                           { 7, 4, 400 } };
    const Rules rules;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seed);
        const auto scene = laceScene (c.seed, c.columns);
        const auto expected = stepByStep (scene.sheet, scene.front, scene.keepOut, scene.linkWidth, rules);
        const auto made = hiddenMaterial (scene.sheet, scene.front, scene.keepOut, scene.linkWidth, rules, c.bandVertices);
        ASSERT_GT (area (expected), 0.1 * side * side);

        EXPECT_LT (differenceArea (made, expected), allowedDifference * side * side);
        EXPECT_EQ (pieceCount (made), pieceCount (expected));
        EXPECT_EQ (pieceCount (subtract (scene.sheet, made)), pieceCount (subtract (scene.sheet, expected)));
        EXPECT_EQ (pieceCount (subtract (scene.sheet, made)), 1);

        // The border ring and the support ends stay material.
        EXPECT_LT (area (intersect (made, scene.keepOut)), 1e-6 * side * side);

        // Without links the islands come loose, as they do step by step.
        const auto unlinked = hiddenMaterial (scene.sheet, scene.front, scene.keepOut, 0.0, rules, c.bandVertices);
        const auto expectedUnlinked = stepByStep (scene.sheet, scene.front, scene.keepOut, 0.0, rules);
        EXPECT_LT (differenceArea (unlinked, expectedUnlinked), allowedDifference * side * side);
        EXPECT_EQ (pieceCount (subtract (scene.sheet, unlinked)), pieceCount (subtract (scene.sheet, expectedUnlinked)));
    }
}

