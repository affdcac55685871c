#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Adds the centred 12-point caption of a drawn button, named name + "label", covering
    the button and letting clicks through to it. The button deletes it. */
juce::Label* kvAddButtonLabel (juce::Button& button, const juce::String& name, const juce::String& text);
