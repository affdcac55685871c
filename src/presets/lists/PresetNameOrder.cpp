/*
 * Orders preset names with numbers taken by value, and turns favourites into stored text and back.
 * compare walks two lowercased names in step and hands digit runs to readNumber; sort relies on
 * it. parse and join undo each other and take no part in the ordering.
 */
#include "presets/lists/PresetNameOrder.h"

#include <algorithm>
#include <limits>

namespace
{
    bool isDigit (char c) noexcept   { return c >= '0' && c <= '9'; }

    // A run of digits as a number; runs too long for 64 bits saturate, which keeps the
    // order total without overflow.
    juce::uint64 readNumber (const char*& p) noexcept
    {
        juce::uint64 value = 0;

        for (; isDigit (*p); ++p)
        {
            const auto digit = (juce::uint64) (*p - '0');
            // The test comes before the multiplication, which could wrap. A saturated value stays
            // at the maximum, so two runs that both saturate count as equal.
            value = value > (std::numeric_limits<juce::uint64>::max() - digit) / 10 ? std::numeric_limits<juce::uint64>::max()
                                                                                    : value * 10 + digit;
        }

        return value;
    }
}

namespace PresetNameOrder
{
    int compare (const juce::String& first, const juce::String& second)
    {
        const auto a = first.toLowerCase().toStdString();
        const auto b = second.toLowerCase().toStdString();
        const char* p = a.c_str();
        const char* q = b.c_str();

        while (*p != 0 && *q != 0)
        {
            if (isDigit (*p) && isDigit (*q))
            {
                const auto x = readNumber (p);
                const auto y = readNumber (q);

                if (x != y)
                    return x < y ? -1 : 1;

                // readNumber has already moved both pointers past the digits, so "a01b" and "a1b"
                // go on at "b" and compare equal.
                continue;
            }

            if (isDigit (*p)) return -1;
            if (isDigit (*q)) return 1;

            // UTF-8 bytes outside ASCII are negative as signed char, so they sort before ASCII
            // letters.
            const auto sp = (signed char) *p;
            const auto sq = (signed char) *q;

            if (sp != sq)
                return sp < sq ? -1 : 1;

            ++p;
            ++q;
        }

        if (*p == 0 && *q == 0)
            return 0;

        return *p == 0 ? -1 : 1;
    }

    void sort (juce::Array<juce::File>& files)
    {
        // A stable sort keeps names that compare equal, such as "a1.x" and "A01.x", in their
        // incoming order.
        std::stable_sort (files.begin(), files.end(), [] (const juce::File& x, const juce::File& y)
        {
            return compare (x.getFileName(), y.getFileName()) < 0;
        });
    }
}

namespace PresetFavourites
{
    juce::StringArray parse (const juce::String& stored)
    {
        juce::StringArray names;
        auto rest = stored.trim();

        while (rest.containsChar (';'))
        {
            const auto entry = rest.upToFirstOccurrenceOf (";", false, false);
            // rest now begins with the separator; the loop below drops it and any repeats, so
            // "a;;b;c" gives a and b.
            rest = rest.substring (entry.length());

            while (rest.startsWithChar (';'))
                rest = rest.substring (1);

            // Each name trimmed, as the first always was by the trim of the whole
            // text, so that what is written reads back the same.
            if (const auto name = entry.trim(); name.isNotEmpty())
                names.add (name);
        }

        return names;
    }

    juce::String join (const juce::StringArray& names)
    {
        juce::String text;

        // The last name needs its ";" too, because parse only takes names that one follows.
        for (const auto& name : names)
            text << name << ";";

        return text;
    }
}
