/*
 * Draws two nested outlines that do not overlap: the black one is inset by a pixel on every side.
 */
#include "widgets/base/KvBorderComponent.h"

KvBorderComponent::KvBorderComponent (juce::Colour colour)
    : KvComponent (juce::String()), borderColour (colour)
{
}

void KvBorderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    g.setColour (borderColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}
