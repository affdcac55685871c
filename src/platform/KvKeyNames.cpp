/*
 * Builds the labels for shortcuts and mouse actions, keeping the modifiers in the order given.
 */
#include "platform/KvKeyNames.h"

namespace KvKeyNames
{
juce::String shortcut (std::initializer_list<const char*> modifiers, const juce::String& key)
{
    juce::String text;

    for (auto* modifier : modifiers)
        text << modifier << "+";

    return text + key;
}

juce::String held (const char* modifier, const juce::String& action)
{
    return juce::String (modifier) + "-" + action;
}
}
