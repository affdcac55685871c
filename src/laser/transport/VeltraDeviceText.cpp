/*
 * Turns what a device sends into text and values the rest of the program can hold. Bytes are
 * decoded by a strict UTF-8 check, with a replacement character standing in for damage, so
 * decoding yields text for damaged input too. JSON is treated the other way: bad encoding,
 * excessive nesting, a syntax error or a non-finite number refuses the whole reply. Labels are
 * reduced to an allowed character set and a maximum length.
 */
#include "VeltraDeviceText.h"

#include "foundation/KvTextDecoding.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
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
            // A zero byte counts as malformed because it would end the string early.
            return b0 == 0 ? 0 : 1;
        }
        int length = 0;
        juce::juce_wchar minimum = 0;
        // Lead bytes C0 and C1 could only start overlong forms, and those above F4 only values
        // past U+10FFFF. For E2 82 AC, value starts at 2, becomes 130 and ends at 8364 (U+20AC),
        // which is above the minimum of 0x800.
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

    /** The parsed value as the framework's variant; nesting was already bounded by
        maxJsonDepth. Clears finite when a number was too large for a double. */
    juce::var toVar (const nlohmann::json& value, bool& finite)
    {
        using Type = nlohmann::json::value_t;

        switch (value.type())
        {
            case Type::boolean:          return value.get<bool>();
            case Type::number_float:
            {
                const auto number = value.get<double>();
                // The flag is only ever lowered, so one bad number at any depth marks the whole
                // document.
                finite = finite && std::isfinite (number);
                return number;
            }

            case Type::string:           return juce::String::fromUTF8 (value.get_ref<const std::string&>().c_str());

            case Type::number_integer:
            {
                const auto number = value.get<std::int64_t>();

                // The smallest fitting type is chosen: 5 becomes an int, while 3000000000 exceeds
                // 2147483647 and becomes an int64. The parser reports non-negative integers as
                // unsigned, so the case below applies the same rule to them.
                if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                    return (int) number;

                return (juce::int64) number;
            }

            case Type::number_unsigned:
            {
                const auto number = value.get<std::uint64_t>();

                if (number <= (std::uint64_t) std::numeric_limits<int>::max())
                    return (int) number;

                if (number <= (std::uint64_t) std::numeric_limits<juce::int64>::max())
                    return (juce::int64) number;

                // Above the int64 range only a double is left, which keeps the size but may lose
                // the last digits.
                return (double) number;
            }

            case Type::array:
            {
                juce::Array<juce::var> items;

                for (const auto& item : value)
                    items.add (toVar (item, finite));

                return items;
            }

            case Type::object:
            {
                // The counted pointer owns the object while it is filled, so an exception from a
                // nested value frees it; the returned var then holds its own reference.
                auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

                for (const auto& [name, item] : value.items())
                    if (! name.empty())   // the framework's names cannot be empty
                        object->setProperty (juce::Identifier (juce::String::fromUTF8 (name.c_str())), toVar (item, finite));

                return juce::var (object.get());
            }

            case Type::null:
            case Type::binary:
            case Type::discarded:
            default:                     return {};
        }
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
    // Returning here also means that data is not touched when there are no bytes.
    if (size == 0)
        return {};
    auto* bytes = reinterpret_cast<const unsigned char*> (data);
    // Sound input is converted in one go. The size test comes first because the framework's
    // functions take the length as an int.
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
            // Moving on by a single byte finds the next sound character again: 41 FF 42 gives A,
            // one replacement, B. A cut-off E2 82 at the end gives two replacements, which is why
            // Port::appendDecoded holds such a tail back.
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
    // Cleared first and assigned only at the very end, so a refused reply leaves an empty value
    // and never half a document.
    result = juce::var();

    if (! isValidUtf8 (text))
        return false;

    // Nesting is counted as the parser meets it; a value past the limit is dropped at once
    // and the whole reply refused.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limitDepth = [&tooDeep] (int depth, nlohmann::json::parse_event_t event, nlohmann::json&)
    {
        // The outermost container is reported at depth 0, so maxJsonDepth levels pass and the next
        // one is refused. Stopping here also bounds the recursion in toVar.
        if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start)
             && depth >= maxJsonDepth)
            tooDeep = true;

        return ! tooDeep;
    };

    const auto* bytes = text.toRawUTF8();

    try
    {
        // The last argument makes a syntax error come back as a discarded value instead of an
        // exception.
        const auto parsed = nlohmann::json::parse (bytes, bytes + std::strlen (bytes), limitDepth, false);

        // tooDeep needs its own test: the parser merely leaves out what the callback rejects, so
        // the rest could look like a valid document.
        if (tooDeep || parsed.is_discarded())
            return false;

        // No device means infinity: a number past the range of a double is damage.
        bool finite = true;
        auto converted = toVar (parsed, finite);

        if (! finite)
            return false;

        result = std::move (converted);
        return true;
    }
    catch (const nlohmann::json::exception&)
    {
        return false;
    }
}

juce::String label (const juce::String& text)
{
    // Filtering comes before cutting, so the limit counts only characters that are kept. Text
    // without an allowed character gives an empty label.
    return text.retainCharacters (allowedLabelCharacters).substring (0, maxLabelLength);
}
}
