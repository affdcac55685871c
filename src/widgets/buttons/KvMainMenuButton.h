#pragma once

#include "widgets/buttons/KvImageButton.h"

/**
    The button of the main tool bars: an icon over an invisible face that lights up on
    hover and press. A button that acts while held down reports its press, its release
    and leaving it to the main component separately; the receiver tells them apart by
    isDown, so repeated reports do no harm.
*/
class KvMainMenuButton : public KvImageButton
{
public:
    KvMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);

    /** Set by the owner for buttons that act while held down. */
    bool reportsPressAndRelease = false;

    bool hasPressReported() const noexcept { return pressReported; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    void report();

    bool pressReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainMenuButton)
};
