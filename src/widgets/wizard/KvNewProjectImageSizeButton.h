#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

/**
    A size tile of the new-project wizard: an outlined box with its name, filled turquoise
    while selected. A click selects it and reports it; a selected tile ignores clicks, and
    a press released outside the tile selects nothing.
*/
class KvNewProjectImageSizeButton : public KvComponent
{
public:
    KvNewProjectImageSizeButton (const juce::String& text, KvControlChangedCallback* callback);

    juce::Label* label;
    KvControlChangedCallback* callback;

    virtual void setSelected (bool shouldBeSelected, bool repaintNow);
    bool isSelected() const noexcept    { return selected; }
    bool isPressed() const noexcept     { return pressed; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    static const juce::Colour pressedColour, accent;

private:
    bool selected = false, pressed = false;

    bool isInside (juce::Point<int> position) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvNewProjectImageSizeButton)
};
