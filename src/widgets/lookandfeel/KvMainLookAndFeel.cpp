/*
 * Paints popup menus, the menu bar and tooltips over the framework's classic look, and lets its
 * alert sound through only when the current host agrees. The popup methods take their default
 * colours from this look, while the menu bar methods ask the bar itself, so a colour set on one
 * bar wins there. Tooltips share one layout helper for measuring and drawing: getTooltipBounds
 * gives the window its size and place, and drawTooltip then fills it. No state is kept between
 * calls.
 */
#include "widgets/lookandfeel/KvMainLookAndFeel.h"

#include "widgets/base/KvWidgetHost.h"

namespace
{
    const juce::Colour rowPatternOverlay (0x2badd8e6);
    const juce::Colour separatorDark (0x33000000);
    const juce::Colour separatorLight (0x66ffffff);
    const juce::Colour tooltipBackground (66, 66, 66);
    constexpr float separatorInset = 5.5f;
    constexpr float inactiveOpacity = 0.3f;
    constexpr int tooltipPadding = 8;

    // Both the size and the drawing of a tooltip come from here, so the lines break at the same
    // words in each. A tip wider than tooltipMaximumWidth is wrapped into lines of similar length.
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::left);
        s.append (text, juce::Font (13.0f, juce::Font::bold), colour);

        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, KvMainLookAndFeel::tooltipMaximumWidth);
        return layout;
    }
}

bool KvMainLookAndFeel::alertSoundWanted()
{
    auto* host = KvWidgetHost::current();
    return host != nullptr && host->alertSoundAllowed();
}

void KvMainLookAndFeel::playAlertSound()
{
    if (alertSoundWanted())
        juce::LookAndFeel_V2::playAlertSound();
}

void KvMainLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.fillAll (background);

    // Tints every third row, y = 0, 3, 6 and so on. The two rows between keep the plain fill,
    // which must therefore come first.
    g.setColour (background.overlaidWith (rowPatternOverlay));
    for (int y = 0; y < height; y += 3)
        g.fillRect (0, y, width, 1);
}

void KvMainLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    const int width = area.getWidth();
    const int height = area.getHeight();
    const float half = (float) height * 0.5f;

    // A separator is a dark line with a light one a pixel below, which looks engraved, and nothing
    // else of the item is drawn. In an item 100 wide and 10 high they run from x = 5.5 to 94.5 at
    // y = 5 and y = 6.
    if (isSeparator)
    {
        g.setColour (separatorDark);
        g.drawLine (separatorInset, half, (float) width - separatorInset, half);
        g.setColour (separatorLight);
        g.drawLine (separatorInset, half + 1.0f, (float) width - separatorInset, half + 1.0f);
        return;
    }

    // The caller's colour wins over the look's, but a highlighted item uses the highlighted text
    // colour instead of either.
    auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                 : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (1, 1, width - 2, height - 2);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Changes the alpha of the colour in force, so it must follow the setColour calls above; tick,
    // text, shortcut and arrow then fade alike.
    if (! isActive)
        g.setOpacity (inactiveOpacity);

    auto font = getPopupMenuFont();
    // Shrinks the font where the row is too low for it: a row 13 high allows at most 10.
    font.setHeight (juce::jmin (font.getHeight(), (float) height / 1.3f));
    g.setFont (font);

    // The room for a tick or icon grows with the row: a height of 24 gives 24 * 5 / 4 = 30, where
    // the text starts.
    const int leftBorder = (height * 5) / 4;

    if (icon != nullptr)
    {
        // A row 24 high gives a width of 22 + 5 - 6 = 21 and, below, a height of 16. The clamps at
        // zero keep a tiny row from giving a negative size.
        const int iconWidth = juce::jmax (0, juce::jmin (width - 2, (height - 2) + (height - 2) / 4) - 6);
        const juce::Rectangle<float> iconArea (4.0f, 4.0f, (float) iconWidth, (float) juce::jmax (0, height - 8));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const float ascent = font.getAscent();
        const auto tick = getTickShape (1.0f);
        const juce::Rectangle<float> tickArea (2.0f, half - ascent / 2.0f, (float) (leftBorder - 4), ascent);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    g.drawFittedText (text, leftBorder, 0, width - leftBorder - 4, height, juce::Justification::centredLeft, 1, 0.7f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, leftBorder, 0, width - leftBorder - 8, height, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // Sized by the full menu font, not the shrunk one, but placed by the row height: in an
        // item of 200 by 24 the back of the arrow stands at x = 185.6.
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const float x = (float) width - (float) height * 0.6f;

        juce::Path arrow;
        arrow.addTriangle (x, half - arrowHeight * 0.5f, x, half + arrowHeight * 0.5f, x + arrowHeight * 0.6f, half);
        g.fillPath (arrow);
    }
}

void KvMainLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    const float w = (float) width, h = (float) height;

    // Opaque from the middle to the edge the arrow points at and fading to clear the other way, so
    // the items seem to slide out from under the arrow.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f,
                                             background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const float y1 = isScrollUpArrow ? h * 0.6f : h * 0.3f;
    const float y2 = isScrollUpArrow ? h * 0.3f : h * 0.6f;

    juce::Path arrow;
    arrow.addTriangle (w * 0.5f - h * 0.3f, y1, w * 0.5f + h * 0.3f, y1, w * 0.5f, y2);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.5f));
    g.fillPath (arrow);
}

void KvMainLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                               juce::MenuBarComponent& menuBar)
{
    const auto base = menuBar.findColour (juce::PopupMenu::backgroundColourId).withMultipliedSaturation (0.9f);

    if (! menuBar.isEnabled())
    {
        g.fillAll (base);
        return;
    }

    // A square-cornered shiny strip reaching past both ends, so no side outline shows.
    constexpr float strokeWidth = 0.4f;
    const juce::Rectangle<float> shape (-4.0f, 0.0f, (float) width + 8.0f, (float) height);
    if (shape.getWidth() <= strokeWidth * 1.1f || shape.getHeight() <= strokeWidth * 1.1f)
        return;

    juce::Path outline;
    outline.addRectangle (shape);

    juce::ColourGradient shine (base, 0.0f, 0.0f, base.overlaidWith (juce::Colour (0x070000ff)), 0.0f, shape.getBottom(), false);
    // Two stops almost at the same place make a sharp edge at mid height, between the lightened
    // upper half and the darker lower one.
    shine.addColour (0.5, base.overlaidWith (juce::Colour (0x33ffffff)));
    shine.addColour (0.51, base.overlaidWith (juce::Colour (0x110000ff)));
    g.setGradientFill (shine);
    g.fillPath (outline);

    g.setColour (juce::Colour (0x80000000));
    g.strokePath (outline, juce::PathStrokeType (strokeWidth));
}

void KvMainLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                         bool, juce::MenuBarComponent& menuBar)
{
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

juce::Point<int> KvMainLookAndFeel::getTooltipSize (const juce::String& tipText) const
{
    const auto layout = layoutTooltip (tipText, juce::Colours::white);
    return { (int) (layout.getWidth() + (float) tooltipPadding), (int) (layout.getHeight() + (float) tooltipPadding) };
}

juce::Rectangle<int> KvMainLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto size = getTooltipSize (tipText);
    const int w = size.x, h = size.y;

    // The tip goes to the side of the mouse with more room. In a parent area of 800 by 600 at the
    // origin, with the mouse at (700, 100) and a tip of 200 by 30, x = 700 - 212 = 488 and y = 100
    // + 6 = 106. The last step pushes it back inside the parent area.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void KvMainLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setOpacity (1.0f);
    g.fillAll (tooltipBackground);
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, width, height, 1);

    // Starting at (4, 3), the text has about 4 pixels left on the right and 5 below out of the 8
    // that getTooltipSize adds; change the offsets and tooltipPadding together.
    layoutTooltip (text, juce::Colours::white).draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) width, (float) height));
}
