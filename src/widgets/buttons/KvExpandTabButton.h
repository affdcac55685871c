#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small tab with a chevron, pointing up (expand) or down (collapse). */
class KvExpandTabButton : public juce::Button
{
public:
    explicit KvExpandTabButton (const juce::String& name);
    ~KvExpandTabButton() override = default;

    bool pointsUp = true;

    void paintButton (juce::Graphics& g, bool mouseOver, bool buttonDown) override;

    /** The fill of the tab: light grey, darker under the mouse and darker still pressed. */
    static juce::Colour fillColour (bool mouseOver, bool buttonDown);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvExpandTabButton)
};
