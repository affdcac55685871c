/*
 * Checks the majority filter and the bitmap packing of palette-index grids. Small pictures written
 * as rows of characters become flat row-major label vectors, the filter changes these in place,
 * and the result is turned back into rows so that a failure prints as a readable picture. The
 * packing test builds its labels directly and compares each output word, including those that must
 * stay zero. Minus one stands for no colour throughout.
 */
#include "vectorize/LabelGrid.h"

#include <gtest/gtest.h>

namespace
{
    /** Rows of characters: '.' is no colour, a digit is that palette index. */
    std::vector<juce::int32> parse (const std::vector<std::string>& rows)
    {
        std::vector<juce::int32> labels;

        for (auto& row : rows)
            for (auto ch : row)
                labels.push_back (ch == '.' ? -1 : ch - '0');

        return labels;
    }

    std::vector<std::string> render (const std::vector<juce::int32>& labels, int width)
    {
        std::vector<std::string> rows;

        // Needs a positive width that divides the label count: zero would loop forever, and a
        // short last row would be read past its end.
        for (size_t i = 0; i < labels.size(); i += (size_t) width)
        {
            std::string row;

            for (size_t x = 0; x < (size_t) width; ++x)
                row += labels[i + x] < 0 ? '.' : (char) ('0' + labels[i + x]);

            rows.push_back (row);
        }

        return rows;
    }
}

TEST (MajorityFilter, EachPixelTakesTheMostFrequentClassAround)
{
    struct Case { const char* name; int colours; int radius; std::vector<std::string> input, expected; };
    // In the lower-class tie the centre sees four 1s, four 0s and one empty cell, and 0 wins. The
    // block loses its corners because a corner sees 4 block cells against 5 empty ones, while the
    // middle of a side sees 6 of 9. Cells outside the picture do not count as empty, or the top
    // right 1 of the tie case would vanish.
    const Case cases[] = {
        { "a lone pixel disappears", 1, 1,
          { ".....", ".....", "..0..", ".....", "....." },
          { ".....", ".....", ".....", ".....", "....." } },
        { "a 3 by 3 block loses its corners", 1, 1,
          { ".......", ".......", "..000..", "..000..", "..000..", ".......", "......." },
          { ".......", ".......", "...0...", "..000..", "...0...", ".......", "......." } },
        { "ties go to the lower class", 2, 1,
          { "111", "1.0", "000" },
          { "111", "100", "000" } },
        { "no colour wins ties", 2, 1,
          { "...", ".10", "000" },
          { "...", "..0", "000" } },
        { "a wider window removes a larger speck", 1, 2,
          { ".......", ".......", "..00...", "..00...", ".......", ".......", "......." },
          { ".......", ".......", ".......", ".......", ".......", ".......", "......." } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto width = (int) c.input[0].size(), height = (int) c.input.size();
        auto labels = parse (c.input);

        ASSERT_TRUE (LabelGrid::applyMajorityFilter (labels, width, height, c.colours, c.radius, [] { return false; }));
        EXPECT_EQ (c.expected, render (labels, width));
    }
}

TEST (MajorityFilter, PollsOncePerClassAndStopsWhenCancelled)
{
    auto labels = parse ({ "012", "345", "678" });
    const auto original = labels;
    int calls = 0;

    ASSERT_TRUE (LabelGrid::applyMajorityFilter (labels, 3, 3, 9, 1, [&] { ++calls; return false; }));
    // Nine colours plus the no-colour class make ten polls.
    EXPECT_EQ (10, calls);

    labels = original;
    calls = 0;
    EXPECT_FALSE (LabelGrid::applyMajorityFilter (labels, 3, 3, 9, 1, [&] { return ++calls == 4; }));
    // Cancelling on the fourth poll must leave the labels as they were, not half filtered.
    EXPECT_EQ (original, labels);
}

TEST (PackBitmap, MostSignificantBitFirstInWholeWords)
{
    struct Case { int width; int x; size_t word; int bit; };
    // The bit is 63 - x % 64: x = 70 falls in word 1 at bit 63 - 6 = 57. Width 65 needs a second
    // word for a single pixel.
    const Case cases[] = { { 1, 0, 0, 63 }, { 64, 63, 0, 0 }, { 65, 64, 1, 63 }, { 130, 70, 1, 57 }, { 130, 129, 2, 62 } };

    for (auto& c : cases)
    {
        const int height = 2;
        std::vector<juce::int32> labels ((size_t) (c.width * height), -1);
        labels[(size_t) (c.width + c.x)] = 3;  // second row
        labels[0] = c.x == 0 ? 3 : 1;          // another class on the first row unless it is the pixel

        // Starts with stale bits and the wrong size, so the call has to resize and clear the
        // vector, not just set bits in it.
        std::vector<std::uint64_t> words { 0xffu };
        LabelGrid::packBitmap (labels, c.width, height, 3, words);

        auto perRow = (size_t) LabelGrid::wordsPerRow (c.width);
        ASSERT_EQ (perRow * (size_t) height, words.size());

        for (size_t i = 0; i < words.size(); ++i)
        {
            std::uint64_t expected = 0;

            if (i == perRow + c.word)
                expected = std::uint64_t (1) << c.bit;

            if (i == 0 && c.x == 0)
                expected |= std::uint64_t (1) << 63;

            EXPECT_EQ (expected, words[i]) << "width " << c.width << " x " << c.x << " word " << i;
        }
    }
}
