/*
 * Turns doubles into number texts with std::to_chars, which takes no notice of the locale. The
 * fixed form builds its digits from one rounded 64-bit integer, and hands over to general when the
 * decimals or the magnitude do not suit that.
 */
#include "export/VeltraSvgNumbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace VeltraSvgNumbers
{
juce::String general (double value, int significantDigits)
{
    // A cut file must stay parseable: a value gone bad prints as zero.
    if (! std::isfinite (value))
        value = 0.0;

    std::array<char, 64> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general,
                                       std::max (1, significantDigits));
    return juce::String (buffer.data(), (size_t) (result.ptr - buffer.data()));
}

juce::String fixed (double value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0;

    // With 0 decimals the value gets 6 significant digits; a negative count goes on to general,
    // which raises it to 1.
    if (decimals < 1 || decimals > 6)
        return general (value, decimals == 0 ? 6 : decimals);

    const auto magnitude = std::abs (value);

    std::int64_t scale = 1;

    for (int i = 0; i < decimals; ++i)
        scale *= 10;

    // Past 2^63 the scaled value has no 64-bit integer: such lengths take the general form.
    if (magnitude >= 1e20 || magnitude * (double) scale + 0.5 >= 9.2e18)
        return general (value, decimals);

    // The half added before truncation rounds the magnitude: -0.25 with 1 decimal gives 3, so
    // whole 0, fraction 3 and the text "-0.3".
    const auto scaled = (std::uint64_t) (magnitude * (double) scale + 0.5);
    const auto whole = scaled / (std::uint64_t) scale;
    const auto fraction = scaled % (std::uint64_t) scale;

    std::array<char, 48> buffer {};
    auto* p = buffer.data();

    if (value < 0.0)
        *p++ = '-';

    p = std::to_chars (p, buffer.data() + buffer.size(), whole).ptr;
    *p++ = '.';

    std::array<char, 8> digits {};
    auto* end = std::to_chars (digits.data(), digits.data() + digits.size(), fraction).ptr;
    const auto length = (int) (end - digits.data());

    // The fraction is an integer and has lost its leading zeros: 1.05 with 3 decimals has fraction
    // 50, so one zero goes first for "1.050".
    for (int i = length; i < decimals; ++i)
        *p++ = '0';

    for (int i = 0; i < length; ++i)
        *p++ = digits[(size_t) i];

    return juce::String (buffer.data(), (size_t) (p - buffer.data()));
}
}
