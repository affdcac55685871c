/*
 * Draws the current image smaller than the framework would, and through drawImageAt makes that
 * smaller place the stored image bounds.
 */
#include "widgets/buttons/KvCheckboxImageButton.h"

void KvCheckboxImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isEnabled())
        shouldDrawButtonAsHighlighted = shouldDrawButtonAsDown = false;

    auto image = getCurrentImage();
    if (image.isNull())
        return;

    auto place = placeAsFramework (image);
    if (alignLeft)
        place.setX (0);
    // The left shift comes first, so the box is centred in the shifted place: a 40 x 40 place
    // gives 26 x 26, inset by 7 on each side.
    const int w = juce::roundToInt ((float) place.getWidth() * imageScale);
    const int h = juce::roundToInt ((float) place.getHeight() * imageScale);
    const int x = place.getX() + juce::roundToInt ((float) (place.getWidth() - w) * 0.5f);
    const int y = place.getY() + juce::roundToInt ((float) (place.getHeight() - h) * 0.5f);

    drawImageAt (g, image, { x, y, w, h }, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
