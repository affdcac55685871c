#pragma once

#include "widgets/buttons/KvImageButton.h"

/** An image button that draws its picture at 65 % of the place the framework would give
    it, centred there: the box of a check box. */
class KvCheckboxImageButton : public KvImageButton
{
public:
    explicit KvCheckboxImageButton (const juce::String& name = {}) : KvImageButton (name) {}

    /** Puts the framework's place at the left end instead of the middle, so a wide
        check box shows its box before its title. */
    bool alignLeft = false;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr float imageScale = 0.65f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvCheckboxImageButton)
};
