#pragma once

#include <juce_graphics/juce_graphics.h>

/** A path's binary stream in the framework's memory-block text form ("<byte count>.<6-bit chars>"),
    as paths are kept inside property sets. */
juce::String pathToText (const juce::Path& path);

/** Decodes text written by pathToText. Path texts come from files, so anything that does not decode
    completely (a bad character, a wrong length, an element cut short, a coordinate that is not
    finite, no end marker) gives an empty path rather than part of one. */
juce::Path pathFromText (const juce::String& text);

/** Decodes the framework's binary path stream with the same strictness as pathFromText; false
    (and the path left empty) for anything that does not decode completely. */
bool pathFromBytes (const juce::MemoryBlock& bytes, juce::Path& path);
