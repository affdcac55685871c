/*
 * Pins down when a tracing result counts as usable, how cropping shrinks its grid to the pieces,
 * and how the points and contours of outlines are counted. Results are built by hand from
 * rectangles, whose bounds and point counts are easy to predict, so no tracing takes place. The
 * counting function takes a cancel callback, and the tests check how often it is asked as well as
 * the totals that come back.
 */
#include "vectorize/VeltraTraceResult.h"

#include <gtest/gtest.h>

namespace
{
    juce::Path rectanglePath (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        return p;
    }

    // pieceCount is a field of its own, so it is set from the vector after the loop.
    VeltraTraceResult resultWith (std::vector<juce::Rectangle<float>> rects, int width, int height)
    {
        VeltraTraceResult result;
        result.width = width;
        result.height = height;

        for (auto& r : rects)
            result.pieces.push_back ({ rectanglePath (r), juce::Colours::black });

        result.pieceCount = (int) result.pieces.size();
        return result;
    }
}

TEST (VeltraTraceResult, DefaultIsEmpty)
{
    VeltraTraceResult result;
    EXPECT_TRUE (result.pieces.empty());
    EXPECT_EQ (0, result.width);
    EXPECT_EQ (0, result.height);
    EXPECT_EQ (0, result.pieceCount);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_FALSE (result.cancelled);
    EXPECT_FALSE (result.hasPieces());
}

// A piece, an empty error and no cancellation must hold together. The rows break these conditions
// one at a time, and the last row breaks two at once.
TEST (VeltraTraceResult, HasPiecesOnlyWithoutErrorOrCancellation)
{
    struct Case { bool withPiece; const char* error; bool cancelled; bool expected; };
    const Case cases[] = {
        { true,  "",         false, true  },
        { false, "",         false, false },
        { true,  "Trouble.", false, false },
        { true,  "",         true,  false },
        { true,  "Trouble.", true,  false },
    };

    for (auto& c : cases)
    {
        auto result = resultWith (c.withPiece ? std::vector<juce::Rectangle<float>> { { 1.0f, 1.0f, 2.0f, 2.0f } }
                                              : std::vector<juce::Rectangle<float>> {}, 10, 10);
        result.error = c.error;
        result.cancelled = c.cancelled;
        EXPECT_EQ (c.expected, result.hasPieces()) << c.withPiece << " '" << c.error << "' " << c.cancelled;
    }
}

// Moves the copy's path by 5: its left edge goes from 1 to 6 while the original stays at 1, so
// changing one does not reach the other.
TEST (VeltraTraceResult, CopiesOwnTheirPaths)
{
    auto original = resultWith ({ { 1.0f, 2.0f, 3.0f, 4.0f } }, 10, 10);
    auto copy = original;
    copy.pieces[0].path.applyTransform (juce::AffineTransform::translation (5.0f, 0.0f));

    EXPECT_EQ (juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f), original.pieces[0].path.getBounds());
    EXPECT_EQ (juce::Rectangle<float> (6.0f, 2.0f, 3.0f, 4.0f), copy.pieces[0].path.getBounds());
}

TEST (VeltraTraceResult, CropToPieces)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Rectangle<float>> rects;
        int width, height;
        int expectedWidth, expectedHeight;
        float shiftX, shiftY;
    };

    // Expected sizes come from the union of the bounds, rounded outwards to whole pixels and
    // clipped to the grid. 10.5 to 30.2 becomes 10 to 31, so the width is 21 and the shift -10. -5
    // to 45 is clipped to 0 to 45, so the width is 45, nothing moves and the overhang stays.
    // Pieces of zero width or wholly off the grid do not count; with none left, the grid keeps its
    // size.
    const Case cases[] = {
        { "fractional bounds",  { juce::Rectangle<float>::leftTopRightBottom (10.5f, 20.25f, 30.2f, 40.9f) }, 100, 80, 21, 21, -10.0f, -20.0f },
        { "no pieces",          {}, 100, 80, 100, 80, 0.0f, 0.0f },
        { "already fills grid", { { 0.0f, 0.0f, 100.0f, 80.0f } }, 100, 80, 100, 80, 0.0f, 0.0f },
        { "union of two",       { { 5.0f, 6.0f, 2.0f, 2.0f }, { 20.0f, 30.0f, 5.0f, 4.0f } }, 100, 80, 20, 28, -5.0f, -6.0f },
        { "outside top left",   { { -5.0f, -3.0f, 50.0f, 40.0f } }, 100, 80, 45, 37, 0.0f, 0.0f },
        { "outside bottom right", { { 90.0f, 70.0f, 30.0f, 30.0f } }, 100, 80, 10, 10, -90.0f, -70.0f },
        { "flat piece ignored", { { 5.0f, 5.0f, 0.0f, 10.0f }, { 10.0f, 10.0f, 4.0f, 4.0f } }, 100, 80, 4, 4, -10.0f, -10.0f },
        { "entirely off grid",  { { 200.0f, 10.0f, 5.0f, 5.0f } }, 100, 80, 100, 80, 0.0f, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = resultWith (c.rects, c.width, c.height);
        // The error text must neither stop the crop nor be cleared by it.
        result.error = "kept";
        auto before = result;

        result.cropToPieces();

        EXPECT_EQ (c.expectedWidth, result.width);
        EXPECT_EQ (c.expectedHeight, result.height);
        EXPECT_EQ (before.pieceCount, result.pieceCount);
        EXPECT_EQ (juce::String ("kept"), result.error);
        ASSERT_EQ (before.pieces.size(), result.pieces.size());

        // Even a piece that was ignored for the bounds is moved by the same shift as the rest.
        for (size_t i = 0; i < result.pieces.size(); ++i)
            EXPECT_EQ (before.pieces[i].path.getBounds().translated (c.shiftX, c.shiftY), result.pieces[i].path.getBounds());

        // A second crop must change nothing, even where a piece still hangs over the edge.
        auto once = result;
        result.cropToPieces();
        EXPECT_EQ (once.width, result.width);
        EXPECT_EQ (once.height, result.height);

        for (size_t i = 0; i < result.pieces.size(); ++i)
            EXPECT_EQ (once.pieces[i].path.getBounds(), result.pieces[i].path.getBounds());
    }
}

TEST (CountOutlineComplexity, ZeroPathsNeverAsksToCancel)
{
    // Starting at -1 shows that both totals are written even with no path to count.
    int calls = 0, points = -1, contours = -1;
    EXPECT_TRUE (countOutlineComplexity (nullptr, 0, points, contours, [&] { ++calls; return false; }));
    EXPECT_EQ (0, points);
    EXPECT_EQ (0, contours);
    EXPECT_EQ (0, calls);
}

TEST (CountOutlineComplexity, CountsPointsAndContours)
{
    struct Case { const char* name; std::vector<juce::Rectangle<float>> rects; int points, contours; };
    const Case cases[] = {
        { "one rectangle",  { { 0.0f, 0.0f, 10.0f, 5.0f } }, 4, 1 },
        { "two rectangles", { { 0.0f, 0.0f, 10.0f, 5.0f }, { 20.0f, 20.0f, 3.0f, 3.0f } }, 8, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Path joined;

        for (auto& r : c.rects)
            joined.addRectangle (r);

        std::vector<juce::Path> separate;

        for (auto& r : c.rects)
            separate.push_back (rectanglePath (r));

        // Addresses are taken once separate is full, because push_back may move its elements.
        std::vector<const juce::Path*> pointers;

        for (auto& p : separate)
            pointers.push_back (&p);

        const juce::Path* one[] = { &joined };
        int points = 0, contours = 0, calls = 0;

        EXPECT_TRUE (countOutlineComplexity (one, 1, points, contours, [&] { ++calls; return false; }));
        EXPECT_EQ (c.points, points);
        EXPECT_EQ (c.contours, contours);
        EXPECT_EQ (1, calls);

        EXPECT_TRUE (countOutlineComplexity (pointers.data(), (int) pointers.size(), points, contours, [] { return false; }));
        EXPECT_EQ (c.points, points);
        EXPECT_EQ (c.contours, contours);
    }
}

// The callback is asked before the first point and again after each 1024, so the number of calls
// is the total divided by 1024 and rounded up: 2049 points would mean 3 calls.
TEST (CountOutlineComplexity, PollsCancelOncePerThousandPoints)
{
    juce::Path circles;

    for (int i = 0; i < 64; ++i)
        circles.addEllipse ((float) (i % 8) * 30.0f, (float) (i / 8) * 30.0f, 25.0f, 25.0f);

    const juce::Path* paths[] = { &circles };
    int points = 0, contours = 0, calls = 0;

    ASSERT_TRUE (countOutlineComplexity (paths, 1, points, contours, [&] { ++calls; return false; }));
    ASSERT_GT (points, 2048);
    EXPECT_EQ (64, contours);
    EXPECT_EQ ((points + 1023) / 1024, calls);

    calls = 0;
    // Answering true on the second call stops the count at 1024, and the partial totals stay in
    // the outputs.
    EXPECT_FALSE (countOutlineComplexity (paths, 1, points, contours, [&] { return ++calls == 2; }));
    EXPECT_EQ (1024, points);
    EXPECT_GT (contours, 0);
}

// Cancelled at the first poll, so the 7s must be replaced by zeros even though no point is
// counted.
TEST (CountOutlineComplexity, CancelBeforeFirstSegment)
{
    auto square = rectanglePath ({ 0.0f, 0.0f, 4.0f, 4.0f });
    const juce::Path* paths[] = { &square };
    int points = 7, contours = 7;

    EXPECT_FALSE (countOutlineComplexity (paths, 1, points, contours, [] { return true; }));
    EXPECT_EQ (0, points);
    EXPECT_EQ (0, contours);
}
