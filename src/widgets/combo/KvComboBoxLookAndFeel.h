#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws the widget set's drop-down lists in dark grey: the box with two small arrows,
    its pop-up menu and value bubbles. In the font-preview style each menu entry is drawn
    in the installed font it names.
*/
class KvComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    static constexpr int plainStyle = 0;
    static constexpr int fontPreviewStyle = 1;

    explicit KvComboBoxLookAndFeel (int lookStyle);

    const int lookStyle;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The installed font named text (the 14-point list gathered once per run), or the default font. */
    static juce::Font previewFont (const juce::String& text);

    /** The font of the selected text in the box: the box font in the plain style, so every
        entry shows alike; in the font-preview style the font the text names, larger. */
    juce::Font selectedTextFont (const juce::String& text) const;

    static constexpr float textHeight = 13.0f;
    static constexpr float previewTextHeight = 17.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvComboBoxLookAndFeel)
};
