/*
 * Measures the text afresh at each call, from the label's current font, text and border.
 */
#include "widgets/base/KvLabel.h"

KvLabel::KvLabel (const juce::String& name, const juce::String& text)
{
    setName (name);
    setText (text, juce::dontSendNotification);
}

int KvLabel::getTextWidth() const
{
    // The cast drops the fraction: 41.7 with a left border of 5 gives 46.
    return (int) getFont().getStringWidthFloat (getText()) + getBorderSize().getLeft();
}
