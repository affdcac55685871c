#pragma once

#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/colour/KvColorPickerCallback.h"
#include "widgets/sliders/KvSlider.h"

#include <cstdint>

class KvColorPicker;

/** An amount with its colour: a captioned slider with a colour chip at its right end.
    Every pick is stored and reported, even an unchanged colour. */
class KvColorChipSelectionSlider : public KvSlider,
                                   public KvColorPickerCallback
{
public:
    KvColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption,
                                std::uint32_t* colourTarget, bool pickerPanelMode, bool compact);

    KvColorPicker* picker = nullptr;
    KvControlChangedCallback* changeCallback = nullptr;
    juce::Label* label = nullptr;
    std::uint32_t* colourTarget;

    void updateComponent() override;
    void colourPicked (juce::Button* button, std::uint32_t word) override;

    /** The chip's colour until the first updateComponent: opaque (135, 206, 250). */
    static constexpr std::uint32_t startColourWord = 0xface87ffu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvColorChipSelectionSlider)
};
