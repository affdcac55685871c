#pragma once

#include "widgets/base/KvComponent.h"

/** A plain fill in one colour, written directly by the owner. */
class ColorComponent : public KvComponent
{
public:
    ColorComponent() = default;

    juce::Colour colour { juce::Colours::transparentBlack };

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorComponent)
};
