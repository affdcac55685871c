#pragma once

#include <juce_core/juce_core.h>

/** What the read-me and the craft instructions share in writing their lines. */
namespace VeltraExportText
{
    /** A name as it may stand in a line of text: no control characters. */
    juce::String plainName (const juce::String& name);

    /** A length in inches whatever the document's unit: two decimals and " in". */
    juce::String inches (double millimetres);

    /** The text as it grows: every line ends in a line feed, made CR LF when stored. */
    struct Lines
    {
        juce::String text;

        void line (const juce::String& s = {})     { text << s << "\n"; }

        void step (int& number, const juce::String& s)
        {
            line ("  " + juce::String (number++) + ". " + s);
        }
    };
}
