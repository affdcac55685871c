#pragma once

#include "foundation/KvPropertySet.h"
#include <juce_graphics/juce_graphics.h>

/** The value forms shared by the design records' keys. Files are untrusted: every reader here
    falls back to the caller's default on a missing, malformed or non-finite value, so nothing
    that leaves these functions is NaN or infinite. A value replaced or clamped is counted
    for the read's one log line (KvClampedValues). */
namespace VeltraDesignKeys
{
    /** Longest list of openings or bridges read from one set; the rest of a larger list is ignored. */
    constexpr int maxListEntries = 4096;

    /** The number with the given count of significant digits in general notation ("%.15g"). */
    juce::String numberText (double value, int significantDigits);

    /** Parses a whole text as a finite decimal number; false for anything else. */
    bool parseNumber (const juce::String& text, double& result);

    /** A number key, or the default when it is absent, malformed or not finite. */
    double readNumber (const KvPropertySet& set, const juce::String& key, double defaultValue);

    /** As readNumber, for float fields: a value beyond the float range also gives the default. */
    float readFloat (const KvPropertySet& set, const juce::String& key, float defaultValue);

    /** As readNumber, then limited to low..high. */
    double readClamped (const KvPropertySet& set, const juce::String& key,
                        double defaultValue, double low, double high);

    /** As readFloat, then at least low (a size read as negative becomes low). */
    float readAtLeast (const KvPropertySet& set, const juce::String& key, float defaultValue, float low);

    /** A list count: negative counts read as 0 and at most maxListEntries are taken. */
    int readCount (const KvPropertySet& set, const juce::String& key);

    /** The colour's 32-bit ARGB value as lower-case hexadecimal without leading zeros. */
    juce::String colourText (juce::Colour colour);

    /** A colour written by colourText; the default for any text that is not 1 to 8 hex digits. */
    juce::Colour readColour (const KvPropertySet& set, const juce::String& key, juce::Colour defaultValue);

    /** Key of an entry of a numbered family: prefix, index in decimal, ending ("TextBridge0X1"). */
    juce::String listKey (const char* prefix, int index, const char* ending);
}
