/*
 * Paints a rounded button from four colour words, choosing the pressed or normal pair by the down
 * state; hovering changes nothing. The constructor adds the caption as a child, which the
 * destructor deletes.
 */
#include "widgets/buttons/KvRoundRectangleButton.h"

#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvButtonLabel.h"

KvRoundRectangleButton::KvRoundRectangleButton (const juce::String& name, const juce::String& text,
                                                const juce::String& tooltip, int corner,
                                                std::uint32_t outline, std::uint32_t downOutline,
                                                std::uint32_t fill, std::uint32_t downFill)
    : juce::Button (name), labelText (text), cornerSize (corner),
      outlineColour (outline), downOutlineColour (downOutline), fillColour (fill), downFillColour (downFill)
{
    setComponentID (name);
    setTooltip (tooltip);

    // With empty text no label is made, so label stays null.
    if (labelText.isNotEmpty())
        label = kvAddButtonLabel (*this, name, labelText);
}

KvRoundRectangleButton::~KvRoundRectangleButton()
{
    // Deletes the label as a child, so label must not be deleted separately.
    kvDeleteAllChildren (*this);
}

void KvRoundRectangleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    g.setOpacity (1.0f);
    const auto area = getLocalBounds().toFloat();
    const auto corner = (float) cornerSize;

    // The fill goes first so that the outline, drawn on the same rectangle, stays visible on top.
    g.setColour (KvColorComponent::colourFromWord (shouldDrawButtonAsDown ? downFillColour : fillColour));
    g.fillRoundedRectangle (area, corner);
    g.setColour (KvColorComponent::colourFromWord (shouldDrawButtonAsDown ? downOutlineColour : outlineColour));
    g.drawRoundedRectangle (area, corner, shouldDrawButtonAsDown ? 1.5f : 1.0f);
}
