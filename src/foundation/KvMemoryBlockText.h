#pragma once

#include <juce_core/juce_core.h>

/** The framework's text form of a byte block: the byte count in decimal, a full stop,
    then one character of ".A-Za-z0-9+" for every 6 bits, least significant bit first. */
namespace KvMemoryBlockText
{
    juce::String encode (const juce::MemoryBlock& block);

    /** Decodes text from a file. False (and an empty block) when the count is not a plain
        decimal number, the character count does not match it or a character is foreign:
        the framework's own reader would trust the count and allocate it blindly. */
    bool decode (const juce::String& text, juce::MemoryBlock& block);
}
