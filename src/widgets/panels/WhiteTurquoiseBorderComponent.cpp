/*
 * Draws two nested outlines, white outside and turquoise inside, through one static function that
 * both components call with their own thickness.
 */
#include "widgets/panels/WhiteTurquoiseBorderComponent.h"

void WhiteTurquoiseBorderComponent::paintFrame (juce::Graphics& g, juce::Rectangle<int> area, int thickness)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::white);
    g.drawRect (area, thickness);
    g.setColour (juce::Colour (78, 191, 208));
    // Shrinking by the thickness makes the lines touch: at 2, white fills pixels 0 and 1,
    // turquoise 2 and 3.
    g.drawRect (area.reduced (thickness), thickness);
}

void WhiteTurquoiseBorderComponent::paint (juce::Graphics& g)
{
    paintFrame (g, getLocalBounds(), 1);
}

void WhiteTurquoiseThickBorderComponent::paint (juce::Graphics& g)
{
    WhiteTurquoiseBorderComponent::paintFrame (g, getLocalBounds(), 2);
}
