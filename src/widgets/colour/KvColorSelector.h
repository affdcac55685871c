#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/**
    The colour selector of the picker's call-out: preview on top, hue and saturation
    square, and "Red", "Green", "Blue" (and "Alpha") sliders with a value box on their
    left. The framework fixes the alpha option at construction, so the picker builds a
    new selector when that option changes.
*/
class KvColorSelector : public juce::ColourSelector
{
public:
    explicit KvColorSelector (bool showAlpha);
    ~KvColorSelector() override;

    /** The component slider 0..3 (red, green, blue, alpha), or null. */
    juce::Slider* getComponentSlider (int index) const;

    bool showsAlpha() const noexcept { return alpha; }

private:
    bool alpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvColorSelector)
};
