#pragma once

#include "widgets/base/KvComponent.h"

/** A one-pixel black frame just inside a one-pixel coloured one; the inside stays unfilled. */
class KvBorderComponent : public KvComponent
{
public:
    explicit KvBorderComponent (juce::Colour borderColour);

    void paint (juce::Graphics& g) override;

private:
    juce::Colour borderColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvBorderComponent)
};
