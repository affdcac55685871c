/*
 * Paints a resizer bar into an image without opening a window and samples its pixels, then reports
 * a move to the bar and checks that its holder is laid out once more.
 */
#include <gtest/gtest.h>

#include "app/GenericAppComponentStretchableLayoutResizerBar.h"

namespace
{
    struct Holder : juce::Component
    {
        void resized() override { ++layouts; }
        int layouts = 0;
    };
}

TEST (GenericAppComponentStretchableLayoutResizerBar, PaintsItsGripAndLaysOutTheHolderWhenMoved)
{
    Holder holder;
    juce::StretchableLayoutManager layout;
    // Negative preferred sizes are shares of the total: items 0 and 2 split the space 70 to 30
    // around item 1, the bar, fixed at 8 pixels.
    layout.setItemLayout (0, 100, 1000, -0.7);
    layout.setItemLayout (1, 8, 8, 8);
    layout.setItemLayout (2, 100, 1000, -0.3);

    GenericAppComponentStretchableLayoutResizerBar bar (&layout, 1, true, &holder);
    bar.setSize (8, 300);

    juce::Image image (juce::Image::ARGB, 8, 300, true);
    {
        juce::Graphics g (image);
        bar.paint (g);
    }

    // The grip sits at x = width / 2 - 3, one pixel down; the strip covers the rest.
    EXPECT_GT (image.getPixelAt (4, 3).getBrightness(), 0.6f);
    EXPECT_LT (image.getPixelAt (4, 150).getBrightness(), 0.4f);
    EXPECT_EQ (image.getPixelAt (4, 150).getAlpha(), 255);

    const auto before = holder.layouts;
    bar.hasBeenMoved();
    EXPECT_EQ (holder.layouts, before + 1);
}
