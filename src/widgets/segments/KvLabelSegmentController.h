#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/base/KvLabel.h"
#include "widgets/segments/SegmentController.h"

/**
    A caption with a segment row under it (or beside it), bound to an int: the selected
    segment's index is the value. The owner adds the texts, sets the bounds, calls
    buildSegments and then updateComponent or setSelectedSegment.
*/
class KvLabelSegmentController : public KvComponent,
                                 public SegmentControllerCallback
{
public:
    KvLabelSegmentController (const juce::String& name, const juce::String& caption, int* value,
                              int labelBeside, bool compact);

    SegmentController* segmentController = nullptr;
    /** Told each choice (not owned). */
    KvControlChangedCallback* callback = nullptr;
    const int labelBeside;
    int* value;
    int currentIndex = 0;
    KvLabel* label = nullptr;

    virtual void setSize (int width, int height);

    void addSegments (const juce::String& text, int count);
    void addSegmentTooltip (const juce::String& text);
    void setDefaultTooltip (const juce::String& text);
    void buildSegments();
    /** Selects the segment; writes and reports nothing. */
    void setSelectedSegment (int index);

    void updateComponent() override;
    void segmentChanged (int index, SegmentController* controller) override;

    /** The row's bounds when the caption, w wide, stands beside it. */
    static juce::String besideRowBounds (int captionWidth, bool compact);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabelSegmentController)
};
