#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/**
    The flat look of every slider: a thin track, accent up to the thumb and grey after
    it, and a round image thumb. One instance serves the whole program and is never
    deleted; a disabled slider draws a darker pair and a half-transparent thumb.
*/
class KvSliderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    KvSliderLookAndFeel();

    /** The program-wide instance, created on the first call. */
    static KvSliderLookAndFeel* getSharedInstance();

    static constexpr juce::uint32 trackColour         = 0xffa8adb0;   // (168, 173, 176)
    static constexpr juce::uint32 fillColour          = 0xff4fc3d4;   // (79, 195, 212)
    static constexpr juce::uint32 disabledTrackColour = 0xff73787a;   // (115, 120, 122)
    static constexpr juce::uint32 disabledFillColour  = 0xff1c7083;   // (28, 112, 131)

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSliderLookAndFeel)
};

/** The editable value box of sliders that show one; the mouse wheel leaves it alone. */
class KvSliderLabelComp : public juce::Label
{
public:
    KvSliderLabelComp() = default;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSliderLabelComp)
};
