#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The triangle beside a row whose layer has sub-layers; toggled on while they are shown. */
class SubLayerDisclosureButton : public juce::Button
{
public:
    explicit SubLayerDisclosureButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The triangle's colour in a state. */
    static juce::Colour colourFor (bool highlightedOrDown);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubLayerDisclosureButton)
};
