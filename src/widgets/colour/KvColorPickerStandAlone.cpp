/*
 * Fills a component with one colour chip and carries its picks into an external colour word. A
 * pick runs from the chip through colourPicked to takePickedWord, a static step that
 * KvLabelColorPicker shares.
 */
#include "widgets/colour/KvColorPickerStandAlone.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/colour/KvColorPicker.h"

KvColorPickerStandAlone::KvColorPickerStandAlone (const juce::String& name, const juce::String& text,
                                                  std::uint32_t* target, bool panelMode)
    : KvComponent (juce::String()), colourTarget (target)
{
    juce::ignoreUnused (text);
    setBoundsInParent ("0, 0, left + parent.width, top + parent.height");

    picker = new KvColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, 0, panelMode);
    addAndMakeVisible (picker);
    kvSetRelativeBounds (*picker, "0, 0, left + parent.width, top + parent.height");
    // The chip's own colourTarget is left null here. If it held the same word, the chip would
    // write it first and takePickedWord would see no change to report.
    picker->callback = this;
    if (colourTarget != nullptr)
        picker->setColourWord (*colourTarget);
}

void KvColorPickerStandAlone::takePickedWord (KvComponent& row, std::uint32_t* target, std::uint32_t word,
                                              KvControlChangedCallback* callback)
{
    if (target == nullptr || *target == word)
        return;
    *target = word;
    // The word is stored before this call, so the receiver can read the new value through the
    // target.
    if (callback != nullptr)
        callback->controlChanged (&row);
    row.updateComponent();
}

void KvColorPickerStandAlone::updateComponent()
{
    if (colourTarget != nullptr)
        picker->setColourWord (*colourTarget);
    picker->repaint();
}

void KvColorPickerStandAlone::colourPicked (juce::Button*, std::uint32_t word)
{
    takePickedWord (*this, colourTarget, word, changeCallback);
}

void KvColorPickerStandAlone::buttonClicked (juce::Button*)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}
