#pragma once

#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A capsule button stretched from a left cap, a middle piece and a right cap, with a
    centred text label ("Canvas Size"). The outline set shows it off, the filled set
    pressed or highlighted; an alternate button is filled while enabled.
*/
class KvThreeImageButton : public juce::Button,
                           public KvUpdateComponent
{
public:
    KvThreeImageButton (const juce::String& name, const juce::String& labelText, bool alternate);
    ~KvThreeImageButton() override;

    /** Set by the owner to show the button as on. */
    bool highlighted = false;

    /** The text label, or null when the text is empty. */
    virtual juce::Label* getLabel() const noexcept { return label; }

    void updateComponent() override {}

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Where the three pieces go on a button of this size. */
    juce::Rectangle<int> leftCapBounds() const;
    juce::Rectangle<int> middleBounds() const;
    juce::Rectangle<int> rightCapBounds() const;

    /** Whether the normal set is the filled one now. */
    bool showsFilledWhenNormal() const noexcept { return normalIsFilled; }

protected:
    void enablementChanged() override;

private:
    void loadImages();

    juce::Image leftImage, middleImage, rightImage;
    juce::Image leftHighlightImage, middleHighlightImage, rightHighlightImage;
    bool alternate;
    bool normalIsFilled = false;
    juce::String labelText;
    juce::Label* label = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvThreeImageButton)
};
