#include "widgets/base/KvColorComponent.h"

#include <cstring>

KvColorComponent::KvColorComponent() : KvComponent (juce::String())
{
}

void KvColorComponent::setColor (std::uint32_t colorWord)
{
    color = colorWord;
}

juce::Colour KvColorComponent::colourFromWord (std::uint32_t colorWord) noexcept
{
    juce::uint8 bytes[4];
    std::memcpy (bytes, &colorWord, sizeof (bytes));
    return juce::Colour::fromFloatRGBA ((float) bytes[1] / 255.0f, (float) bytes[2] / 255.0f,
                                        (float) bytes[3] / 255.0f, (float) bytes[0] / 255.0f);
}

std::uint32_t KvColorComponent::wordFromBytes (juce::uint8 alpha, juce::uint8 red, juce::uint8 green, juce::uint8 blue) noexcept
{
    const juce::uint8 bytes[4] { alpha, red, green, blue };
    std::uint32_t word = 0;
    std::memcpy (&word, bytes, sizeof (word));
    return word;
}

std::uint32_t KvColorComponent::wordFromColour (juce::Colour colour) noexcept
{
    // The bytes themselves: going through floats times 255 can land a hair under a whole
    // number and lose one step of a channel on every round trip.
    return wordFromBytes (colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue());
}

void KvColorComponent::paint (juce::Graphics& g)
{
    g.setColour (colourFromWord (color));
    g.fillRect (getLocalBounds());
}
