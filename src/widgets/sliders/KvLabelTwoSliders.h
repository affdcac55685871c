#pragma once

#include "widgets/sliders/KvSlider.h"

/**
    Two related values side by side under two captions. The owner listens to
    secondSlider directly; its value bubble shows exactly where the owner asked
    (on the desktop when no parent is given).
*/
class KvLabelTwoSliders : public KvSlider
{
public:
    KvLabelTwoSliders (const juce::String& name, juce::Component* popupParent,
                       const juce::String& caption, const juce::String& secondaryCaption);

    KvSliderBase* secondSlider = nullptr;
    juce::Label* label = nullptr;
    juce::Label* secondaryLabel = nullptr;

    void updateComponent() override;
    void setSliderEnabled (bool enabled) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabelTwoSliders)
};
