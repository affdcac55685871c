#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One segment of a segment row, drawn from three capsule pieces: outline pieces when
    off, filled ones when selected or pressed. The row that owns it dims it while the row
    is disabled. Its name is its index in the row ("0", "1", ...).
*/
class KvSegmentButton : public juce::Button
{
public:
    KvSegmentButton (const juce::String& name, juce::Component* owner);
    ~KvSegmentButton() override;

    bool selected = false;
    juce::Component* owner;

protected:
    enum class Piece { leftEnd, lines, linesWithDivider, filled, rightEnd };

    /** Draws the three slices; the right end of the row keeps full opacity when selected. */
    void paintSegment (juce::Graphics& g, bool shouldDrawButtonAsDown, Piece left, Piece middle, Piece right,
                       bool isRightEnd);

    /** Whether the owning row (or one of its parents) is disabled. */
    bool ownerDisabled() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSegmentButton)
};

/** The first segment: rounded left end, a divider on its right. */
class KvSegmentLeftButton : public KvSegmentButton
{
public:
    using KvSegmentButton::KvSegmentButton;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A middle segment: straight lines, a divider on its right. */
class KvSegmentCenterButton : public KvSegmentButton
{
public:
    using KvSegmentButton::KvSegmentButton;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** The last segment: rounded right end. */
class KvSegmentRightButton : public KvSegmentButton
{
public:
    using KvSegmentButton::KvSegmentButton;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
