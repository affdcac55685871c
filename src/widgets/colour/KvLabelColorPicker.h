#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/colour/KvColorPickerCallback.h"

#include <cstdint>

class KvColorPicker;

/** A caption and a colour chip at the right end of one row (a large chip on a 60-point row); reports only real changes. */
class KvLabelColorPicker : public KvComponent,
                           public juce::Button::Listener,
                           public KvColorPickerCallback
{
public:
    KvLabelColorPicker (const juce::String& name, const juce::String& caption,
                        std::uint32_t* colourTarget, bool large, bool panelMode);

    juce::Label* label = nullptr;
    KvColorPicker* picker = nullptr;
    KvControlChangedCallback* changeCallback = nullptr;
    std::uint32_t* colourTarget;

    void updateComponent() override;
    void colourPicked (juce::Button* button, std::uint32_t word) override;
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabelColorPicker)
};
