/*
 * Paints one flat colour; changing the field needs a repaint call.
 */
#include "widgets/panels/ColorComponent.h"

void ColorComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}
