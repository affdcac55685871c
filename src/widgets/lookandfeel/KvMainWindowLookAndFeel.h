#pragma once

#include "widgets/lookandfeel/KvMainLookAndFeel.h"

/**
    The main window's own look: a charcoal menu bar, dark popup menus and dark help
    bubbles with light text. The content below the window keeps the main look.
*/
class KvMainWindowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    KvMainWindowLookAndFeel();

    static const juce::Colour bubbleFill, bubbleOutline, menuBackground, highlightedItem,
                              menuText, menuBarBackground, menuBarItemOpen;

    /** The width of a bubble arrow's base for a body of that size. */
    static float bubbleArrowBase (juce::Rectangle<float> body) noexcept;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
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

private:
    // Menu items share the main look's layout; only its colours are this window's.
    KvMainLookAndFeel itemLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainWindowLookAndFeel)
};
