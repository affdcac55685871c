/*
 * Reads "key = value" lines into a table of strings and converts a value only when a getter asks
 * for it.
 */
#include "VeltraRecipe.h"

juce::Result VeltraRecipe::parse (const juce::String& text, const juce::StringArray& allowedKeys)
{
    for (auto line : juce::StringArray::fromLines (text))
    {
        // The comment is cut first, so a "#" before a colour empties its value: "light = #d9c7a4"
        // is read as "light =".
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        if (! line.containsChar ('='))
            return juce::Result::fail ("\"" + line + "\" is not a setting");

        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        if (! allowedKeys.contains (key))
            return juce::Result::fail ("unknown setting \"" + key + "\"");

        // A repeated key keeps its last value, and settings read before a failing line stay in the
        // table.
        values.set (key, line.fromFirstOccurrenceOf ("=", false, false).trim());
    }

    return juce::Result::ok();
}

float VeltraRecipe::getFloat (const juce::String& key, float fallback) const
{
    return values.containsKey (key) ? values[key].getFloatValue() : fallback;
}

int VeltraRecipe::getInt (const juce::String& key, int fallback) const
{
    return values.containsKey (key) ? values[key].getIntValue() : fallback;
}

juce::Colour VeltraRecipe::getColour (const juce::String& key, juce::Colour fallback) const
{
    // The alpha byte is forced to ff, so "d9c7a4" becomes the opaque 0xffd9c7a4.
    return values.containsKey (key) ? juce::Colour (0xff000000u | (juce::uint32) values[key].getHexValue32()) : fallback;
}

juce::String VeltraRecipe::getText (const juce::String& key, const juce::String& fallback) const
{
    return values.containsKey (key) ? values[key] : fallback;
}
