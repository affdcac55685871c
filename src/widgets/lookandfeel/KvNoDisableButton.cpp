/*
 * Draws a label's text at full alpha whether or not the label is enabled, and leaves the text to
 * the editor while the label is being edited.
 */
#include "widgets/lookandfeel/KvNoDisableButton.h"

void KvNoDisableButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    auto colour = label.findColour (juce::Label::textColourId).withAlpha (1.0f);

    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (colour);
        g.setFont (font);

        const auto border = label.getBorderSize();
        const int h = border.getLeft(), v = border.getTop();
        // Allows as many lines as fit, but at least one: a height of 40 with a font of 15 gives 2,
        // while 10 with 15 gives 0, raised to 1.
        const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
        g.drawFittedText (label.getText(), h, v, label.getWidth() - 2 * h, label.getHeight() - 2 * v,
                          label.getJustificationType(), lines, label.getMinimumHorizontalScale());

        colour = label.findColour (juce::Label::outlineColourId).withAlpha (1.0f);
    }
    else if (label.isEnabled())
    {
        colour = label.findColour (juce::Label::outlineColourId);
    }

    g.setColour (colour);
    g.drawRect (label.getLocalBounds());
}
