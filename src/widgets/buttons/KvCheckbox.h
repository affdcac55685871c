#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

class KvCheckboxImageButton;

/**
    A tick box with a title, 190 x 31 by default. A click toggles it and calls
    controlChanged with the check box; the receiver reads the state back with isChecked.
    While pressed it previews the state a click would give.
*/
class KvCheckbox : public KvComponent,
                   public juce::Button::Listener
{
public:
    KvCheckbox (const juce::String& name, const juce::String& title, KvControlChangedCallback* callback);

    bool isChecked() const;

    /** Shows the state; never reports. */
    void setChecked (bool checked);

    /** Flips the state and reports it. */
    virtual void toggle();

    void buttonClicked (juce::Button* button) override;

    KvCheckboxImageButton* getImageButton() const noexcept  { return imageButton; }
    juce::Label* getTitleLabel() const noexcept             { return titleLabel; }

    static constexpr juce::uint32 accentColour = 0xff51c4d4;

private:
    juce::Image uncheckedImage, checkedImage;
    KvCheckboxImageButton* imageButton = nullptr;
    KvControlChangedCallback* callback;
    juce::Label* titleLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvCheckbox)
};
