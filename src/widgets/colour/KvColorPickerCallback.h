#pragma once

#include <cstdint>

namespace juce { class Button; }

/** Told each colour a picker's user chooses, as a colour word (bytes alpha, red, green, blue in memory order). */
class KvColorPickerCallback
{
public:
    virtual void colourPicked (juce::Button* picker, std::uint32_t colourWord) = 0;

protected:
    // Receivers are never deleted through this interface.
    ~KvColorPickerCallback() = default;
};
