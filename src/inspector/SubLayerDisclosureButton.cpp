/*
 * Paints a small triangle in the middle of the button, pointing down while the toggle state is on
 * and right while it is off, in a darker shade on hover or press.
 */
#include "inspector/SubLayerDisclosureButton.h"

SubLayerDisclosureButton::SubLayerDisclosureButton (const juce::String& name)
    : juce::Button (name)
{
}

juce::Colour SubLayerDisclosureButton::colourFor (bool highlightedOrDown)
{
    const juce::Colour base (81, 196, 212);

    if (! highlightedOrDown)
        return base;

    // Each channel is divided by 1.15 and rounded, so 81, 196, 212 becomes 70, 170, 184.
    auto darker = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (v / 1.15); };
    return juce::Colour (darker (base.getRed()), darker (base.getGreen()), darker (base.getBlue()));
}

void SubLayerDisclosureButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Point<float> c ((float) (getWidth() / 2), (float) (getHeight() / 2));
    juce::Path triangle;

    if (getToggleState())
        triangle.addTriangle (c + juce::Point<float> (-4, -2), c + juce::Point<float> (4, -2), c + juce::Point<float> (0, 3));
    else
        triangle.addTriangle (c + juce::Point<float> (-2, -4), c + juce::Point<float> (-2, 4), c + juce::Point<float> (3, 0));

    g.setColour (colourFor (highlighted || down));
    g.fillPath (triangle);
}
