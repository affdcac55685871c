#pragma once

#include "layers/VeltraDocument.h"

#include <juce_graphics/juce_graphics.h>

class GenericAppDocument;

/**
    The rulers along the top and left edges of the main document view, in the document's
    unit, with a grid of major lines and the two centre lines across the image. The scale
    follows the document's physical size, not its pixels.
*/
namespace VeltraRulers
{
    constexpr int thickness = 22;
    constexpr int majorTickStart = 15;
    constexpr int minorTickStart = 19;
    constexpr float targetMajorSpacing = 70.0f;
    constexpr int minorStepsPerMajor = 5;

    /** The step of the labelled ticks and what follows from it. */
    struct Scale
    {
        double unitsPerMm = 1.0;
        double pxPerUnitX = 0.0, pxPerUnitY = 0.0;
        double step = 0.0;
        double minor = 0.0;
        int decimals = 0;
    };

    /** The scale for an image shown imageWidth x imageHeight view pixels. */
    Scale scaleFor (float imageWidth, float imageHeight, const VeltraDocument& document);

    /** The first and last tick index along one axis; none when first > last. */
    struct TickRange
    {
        juce::int64 first = 0, last = -1;
    };

    TickRange tickRange (float imageStart, double pxPerUnit, double minor, double lengthUnits, int viewLength);

    /** Draws grid, centre lines and rulers; nothing when they are switched off or the image is empty. */
    void paint (juce::Graphics& g, juce::Rectangle<float> imageRect, juce::Rectangle<int> bounds,
                const VeltraDocument& document);

    /** Paints the rulers of a view over its document image, taking the image's place from the view. */
    void paintOver (GenericAppDocument& view, juce::Graphics& g, const VeltraDocument& document);
}
