#pragma once

#include "widgets/base/KvUpdateComponent.h"
#include "widgets/combo/KvComboBoxLookAndFeel.h"

#include <memory>

/**
    The widget set's drop-down list, dark grey, with its own look. The first selection
    after construction is never reported; later ones are. The selected text shows in the
    box's font, or, in the font-preview style, at 17 points in the font it names.

    The framework's setSelectedId is not virtual and its pop-up bypasses it, so the box
    opens its own pop-up (showPopup) and hands the choice to this class's setSelectedId.
*/
class KvComboBox : public juce::ComboBox,
                   public KvUpdateComponent
{
public:
    /** popupExtent: the greatest height of the pop-up list, in points. */
    KvComboBox (const juce::String& name, int popupExtent, int lookStyle);
    ~KvComboBox() override;

    const int lookStyle;
    const int popupExtent;

    void setSelectedId (int id, juce::NotificationType notification = juce::sendNotificationAsync);
    void showPopup() override;
    void updateComponent() override {}

    KvComboBoxLookAndFeel& getComboLookAndFeel() noexcept   { return *lookAndFeel; }

    /** The label the box shows its text in. */
    juce::Label* getTextLabel() const;

    static constexpr float selectedTextHeight = KvComboBoxLookAndFeel::previewTextHeight;

private:
    std::unique_ptr<KvComboBoxLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvComboBox)
};
