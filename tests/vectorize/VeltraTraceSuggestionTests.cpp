/*
 * Feeds synthetic pictures to the settings suggestion and checks what it proposes, along with its
 * confidence, transparency flag and description. The pictures are drawn so that one property
 * stands out, such as a single ink or a given number of dominant colours or grey levels. The
 * suggestion starts from the caller's settings: it may replace mode, colors, threshold,
 * removeLightest and invert, and passes the rest through. With nothing to analyse, it returns the
 * caller's settings unchanged. Mode 0 is colour, 1 is grayscale and 2 is black and white.
 */
#include "vectorize/VeltraVectorizer.h"

#include "TraceTestImages.h"

#include <gtest/gtest.h>

using namespace TraceTestImages;

namespace
{
    /** Settings with unusual values in every field, to see which ones the suggestion replaces. */
    VeltraTraceSettings unusual()
    {
        // No field equals its default, and the three flags are all true, so a field that was reset
        // instead of passed through shows up.
        VeltraTraceSettings s;
        s.mode = 1;
        s.colors = 11;
        s.threshold = 77;
        s.detail = 700;
        s.speckles = 33;
        s.smoothing = 44;
        s.simplification = 55;
        s.regionSimplification = 66;
        s.removeLightest = true;
        s.invert = true;
        s.shapeCleanup = true;
        return s;
    }

    // These six fields are outside what a suggestion may change, so they must come back as the
    // caller set them.
    void expectPassedThrough (const VeltraTraceSettings& expected, const VeltraTraceSettings& actual)
    {
        EXPECT_EQ (expected.detail, actual.detail);
        EXPECT_EQ (expected.speckles, actual.speckles);
        EXPECT_EQ (expected.smoothing, actual.smoothing);
        EXPECT_EQ (expected.simplification, actual.simplification);
        EXPECT_EQ (expected.regionSimplification, actual.regionSimplification);
        EXPECT_EQ (expected.shapeCleanup, actual.shapeCleanup);
    }

    juce::Image logo (juce::Colour ink, juce::Colour sheet)
    {
        // The ink covers columns 20 to 43 and rows 16 to 45, so the whole border has the sheet
        // colour.
        return draw (64, 64, [=] (int x, int y) { return insideBox (x, y, 20, 16, 24, 30) ? ink : sheet; });
    }

    juce::Image shapeOnTransparency (juce::Colour ink)
    {
        return draw (60, 60, [=] (int x, int y) { return insideDisc (x, y, 30.0f, 30.0f, 20.0f) ? ink : juce::Colours::transparentBlack; });
    }

    /** Five stripes of strong colours, each in its own colour cell. */
    juce::Image fiveColourStripes()
    {
        const juce::Colour colours[] = { juce::Colour (230, 20, 20), juce::Colour (20, 200, 40), juce::Colour (30, 40, 220),
                                         juce::Colour (240, 220, 30), juce::Colour (250, 250, 250) };
        // 100 columns in stripes of 20: x / 20 gives the index 0 to 4, and each colour gets a
        // fifth of the pixels.
        return draw (100, 50, [&colours] (int x, int) { return colours[x / 20]; });
    }

    /** A spread of colours over every cell, none dominant: a busy photograph. */
    juce::Image busyColours()
    {
        return draw (128, 128, [] (int x, int y)
        {
            // cell runs from 0 to 511 and is split into three digits of base 8, one per channel; a
            // digit times 32 plus 16 is the middle of its step. Cell 100 gives 1, 4, 4 and so the
            // colour 48, 144, 144. The 16384 pixels average 32 to a cell.
            auto cell = (x * 7 + y * 13) % 512;
            return juce::Colour ((juce::uint8) ((cell / 64) * 32 + 16), (juce::uint8) (((cell / 8) % 8) * 32 + 16), (juce::uint8) ((cell % 8) * 32 + 16));
        });
    }

    juce::Image greyBands (std::vector<int> levels)
    {
        // Each entry is a band 16 columns wide, so repeating a level widens its share without
        // adding a peak: three times 128 is still one level.
        return draw (16 * (int) levels.size(), 40, [levels] (int x, int)
        {
            auto level = (juce::uint8) levels[(size_t) (x / 16)];
            return juce::Colour (level, level, level);
        });
    }

    /** Only luma 50 and luma 200, the first covering the given share of the columns. */
    juce::Image twoLevels (int darkColumns)
    {
        return draw (100, 30, [darkColumns] (int x, int) { return x < darkColumns ? juce::Colour (50, 50, 50) : juce::Colour (200, 200, 200); });
    }
}

TEST (VeltraTraceSuggestion, ProposesSettingsForTypicalPictures)
{
    // Colours -1: the caller's value is kept. Threshold and invert -1: not checked, the
    // picture's histogram decides them in a way the case is not about.
    struct Case
    {
        const char* name;
        juce::Image image;
        int mode, colours, threshold, invert;
        bool removeLightest, confident, hasTransparency;
        const char* description;
    };

    const auto current = unusual();
    // The thresholds on a clear background match a halfway point. With Rec. 709 weights red has a
    // luma near 54, and halfway to white is 155; pale yellow is near 248, and halfway to black is
    // 124, with invert set. The counts proposed here for colour and grayscale stay between 2 and
    // 6: one grey level still gives 2, and eight peaks give 6.
    const Case cases[] = {
        { "black logo on white",     logo (juce::Colours::black, juce::Colours::white), 2, -1, 128, 0, true, true, false, "Black & White" },
        { "white logo on black",     logo (juce::Colours::white, juce::Colours::black), 2, -1, 128, 1, true, true, false, "Black & White" },
        { "red shape on clear",      shapeOnTransparency (juce::Colour (255, 0, 0)), 2, -1, 155, 0, false, true, true,
                                     "Black & White (one-color shape on a transparent background)" },
        { "pale yellow on clear",    shapeOnTransparency (juce::Colour (255, 255, 160)), 2, -1, 124, 1, false, true, true,
                                     "Black & White (one-color shape on a transparent background)" },
        { "two colours on clear",    draw (60, 60, [] (int x, int y) { return insideBox (x, y, 10, 10, 40, 40) ? (x < 30 ? juce::Colour (255, 0, 0) : juce::Colour (0, 0, 255))
                                                                                                               : juce::Colours::transparentBlack; }),
                                     0, 2, 128, 0, false, false, true, "Color, 2 colors" },
        { "five dominant colours",   fiveColourStripes(), 0, 5, -1, 0, false, false, false, "Color, 5 colors" },
        { "no dominant colours",     busyColours(), 0, 6, -1, -1, false, false, false, "Color, 6 colors" },
        { "one grey level",          greyBands ({ 128, 128, 128 }), 1, 2, 128, 0, false, false, false, "Grayscale, 2 tones" },
        { "eight grey peaks",        greyBands ({ 8, 40, 72, 104, 136, 168, 200, 232 }), 1, 6, -1, -1, false, false, false, "Grayscale, 6 tones" },
        // Under 50 opaque pixels the share thresholds round down to 0: empty cells and bins still do not count.
        { "tiny two-colour picture", draw (6, 6, [] (int x, int) { return x < 3 ? juce::Colour (255, 0, 0) : juce::Colour (0, 0, 255); }),
                                     0, 2, -1, -1, false, false, false, "Color, 2 colors" },
        { "tiny two-tone picture",   draw (5, 5, [] (int x, int) { return x < 3 ? juce::Colour (100, 100, 100) : juce::Colour (160, 160, 160); }),
                                     1, 2, -1, -1, false, false, false, "Grayscale, 2 tones" },
        { "three grey peaks",        greyBands ({ 8, 8, 120, 120, 232, 232 }), 1, 3, -1, -1, false, false, false, "Grayscale, 3 tones" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto suggestion = VeltraVectorizer::suggestSettings (c.image, current);
        auto& s = suggestion.settings;

        EXPECT_EQ (c.mode, s.mode);
        // For black and white the colour count is left alone, so -1 expects the 11 from unusual().
        EXPECT_EQ (c.colours < 0 ? current.colors : c.colours, s.colors);

        if (c.threshold >= 0)
            EXPECT_EQ (c.threshold, s.threshold);

        if (c.invert >= 0)
            EXPECT_EQ (c.invert == 1, s.invert);

        EXPECT_EQ (c.removeLightest, s.removeLightest);
        EXPECT_EQ (c.confident, suggestion.confident);
        EXPECT_EQ (c.hasTransparency, suggestion.hasTransparency);
        EXPECT_EQ (juce::String (c.description), suggestion.description);
        expectPassedThrough (current, s);
    }
}

TEST (VeltraTraceSuggestion, LightSheetIsBackgroundForColourPictures)
{
    // Colour blobs on a white border: the white is the sheet to leave out.
    auto image = draw (80, 80, [] (int x, int y)
    {
        // Both discs stay 10 pixels away from the edge, so the border is pure white. The 3 colours
        // expected below are red, blue and the white sheet itself.
        if (insideDisc (x, y, 25.0f, 25.0f, 15.0f)) return juce::Colour (220, 30, 30);
        if (insideDisc (x, y, 55.0f, 55.0f, 15.0f)) return juce::Colour (30, 30, 220);
        return juce::Colours::white;
    });

    VeltraTraceSettings current;
    auto suggestion = VeltraVectorizer::suggestSettings (image, current);
    EXPECT_EQ (0, suggestion.settings.mode);
    EXPECT_TRUE (suggestion.settings.removeLightest);
    EXPECT_EQ (3, suggestion.settings.colors);
}

TEST (VeltraTraceSuggestion, OtsuSplitsTwoLevelsHalfwayWhateverTheirShare)
{
    // With just two levels, each split between them separates the classes equally well, so the
    // expected threshold is the middle: (50 + 200) / 2 = 125. Dark shares of 10, 50 and 90 percent
    // must not shift it.
    for (int darkColumns : { 10, 50, 90 })
    {
        auto suggestion = VeltraVectorizer::suggestSettings (twoLevels (darkColumns), VeltraTraceSettings());
        EXPECT_EQ (2, suggestion.settings.mode) << darkColumns;
        EXPECT_EQ (125, suggestion.settings.threshold) << darkColumns;
    }
}

TEST (VeltraTraceSuggestion, ConfidenceNeedsAUniformBorderAndFewMidTones)
{
    struct Case { const char* name; juce::Image image; bool confident; };
    // The grey rows stop one pixel short of the edge to keep the border white. Rows 95 to 98 by
    // columns 1 to 98 make 392 grey pixels of 10000, about 4%; starting at row 92 makes 686, about
    // 7%. The limit for confidence lies between the two. The split picture has no grey at all and
    // loses its confidence through the border.
    const Case cases[] = {
        // 5% of the pixels are mid-tones: still clear-cut.
        { "few mid-tones",  draw (100, 100, [] (int x, int y) { return y >= 95 && x > 0 && x < 99 && y < 99 ? juce::Colour (128, 128, 128)
                                                                                                           : (insideBox (x, y, 30, 30, 30, 30) ? juce::Colours::black : juce::Colours::white); }), true },
        // 7% mid-tones: black and white still, but not confident.
        { "some mid-tones", draw (100, 100, [] (int x, int y) { return y >= 92 && x > 0 && x < 99 && y < 99 ? juce::Colour (128, 128, 128)
                                                                                                           : (insideBox (x, y, 30, 30, 30, 30) ? juce::Colours::black : juce::Colours::white); }), false },
        // Half the border black, half white: not uniform.
        { "split border",   draw (100, 100, [] (int x, int) { return x < 50 ? juce::Colours::black : juce::Colours::white; }), false },
    };

    for (auto& c : cases)
    {
        auto suggestion = VeltraVectorizer::suggestSettings (c.image, VeltraTraceSettings());
        EXPECT_EQ (2, suggestion.settings.mode) << c.name;
        EXPECT_EQ (c.confident, suggestion.confident) << c.name;
    }
}

TEST (VeltraTraceSuggestion, NothingToAnalyseKeepsTheCurrentSettings)
{
    struct Case { const char* name; juce::Image image; };
    // Alpha 127 is just under half, so these pixels count as missing although they hold a colour.
    const Case cases[] = {
        { "no image",          juce::Image() },
        { "fully transparent", filled (40, 40, juce::Colours::transparentBlack) },
        { "alpha below half",  filled (40, 40, juce::Colour ((juce::uint8) 10, 10, 10, (juce::uint8) 127)) },
    };

    const auto current = unusual();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto suggestion = VeltraVectorizer::suggestSettings (c.image, current);
        auto& s = suggestion.settings;
        EXPECT_EQ (current.mode, s.mode);
        EXPECT_EQ (current.colors, s.colors);
        EXPECT_EQ (current.threshold, s.threshold);
        EXPECT_EQ (current.removeLightest, s.removeLightest);
        EXPECT_EQ (current.invert, s.invert);
        expectPassedThrough (current, s);
        EXPECT_FALSE (suggestion.confident);
        // False even for the transparent pictures: with no pixel left to analyse, the flag is not
        // set.
        EXPECT_FALSE (suggestion.hasTransparency);
        EXPECT_TRUE (suggestion.description.isEmpty());
    }
}

// Any greys that shrinking makes along the edges of the box must stay too few to cost the
// confidence.
TEST (VeltraTraceSuggestion, LargePicturesAreAnalysedSmall)
{
    // A 1024 by 512 black logo on white analyses like its small copy.
    auto large = draw (1024, 512, [] (int x, int y) { return insideBox (x, y, 300, 100, 400, 300) ? juce::Colours::black : juce::Colours::white; });
    auto suggestion = VeltraVectorizer::suggestSettings (large, VeltraTraceSettings());
    EXPECT_EQ (2, suggestion.settings.mode);
    EXPECT_FALSE (suggestion.settings.invert);
    EXPECT_TRUE (suggestion.confident);
}
