/*
 * Forms a captionless row of text segments from a KvLabelSegmentController. finishSegments builds
 * the buttons and then lays them out. A choice comes back through controlChanged, which reads the
 * index from the controller and passes it to segmentSelected. The static helpers take the
 * controller as an argument, so a row of another class can share them.
 */
#include "widgets/rows/VeltraTextSegmentRow.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/segments/KvSegmentButton.h"

namespace
{
    constexpr int captionHeight = 23;
    constexpr int captionInset = 5;
    constexpr float disabledAlpha = 0.5f;
}

VeltraTextSegmentRow::VeltraTextSegmentRow (const juce::String& name)
    : segments (name + "Segments", juce::String(), nullptr, 1, false)
{
    setName (name);
    prepareSegments (segments, *this);
    addAndMakeVisible (segments);
}

VeltraTextSegmentRow::~VeltraTextSegmentRow()
{
    // The segments member outlives this body, so its pointer to the row is cleared before the row
    // is gone.
    segments.callback = nullptr;
}

void VeltraTextSegmentRow::prepareSegments (KvLabelSegmentController& controller, KvControlChangedCallback& owner)
{
    controller.label->setVisible (false);
    kvSetRelativeBounds (*controller.segmentController, "0, 0, parent.width, parent.height");
    controller.callback = &owner;
}

void VeltraTextSegmentRow::finishSegments()
{
    // The buttons must exist before resized, because layoutSegments places nothing while the row
    // has no segments.
    segments.buildSegments();
    resized();
}

void VeltraTextSegmentRow::layoutSegments (KvLabelSegmentController& controller, juce::Rectangle<int> area)
{
    controller.setBounds (area);

    auto& row = *controller.segmentController;
    row.setBounds (0, 0, area.getWidth(), area.getHeight());

    const int n = row.getNumSegments();
    if (n == 0)
        return;

    // The integer division drops the remainder: 100 px over 3 segments gives 33 each, and the
    // last, starting at 66, gets 34.
    const int w = area.getWidth() / n;
    for (int i = 0; i < n; ++i)
    {
        auto* button = row.getButton (i);
        const int x = i * w;
        const int width = i == n - 1 ? area.getWidth() - x : w;
        button->setBounds (x, 0, width, area.getHeight());
        button->setWantsKeyboardFocus (true);

        for (auto* child : button->getChildren())
            if (auto* caption = dynamic_cast<juce::Label*> (child))
            {
                // The size comes first because centring works from the current size; a segment
                // under 5 px wide gives a caption of width 0.
                caption->setSize (juce::jmax (0, width - captionInset), captionHeight);
                caption->setCentreRelative (0.5f, 0.5f);
            }
    }
}

void VeltraTextSegmentRow::followEnablement (KvLabelSegmentController& controller, bool enabled)
{
    controller.setEnabled (enabled);
    controller.setAlpha (enabled ? 1.0f : disabledAlpha);
}

void VeltraTextSegmentRow::enablementChanged()
{
    followEnablement (segments, isEnabled());
}

void VeltraTextSegmentRow::resized()
{
    layoutSegments (segments, getLocalBounds());
}

void VeltraTextSegmentRow::controlChanged (juce::Component*)
{
    const int d = segments.currentIndex;
    if (d >= 0 && d < segments.segmentController->getNumSegments())
        segmentSelected (d);
}

void VeltraTextSegmentRow::clearSelection()
{
    segments.segmentController->clearSelection();
}
