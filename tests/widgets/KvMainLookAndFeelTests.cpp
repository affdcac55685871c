/*
 * Draws with KvMainLookAndFeel, and with the KvNoDisableButton look beside it, into small
 * in-memory images and reads pixels back. The images built here start fully transparent, so an
 * alpha of zero means nothing was painted at that spot and a drawn alpha can be compared directly.
 * Sample points are picked to miss text and soft edges, unless those are what is being measured.
 * Tooltip sizes and the alert sound are checked through return values instead.
 */
#include "WidgetTestSupport.h"

#include "widgets/lookandfeel/KvMainLookAndFeel.h"
#include "widgets/lookandfeel/KvNoDisableButton.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image transparentImage (int width, int height)
    {
        // The last argument clears the pixels, which the zero-alpha checks depend on.
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    // Gives the strongest alpha in the area: 0 proves the whole area untouched, 255 that at least
    // one pixel is opaque. Right and bottom edges are exclusive, and an empty area gives 0. Keep
    // the area inside the image, because getPixelAt answers with a transparent colour outside it
    // and would hide a mistake.
    int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        int most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    }

    // Draws one item over the whole image without tick, submenu arrow, shortcut or icon. A null
    // colour leaves the text colour to the look. The graphics context ends on return, before a
    // caller reads any pixel.
    void drawItem (KvMainLookAndFeel& lf, juce::Image& image, bool separator, bool active, bool highlighted,
                   const juce::String& text, const juce::Colour* colour = nullptr)
    {
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, image.getBounds(), separator, active, highlighted, false, false,
                              text, {}, nullptr, colour);
    }
}

TEST (KvMainLookAndFeel, ASeparatorIsTwoOnePixelLinesInsetByFiveAndAHalf)
{
    KvMainLookAndFeel lf;
    auto image = transparentImage (200, 11);
    drawItem (lf, image, true, true, false, "never drawn");

    // Rows 5 and 6 hold the lines (centred on 5.5 and 6.5); nothing else is drawn.
    const auto dark = image.getPixelAt (100, 5);
    const auto light = image.getPixelAt (100, 6);
    // 0x33 is 51, a fifth of full alpha, and 0x66 is 102, two fifths. The tolerance of 1 absorbs
    // rounding in the blend.
    EXPECT_NEAR (dark.getAlpha(), 0x33, 1);
    EXPECT_EQ (dark.getRed(), 0);
    EXPECT_NEAR (light.getAlpha(), 0x66, 1);
    EXPECT_EQ (light.getRed(), 255);

    EXPECT_EQ (maximumAlpha (image, { 0, 0, 200, 5 }), 0);
    EXPECT_EQ (maximumAlpha (image, { 0, 7, 200, 4 }), 0);

    // The lines start and end half a pixel into pixels 5 and 194.
    for (int y : { 5, 6 })
    {
        EXPECT_EQ (maximumAlpha (image, { 0, y, 5, 1 }), 0);
        EXPECT_EQ (maximumAlpha (image, { 195, y, 5, 1 }), 0);
        EXPECT_GT (image.getPixelAt (5, y).getAlpha(), 0);
        // A line starting at x = 5.5 covers half of pixel 5 and all of pixel 6, so pixel 5 comes
        // out fainter, near 25 against 51 on the dark row.
        EXPECT_LT (image.getPixelAt (5, y).getAlpha(), image.getPixelAt (6, y).getAlpha());
        EXPECT_GT (image.getPixelAt (194, y).getAlpha(), 0);
    }
}

TEST (KvMainLookAndFeel, AnInactiveItemDrawsItsTextAtThreeTenthsButItsHighlightInFull)
{
    KvMainLookAndFeel lf;
    const juce::Colour black (juce::Colours::black);

    auto active = transparentImage (200, 22);
    drawItem (lf, active, false, true, false, "MMMM", &black);
    EXPECT_EQ (maximumAlpha (active, active.getBounds()), 255);

    auto inactive = transparentImage (200, 22);
    drawItem (lf, inactive, false, false, false, "MMMM", &black);
    // Opaque black at three tenths peaks at 0.3 * 255 = 76.5, which the cast cuts to 76. The
    // maximum over the whole image works because this item has no highlight that could be stronger
    // than its text.
    EXPECT_NEAR (maximumAlpha (inactive, inactive.getBounds()), (int) (0.3f * 255.0f), 2);

    auto highlighted = transparentImage (200, 22);
    drawItem (lf, highlighted, false, false, true, "MMMM", &black);
    const auto highlight = lf.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    // Full opacity: the highlight's own alpha, its colour within the rounding of premultiplied pixels.
    const auto filled = highlighted.getPixelAt (1, 1);
    EXPECT_EQ (filled.getAlpha(), highlight.getAlpha());
    EXPECT_NEAR (filled.getRed(), highlight.getRed(), 2);
    EXPECT_NEAR (filled.getBlue(), highlight.getBlue(), 2);
    // Clear at (0, 0) but filled at (1, 1): the highlight is inset by one pixel at this corner.
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (KvMainLookAndFeel, PopupBackgroundIsStripedEveryThirdRow)
{
    KvMainLookAndFeel lf;
    auto image = transparentImage (20, 9);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, 20, 9);
    }
    const auto background = lf.findColour (juce::PopupMenu::backgroundColourId);
    // The tint has alpha 0x2b, 43 of 255, and is blended over the background to get the exact
    // colour of rows 0, 3 and 6. The other six rows keep the plain background.
    const auto stripe = background.overlaidWith (juce::Colour (0x2badd8e6));
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ (image.getPixelAt (10, y), y % 3 == 0 ? stripe : background) << y;
}

TEST (KvMainLookAndFeel, TooltipsAreEightPixelsLargerThanTheirTextAndWrapAtThreeHundred)
{
    KvMainLookAndFeel lf;
    // Expected sizes are measured with this font, so they hold only while the look lays its
    // tooltips out with nearly the same metrics.
    const juce::Font font (13.0f, juce::Font::bold);

    const auto word = lf.getTooltipSize ("Undo");
    EXPECT_NEAR (word.x - 8, font.getStringWidthFloat ("Undo"), 2.0f);
    EXPECT_NEAR (word.y - 8, font.getHeight(), 2.0f);

    const juce::String longTip ("Rebuilds every sheet of the project with the current bridge settings, "
                                "which may take a while on large projects with many openings.");
    const auto wrapped = lf.getTooltipSize (longTip);
    // The limit applies to the text alone, so the outer width may exceed it by the 8 pixels of
    // margin.
    EXPECT_LE (wrapped.x, (int) KvMainLookAndFeel::tooltipMaximumWidth + 8);
    EXPECT_GT (wrapped.x, 150) << "balanced lines still use the width";
    EXPECT_GE (wrapped.y - 8, (int) (2.0f * font.getHeight()));

    // Placed beside the mouse and kept inside the area.
    const auto bounds = lf.getTooltipBounds ("Undo", { 100, 100 }, { 0, 0, 1000, 800 });
    // The tip starts 24 right of the mouse and 6 below it, (100 + 24, 100 + 6), with the size
    // getTooltipSize gave for the same text.
    EXPECT_EQ (bounds, juce::Rectangle<int> (124, 106, word.x, word.y));
    // From this last pixel the same offsets would give (1023, 805), outside the area, so another
    // position has to be found.
    const auto corner = lf.getTooltipBounds ("Undo", { 999, 799 }, { 0, 0, 1000, 800 });
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1000, 800).contains (corner));
}

TEST (KvMainLookAndFeel, TooltipsAreDarkWithAWhiteFrame)
{
    KvMainLookAndFeel lf;
    auto image = transparentImage (120, 30);
    {
        juce::Graphics g (image);
        lf.drawTooltip (g, "Undo", 120, 30);
    }
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (119, 29), juce::Colours::white);
    // This point is inside the frame and well right of the short text, so it shows the plain
    // background.
    EXPECT_EQ (image.getPixelAt (110, 20), juce::Colour (66, 66, 66));
    // White text somewhere near the top left, where it is drawn from (4, 3).
    bool whiteText = false;
    // The search starts at x = 4, past the white frame, which would otherwise satisfy it. Glyph
    // edges blend into the background, so one bright pixel is enough.
    for (int x = 4; x < 40 && ! whiteText; ++x)
        for (int y = 3; y < 20 && ! whiteText; ++y)
            whiteText = image.getPixelAt (x, y).getBrightness() > 0.9f;
    EXPECT_TRUE (whiteText);
}

TEST (KvMainLookAndFeel, AlertSoundOnlyWhenTheMainComponentAllowsIt)
{
    // This has to run before the FakeHost below exists, as it covers the state without a main
    // component.
    EXPECT_FALSE (KvMainLookAndFeel::alertSoundWanted()) << "no main component yet";

    WidgetTest::FakeHost host;
    host.alertAllowed = false;
    EXPECT_FALSE (KvMainLookAndFeel::alertSoundWanted());
    host.alertAllowed = true;
    EXPECT_TRUE (KvMainLookAndFeel::alertSoundWanted());
}

TEST (KvNoDisableButton, DisabledLabelsLookLikeEnabledOnes)
{
    // Paints the same label each time, so two results can differ only through the look and the
    // enabled state. A component does not own its look, so the label lets go of it before
    // returning.
    auto paintLabel = [] (juce::LookAndFeel& lf, bool enabled)
    {
        juce::Label label ("l", "Size");
        label.setLookAndFeel (&lf);
        label.setSize (80, 24);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);
        label.setEnabled (enabled);
        auto image = WidgetTest::paint (label);
        label.setLookAndFeel (nullptr);
        return image;
    };

    // Loops over the size of the first image only, so both must be equally large, as they are for
    // labels of one size.
    auto sameImages = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // Shares one instance among all holders, created on first use and deleted with the last
    // pointer.
    juce::SharedResourcePointer<KvNoDisableButton> noDisable;
    EXPECT_TRUE (sameImages (paintLabel (*noDisable, true), paintLabel (*noDisable, false)));
    EXPECT_EQ (paintLabel (*noDisable, false).getPixelAt (0, 0), juce::Colours::red);

    KvMainLookAndFeel main;
    const auto disabled = paintLabel (main, false);
    // The ordinary look is the counter-check: if it drew both states alike, the equality above
    // would prove nothing. Half of 255 is 127.5, hence 127 with a tolerance.
    EXPECT_FALSE (sameImages (paintLabel (main, true), disabled));
    EXPECT_NEAR (disabled.getPixelAt (0, 0).getAlpha(), 127, 2) << "half-alpha outline";
}

TEST (KvMainLookAndFeel, TheMenuBarShinesWhenEnabledAndIsFlatWhenDisabled)
{
    KvMainLookAndFeel lf;
    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&lf);
    bar.setSize (300, 24);

    // Captures the bar by reference, so a later setEnabled changes what the next call paints.
    auto paintBar = [&]
    {
        auto image = transparentImage (300, 24);
        juce::Graphics g (image);
        lf.drawMenuBarBackground (g, 300, 24, false, bar);
        return image;
    };

    // Asked through the bar, which finds the colour in the look set on it above.
    const auto base = bar.findColour (juce::PopupMenu::backgroundColourId).withMultipliedSaturation (0.9f);
    const auto shiny = paintBar();
    // Rows 5 and 18 lie in the upper and lower half of the 24 rows; once disabled, both must equal
    // the base colour.
    EXPECT_NE (shiny.getPixelAt (150, 5), shiny.getPixelAt (150, 18)) << "the two halves differ";
    EXPECT_EQ (shiny.getPixelAt (0, 12).getAlpha(), 255) << "no side outline: the shape reaches past both ends";

    bar.setEnabled (false);
    const auto flat = paintBar();
    EXPECT_EQ (flat.getPixelAt (150, 5), base);
    EXPECT_EQ (flat.getPixelAt (150, 18), base);
    bar.setLookAndFeel (nullptr);
}

TEST (KvMainLookAndFeel, ScrollArrowsPointTheirWay)
{
    KvMainLookAndFeel lf;
    auto arrowRows = [&] (bool up)
    {
        auto image = transparentImage (100, 20);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuUpDownArrow (g, 100, 20, up);
        }
        // Count arrow pixels (darker than the background) in the row nearest the tip and the base.
        const auto background = lf.findColour (juce::PopupMenu::backgroundColourId);
        // Counts the arrow's width in one row. The 0.1 margin keeps slight shading of the
        // background from counting as arrow.
        auto width = [&] (int y)
        {
            int n = 0;
            for (int x = 0; x < 100; ++x)
                n += image.getPixelAt (x, y).getBrightness() < background.getBrightness() - 0.1f ? 1 : 0;
            return n;
        };
        return std::make_pair (width (7), width (11));
    };

    const auto up = arrowRows (true);
    // Row 7 is above row 11, so a tip at the top makes the first count the smaller one. The down
    // arrow reverses the comparison, which catches a look that ignores the flag.
    EXPECT_LT (up.first, up.second) << "the up arrow narrows toward the top";
    const auto down = arrowRows (false);
    EXPECT_GT (down.first, down.second) << "the down arrow narrows toward the bottom";
}
