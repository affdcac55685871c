/*
 * Runs VeltraVectorizer::trace on small pictures drawn in memory and checks the pieces, grid size,
 * error text and cancelled mark of the result. Image and settings go in together with a poll
 * function, which stops the trace by returning true, and an optional pointer to a shared Analysis.
 * Where that pointer is given, one trace can leave its analysis for the next, so the cache tests
 * compare shared pointers to see what was reused. Expected outlines are worked out from the drawn
 * shapes in grid pixels, which equal image pixels as long as the picture isn't scaled down.
 */
#include "vectorize/VeltraVectorizer.h"

#include "TraceTestImages.h"

#include <gtest/gtest.h>

using namespace TraceTestImages;

namespace
{
    // Poll function for runs that must reach their end: the trace goes on as long as the answer is
    // false.
    const auto never = [] { return false; };

    // Sets the mode and the colour count and leaves the rest at the struct's defaults. The grey
    // cases start from here too and then change the mode to 1.
    VeltraTraceSettings colourSettings (int colours = 5)
    {
        VeltraTraceSettings s;
        s.mode = 0;
        s.colors = colours;
        return s;
    }

    // Leaves threshold and invert at their defaults, so a test that depends on the exact cut-off
    // must set its own.
    VeltraTraceSettings blackAndWhite()
    {
        VeltraTraceSettings s;
        s.mode = 2;
        return s;
    }

    /** White 96 by 96 sheet with a red disc of radius 24 at (40, 44). */
    juce::Image redDiscOnWhite()
    {
        return draw (96, 96, [] (int x, int y)
        {
            return insideDisc (x, y, 40.0f, 44.0f, 24.0f) ? juce::Colour (200, 30, 40) : juce::Colours::white;
        });
    }

    /** The extent of the outline itself; a path's own bounds include its control points. */
    juce::Rectangle<float> boundsOf (const juce::Path& path)
    {
        // Flattening turns curves into short lines that stay within 0.01 of them, so the end
        // points alone give the extent.
        juce::PathFlatteningIterator it (path, {}, 0.01f);
        // Starts inside out, with the largest float as left and top and its negative as right and
        // bottom, so the first segment replaces all four values.
        auto left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;

        while (it.next())
        {
            left   = juce::jmin (left, it.x1, it.x2);
            right  = juce::jmax (right, it.x1, it.x2);
            top    = juce::jmin (top, it.y1, it.y2);
            bottom = juce::jmax (bottom, it.y1, it.y2);
        }

        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
    }

    // Indexes the pieces without a check of its own, so callers assert the number of pieces first.
    juce::Rectangle<float> boundsOf (const VeltraTraceResult& result, size_t index)
    {
        return boundsOf (result.pieces[index].path);
    }

    // Compares the four edges instead of position and size, so a failure names the side that
    // moved.
    void expectNear (juce::Rectangle<float> expected, juce::Rectangle<float> actual, float tolerance)
    {
        EXPECT_NEAR (expected.getX(), actual.getX(), tolerance);
        EXPECT_NEAR (expected.getY(), actual.getY(), tolerance);
        EXPECT_NEAR (expected.getRight(), actual.getRight(), tolerance);
        EXPECT_NEAR (expected.getBottom(), actual.getBottom(), tolerance);
    }
}

TEST (VeltraVectorizerTrace, TwoColourLogoGivesTwoPiecesInPaletteOrder)
{
    struct Case { bool removeLightest; std::vector<juce::Colour> colours; };
    // Five colours are asked for, but the picture has two, and the piece count follows the colours
    // found. White leads the list, so removing the lightest drops the first entry and leaves red
    // alone.
    const Case cases[] = {
        { false, { juce::Colours::white, juce::Colour (200, 30, 40) } },
        { true,  { juce::Colour (200, 30, 40) } },
    };

    auto image = redDiscOnWhite();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.removeLightest);
        auto settings = colourSettings();
        settings.removeLightest = c.removeLightest;

        auto result = VeltraVectorizer::trace (image, settings, never, nullptr);
        ASSERT_TRUE (result.hasPieces()) << result.error;
        EXPECT_EQ (96, result.width);
        EXPECT_EQ (96, result.height);
        ASSERT_EQ (c.colours.size(), result.pieces.size());
        EXPECT_EQ ((int) c.colours.size(), result.pieceCount);

        for (size_t i = 0; i < c.colours.size(); ++i)
        {
            EXPECT_EQ (c.colours[i], result.pieces[i].colour);
            EXPECT_TRUE (result.pieces[i].colour.isOpaque());
            // Even-odd filling lets an inner outline cut a hole whichever way it runs; under
            // non-zero winding the hole would depend on the direction.
            EXPECT_FALSE (result.pieces[i].path.isUsingNonZeroWinding());
        }

        // Red is last in both cases, so back() finds the disc with or without the white piece.
        auto& disc = result.pieces.back();
        // The centre (40, 44) less the radius 24 gives 16 and 20, and the size is twice the
        // radius, 48. One pixel of tolerance allows for a curve fitted to a stepped edge.
        expectNear ({ 16.0f, 20.0f, 48.0f, 48.0f }, boundsOf (disc.path), 1.0f);
        EXPECT_TRUE (disc.path.contains (40.0f, 44.0f));
        EXPECT_FALSE (disc.path.contains (85.0f, 85.0f));

        if (! c.removeLightest)
        {
            // The sheet's piece has the disc as a hole.
            EXPECT_TRUE (result.pieces[0].path.contains (85.0f, 85.0f));
            EXPECT_FALSE (result.pieces[0].path.contains (40.0f, 44.0f));
        }
    }
}

TEST (VeltraVectorizerTrace, GreyToneModeTracesTones)
{
    // The edge at x = 32 gives both tones the same area, so neither can come first by size.
    auto image = draw (64, 48, [] (int x, int) { return x < 32 ? juce::Colour::greyLevel (0.2f) : juce::Colour::greyLevel (0.8f); });
    auto settings = colourSettings (2);
    settings.mode = 1;

    auto result = VeltraVectorizer::trace (image, settings, never, nullptr);
    ASSERT_TRUE (result.hasPieces()) << result.error;
    ASSERT_EQ (2u, result.pieces.size());

    // A grey has equal channels, so a red that differs from blue would mean that colour got into
    // the palette.
    for (auto& piece : result.pieces)
        EXPECT_EQ (piece.colour.getRed(), piece.colour.getBlue());

    expectNear ({ 0.0f, 0.0f, 32.0f, 48.0f }, boundsOf (result, 0), 1.0f);
}

// Pixels with alpha 0 must end up in no piece. They are black underneath, so a trace that looked
// at brightness alone would take the surroundings for dark artwork in black and white.
TEST (VeltraVectorizerTrace, TransparentBackgroundTracesByAlpha)
{
    struct Case { const char* name; VeltraTraceSettings settings; juce::Colour shape; };
    const Case cases[] = {
        { "colour",          colourSettings(), juce::Colour (30, 90, 200) },
        { "black and white", blackAndWhite(),  juce::Colour (20, 20, 20) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A lambda can't capture the member c.shape by name, so it takes this local copy.
        auto shape = c.shape;
        auto image = draw (80, 60, [shape] (int x, int y)
        {
            return insideBox (x, y, 10, 15, 30, 20) ? shape : juce::Colours::transparentBlack;
        });

        auto result = VeltraVectorizer::trace (image, c.settings, never, nullptr);
        ASSERT_TRUE (result.hasPieces()) << result.error;
        ASSERT_EQ (1u, result.pieces.size());
        expectNear ({ 10.0f, 15.0f, 30.0f, 20.0f }, boundsOf (result, 0), 0.5f);
        // Black and white reports plain black for the source's (20, 20, 20), while colour mode
        // gives the drawn colour back unchanged.
        EXPECT_EQ (c.settings.mode == 2 ? juce::Colours::black : shape, result.pieces[0].colour);
    }
}

TEST (VeltraVectorizerTrace, WorkingGridFollowsDetail)
{
    struct Case { int width, height, detail, gridWidth, gridHeight; };
    // The longer side is brought down to detail and the other follows in proportion: 600 by 400 at
    // 256 gives 400 * 256 / 600 = 170.67, rounded to 171. A picture smaller than detail isn't
    // enlarged, a detail of 100 counts as 256, and a side that would round to 0, as 1 * 256 / 1000
    // does, stays at 1.
    const Case cases[] = {
        { 600, 400, 256,  256, 171 },
        { 300, 200, 1024, 300, 200 },
        { 300, 200, 5000, 300, 200 },
        { 512, 256, 100,  256, 128 },
        { 200, 900, 300,  67,  300 },
        { 1000, 1, 256,   256, 1 },
    };

    for (auto& c : cases)
    {
        auto settings = blackAndWhite();
        settings.detail = c.detail;
        // A white sheet leaves nothing to trace here, yet the result still carries the grid size.
        auto result = VeltraVectorizer::trace (filled (c.width, c.height, juce::Colours::white), settings, never, nullptr);
        EXPECT_EQ (c.gridWidth, result.width) << c.width << "x" << c.height << " at " << c.detail;
        EXPECT_EQ (c.gridHeight, result.height) << c.width << "x" << c.height << " at " << c.detail;
    }
}

TEST (VeltraVectorizerTrace, BlackAndWhiteThresholdAndInvert)
{
    struct Case { int level; int alpha; bool invert; bool traced; };
    // With the threshold at 128, level 127 is dark and 128 is light, and invert swaps which of
    // them is traced. Alpha has a limit of its own: at 127 the pixel is left out, inverted or not,
    // and at 128 it counts as artwork.
    const Case cases[] = {
        { 127, 255, false, true  },
        { 128, 255, false, false },
        { 127, 255, true,  false },
        { 128, 255, true,  true  },
        { 0,   127, false, false },
        { 255, 127, true,  false },
        { 0,   128, false, true  },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.level) + " alpha " + juce::String (c.alpha) + (c.invert ? " inverted" : ""));
        auto settings = blackAndWhite();
        settings.threshold = 128;
        settings.invert = c.invert;

        // The casts pick the Colour constructor whose alpha runs from 0 to 255; there is another
        // that takes a float from 0 to 1.
        auto level = (juce::uint8) c.level;
        auto result = VeltraVectorizer::trace (filled (40, 30, juce::Colour (level, level, level, (juce::uint8) c.alpha)), settings, never, nullptr);

        if (c.traced)
        {
            ASSERT_EQ (1u, result.pieces.size()) << result.error;
            expectNear ({ 0.0f, 0.0f, 40.0f, 30.0f }, boundsOf (result, 0), 0.01f);
        }
        else
        {
            EXPECT_TRUE (result.pieces.empty());
            EXPECT_EQ (juce::String ("No pieces found. Adjust the threshold, background, or small-piece removal."), result.error);
        }
    }
}

TEST (VeltraVectorizerTrace, BlackAndWhiteGivesOneBlackPieceWithHoles)
{
    // The ring covers distances from 10 to 24 around (32, 32), and the box in the corner doesn't
    // touch it. Both must still share one piece, as this mode makes pieces by colour and not by
    // separate shape.
    auto image = draw (64, 64, [] (int x, int y)
    {
        auto ring = insideDisc (x, y, 32.0f, 32.0f, 24.0f) && ! insideDisc (x, y, 32.0f, 32.0f, 10.0f);
        auto dot = insideBox (x, y, 2, 2, 6, 6);
        return ring || dot ? juce::Colours::black : juce::Colours::white;
    });

    auto result = VeltraVectorizer::trace (image, blackAndWhite(), never, nullptr);
    ASSERT_TRUE (result.hasPieces()) << result.error;
    ASSERT_EQ (1u, result.pieces.size());
    EXPECT_EQ (juce::Colours::black, result.pieces[0].colour);

    auto& path = result.pieces[0].path;
    // (32, 14) is 18 from the centre and so within the ring's band, while (32, 32) is in its hole.
    EXPECT_TRUE (path.contains (32.0f, 14.0f));
    EXPECT_TRUE (path.contains (5.0f, 5.0f));
    EXPECT_FALSE (path.contains (32.0f, 32.0f));
    EXPECT_FALSE (path.contains (60.0f, 60.0f));
}

TEST (VeltraVectorizerTrace, MessagesForImagesWithNothingToTrace)
{
    struct Case { const char* name; juce::Image image; int mode; const char* message; };
    // Colour and grey have their own message for a picture without an opaque pixel; black and
    // white reports the same picture as having no pieces.
    const Case cases[] = {
        { "no image, colour",           juce::Image(), 0, "Load an image to begin." },
        { "no image, black and white",  juce::Image(), 2, "Load an image to begin." },
        { "transparent, colour",        filled (30, 20, juce::Colours::transparentBlack), 0, "This image has no opaque artwork to trace." },
        { "transparent, grey",          filled (30, 20, juce::Colours::transparentBlack), 1, "This image has no opaque artwork to trace." },
        { "transparent, black & white", filled (30, 20, juce::Colours::transparentBlack), 2, "No pieces found. Adjust the threshold, background, or small-piece removal." },
        { "white, black & white",       filled (30, 20, juce::Colours::white), 2, "No pieces found. Adjust the threshold, background, or small-piece removal." },
        { "white only, background off", filled (30, 20, juce::Colours::white), 0, "No pieces found. Adjust the threshold, background, or small-piece removal." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = colourSettings();
        settings.mode = c.mode;
        // In the white-only case this takes away the one colour there is, so no piece is left.
        settings.removeLightest = true;

        auto result = VeltraVectorizer::trace (c.image, settings, never, nullptr);
        EXPECT_EQ (juce::String (c.message), result.error);
        EXPECT_TRUE (result.pieces.empty());
        EXPECT_EQ (0, result.pieceCount);
        EXPECT_FALSE (result.cancelled);
        EXPECT_FALSE (result.hasPieces());
        // The size is filled in even when the trace ends with a message, so only the missing image
        // leaves the width at 0.
        EXPECT_EQ (c.image.isValid() ? 30 : 0, result.width);
    }
}

TEST (VeltraVectorizerTrace, SpecklesDropSmallOutlines)
{
    struct Case { int width, height; bool kept; };
    // The limit is an area and includes the limit itself: 2 * 4 and 1 * 8 are both 8 and go, 3 * 3
    // and 9 * 1 are both 9 and stay.
    const Case cases[] = { { 2, 4, false }, { 1, 8, false }, { 3, 3, true }, { 9, 1, true } };

    for (auto& c : cases)
    {
        auto blob = c;
        auto image = draw (40, 40, [blob] (int x, int y)
        {
            return insideBox (x, y, 15, 15, blob.width, blob.height) ? juce::Colours::black : juce::Colours::white;
        });

        auto settings = blackAndWhite();
        settings.speckles = 8;

        auto result = VeltraVectorizer::trace (image, settings, never, nullptr);
        EXPECT_EQ (c.kept ? 1u : 0u, result.pieces.size()) << c.width << "x" << c.height;
    }
}

TEST (VeltraVectorizerTrace, ShapeCleanupRemovesSinglePixels)
{
    // On a 64-pixel grid clean-up scales speckles by 1/16: 64 give a majority radius of 1
    // and no potrace removal, 8 give radius 0. Without clean-up speckles go to potrace as they are.
    auto image = draw (64, 64, [] (int x, int y) { return x == 30 && y == 30 ? juce::Colours::black : juce::Colours::white; });

    struct Case { bool cleanup; int speckles; size_t pieces; };
    // The dot has an area of 1. Without clean-up, 0 speckles keep it and 1 drops it. With
    // clean-up, 64 / 16 = 4 is enough for the majority filter, where the white neighbours outvote
    // the dot, while 8 / 16 = 0.5 leaves it standing.
    const Case cases[] = { { true, 64, 0 }, { true, 8, 1 }, { false, 0, 1 }, { false, 1, 0 } };

    for (auto& c : cases)
    {
        auto settings = blackAndWhite();
        settings.speckles = c.speckles;
        // Clean-up also blurs when simplification is above 0, so 0 leaves the majority filter as
        // the only step that can remove the dot.
        settings.simplification = 0;
        settings.shapeCleanup = c.cleanup;

        auto result = VeltraVectorizer::trace (image, settings, never, nullptr);
        EXPECT_EQ (c.pieces, result.pieces.size()) << c.cleanup << " " << c.speckles;
    }
}

TEST (VeltraVectorizerTrace, CancelAtEveryPollLeavesOnlyTheMark)
{
    // Three colours, with the two bottom rows transparent, so the polled run meets both empty and
    // opaque pixels and several outlines.
    auto image = draw (24, 20, [] (int x, int y)
    {
        if (insideBox (x, y, 3, 3, 8, 8))  return juce::Colour (200, 30, 40);
        if (insideBox (x, y, 14, 8, 7, 9)) return juce::Colour (20, 40, 180);
        return insideBox (x, y, 0, 0, 24, 18) ? juce::Colours::white : juce::Colours::transparentBlack;
    });

    auto cleanup = colourSettings();
    cleanup.shapeCleanup = true;
    cleanup.speckles = 2000;
    cleanup.simplification = 0;
    auto grey = colourSettings (3);
    grey.mode = 1;

    struct Case { const char* name; VeltraTraceSettings settings; };
    const Case cases[] = { { "colour with clean-up", cleanup }, { "grey", grey }, { "black and white", blackAndWhite() } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int total = 0;
        // A full run counts the polls and so gives the loop below its upper end. This relies on
        // the trace polling equally often for equal input.
        auto complete = VeltraVectorizer::trace (image, c.settings, [&] { ++total; return false; }, nullptr);
        ASSERT_TRUE (complete.hasPieces()) << complete.error;
        // More than 40 polls for 20 rows, so a trace that polled just between its main stages
        // would fail here.
        ASSERT_GT (total, 2 * 20);

        for (int stopAt = 1; stopAt <= total; ++stopAt)
        {
            int calls = 0;
            // Each round gets an empty cache, as a stored analysis could spare polls and shift
            // their numbering.
            std::shared_ptr<VeltraVectorizer::Analysis> cache;
            // Answers true from the chosen poll onwards. As calls must end up equal to stopAt, the
            // trace may not ask again once it has been told to stop.
            auto result = VeltraVectorizer::trace (image, c.settings, [&] { return ++calls >= stopAt; }, &cache);

            ASSERT_TRUE (result.cancelled) << "poll " << stopAt;
            EXPECT_EQ (stopAt, calls);
            EXPECT_TRUE (result.pieces.empty()) << "poll " << stopAt;
            EXPECT_EQ (0, result.pieceCount);
            EXPECT_TRUE (result.error.isEmpty()) << result.error;
            EXPECT_FALSE (result.hasPieces());
            // The first poll comes before the grid size is set and the later ones after it;
            // cancelling doesn't clear the size.
            EXPECT_EQ (stopAt == 1 ? 0 : 24, result.width);
        }
    }
}

TEST (VeltraVectorizerTrace, CancelledOrFailedAnalysisLeavesTheCacheAlone)
{
    auto image = redDiscOnWhite();
    std::shared_ptr<VeltraVectorizer::Analysis> cache;

    ASSERT_TRUE (VeltraVectorizer::trace (image, colourSettings(), never, &cache).hasPieces());
    // This second reference keeps the first analysis alive, so a new one can't turn up at the same
    // address and pass for it.
    auto first = cache;
    ASSERT_NE (nullptr, first);

    // A different region strength needs a new analysis; cancel it half way through.
    auto changed = colourSettings();
    changed.regionSimplification = 10;
    int calls = 0;
    // Polls 1 to 30 answer false and the 31st true, so work has begun by the time the trace stops.
    auto result = VeltraVectorizer::trace (image, changed, [&] { return ++calls > 30; }, &cache);
    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (first, cache);

    // Black and white never touches the colour analysis.
    ASSERT_TRUE (VeltraVectorizer::trace (image, blackAndWhite(), never, &cache).hasPieces());
    EXPECT_EQ (first, cache);

    // A transparent picture completes its analysis without regions, so it is kept.
    auto clear = filled (20, 20, juce::Colours::transparentBlack);
    EXPECT_EQ (juce::String ("This image has no opaque artwork to trace."), VeltraVectorizer::trace (clear, colourSettings(), never, &cache).error);
    ASSERT_NE (nullptr, cache);
    // juce::Image compares by shared pixel data and not by content, so this shows that the cache
    // now holds this very picture in place of the disc.
    EXPECT_TRUE (cache->image == clear);
}

TEST (VeltraVectorizerTrace, AnalysisIsReusedUnlessItsKeyChanges)
{
    auto image = redDiscOnWhite();
    auto base = colourSettings (5);
    // Must not be 0, or turning clean-up on would bring no blur and the "clean-up with blur" case
    // would reuse the analysis.
    base.simplification = 20;

    // Changes a fresh copy of base, so what one case sets can't reach the next.
    auto with = [base] (std::function<void (VeltraTraceSettings&)> change) { auto s = base; change (s); return s; };

    struct Case { const char* name; VeltraTraceSettings settings; bool sameImage; bool reused; };
    // Settings that act after the analysis, such as the colour count, leave it valid; those that
    // alter what it is built from, such as detail, need a new one. Clean-up falls on either side,
    // depending on whether simplification makes it blur.
    const Case cases[] = {
        { "colour count",          with ([] (auto& s) { s.colors = 2; }), true, true },
        { "remove lightest",       with ([] (auto& s) { s.removeLightest = true; }), true, true },
        { "speckles",              with ([] (auto& s) { s.speckles = 30; }), true, true },
        { "smoothing",             with ([] (auto& s) { s.smoothing = 40; }), true, true },
        { "curve simplification",  with ([] (auto& s) { s.simplification = 70; }), true, true },
        { "threshold",             with ([] (auto& s) { s.threshold = 10; }), true, true },
        { "clean-up without blur", with ([] (auto& s) { s.shapeCleanup = true; s.simplification = 0; }), true, true },
        { "detail",                with ([] (auto& s) { s.detail = 256; }), true, false },
        { "region simplification", with ([] (auto& s) { s.regionSimplification = 80; }), true, false },
        { "grey tones",            with ([] (auto& s) { s.mode = 1; }), true, false },
        { "clean-up with blur",    with ([] (auto& s) { s.shapeCleanup = true; }), true, false },
        { "copied image",          base, false, false },
        { "unchanged",             base, true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::shared_ptr<VeltraVectorizer::Analysis> cache;
        ASSERT_TRUE (VeltraVectorizer::trace (image, base, never, &cache).hasPieces());
        auto first = cache;

        // createCopy gives the same pixels in separate storage, which counts as another picture.
        auto source = c.sameImage ? image : image.createCopy();
        auto result = VeltraVectorizer::trace (source, c.settings, never, &cache);
        ASSERT_FALSE (result.cancelled);
        ASSERT_NE (nullptr, cache);
        EXPECT_EQ (c.reused, cache == first);

        // Reuse never changes what comes out.
        auto uncached = VeltraVectorizer::trace (source, c.settings, never, nullptr);
        EXPECT_EQ (uncached.error, result.error);
        ASSERT_EQ (uncached.pieces.size(), result.pieces.size());

        for (size_t i = 0; i < result.pieces.size(); ++i)
        {
            EXPECT_EQ (uncached.pieces[i].colour, result.pieces[i].colour);
            // Compared exactly, because a reused analysis must lead to the same numbers and not
            // just to close ones.
            EXPECT_EQ (uncached.pieces[i].path.getBounds(), result.pieces[i].path.getBounds());
        }
    }
}

TEST (VeltraVectorizerTrace, TinyPicturesTraceToTheirOnePixel)
{
    struct Case { int width, height, mode; };
    const Case cases[] = { { 1, 1, 0 }, { 1, 1, 1 }, { 1, 1, 2 }, { 3, 1, 0 }, { 1, 5, 2 }, { 2, 2, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " mode " + juce::String (c.mode));
        auto image = draw (c.width, c.height, [] (int x, int y) { return x == 0 && y == 0 ? juce::Colour (10, 10, 120) : juce::Colours::transparentBlack; });
        auto settings = colourSettings();
        settings.mode = c.mode;
        // The outline has an area of 1, so a speckle limit of 1 or more would remove it.
        settings.speckles = 0;

        auto result = VeltraVectorizer::trace (image, settings, never, nullptr);
        ASSERT_TRUE (result.hasPieces()) << result.error;
        ASSERT_EQ (1u, result.pieces.size());
        EXPECT_EQ (c.width, result.width);
        EXPECT_EQ (c.height, result.height);
        // The pixel at (0, 0) covers 0 to 1 on both axes, because pictures this small are not
        // enlarged to the least detail of 256.
        expectNear ({ 0.0f, 0.0f, 1.0f, 1.0f }, boundsOf (result, 0), 0.01f);
    }
}
