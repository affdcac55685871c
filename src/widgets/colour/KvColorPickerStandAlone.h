#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/colour/KvColorPickerCallback.h"

#include <cstdint>

class KvColorPicker;

/** A colour chip filling its component, bound to a colour word; reports only real changes. */
class KvColorPickerStandAlone : public KvComponent,
                                public juce::Button::Listener,
                                public KvColorPickerCallback
{
public:
    KvColorPickerStandAlone (const juce::String& name, const juce::String& text,
                             std::uint32_t* colourTarget, bool panelMode);

    KvColorPicker* picker = nullptr;
    KvControlChangedCallback* changeCallback = nullptr;
    std::uint32_t* colourTarget;

    void updateComponent() override;
    void colourPicked (juce::Button* button, std::uint32_t word) override;
    void buttonClicked (juce::Button* button) override;

    /** A chip row's answer to a pick: a word that differs from the stored one is stored,
        reported with the row and shown; an unchanged one is ignored. */
    static void takePickedWord (KvComponent& row, std::uint32_t* target, std::uint32_t word,
                                KvControlChangedCallback* changeCallback);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvColorPickerStandAlone)
};
