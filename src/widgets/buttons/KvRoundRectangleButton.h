/*
 * Declares a button whose text, corner size and colours are set once, at construction, and read
 * again at each paint.
 */
#pragma once

#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** A rounded-rectangle button drawn with four colour words (outline and fill, normal and
    pressed) and an optional centred label. */
class KvRoundRectangleButton : public juce::Button,
                               public KvUpdateComponent
{
public:
    /* The four colour words share one type, so swapping two of them still compiles; the order is
       outline, pressed outline, fill, pressed fill. */
    KvRoundRectangleButton (const juce::String& name, const juce::String& labelText, const juce::String& tooltip,
                            int cornerSize, std::uint32_t outlineColour, std::uint32_t downOutlineColour,
                            std::uint32_t fillColour, std::uint32_t downFillColour);
    ~KvRoundRectangleButton() override;

    /* Null when the button was built with empty text; otherwise the button owns the label. */
    juce::Label* getLabel() const noexcept { return label; }

    void updateComponent() override {}

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Label* label = nullptr;
    juce::String labelText;
    int cornerSize;
    std::uint32_t outlineColour, downOutlineColour, fillColour, downFillColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvRoundRectangleButton)
};
