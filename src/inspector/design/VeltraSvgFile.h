#pragma once

#include <juce_core/juce_core.h>

/** Reading an SVG file the user chose as artwork, bounded before the artwork gate sees it. */
namespace VeltraSvgFile
{
    /** The largest file taken, in bytes. */
    constexpr juce::int64 maxBytes = 2097152;

    constexpr const char* tooLargeMessage = "Choose an SVG smaller than 2 MB.";
    constexpr const char* unreadableMessage = "This SVG file could not be read.";
    constexpr const char* notTextMessage = "This SVG is not UTF-8 text, so it cannot be imported.";

    struct Text
    {
        juce::String text;
        juce::String error;     // empty when text holds the file
    };

    /**
        The file's text. Only a regular file is read (anything else reads as no bytes), at
        most one byte past the limit, so a larger file is refused without being read whole.
    */
    Text read (const juce::File& file);

    /** The text of the bytes: at most maxBytes, valid UTF-8, a leading byte-order mark dropped. */
    Text fromBytes (const void* data, size_t size);
}
