/*
 * Lays out a row of segments from texts collected beforehand and keeps one selection pointer that
 * clicks, code and queries share. Texts and tooltips must be in place before buildSegments, which
 * creates the buttons on a backdrop and selects the first one. Clicks and setSelectedSegment both
 * go through select, which swaps the highlight; only a click goes on to the callback.
 */
#include "widgets/segments/SegmentController.h"

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/segments/KvSegmentButton.h"

namespace
{
    constexpr int sideMargin = 10;
}

SegmentController::SegmentController (bool isFullWidth) : fullWidth (isFullWidth)
{
}

SegmentController::~SegmentController()
{
    for (auto* button : buttons)
        button->removeListener (this);
}

void SegmentController::addSegments (const juce::String& text, int count)
{
    // Numbering continues from the texts already present: after two texts, an empty text with
    // count 2 adds "3" and "4".
    for (int i = 0; i < count; ++i)
        texts.add (text.isEmpty() ? juce::String (texts.size() + 1) : text);
}

void SegmentController::addTooltip (const juce::String& text)
{
    tooltips.add (text);
}

void SegmentController::buildSegments()
{
    const int n = texts.size();
    if (n == 0)
        return;

    // Integer division drops the remainder. With a width of 310, no full width and 3 segments, w
    // is (310 - 10) / 3 = 100.
    const int w = (fullWidth ? getWidth() : getWidth() - sideMargin) / n;

    backdrop = std::make_unique<KvComponent> (juce::String());
    addAndMakeVisible (*backdrop);
    kvSetRelativeBounds (*backdrop, "0, 0, parent.width, parent.height");

    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto name = juce::String (i);
        KvSegmentButton* button = nullptr;
        // Tested first, so a single segment gets the left-end shape.
        if (i == 0)
            button = new KvSegmentLeftButton (name, this);
        else if (i == n - 1)
            button = new KvSegmentRightButton (name, this);
        else
            button = new KvSegmentCenterButton (name, this);

        // Once one tooltip has been added the common one is ignored, and segments past the end of
        // the list get an empty tooltip.
        button->setTooltip (tooltips.isEmpty() ? commonTooltip : tooltips[i]);
        backdrop->addAndMakeVisible (button);
        // The last segment takes all that is left, margin and remainder included: 310 - 200 = 110
        // in the example above.
        const int width = i == n - 1 ? getWidth() - x : w;
        button->setBounds (x, 0, width, getHeight());
        button->addListener (this);
        button->toFront (false);

        auto* label = new juce::Label ("KvSegmentButtonsLabel", texts[i]);
        label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setSize (juce::jmax (0, w - 5), 23);
        button->addAndMakeVisible (label);
        // Centring is relative to the parent, so the label must already be inside the sized
        // button.
        label->setCentreRelative (0.5f, 0.5f);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);

        buttons.add (button);
        x += w;
    }

    select (buttons.getFirst());
}

void SegmentController::select (KvSegmentButton* button)
{
    if (button == nullptr || button == selectedButton)
        return;

    if (selectedButton != nullptr)
    {
        selectedButton->selected = false;
        selectedButton->repaint();
    }
    button->selected = true;
    button->repaint();
    selectedButton = button;
}

void SegmentController::setSelectedSegment (int index)
{
    // Without this, the upper limit below would be -1, under the lower limit 0.
    if (buttons.isEmpty())
        return;
    select (buttons[juce::jlimit (0, buttons.size() - 1, index)]);
}

void SegmentController::clearSelection()
{
    if (selectedButton == nullptr)
        return;

    selectedButton->selected = false;
    selectedButton->repaint();
    selectedButton = nullptr;
}

int SegmentController::getSelectedSegment() const
{
    return buttons.indexOf (selectedButton);
}

void SegmentController::setEnabled (bool clicksShouldSelect)
{
    clicksEnabled = clicksShouldSelect;
}

void SegmentController::buttonClicked (juce::Button* button)
{
    if (! clicksEnabled || button == selectedButton || buttons.isEmpty())
        return;

    // By the button itself: owners rename the buttons (the border sides read "Top", "Left").
    const int index = buttons.indexOf (dynamic_cast<KvSegmentButton*> (button));
    if (index < 0)
        return;

    // Selected before reporting, so getSelectedSegment already gives the new index inside the
    // callback.
    select (buttons[index]);

    if (callback != nullptr)
        callback->segmentChanged (index, this);
}
