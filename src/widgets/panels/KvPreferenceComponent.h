#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/colour/KvColorPickerCallback.h"

#include <cstdint>
#include <memory>

class KvCheckbox;
class KvLabelColorPicker;
class KvSubjectModelRow;
class KvThreeImageButton;

/**
    The preferences panel (450 x 235): where saves start, tooltips, the colour behind
    transparent parts of the image and the preset rebuild. Every change goes into the
    application settings and is saved at once; there is no apply step. "Done" hands the
    click to the main component, which slides the panel away.
*/
class KvPreferenceComponent : public KvComponent,
                              public juce::Button::Listener,
                              public KvControlChangedCallback,
                              public KvColorPickerCallback
{
public:
    KvPreferenceComponent();
    ~KvPreferenceComponent() override;

    /** Bytes alpha, red, green, blue in memory order; the colour chip is bound to it. */
    std::uint32_t backgroundColour = 0;

    KvCheckbox* useImageLocationCheckbox = nullptr;
    KvCheckbox* lastSavedLocationCheckbox = nullptr;
    KvCheckbox* showTooltipsCheckbox = nullptr;

    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override;
    void colourPicked (juce::Button*, std::uint32_t) override {}

    KvLabelColorPicker* getColourChip() const noexcept      { return colourChip; }
    juce::ImageButton* getRebuildButton() const noexcept    { return rebuildButton; }
    KvThreeImageButton* getDoneButton() const noexcept      { return doneButton; }
    KvSubjectModelRow* getSubjectModelRow() const noexcept  { return subjectModelRow.get(); }

    static constexpr int panelWidth = 450;
    static constexpr int panelHeight = 235;

    static constexpr const char* saveFailedTitle = "Preferences Not Saved";

private:
    void saveSettings();

    KvLabelColorPicker* colourChip = nullptr;
    juce::ImageButton* rebuildButton = nullptr;
    // A plain image button does not delete its children: the caption is held here.
    std::unique_ptr<juce::Label> rebuildLabel;
    KvThreeImageButton* doneButton = nullptr;
    std::unique_ptr<KvSubjectModelRow> subjectModelRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPreferenceComponent)
};
