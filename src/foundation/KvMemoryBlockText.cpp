#include "foundation/KvMemoryBlockText.h"

namespace KvMemoryBlockText
{
    juce::String encode (const juce::MemoryBlock& block)
    {
        return block.toBase64Encoding();
    }

    bool decode (const juce::String& text, juce::MemoryBlock& block)
    {
        block.reset();

        const auto dot = text.indexOfChar ('.');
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

        static const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
        const auto characters = text.substring (dot + 1);
        if ((std::int64_t) characters.length() != (count * 8 + 5) / 6)
            return false;

        if (! characters.containsOnly (alphabet))
            return false;

        if (! block.fromBase64Encoding (text) || (std::int64_t) block.getSize() != count)
        {
            block.reset();
            return false;
        }

        return true;
    }
}
