#pragma once

#include "widgets/base/KvComponent.h"

#include <cstdint>

/**
    Fills itself with a colour word: four bytes that in memory order are alpha, red,
    green and blue, the byte order of the RGBA image buffers.
*/
class KvColorComponent : public KvComponent
{
public:
    KvColorComponent();

    /** Stores the word; callers repaint. */
    virtual void setColor (std::uint32_t colorWord);

    std::uint32_t getColor() const noexcept { return color; }

    /** The colour a word stands for. */
    static juce::Colour colourFromWord (std::uint32_t colorWord) noexcept;

    /** The word of four bytes alpha, red, green, blue in memory order. */
    static std::uint32_t wordFromBytes (juce::uint8 alpha, juce::uint8 red, juce::uint8 green, juce::uint8 blue) noexcept;

    /** The word of a colour, from its four bytes. */
    static std::uint32_t wordFromColour (juce::Colour colour) noexcept;

    void paint (juce::Graphics& g) override;

private:
    std::uint32_t color = 0xffffffffu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvColorComponent)
};
