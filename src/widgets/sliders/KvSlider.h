#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/sliders/KvSliderBase.h"

/**
    One slider as a widget of the set: range 0..1 in steps of 0.01, no text box, a value
    bubble while dragging, and a change reported once, on release. Owners set range,
    suffix and targets on slider and listen through addSliderListener.
*/
class KvSlider : public KvComponent,
                 public juce::Slider::Listener
{
public:
    /** The value bubble shows inside popupParent, or inside the main component when null. */
    KvSlider (const juce::String& name, juce::Component* popupParent);

    /** The inner slider (child). */
    KvSliderBase* slider = nullptr;

    void updateComponent() override;
    virtual void addSliderListener (juce::Slider::Listener* listener);
    virtual void setSliderEnabled (bool enabled);

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

protected:
    /** The framework settings every inner slider of the set shares. */
    static void configure (KvSliderBase& s, juce::Component* popupParent);

    /** A 12-point light caption that lets clicks through to the row. */
    static void styleCaption (juce::Label& label);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSlider)
};
