/*
 * Joins a caption and a segment row into one control and keeps an optional int in step with the
 * choice. updateComponent carries the int to the row, and segmentChanged carries a choice from the
 * row back to the int and on to the callback. The constructor fixes where the row stands, while
 * the buttons appear only once the texts are added and buildSegments is called.
 */
#include "widgets/segments/KvLabelSegmentController.h"

#include "widgets/base/KvRelativeBounds.h"

KvLabelSegmentController::KvLabelSegmentController (const juce::String& name, const juce::String& caption,
                                                    int* valueToBind, int beside, bool compact)
    : KvComponent (juce::String()), labelBeside (beside), value (valueToBind)
{
    setName (name);

    label = new KvLabel ("KvLabelSegmentControllerLabel", caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    label->setSize (190, 20);
    label->setTopLeftPosition (0, 0);
    label->setJustificationType (juce::Justification::centredLeft);
    // Clicks pass through the caption to whatever lies beneath it.
    label->setInterceptsMouseClicks (false, false);

    segmentController = new SegmentController (true);
    addAndMakeVisible (segmentController);
    segmentController->setName ("presetSegmentController");
    kvSetRelativeBounds (*segmentController, compact ? "8, 20, left + parent.width - 8, top + 22"
                                                     : "8, 20, left + parent.width - 8, top + 27");
    segmentController->callback = this;

    // Replaces the bounds set above: the row now starts to the right of the caption text instead
    // of under it.
    if (labelBeside == 1)
    {
        label->setTopLeftPosition (0, 3);
        kvSetRelativeBounds (*segmentController, besideRowBounds (label->getTextWidth(), compact));
    }
}

juce::String KvLabelSegmentController::besideRowBounds (int w, bool compact)
{
    // A caption 60 px wide puts the left edge at 65 and the right edge at 65 + parent.width - 65,
    // which is the parent's right edge.
    const juce::String width (w);
    return width + " + 5, 0, left + parent.width - " + width + " - 5, top + " + (compact ? "22" : "27");
}

void KvLabelSegmentController::setSize (int width, int height)
{
    juce::Component::setSize (width, height);
}

void KvLabelSegmentController::addSegments (const juce::String& text, int count)  { segmentController->addSegments (text, count); }
void KvLabelSegmentController::addSegmentTooltip (const juce::String& text)       { segmentController->addTooltip (text); }
void KvLabelSegmentController::setDefaultTooltip (const juce::String& text)       { segmentController->commonTooltip = text; }
void KvLabelSegmentController::buildSegments()                                    { segmentController->buildSegments(); }
void KvLabelSegmentController::setSelectedSegment (int index)                     { segmentController->setSelectedSegment (index); }

void KvLabelSegmentController::updateComponent()
{
    if (value == nullptr)
    {
        currentIndex = 0;
        return;
    }

    currentIndex = *value;
    // The row limits the index to its segments.
    segmentController->setSelectedSegment (currentIndex);
}

void KvLabelSegmentController::segmentChanged (int index, SegmentController*)
{
    // The index and the bound int are written before the callback runs, because listeners read the
    // new choice from this control, as VeltraTextSegmentRow does with currentIndex.
    currentIndex = index;
    if (value != nullptr)
        *value = index;
    if (callback != nullptr)
        callback->controlChanged (this);
}
