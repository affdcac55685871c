/*
 * Prepares names and lengths for lines of plain text.
 */
#include "export/VeltraExportText.h"

#include "export/VeltraSvgNumbers.h"

namespace VeltraExportText
{
juce::String plainName (const juce::String& name)
{
    juce::String result;

    // Drops U+0000 to U+001F and U+007F to U+009F, tabs and line breaks included.
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x20 && (c < 0x7f || c > 0x9f))
            result += juce::String::charToString (c);

    return result;
}

juce::String inches (double millimetres)
{
    return VeltraSvgNumbers::fixed (millimetres / 25.4, 2) + " in";
}
}
