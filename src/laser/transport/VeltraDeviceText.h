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

    /** The JSON nesting a device reply may have. */
    constexpr int maxJsonDepth = 32;

    /** Parses a device's JSON reply with a parser made for hostile text, refusing deeper
        nesting than maxJsonDepth and numbers past the range of a double. Integers too
        long for 64 bits become floating-point numbers. Returns false (and a void result) for anything that is not well-formed JSON. */
    bool parseJson (const juce::String& text, juce::var& result);

    /** Characters kept of names and firmware texts a device reports. */
    constexpr const char* allowedLabelCharacters
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-()/";
    constexpr int maxLabelLength = 120;

    /** A device-reported name or version reduced to the allowed characters and 120 of them. */
    juce::String label (const juce::String& text);
}
