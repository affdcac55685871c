#pragma once

#include "widgets/base/KvComponent.h"

/** The frame over a selected thumbnail: a white outline with a turquoise one inside,
    each one pixel thick. */
class WhiteTurquoiseBorderComponent : public KvComponent
{
public:
    WhiteTurquoiseBorderComponent() = default;

    void paint (juce::Graphics& g) override;

    /** The white outline round the whole area, then the turquoise one just inside it. */
    static void paintFrame (juce::Graphics& g, juce::Rectangle<int> area, int thickness);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteTurquoiseBorderComponent)
};

/** The same frame two pixels thick. */
class WhiteTurquoiseThickBorderComponent : public KvComponent
{
public:
    WhiteTurquoiseThickBorderComponent() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteTurquoiseThickBorderComponent)
};
