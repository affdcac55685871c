#include "VeltraDeviceText.h"

#include "foundation/KvTextDecoding.h"

#include <cstring>
#include <limits>

namespace VeltraDeviceText
{
namespace
{
    constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    // Length of the well-formed sequence starting at p, or 0 when it is not one (overlong
    // forms, surrogates and values past U+10FFFF included).
    int wellFormedLength (const unsigned char* p, size_t remaining, juce::juce_wchar& value)
    {
        const auto b0 = p[0];
        if (b0 < 0x80)
        {
            value = b0;
            return b0 == 0 ? 0 : 1;
        }
        int length = 0;
        juce::juce_wchar minimum = 0;
        if (b0 >= 0xc2 && b0 <= 0xdf)      { length = 2; value = b0 & 0x1f; minimum = 0x80; }
        else if (b0 >= 0xe0 && b0 <= 0xef) { length = 3; value = b0 & 0x0f; minimum = 0x800; }
        else if (b0 >= 0xf0 && b0 <= 0xf4) { length = 4; value = b0 & 0x07; minimum = 0x10000; }
        else return 0;

        if (remaining < (size_t) length)
            return 0;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return 0;
            value = (value << 6) | (p[i] & 0x3f);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return 0;
        return length;
    }

    // The framework's own check lets overlong forms and surrogates through, so every
    // sequence is checked here.
    bool isWellFormed (const unsigned char* bytes, size_t size)
    {
        for (size_t i = 0; i < size;)
        {
            juce::juce_wchar value = 0;
            const int length = wellFormedLength (bytes + i, size - i, value);
            if (length == 0)
                return false;
            i += (size_t) length;
        }
        return true;
    }
}

juce::String fromDeviceBytes (const char* data, size_t size)
{
    if (size == 0)
        return {};
    auto* bytes = reinterpret_cast<const unsigned char*> (data);
    if (size <= (size_t) std::numeric_limits<int>::max() && isWellFormed (bytes, size)
        && juce::CharPointer_UTF8::isValidString (data, (int) size))
        return juce::String::fromUTF8 (data, (int) size);

    juce::String text;
    text.preallocateBytes (size + 16);
    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar value = 0;
        const int length = wellFormedLength (bytes + i, size - i, value);
        if (length == 0)
        {
            text << juce::String::charToString (replacementCharacter);
            ++i;
            continue;
        }
        text << juce::String::charToString (value);
        i += (size_t) length;
    }
    return text;
}

juce::String fromDeviceBytes (const std::string& bytes)
{
    return fromDeviceBytes (bytes.data(), bytes.size());
}

bool parseJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    // The framework's parser takes strings in either kind of quote; brackets inside them
    // do not nest.
    // The parser walks malformed UTF-8 as characters of its own and then miscounts digits.
    if (! isValidUtf8 (text))
        return false;

    int depth = 0, digits = 0, exponentDigits = -1;   // -1: not inside an exponent
    juce::juce_wchar quote = 0, previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); previous = *p, ++p)
    {
        const auto c = *p;
        // Outside strings JSON is plain ASCII; the parser takes some other characters for
        // the first digit of a number.
        if (quote == 0 && c >= 0x80)
            return false;

        const bool isDigit = c >= '0' && c <= '9';
        // The framework gathers a number's digits in a 64-bit integer without an overflow check.
        digits = (quote == 0 && isDigit) ? digits + 1 : 0;
        if (digits > maxJsonDigits)
            return false;

        // ... and its exponent in an int, also unchecked.
        if (quote == 0 && (c == 'e' || c == 'E') && ((previous >= '0' && previous <= '9') || previous == '.'))
            exponentDigits = 0;
        else if (quote == 0 && exponentDigits >= 0 && isDigit)
        {
            if (++exponentDigits > maxJsonExponentDigits)
                return false;
        }
        else if (! (exponentDigits == 0 && (c == '+' || c == '-')))
            exponentDigits = -1;

        if (quote != 0)
        {
            if (c == '\\')
            {
                ++p;
                if (p.isEmpty())
                    return false;
            }
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxJsonDepth)
                return false;
        }
        else if ((c == '}' || c == ']') && --depth < 0)
            return false;
    }

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;
    result = parsed;
    return true;
}

juce::String label (const juce::String& text)
{
    return text.retainCharacters (allowedLabelCharacters).substring (0, maxLabelLength);
}
}
