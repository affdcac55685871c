/*
 * Turns users' text into file names: legalName cleans a whole name, cappedFileName cuts a stem so
 * that the suffix still fits, and isSafePathElement only judges a name and changes nothing. The
 * functions keep no state and can be called in any order.
 */
#include "foundation/KvFileNames.h"

namespace KvFileNames
{
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

juce::String legalName (const juce::String& name, const juce::String& fallback)
{
    const auto legal = juce::File::createLegalFileName (name);
    juce::String cleaned;

    for (auto p = legal.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControlCharacter (c))
            cleaned += juce::String::charToString (c);

    // Trimming comes after the control characters are gone, since removing one can bare a space at
    // either end.
    cleaned = cleaned.trim();
    return cleaned.isEmpty() || cleaned == "." || cleaned == ".." ? fallback : cleaned;
}

bool isSafePathElement (const juce::String& element)
{
    return element.isNotEmpty() && element != "." && element != ".."
        && ! element.startsWithChar ('~') && ! element.containsAnyOf ("/\\:");
}

juce::String cappedFileName (const juce::String& stem, const juce::String& suffix, int maxBytes)
{
    const auto room = maxBytes - (int) suffix.getNumBytesAsUTF8();

    if ((int) stem.getNumBytesAsUTF8() <= room)
        return stem + suffix;

    juce::String kept;
    int bytes = 0;

    for (auto p = stem.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto size = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);

        // With maxBytes 10 and ".png", room is 6: "aééé" takes 1 + 2 + 2 bytes and the third é
        // would make 7, so "aéé.png" comes out at 9 bytes.
        if (bytes + size > room)
            break;

        kept += juce::String::charToString (c);
        bytes += size;
    }

    return kept + suffix;
}
}
