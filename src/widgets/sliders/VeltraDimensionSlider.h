#pragma once

#include "widgets/sliders/KvLabelSlider.h"

/**
    A slider under its caption with an editable value box that shows the plain value
    (decimals and suffix), also for narrow ranges the widget set would show as percentages.
    It reports changes during drags. The owner sets range, suffix, value and listener on slider.
*/
class VeltraDimensionSlider : public KvLabelSlider
{
public:
    class ValueSlider;

    /** The second argument is not used; callers pass nullptr. */
    VeltraDimensionSlider (const juce::String& name, juce::Component* unused, const juce::String& caption);

    /** Puts a ValueSlider named name in the place of a row's slider, which is deleted; the
        new one keeps the old one's place and is returned (owned by the row). */
    static ValueSlider* replaceSlider (KvComponent& row, KvSliderBase* old, const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraDimensionSlider)
};

/** The widget set's slider with the framework's own value texts. */
class VeltraDimensionSlider::ValueSlider : public KvSliderBase
{
public:
    using KvSliderBase::KvSliderBase;

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueSlider)
};
