#pragma once

#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/segments/KvLabelSegmentController.h"

/**
    A one-line row of equal-width text segments without a caption. Subclasses add their
    texts and tooltips, call finishSegments in their constructor and hear the chosen
    index through segmentSelected. The owner shows the model's state through segments.
*/
class VeltraTextSegmentRow : public juce::Component,
                             public KvControlChangedCallback
{
public:
    explicit VeltraTextSegmentRow (const juce::String& name);
    ~VeltraTextSegmentRow() override;

    KvLabelSegmentController segments;

    void enablementChanged() override;
    void resized() override;
    void controlChanged (juce::Component* control) override;

    /** Called with the index of a segment the user chose. */
    virtual void segmentSelected (int index) = 0;

    /** Highlights no segment (a state the row shows while the model has none of its values). */
    void clearSelection();

    /** Lays the segments of a row out over its full width: equal widths, the last takes the
        remainder, each caption centred on its segment. Shared with the shadow row. */
    static void layoutSegments (KvLabelSegmentController& segments, juce::Rectangle<int> area);

    /** The same controller set-up as the text rows: hidden caption, full-width segments,
        the owner as callback. */
    static void prepareSegments (KvLabelSegmentController& segments, KvControlChangedCallback& owner);

    /** Follows the owner's enabled state, at half opacity when disabled. */
    static void followEnablement (KvLabelSegmentController& segments, bool enabled);

protected:
    /** Builds the segment buttons from the texts added so far and lays them out. */
    void finishSegments();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraTextSegmentRow)
};
