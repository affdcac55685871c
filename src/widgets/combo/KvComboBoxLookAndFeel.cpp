/*
 * Draws a drop-down box, its pop-up menu and its bubble, and supplies the fonts and sizes they are
 * laid out with. The look style decides between one fixed font and a font looked up by the entry's
 * own text. Menu rows are measured in getIdealPopupMenuItemSize and painted in drawPopupMenuItem,
 * and both limit the font to the row height divided by 1.3, so the two must change together. The
 * list of installed fonts is shared by all instances.
 */
#include "widgets/combo/KvComboBoxLookAndFeel.h"

#include <vector>

namespace
{
    /** Every installed family once, in its "Regular" style when it has one. */
    const std::vector<juce::Font>& installedFonts()
    {
        // Filled on the first call and kept until the program ends, so a font installed meanwhile
        // does not appear in it.
        static const std::vector<juce::Font> fonts = []
        {
            std::vector<juce::Font> list;
            for (const auto& family : juce::Font::findAllTypefaceNames())
            {
                const auto styles = juce::Font::findAllTypefaceStyles (family);
                const auto style = styles.contains ("Regular") ? juce::String ("Regular") : styles[0];
                list.emplace_back (family, style, 14.0f);
            }
            return list;
        }();
        return fonts;
    }
}

KvComboBoxLookAndFeel::KvComboBoxLookAndFeel (int style) : lookStyle (style)
{
}

juce::Font KvComboBoxLookAndFeel::previewFont (const juce::String& text)
{
    // The match is on the exact typeface name, and a text that names no installed family falls
    // through to the default font.
    for (const auto& font : installedFonts())
        if (font.getTypefaceName() == text)
            return font;
    return juce::Font (14.0f);
}

void KvComboBoxLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                        const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The arrow base is at most 15 points and at most a fifth of either side. A body of 100 by 40
    // gives the smallest of 15, 20 and 8, which is 8.
    const float arrowBase = juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);
    // The limit area joins the body with a one-point square at the tip, because addBubble draws
    // the arrow only when its tip lies inside that area.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)),
                 tip, 5.0f, arrowBase);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KvComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void KvComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool hasSubMenu, const juce::String& text, const juce::String&,
                                               const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A narrow row is inset by half its width instead of 5, so the line shrinks to nothing
        // rather than to a negative width.
        auto r = area.reduced (area.getWidth() > 10 ? 5 : area.getWidth() / 2, 0);
        // Leaves room for a dark line and a light one about the middle: in a row 10 high, 4 points
        // are skipped and the lines fall at 4 and 5.
        r.removeFromTop (juce::jmax (0, r.getHeight() / 2 - 1));
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Opacity alters the colour already set, so this must follow both setColour branches above; a
    // later setColour would undo the dimming.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    if (lookStyle != plainStyle)
        font = previewFont (text);
    // A row 26 high allows a font up to 20 points, while a row 13 high cuts a larger one to 10.
    const float maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken off even without an icon or tick, so the texts of all rows line up. A
    // row 22 high leaves r 20 high and a column 25 wide, or 19 by 14 after the inset. An icon
    // takes the place of a tick.
    auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4)).reduced (3).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = r.removeFromRight ((int) a);
        const float x = (float) strip.getX();
        const float cy = (float) r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, cy - a * 0.5f, x, cy + a * 0.5f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    // The text stays on one line and may be squeezed to 70 per cent of its width before it is cut
    // short.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.7f);
}

juce::Font KvComboBoxLookAndFeel::getPopupMenuFont()
{
    return juce::Font (textHeight);
}

void KvComboBoxLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const float w = (float) width, h = (float) height;
    // Here y1 is the base and y2 the tip. At height 20 the up arrow has its base at 12 and tip at
    // 6; the down arrow swaps them.
    const float y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h;
    const float y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;
    juce::Path p;
    p.addTriangle (w / 2.0f - 0.3f * h, y1, w / 2.0f + 0.3f * h, y1, w / 2.0f, y2);
    g.setColour (juce::Colour (0, 255, 255));
    g.fillPath (p);
}

void KvComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                       int standardHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardHeight > 0 ? standardHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardHeight > 0 && font.getHeight() > (float) standardHeight / 1.3f)
        font.setHeight ((float) standardHeight / 1.3f);

    // Without a standard height the 13-point font gives 16.9, rounded to 17. The width adds two
    // row heights to the text for the icon column and margins, so 34 in that case.
    idealHeight = standardHeight > 0 ? standardHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void KvComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                          int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // A disabled box shows only its background, without arrows.
    if (! box.isEnabled())
        return;

    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Both arrows are placed as fractions of the button area. In a 20 by 20 button at the origin,
    // the upper one has its tip at y 5 and base at 9, the lower one its base at 11 and tip at 15.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.24999999f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);
}

juce::Font KvComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (textHeight);
}

juce::Label* KvComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label.
    return new juce::Label (juce::String(), juce::String());
}

juce::Font KvComboBoxLookAndFeel::selectedTextFont (const juce::String& text) const
{
    if (lookStyle == plainStyle)
        return juce::Font (textHeight);
    return juce::Font (text, text, previewTextHeight);
}

void KvComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A box of 150 by 25 gets a label of 128 by 23 at (1, 1), which leaves 21 points free at the
    // right.
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    // Set again at each layout from the same function that KvComboBox::setSelectedId uses, so a
    // resize does not change the font of the selected text.
    label.setFont (selectedTextFont (box.getText()));
}
