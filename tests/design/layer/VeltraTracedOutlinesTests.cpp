/*
 * Compares two tracers on the same generated, noisy pictures: the plain vectorizer and the one
 * that returns outlines without self-crossings. Both run with equal settings, the crossing rings
 * of each result are counted, and the piece lists are then matched index by index for colour and
 * area. A second test counts the polls of the cancel callback in a full run and uses that number
 * to cancel a second run at a chosen stage.
 */
#include "design/layer/VeltraTracedOutlines.h"
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/VeltraSimpleRings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    /** Grey stripes under heavy grain, a photo's texture at its worst: the traced curves
        turn tightly, and now and then one loops over itself. */
    juce::Image grainyStripes (int width, int height, unsigned seed)
    {
        // The output of mt19937 is fixed by the standard for a given seed, so a seed names the
        // same grain on each platform. The standard distributions give no such promise, hence the
        // plain modulo below.
        std::mt19937 random (seed);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Grain runs from -0.5 to 0.499. Weighted by 0.4 it adds at most 0.2 either way to
                // a wave of 0.2 to 0.8, so the level already fills about 0 to 1 and the clamp only
                // catches rounding.
                const auto grain = (float) (random() % 1000) / 1000.0f - 0.5f;
                const auto level = 0.5f + 0.3f * std::sin (0.3f * (float) x + 0.2f * (float) y) + 0.4f * grain;
                data.setPixelColour (x, y, juce::Colour::greyLevel (juce::jlimit (0.0f, 1.0f, level)));
            }

        return image;
    }

    /** The rings of the traced pieces that cross or touch themselves. */
    int crossingRings (const VeltraTraceResult& result)
    {
        int crossing = 0;
        for (const auto& piece : result.pieces)
            for (const auto& ring : VeltraSheetGeometry::toPolygons (piece.path))
                crossing += VeltraSimpleRings::isSimple (ring) ? 0 : 1;
        return crossing;
    }

    const auto never = [] { return false; };
}

TEST (VeltraTracedOutlines, NoTracedRingOfAPhotoCrossesItselfAndEachPieceKeepsItsArea)
{
    struct Case { unsigned seed; int mode; int colours; };
    const Case cases[] = {
        { 1, 2, 1 },
        { 7, 2, 1 },
        { 12, 2, 1 },
        { 3, 0, 4 },
    };

    // Summed over the cases, so one picture may trace without a loop as long as the total reaches
    // the bound at the end.
    int crossingBefore = 0;

    for (const auto& c : cases)
    {
        const auto photo = grainyStripes (160, 120, c.seed);
        VeltraTraceSettings settings;
        settings.mode = c.mode;
        settings.colors = c.colours;
        settings.speckles = 0;

        const auto raw = VeltraVectorizer::trace (photo, settings, never, nullptr);
        const auto traced = VeltraTracedOutlines::trace (photo, settings, never, nullptr);
        ASSERT_TRUE (traced.hasPieces()) << traced.error;
        // Must stop the test on a mismatch, because the loop below reads raw.pieces with the
        // indices of traced.pieces.
        ASSERT_EQ (traced.pieces.size(), raw.pieces.size());

        crossingBefore += crossingRings (raw);
        EXPECT_EQ (crossingRings (traced), 0) << "seed " << c.seed;

        for (size_t i = 0; i < traced.pieces.size(); ++i)
        {
            EXPECT_EQ (traced.pieces[i].colour, raw.pieces[i].colour);
            EXPECT_FALSE (traced.pieces[i].path.isUsingNonZeroWinding());
            const auto before = VeltraSheetGeometry::area (raw.pieces[i].path);
            // The tolerance grows with the piece: an area of 1000 may differ by 0.15, while a tiny
            // one still has the fixed 0.05.
            EXPECT_NEAR (VeltraSheetGeometry::area (traced.pieces[i].path), before, 1e-4 * before + 0.05)
                << "seed " << c.seed << ", piece " << i;
        }
    }

    EXPECT_GE (crossingBefore, 3) << "the pictures no longer make the tracer loop: the test proves nothing";
}

TEST (VeltraTracedOutlines, ACancelWhileRingsAreResolvedLeavesNoPieces)
{
    const auto photo = grainyStripes (160, 120, 7);
    VeltraTraceSettings settings;
    int polls = 0, pollsOfTheTrace = 0;

    const auto whole = VeltraTracedOutlines::trace (photo, settings, [&] { ++pollsOfTheTrace; return false; }, nullptr);
    ASSERT_TRUE (whole.hasPieces());
    // Takes the last polls of the full run, one per piece, as those made while rings are resolved.
    // With 40 polls and 5 pieces the trace itself has 35, and the 36th poll of the next run is the
    // first to answer true.
    const auto tracePolls = pollsOfTheTrace - (int) whole.pieces.size();

    // Cancelled at the first piece's rings, after the trace itself has finished.
    const auto cancelled = VeltraTracedOutlines::trace (photo, settings, [&] { return ++polls > tracePolls; }, nullptr);
    // A cancel has its own flag and is not reported as an error, so callers can tell it from a
    // failed trace.
    EXPECT_TRUE (cancelled.cancelled);
    EXPECT_TRUE (cancelled.pieces.empty());
    EXPECT_TRUE (cancelled.error.isEmpty());
}
