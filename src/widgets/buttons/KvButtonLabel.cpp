/*
 * Builds a button's caption as a child label whose bounds are written relative to the button.
 */
#include "widgets/buttons/KvButtonLabel.h"

#include "widgets/base/KvRelativeBounds.h"

juce::Label* kvAddButtonLabel (juce::Button& button, const juce::String& name, const juce::String& text)
{
    // No separator is added: a button named "save" gets a label named "savelabel".
    auto* label = new juce::Label (name + "label", text);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    button.addAndMakeVisible (label);
    kvSetRelativeBounds (*label, "0, 0, left + parent.width, top + parent.height");
    return label;
}
