#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A strip drawn from a left end, a stretched middle and a right end, each end at half
    its pixel width. */
class HorizontalTileComponent : public juce::Component
{
public:
    HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right);

    void paint (juce::Graphics& g) override;

private:
    juce::Image leftImage, middleImage, rightImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalTileComponent)
};
