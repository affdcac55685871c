/*
 * Pins down the grey palette of KvMainWindowLookAndFeel by drawing menus, menu bar items and a
 * bubble into cleared images. Backgrounds are compared as exact colours at points away from the
 * text. Text is judged by searching the image for a light or reddish pixel, because glyph shapes
 * and their soft edges vary with the font. The looks are called directly, without being set on a
 * component; the menu bar passed in supplies the enabled state.
 */
#include <gtest/gtest.h>

#include "widgets/lookandfeel/KvMainWindowLookAndFeel.h"

namespace
{
    // Stops at the first pixel that passes, so a false result means the whole image was searched.
    bool anyPixel (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;
        return false;
    }

    bool isLight (juce::Colour c)   { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
    // Greys have equal channels and never pass: 94 > 94 + 40 is false. Pure red does, as 255 > 0 +
    // 40, and so do edge pixels where enough red is mixed into the grey.
    bool isReddish (juce::Colour c) { return c.getRed() > c.getGreen() + 40; }
}

TEST (KvMainWindowLookAndFeel, HighlightedItemIsABlockWithLightTextWhateverTheMenuAsks)
{
    KvMainWindowLookAndFeel lookAndFeel;
    const juce::Colour red (juce::Colours::red);

    struct Case { bool highlighted; const juce::Colour* textColour; };
    // Covers both highlight states with and without a colour of the menu's own; the pointer refers
    // to the local above, which outlives the table.
    const Case cases[] = { { true, nullptr }, { true, &red }, { false, &red }, { false, nullptr } };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 160, 24, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuBackground (g, 160, 24);
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 160, 24 }, false, true, c.highlighted, false, true,
                                           "Quit", "Ctrl+Q", nullptr, c.textColour);
        }

        const auto block = c.highlighted ? juce::Colour (94, 94, 94) : juce::Colour (64, 64, 64);
        // The corners are free of text and show that the block fills the item from edge to edge,
        // with no inset.
        for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (159, 0), juce::Point<int> (0, 23), juce::Point<int> (159, 23) })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getARGB(), block.getARGB()) << c.highlighted;

        EXPECT_TRUE (anyPixel (image, isLight)) << "light text";
        EXPECT_FALSE (anyPixel (image, isReddish)) << "a menu's own colour is ignored";
    }
}

TEST (KvMainWindowLookAndFeel, MenuBarKeepsItsBackgroundWhenDisabled)
{
    KvMainWindowLookAndFeel lookAndFeel;
    juce::MenuBarComponent bar;
    bar.setSize (200, 22);

    for (bool enabled : { true, false })
    {
        bar.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 60, 22, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawMenuBarBackground (g, 60, 22, false, bar);
            lookAndFeel.drawMenuBarItem (g, 60, 22, 0, "File", false, false, false, bar);
        }

        EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), juce::Colour (40, 40, 40).getARGB()) << enabled;
        // Light pixels must be present when enabled and absent when disabled, so one comparison
        // covers both passes.
        EXPECT_EQ (anyPixel (image, isLight), enabled) << "disabled texts are dimmed";
    }

    // An open item gets its own lighter block.
    juce::Image open (juce::Image::ARGB, 60, 22, true);
    {
        // The loop above leaves the bar disabled, so it is enabled again before the open item is
        // drawn.
        bar.setEnabled (true);
        juce::Graphics g (open);
        lookAndFeel.drawMenuBarBackground (g, 60, 22, true, bar);
        lookAndFeel.drawMenuBarItem (g, 60, 22, 0, "File", true, true, true, bar);
    }
    EXPECT_EQ (open.getPixelAt (1, 1).getARGB(), juce::Colour (64, 64, 64).getARGB());
}

TEST (KvMainWindowLookAndFeel, BubbleArrowBaseAndColours)
{
    struct Case { float w, h, base; };
    // The values fit a fifth of the shorter side, capped at 15: 40 / 5 = 8, 100 / 5 = 20 cut to
    // 15, 75 / 5 = 15 exactly at the cap, and 74 / 5 = 14.8 just under it.
    const Case cases[] = { { 50, 40, 8 }, { 200, 100, 15 }, { 75, 200, 15 }, { 74, 200, 14.8f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (KvMainWindowLookAndFeel::bubbleArrowBase ({ 0, 0, c.w, c.h }), c.base) << c.w << "x" << c.h;

    KvMainWindowLookAndFeel lookAndFeel;
    // BubbleComponent is abstract, so the two overrides only make it possible to create one. Tip
    // and body are passed to drawBubble directly.
    struct PlainBubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    juce::Image image (juce::Image::ARGB, 120, 80, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawBubble (g, bubble, { 60.0f, 75.0f }, { 10.0f, 10.0f, 100.0f, 50.0f });
    }
    // The body spans x 10 to 110 and y 10 to 60, so (60, 35) is its centre and (60, 10) is on its
    // top edge. The last point, (2, 78), is outside both body and arrow and must stay clear.
    EXPECT_EQ (image.getPixelAt (60, 35).getARGB(), juce::Colour (58, 58, 58).getARGB());
    EXPECT_TRUE (isLight (image.getPixelAt (60, 10))) << "outline";
    EXPECT_EQ (image.getPixelAt (2, 78).getAlpha(), 0);
}
