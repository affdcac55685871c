#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/**
    The names of the modifier keys as this desktop shows them, for every text that tells
    the user a shortcut. The framework's command modifier is the Ctrl key here, and the
    key that pans while dragging is Alt.
*/
namespace KvKeyNames
{
    constexpr const char* command = "Ctrl";
    constexpr const char* alternate = "Alt";
    constexpr const char* shift = "Shift";

    /** A key with its modifiers, joined by "+": shortcut ({ command, shift }, "Z") is "Ctrl+Shift+Z". */
    juce::String shortcut (std::initializer_list<const char*> modifiers, const juce::String& key);

    /** A mouse action done with a modifier held: held (alternate, "drag") is "Alt-drag". */
    juce::String held (const char* modifier, const juce::String& action);
}
