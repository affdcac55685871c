#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KvSliderLookAndFeel;

/**
    A horizontal slider in the shared flat look that shows narrow ranges (under 3) as
    whole percentages and writes its value straight into a bound model variable when
    the value changes with notification.
*/
class KvSliderBase : public juce::Slider
{
public:
    explicit KvSliderBase (const juce::String& name);
    ~KvSliderBase() override;

    /** The shared look, not owned. */
    KvSliderLookAndFeel* lookAndFeel = nullptr;
    /** Bound model variables, not owned; either, both or none. */
    float* floatTarget = nullptr;
    juce::uint8* byteTarget = nullptr;

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    /** Installs the shared look again, then enables or disables the slider. */
    virtual void setSliderEnabled (bool enabled);

    /** Takes the value from the targets (the byte last) without notification. */
    void updateFromTarget();

    /** Ranges narrower than this show and read their values times 100. */
    static constexpr double percentRangeLimit = 3.0;

protected:
    void enablementChanged() override;

private:
    bool showsPercent() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSliderBase)
};
