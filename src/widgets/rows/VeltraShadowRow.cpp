/*
 * Shows three pictures for the drop shadow and reports the chosen one as 0, 1 or 2. The
 * constructor builds blank segments first and then lays click-through images over them. resized
 * places both and gives the buttons their texts, while VeltraTextSegmentRow's static helpers
 * handle the preparation, layout and enablement.
 */
#include "widgets/rows/VeltraShadowRow.h"

#include "widgets/base/KvWidgetImages.h"
#include "widgets/rows/VeltraTextSegmentRow.h"
#include "widgets/segments/KvSegmentButton.h"

namespace
{
    constexpr int maxIconSide = 30;
    constexpr int iconSize = 48;
    constexpr juce::int64 iconKeyBase = 0x5665536861646f77LL;

    // Indexed by segment, like the tooltips and the directions drawIcon takes, so all must keep
    // the same order.
    const char* const buttonTexts[] = { "No drop shadow", "Drop shadow down", "Drop shadow down-right" };
    const char* const tooltips[] = {
        "No drop shadow under the Design layers.",
        "Drop shadow straight down under every Design layer.",
        "Drop shadow down and to the right under every Design layer.",
    };

    juce::Image drawIcon (int direction)
    {
        juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
        juce::Graphics g (image);
        const juce::Colour ink (250, 250, 250);
        const juce::Rectangle<float> square (10.0f, 8.0f, 26.0f, 26.0f);

        // The shadow is drawn before the square, which covers most of it. For direction 1 the
        // square ends at 34 and the shadow at 40, leaving a strip of 6 below.
        if (direction > 0)
        {
            const auto offset = direction == 1 ? juce::Point<float> (0.0f, 6.0f) : juce::Point<float> (5.0f, 5.0f);
            g.setColour (ink.withAlpha (0.45f));
            g.fillRoundedRectangle (square.translated (offset.x, offset.y), 3.0f);
        }

        g.setColour (juce::Colour (65, 65, 65));
        g.fillRoundedRectangle (square, 3.0f);
        g.setColour (ink);
        g.drawRoundedRectangle (square, 3.0f, 2.0f);

        // The slash that means "none" runs from (6, 38) to (40, 4), 4 beyond the square at both
        // ends.
        if (direction == 0)
            g.drawLine (square.getX() - 4.0f, square.getBottom() + 4.0f, square.getRight() + 4.0f, square.getY() - 4.0f, 2.5f);

        return image;
    }
}

VeltraShadowRow::VeltraShadowRow (const juce::String& name)
    : segments (name + "Segments", juce::String(), nullptr, 1, false)
{
    setName (name);
    VeltraTextSegmentRow::prepareSegments (segments, *this);
    addAndMakeVisible (segments);

    for (const auto* tip : tooltips)
    {
        // A blank stands in for the text until resized sets the real one.
        segments.addSegments (" ", 1);
        segments.addSegmentTooltip (tip);
    }
    // Has to precede the icons and resized, which need the finished buttons.
    segments.buildSegments();

    for (int k = 0; k < (int) icons.size(); ++k)
    {
        // Owned by the controller, which deletes its children; above the segment buttons.
        auto* image = new juce::ImageComponent();
        image->setImage (iconImage (k), juce::RectanglePlacement::centred);
        // Lets a click on the picture reach the segment button below it.
        image->setInterceptsMouseClicks (false, false);
        segments.addAndMakeVisible (image);
        icons[(size_t) k] = image;
    }

    resized();
}

VeltraShadowRow::~VeltraShadowRow()
{
    // Stops the segments from calling back into a row that is being destroyed.
    segments.callback = nullptr;
}

juce::Image VeltraShadowRow::iconImage (int direction)
{
    direction = juce::jlimit (0, 2, direction);
    // Each direction has its own key, the base plus 0, 1 or 2, so the pictures can't be mistaken
    // for one another.
    return KvWidgetImages::drawnOnce (iconKeyBase + direction, [direction] { return drawIcon (direction); });
}

void VeltraShadowRow::enablementChanged()
{
    VeltraTextSegmentRow::followEnablement (segments, isEnabled());
}

void VeltraShadowRow::resized()
{
    VeltraTextSegmentRow::layoutSegments (segments, getLocalBounds());

    // The icon is a square that follows the row's height up to 30: a row 40 high gets 30, with 5
    // above and below.
    const int e = juce::jmin (getHeight(), maxIconSide);
    auto& row = *segments.segmentController;

    for (int k = 0; k < row.getNumSegments() && k < (int) icons.size(); ++k)
    {
        auto* button = row.getButton (k);
        button->setButtonText (buttonTexts[k]);
        // Uses the button's position, so layoutSegments must have run. A button 90 wide at x 100
        // puts a 30 wide icon at 130.
        icons[(size_t) k]->setBounds (button->getX() + (button->getWidth() - e) / 2, (getHeight() - e) / 2, e, e);
    }
}

void VeltraShadowRow::controlChanged (juce::Component*)
{
    if (onChange)
        onChange (juce::jlimit (0, 2, segments.currentIndex));
}
