#include "foundation/KvTextDecoding.h"

#include <cstring>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
    /** The length of the well-formed sequence starting at p, or 0 when it is malformed.
        Follows the table of well-formed byte sequences of the Unicode standard. */
    size_t validSequenceLength (const std::uint8_t* p, const std::uint8_t* end) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        std::uint8_t low = 0x80, high = 0xbf;   // the range of the second byte

        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }     // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }     // up to U+10FFFF
        else                                    return 0;

        if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }

    /** How far the malformed bytes at p reach: the lead byte and the continuation bytes
        that still fitted it, so one cut-off character gives one replacement. */
    size_t malformedLength (const std::uint8_t* p, const std::uint8_t* end) noexcept
    {
        size_t length = 1;
        const auto lead = p[0];
        const size_t expected = lead >= 0xf5 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 1;

        while (length < expected && p + length < end && (p[length] & 0xc0) == 0x80)
        {
            // The second byte of E0, ED, F0 and F4 has a narrower range; outside it the
            // lead alone is the malformed part.
            if (length == 1 && (lead == 0xe0 || lead == 0xed || lead == 0xf0 || lead == 0xf4))
            {
                const auto second = p[1];
                const bool fits = (lead == 0xe0 && second >= 0xa0) || (lead == 0xed && second <= 0x9f)
                               || (lead == 0xf0 && second >= 0x90) || (lead == 0xf4 && second <= 0x8f);
                if (! fits)
                    break;
            }

            ++length;
        }

        return length;
    }
}

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* p = static_cast<const std::uint8_t*> (data);
    const auto* end = p + numBytes;

    while (p < end)
    {
        // Runs of plain ASCII are the common case.
        if (*p < 0x80)
        {
            ++p;
            continue;
        }

        const auto length = validSequenceLength (p, end);
        if (length == 0)
            return false;
        p += length;
    }

    return true;
}

bool isValidUtf8 (const juce::String& text) noexcept
{
    // The framework's byte count walks the text as characters, so on malformed bytes it
    // measures the wrong length; the bytes end at the terminating 0.
    const auto* raw = text.toRawUTF8();
    return isValidUtf8 (raw, std::strlen (raw));
}

juce::String stringFromUntrustedUtf8 (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes == nullptr || numBytes == 0)
        return {};

    // The framework measures strings in int; a cut-off character at the limit is
    // replaced like any other.
    numBytes = std::min<size_t> (numBytes, (size_t) std::numeric_limits<int>::max() - 16);

    // The framework's strings end at the first 0 byte.
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (bytes[i] == 0)
        {
            numBytes = i;
            break;
        }
    }

    if (isValidUtf8 (bytes, numBytes))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) numBytes);

    static constexpr char replacement[] = "\xef\xbf\xbd";
    std::string repaired;
    repaired.reserve (numBytes + 16);

    const auto* p = bytes;
    const auto* end = bytes + numBytes;

    // Replacements make the text longer; it still has to fit the framework's int sizes.
    const size_t maxRepairedBytes = (size_t) std::numeric_limits<int>::max() - 16;

    while (p < end && repaired.size() < maxRepairedBytes)
    {
        if (const auto length = validSequenceLength (p, end))
        {
            repaired.append (reinterpret_cast<const char*> (p), length);
            p += length;
        }
        else
        {
            repaired.append (replacement, 3);
            p += malformedLength (p, end);
        }
    }

    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}
