/*
 * Draws a one-row panel with a prompt and two buttons, and passes their clicks to functions the
 * owner sets. The constructor adds the children first and sets the size last, because that size
 * change calls resized, which places them.
 */
#include "app/VeltraEmptyWindowNote.h"

VeltraEmptyWindowNote::VeltraEmptyWindowNote()
{
    setName ("veltraEmptyWindowNote");
    setComponentID ("veltraEmptyWindowNote");

    line.setFont (juce::Font (17.0f));
    line.setColour (juce::Label::textColourId, juce::Colours::white);
    line.setJustificationType (juce::Justification::centredLeft);
    line.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (line);

    // The function is tested at each click, so the owner may set it after construction or leave it
    // empty.
    openProjectButton.onClick = [this] { if (onOpenProject != nullptr) onOpenProject(); };
    newProjectButton.onClick = [this] { if (onNewProject != nullptr) onNewProject(); };
    addAndMakeVisible (openProjectButton);
    addAndMakeVisible (newProjectButton);

    setSize (width, height);
}

void VeltraEmptyWindowNote::paint (juce::Graphics& g)
{
    // The wizard's ground and its light rule along the top edge.
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (52, 52, 52));
    g.fillRoundedRectangle (bounds, 4.5f);
    g.setColour (juce::Colour::greyLevel (0.83f));
    // Centred on 1.5, the 3 pixel line covers rows 0 to 3; it starts 4.5 in to clear the rounded
    // corners.
    g.drawLine (4.5f, 1.5f, bounds.getWidth() - 4.5f, 1.5f, 3.0f);
    g.setColour (juce::Colour (30, 30, 30));
    // Half a pixel inwards keeps the whole 1 pixel outline inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.5f, 1.0f);
}

void VeltraEmptyWindowNote::resized()
{
    // One row: the line on the left, the two actions on the right.
    constexpr int buttonWidth = 110, buttonHeight = 25, gap = 14, margin = 18;
    const int top = (getHeight() - buttonHeight) / 2 + 1;
    // Laid out from the right edge: at width 580 this button starts at 452, the other at 328, and
    // the text keeps 296.
    newProjectButton.setBounds (getWidth() - margin - buttonWidth, top, buttonWidth, buttonHeight);
    openProjectButton.setBounds (newProjectButton.getX() - gap - buttonWidth, top, buttonWidth, buttonHeight);
    line.setBounds (margin, 3, openProjectButton.getX() - gap - margin, getHeight() - 3);
}
