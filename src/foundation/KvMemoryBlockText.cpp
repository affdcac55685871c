/*
 * Turns a byte block into text and back, six bits to a character after a decimal byte count and a
 * dot. encode packs up to three bytes into a group, first byte lowest, and writes its 6-bit values
 * from the low end; decode rebuilds the same groups through valueTable. decode checks count,
 * length and characters, and leaves the block empty on failure.
 */
#include "foundation/KvMemoryBlockText.h"

#include <array>
#include <cstdint>

// Pictures make texts of tens of megabytes: both directions work on whole groups of four
// characters (three bytes) instead of the framework's bit-by-bit copies, and a character
// is checked by one table lookup.
namespace KvMemoryBlockText
{
    namespace
    {
        // A character's index is its value, so the order is part of the stored format.
        constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

        /** The 6-bit value of every byte, or -1 for a byte outside the alphabet. */
        const std::array<std::int8_t, 256>& valueTable()
        {
            static const auto table = []
            {
                std::array<std::int8_t, 256> t;
                t.fill (-1);

                for (int i = 0; i < 64; ++i)
                    t[(std::uint8_t) alphabet[i]] = (std::int8_t) i;

                return t;
            }();

            return table;
        }
    }

    juce::String encode (const juce::MemoryBlock& block)
    {
        const auto size = block.getSize();
        const auto characterCount = (size * 8 + 5) / 6;
        const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

        juce::MemoryOutputStream text (characterCount + 24);
        text << juce::String ((juce::int64) size) << ".";

        // Rounded up to whole groups because the loop writes four characters even for one or two
        // last bytes; only characterCount of them are kept.
        std::vector<char> characters ((characterCount + 3) / 4 * 4 + 4);
        size_t out = 0;

        for (size_t i = 0; i < size; i += 3)
        {
            std::uint32_t group = bytes[i];

            if (i + 1 < size) group |= (std::uint32_t) bytes[i + 1] << 8;
            if (i + 2 < size) group |= (std::uint32_t) bytes[i + 2] << 16;

            // Bytes 1, 2, 3 make 0x030201, whose values 1, 8, 48, 0 give the text 3.AHv. in full.
            for (int k = 0; k < 4; ++k)
                characters[out++] = alphabet[(group >> (6 * k)) & 63];
        }

        text.write (characters.data(), characterCount);
        return text.toUTF8();
    }

    bool decode (const juce::String& text, juce::MemoryBlock& block)
    {
        block.reset();

        const auto dot = text.indexOfChar ('.');
        // Rejects a missing count or dot; allowing twelve digits at most also keeps the sum below
        // from overflowing.
        if (dot <= 0 || dot > 12)
            return false;

        std::int64_t count = 0;
        for (int i = 0; i < dot; ++i)
        {
            const auto c = text[i];
            if (c < '0' || c > '9')
                return false;
            count = count * 10 + (c - '0');
        }

        if (count > std::numeric_limits<int>::max())
            return false;

        // The digits before the dot are single bytes, so the dot's index is its byte offset.
        const auto* characters = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8()) + dot + 1;
        const auto characterCount = (std::int64_t) std::strlen (reinterpret_cast<const char*> (characters));

        // Checked before allocating, so a false count cannot reserve more than the text's length
        // supports. The text of an empty block, a zero and a dot, passes.
        if (characterCount != (count * 8 + 5) / 6)
            return false;

        const auto& values = valueTable();
        block.setSize ((size_t) count, false);
        auto* bytes = static_cast<std::uint8_t*> (block.getData());
        std::int64_t written = 0;

        for (std::int64_t i = 0; i < characterCount; i += 4)
        {
            std::uint32_t group = 0;

            for (int k = 0; k < 4 && i + k < characterCount; ++k)
            {
                const auto value = values[characters[i + k]];

                if (value < 0)
                {
                    block.reset();
                    return false;
                }

                group |= (std::uint32_t) value << (6 * k);
            }

            // The test on written ends a short last group, whose leftover bits are ignored.
            for (int k = 0; k < 3 && written < count; ++k)
                bytes[written++] = (std::uint8_t) (group >> (8 * k));
        }

        return true;
    }
}
