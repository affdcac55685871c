#pragma once

#include "widgets/base/KvLabel.h"
#include "widgets/sliders/KvSlider.h"

/** A slider under its caption (a 44-point row), or beside it on one 34-point row when compact. */
class KvLabelSlider : public KvSlider
{
public:
    static constexpr int compactLayout = 1;

    KvLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, int layoutStyle);

    KvLabel* label = nullptr;
    int layoutStyle = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabelSlider)
};
