/*
 * Joins a slider and a colour chip in one row, each with its own target. A pick arrives from the
 * picker in colourPicked, is written to colourTarget and reported, and then updateComponent
 * reloads both controls from their targets.
 */
#include "widgets/sliders/KvColorChipSelectionSlider.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/colour/KvColorPicker.h"

KvColorChipSelectionSlider::KvColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& caption, std::uint32_t* target,
                                                        bool pickerPanelMode, bool compact)
    : KvSlider (name, popupParent), colourTarget (target)
{
    setBoundsInParent ("0, 0, left + parent.width, top + 44");

    label = new juce::Label ("KvLabelSliderLabel", caption);
    styleCaption (*label);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, compact ? 5 : 0);

    // Replaces the bounds set by KvSlider and leaves room for the chip. In a row 300 wide the
    // slider spans 60 to 240 when compact and 5 to 250 otherwise, while the chip covers 255 to
    // 299.
    kvSetRelativeBounds (*slider, compact ? "60, 0, parent.width - 5 - 55, top + 34"
                                          : "5, 10, left + parent.width - 5 - 50, top + 34");

    picker = new KvColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, 0, pickerPanelMode);
    addAndMakeVisible (picker);
    kvSetRelativeBounds (*picker, compact ? "parent.width - 1 - 44, 6, left + 44, top + 23"
                                          : "parent.width - 1 - 44, 16, left + 44, top + 23");
    picker->callback = this;
    picker->setColourWord (startColourWord);
}

void KvColorChipSelectionSlider::updateComponent()
{
    slider->updateFromTarget();
    // Without a target the chip keeps the colour it has.
    if (colourTarget != nullptr)
        picker->setColourWord (*colourTarget);
    picker->repaint();
}

void KvColorChipSelectionSlider::colourPicked (juce::Button*, std::uint32_t word)
{
    // Stored before the report, so the listener reads the new colour from the target. The refresh
    // comes last and also shows a change the listener made to it.
    if (colourTarget != nullptr)
        *colourTarget = word;
    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
    updateComponent();
}
