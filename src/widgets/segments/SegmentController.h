#pragma once

#include "widgets/segments/SegmentControllerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KvComponent;
class KvSegmentButton;

/**
    A row of joined buttons of which exactly one is selected. Texts (and tooltips) are
    added first, then buildSegments lays the row out once at the controller's final
    width; the chosen index is reported through the callback.
*/
class SegmentController : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit SegmentController (bool fullWidth);
    ~SegmentController() override;

    SegmentControllerCallback* callback = nullptr;
    juce::String commonTooltip;
    int fontHeight = 12;

    /** Appends count texts; an empty text becomes the segment's one-based number. */
    void addSegments (const juce::String& text, int count);
    void addTooltip (const juce::String& text);

    /** Builds the buttons and selects the first segment without reporting it. With no
        texts the row stays empty. */
    void buildSegments();

    /** Selects the segment without reporting it; the index is limited to the segments. */
    void setSelectedSegment (int index);

    /** Highlights no segment, so the row shows that none of its values holds; the next
        click on any segment selects and reports it. */
    void clearSelection();

    /** The selected index, or -1 when the row is empty or nothing is highlighted. */
    int getSelectedSegment() const;

    /** Sets only whether clicks select segments: the row's own enabled state and look stay. */
    void setEnabled (bool clicksShouldSelect);
    bool areClicksEnabled() const noexcept      { return clicksEnabled; }

    int getNumSegments() const noexcept         { return buttons.size(); }
    KvSegmentButton* getButton (int index) const noexcept { return buttons[index]; }
    const juce::StringArray& getTexts() const noexcept     { return texts; }

    void resized() override {}
    void buttonClicked (juce::Button* button) override;

private:
    void select (KvSegmentButton* button);

    std::unique_ptr<KvComponent> backdrop;
    bool fullWidth;
    juce::Array<KvSegmentButton*> buttons;
    juce::StringArray texts;
    juce::StringArray tooltips;
    KvSegmentButton* selectedButton = nullptr;
    bool clicksEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentController)
};
