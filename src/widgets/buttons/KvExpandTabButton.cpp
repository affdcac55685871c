/*
 * Draws a tab with a rounded top and a chevron entirely from paths, with no images. The mouse
 * state affects only the fill, the enabled state only the chevron's grey, and pointsUp only its
 * direction.
 */
#include "widgets/buttons/KvExpandTabButton.h"

KvExpandTabButton::KvExpandTabButton (const juce::String& name) : juce::Button (name)
{
}

juce::Colour KvExpandTabButton::fillColour (bool mouseOver, bool buttonDown)
{
    const float amount = buttonDown ? 0.15f : (mouseOver ? 0.07f : 0.0f);
    const juce::Colour base (0xffe8e8e8);
    // Dividing by 1 + amount darkens each channel: 232 becomes 217 under the mouse (232 / 1.07)
    // and 202 while pressed (232 / 1.15).
    auto channel = [amount] (juce::uint8 c) { return (juce::uint8) juce::roundToInt ((float) c / (1.0f + amount)); };
    return juce::Colour (channel (base.getRed()), channel (base.getGreen()), channel (base.getBlue()));
}

void KvExpandTabButton::paintButton (juce::Graphics& g, bool mouseOver, bool buttonDown)
{
    // The tab's lower corners lie below its edge, so only the top ones show rounded.
    const auto bounds = getLocalBounds().toFloat().withHeight ((float) getHeight() + 6.0f);
    juce::Path tab;
    tab.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f,
                             true, true, false, false);
    g.setColour (fillColour (mouseOver, buttonDown));
    g.fillPath (tab);

    const float cx = (float) getWidth() * 0.5f;
    const float cy = (float) getHeight() * 0.5f + 1.0f;
    // Screen y grows downwards, so a negative d puts the middle point 3 above cy and the ends 3
    // below it, which points the chevron up.
    const float d = pointsUp ? -3.0f : 3.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 6.0f, cy - d);
    chevron.lineTo (cx, cy + d);
    chevron.lineTo (cx + 6.0f, cy - d);

    g.setColour (juce::Colour (isEnabled() ? 0xff4a4a4a : 0xffa0a0a0));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
