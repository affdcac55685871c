#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

/** Turning bytes a device sent into text our parsers may read. */
namespace VeltraDeviceText
{
    /** Decodes UTF-8 from a device. Invalid sequences and NUL bytes become U+FFFD, so the
        result never carries bytes the framework's parsers would read past. */
    juce::String fromDeviceBytes (const char* data, size_t size);
    juce::String fromDeviceBytes (const std::string& bytes);

    /** The JSON nesting a device reply may have: the framework's parser recurses per level. */
    constexpr int maxJsonDepth = 32;

    /** The longest run of digits a number in a device reply may have. */
    constexpr int maxJsonDigits = 18;

    /** The longest exponent a number in a device reply may have: the framework gathers it
        in an int without an overflow check. */
    constexpr int maxJsonExponentDigits = 4;

    /** Parses a device's JSON reply, refusing deeper nesting than maxJsonDepth and longer
        numbers than maxJsonDigits or longer exponents than maxJsonExponentDigits unparsed.
        Returns false (and a void result) for anything that is not well-formed JSON. */
    bool parseJson (const juce::String& text, juce::var& result);

    /** Characters kept of names and firmware texts a device reports. */
    constexpr const char* allowedLabelCharacters
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-()/";
    constexpr int maxLabelLength = 120;

    /** A device-reported name or version reduced to the allowed characters and 120 of them. */
    juce::String label (const juce::String& text);
}
