/*
 * Converts design values to property-set text and back, independently of the user's locale. The
 * number readers build on one another: parseNumber feeds readNumber, which serves readFloat and
 * readClamped, and readAtLeast goes through readFloat. An unusable number does not stop a load; a
 * default or limit replaces it and the key is passed to KvClampedValues::note. Counts and colours
 * are corrected without a note.
 */
#include "design/VeltraDesignKeys.h"

#include "foundation/KvClampedValues.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace VeltraDesignKeys
{
    // The classic locale guarantees a decimal point and no digit grouping. With 3 significant
    // digits, 1234.5 becomes 1.23e+03, which parseNumber accepts.
    juce::String numberText (double value, int significantDigits)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream.precision (significantDigits);
        stream << value;
        return stream.str();
    }

    bool parseNumber (const juce::String& text, double& result)
    {
        auto trimmed = text.trim().toStdString();

        if (trimmed.empty())
            return false;

        // Only plain decimal numbers: strtod would also take hexadecimal floats and the
        // words inf and nan, none of which our writer produces.
        for (auto c : trimmed)
            if (! (juce::CharacterFunctions::isDigit (c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
                return false;

        std::istringstream stream (trimmed);
        stream.imbue (std::locale::classic());
        double value = 0.0;
        stream >> value;

        // The whole text must be consumed: "1-2" passes the character check but stops after 1. On
        // failure result is left untouched.
        if (stream.fail() || ! stream.eof() || ! std::isfinite (value))
            return false;

        result = value;
        return true;
    }

    double readNumber (const KvPropertySet& set, const juce::String& key, double defaultValue)
    {
        if (! set.containsKey (key))
            return defaultValue;

        const auto text = set.getValue (key);
        double value = 0.0;

        if (parseNumber (text, value))
            return value;

        // A missing or empty value counts as not set and is not noted.
        if (text.isNotEmpty())
            KvClampedValues::note (key);

        return defaultValue;
    }

    float readFloat (const KvPropertySet& set, const juce::String& key, float defaultValue)
    {
        auto value = readNumber (set, key, defaultValue);

        // Tested before the cast, because converting a double beyond the float range, such as
        // 1e39, is undefined.
        if (std::abs (value) <= (double) std::numeric_limits<float>::max())
            return (float) value;

        KvClampedValues::note (key);
        return defaultValue;
    }

    double readClamped (const KvPropertySet& set, const juce::String& key,
                        double defaultValue, double low, double high)
    {
        const auto value = readNumber (set, key, defaultValue);

        // The default passes through the same limits, so it should lie between low and high.
        if (value < low || value > high)
            KvClampedValues::note (key);

        return juce::jlimit (low, high, value);
    }

    float readAtLeast (const KvPropertySet& set, const juce::String& key, float defaultValue, float low)
    {
        const auto value = readFloat (set, key, defaultValue);

        if (value < low)
        {
            KvClampedValues::note (key);
            return low;
        }

        return value;
    }

    int readCount (const KvPropertySet& set, const juce::String& key)
    {
        // A missing count is 0, and a stored -3 also becomes 0.
        return juce::jlimit (0, maxListEntries, set.getIntValue (key, 0));
    }

    juce::String colourText (juce::Colour colour)
    {
        // Leading zeros are not written, so a fully transparent black becomes "0".
        return juce::String::toHexString ((juce::int64) colour.getARGB());
    }

    juce::Colour readColour (const KvPropertySet& set, const juce::String& key, juce::Colour defaultValue)
    {
        if (! set.containsKey (key))
            return defaultValue;

        auto text = set.getValue (key).trim();

        // Eight digits are the full 32 bits. Shorter text is read as a plain number, so "ff0000"
        // has alpha 0.
        if (text.isEmpty() || text.length() > 8 || ! text.containsOnly ("0123456789abcdefABCDEF"))
            return defaultValue;

        // Read as 64 bits because opaque colours exceed the signed 32-bit range.
        return juce::Colour ((juce::uint32) text.getHexValue64());
    }

    juce::String listKey (const char* prefix, int index, const char* ending)
    {
        // For example, "item", 3 and "Name" give "item3Name".
        return juce::String (prefix) + juce::String (index) + ending;
    }
}
