/*
 * Lays out a caption and a colour chip in one row and binds the chip to an external colour word.
 * Picks arrive in colourPicked and follow the same store, report and refresh steps as the
 * stand-alone chip, while updateComponent brings the stored word back to the chip.
 */
#include "widgets/colour/KvLabelColorPicker.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvColorPickerStandAlone.h"

KvLabelColorPicker::KvLabelColorPicker (const juce::String& name, const juce::String& caption,
                                        std::uint32_t* target, bool large, bool panelMode)
    : KvComponent (name), colourTarget (target)
{
    setBoundsInParent (large ? "0, 0, left + parent.width, top + 60" : "0, 0, left + parent.width, top + 35");

    label = new juce::Label ("KvLabelColorPickerLabel", caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredRight);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // The caption ends just left of the chip. In a row 300 wide, the large form puts it at 90 to
    // 240 with the chip from 249, and the small form at 83 to 273 with the chip from 276. Change
    // these offsets together with the chip's below.
    kvSetRelativeBounds (*label, large ? "parent.width - 50 - 10 - 150, (parent.height / 2) - 5, left + 150, top + 23"
                                       : "parent.width - (23  - 1) - 5 - 190, 0, left + 190, top + 23");

    picker = new KvColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, 0, panelMode);
    addAndMakeVisible (picker);
    kvSetRelativeBounds (*picker, large ? "parent.width - 50 - 1, 10, left + 50, top + 50"
                                        : "parent.width - 23 - 1, 0, left + 23, top + 23");
    picker->callback = this;
    if (colourTarget != nullptr)
        picker->setColourWord (*colourTarget);
}

void KvLabelColorPicker::updateComponent()
{
    if (colourTarget != nullptr)
        picker->setColourWord (*colourTarget);
    picker->repaint();
}

void KvLabelColorPicker::colourPicked (juce::Button*, std::uint32_t word)
{
    KvColorPickerStandAlone::takePickedWord (*this, colourTarget, word, changeCallback);
}

void KvLabelColorPicker::buttonClicked (juce::Button*)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}
