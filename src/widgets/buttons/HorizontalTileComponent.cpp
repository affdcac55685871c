/*
 * Draws three images side by side over the full height, the middle one taking the width the ends
 * leave.
 */
#include "widgets/buttons/HorizontalTileComponent.h"

HorizontalTileComponent::HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right)
    : leftImage (left), middleImage (middle), rightImage (right)
{
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // Halves round down: ends 21 and 20 pixels wide both give 10, leaving 80 for the middle of a
    // strip 100 wide.
    const int a = leftImage.getWidth() / 2;
    const int b = rightImage.getWidth() / 2;
    const int w = getWidth(), h = getHeight();

    auto draw = [&g] (const juce::Image& image, int x, int width, int height)
    {
        // Skips a null image, and the middle when the strip is no wider than a + b.
        if (image.isValid() && width > 0 && height > 0)
            g.drawImage (image, x, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    };
    draw (leftImage, 0, a, h);
    draw (middleImage, a, w - a - b, h);
    draw (rightImage, w - b, b, h);
}
