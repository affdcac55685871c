#pragma once

#include "widgets/combo/KvComboBox.h"

#include <functional>

/**
    The Sheet Editor's choice of how loose pieces are held: three automatic support
    patterns, a separator, then hand-drawn bridges. Its own pop-up reports every choice,
    the selected entry included, and opens only once at a time.
*/
class VeltraSupportCombo : public KvComboBox
{
public:
    explicit VeltraSupportCombo (const juce::String& componentId);
    ~VeltraSupportCombo() override;

    /** Hears the id of each entry chosen in the pop-up. */
    std::function<void (int id)> onSupportChosen;

    /** Set while the pop-up is open; further requests to open it are ignored then. */
    bool popupShowing = false;

    void fillItems();
    void showSupportPopup();
    void popupFinished (int resultId);

    /** The pop-up's list, the selected entry ticked. */
    juce::PopupMenu buildSupportMenu();

    void showPopup() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int popupWidthCode = 480;
    static constexpr const char* tooltipText =
        "Smart: the fewest bridges, sized to each piece. Strong: more bridges, sized to each piece. Stronger: the most "
        "bridges, all full width. Manual: draw your own. Picking an automatic mode replaces hand-drawn bridges.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSupportCombo)
};
