#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the whole application: the framework's classic colours and fonts, with
    striped popup menus, the shiny menu bar, dark tooltips and an alert sound that only
    plays while the main component allows it.
*/
class KvMainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    KvMainLookAndFeel() = default;

    void playAlertSound() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    /** Sized by getTooltipSize and placed beside the mouse, inside the parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The tooltip window's size: the laid-out text plus 8 each way. */
    juce::Point<int> getTooltipSize (const juce::String& tipText) const;

    /** Whether a click outside a modal component may beep now. */
    static bool alertSoundWanted();

    // Wide enough that the tips of the bars, with their keys, stand on one line.
    static constexpr float tooltipMaximumWidth = 420.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainLookAndFeel)
};
