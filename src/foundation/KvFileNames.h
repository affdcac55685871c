#pragma once

#include <juce_core/juce_core.h>

/** The one rule for names the application gives to files it writes from users' text. */
namespace KvFileNames
{
    /** The longest file name Linux file systems take, in bytes. */
    constexpr int maxFileNameBytes = 255;

    /** True for the C0 and C1 control characters and DEL. */
    bool isControlCharacter (juce::juce_wchar c);

    /** A name made legal for a file: the framework's rule, then no control characters and no
        surrounding spaces; the fallback for what ends up empty, "." or "..". */
    juce::String legalName (const juce::String& name, const juce::String& fallback);

    /** True when a name from outside (a pack, a folder) is one path element that stays
        where it is put: not empty, not "." or "..", no separator or drive-like colon, and
        no leading "~", which the framework's child-file lookup takes for a home folder. */
    bool isSafePathElement (const juce::String& element);

    /** stem + suffix cut to at most maxBytes of UTF-8 on a character boundary, the suffix kept. */
    juce::String cappedFileName (const juce::String& stem, const juce::String& suffix, int maxBytes = maxFileNameBytes);
}
