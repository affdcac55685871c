/*
 * Paints the main window's menu bar, popup menus and bubbles in flat dark greys from one set of
 * constants. Backgrounds, bubbles and bar items are drawn here, while popup items and scroll
 * arrows are handed to itemLayout, a second look with a colour table of its own. The constructor
 * therefore loads the popup colours into both looks, and a colour changed later in one does not
 * reach the other.
 */
#include "widgets/lookandfeel/KvMainWindowLookAndFeel.h"

const juce::Colour KvMainWindowLookAndFeel::bubbleFill        { 58, 58, 58 };
const juce::Colour KvMainWindowLookAndFeel::bubbleOutline     { juce::Colours::white.withAlpha (0.8f) };
const juce::Colour KvMainWindowLookAndFeel::menuBackground    { 64, 64, 64 };
const juce::Colour KvMainWindowLookAndFeel::highlightedItem   { 94, 94, 94 };
const juce::Colour KvMainWindowLookAndFeel::menuText          { 245, 245, 245 };
const juce::Colour KvMainWindowLookAndFeel::menuBarBackground { 40, 40, 40 };
// The same grey as menuBackground, so an open item matches its menu; change the two together.
const juce::Colour KvMainWindowLookAndFeel::menuBarItemOpen   { 64, 64, 64 };

KvMainWindowLookAndFeel::KvMainWindowLookAndFeel()
{
    // Both looks need the colours, since findColour inside itemLayout reads itemLayout's own
    // table. The casts give the two pointers one type, which the braced list requires.
    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (this), static_cast<juce::LookAndFeel*> (&itemLayout) })
    {
        lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, menuBackground);
        lookAndFeel->setColour (juce::PopupMenu::textColourId, menuText);
        lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightedItem);
        lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, menuText);
    }
}

float KvMainWindowLookAndFeel::bubbleArrowBase (juce::Rectangle<float> body) noexcept
{
    // At most 15, and no more than a fifth of either side: a body of 200 by 50 gives the smallest
    // of 15, 40 and 10, so 10.
    return juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);
}

void KvMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                          const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The second rectangle bounds body and arrow together, so it is stretched to take in the tip;
    // with the body alone, a tip outside it would get no arrow.
    bubble.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)),
                      tip, 5.0f, bubbleArrowBase (body));

    g.setColour (bubbleFill);
    g.fillPath (bubble);
    g.setColour (bubbleOutline);
    g.strokePath (bubble, juce::PathStrokeType (2.0f));
}

void KvMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setOpacity (1.0f);
    g.setColour (menuBackground);
    g.fillRect (0, 0, width, height);
}

void KvMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                 bool hasSubMenu, const juce::String& text,
                                                 const juce::String& shortcutKeyText,
                                                 const juce::Drawable* icon, const juce::Colour*)
{
    if (isHighlighted && ! isSeparator)
    {
        // A thick outline of the whole item: a solid block, edges included.
        g.setColour (highlightedItem);
        // itemLayout fills its highlight one pixel short of each edge; this block in the same
        // colour covers that rim as well.
        g.drawRect (0, 0, area.getWidth(), area.getHeight(), 200);
    }

    // Text, tick, shortcut and arrow are always light, whatever colour the menu asks for.
    itemLayout.drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                  text, shortcutKeyText, icon, &menuText);
}

void KvMainWindowLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    itemLayout.drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void KvMainWindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                                     juce::MenuBarComponent&)
{
    g.setOpacity (1.0f);
    g.setColour (menuBarBackground);
    g.fillRect (0, 0, width, height);
}

void KvMainWindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                               bool isMouseOverItem, bool isMenuOpen, bool,
                                               juce::MenuBarComponent& menuBar)
{
    if (! menuBar.isEnabled())
    {
        // The faded text starts from the bar's own colour, while the enabled states below use
        // menuText whatever the bar has set.
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour (menuBarItemOpen);
        g.fillRect (0, 0, width, height);
        g.setColour (menuText);
    }
    else
    {
        g.setColour (menuText);
    }

    // The classic menu bar font depends on the bar and not on the item, so index 0 serves for each
    // of them.
    g.setFont (getMenuBarFont (menuBar, 0, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}
