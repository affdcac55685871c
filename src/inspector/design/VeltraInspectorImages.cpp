/*
 * Draws the inspector's icons and its divider in code and hands each one to the KvWidgetImages
 * cache under a numeric key. An icon's key is made from its index and its colour, so the same
 * shape in two colours is two pictures. A new icon needs an index not yet taken; the divider uses
 * 4.
 */
#include "inspector/design/VeltraInspectorImages.h"

#include "widgets/base/KvWidgetImages.h"

namespace VeltraInspectorImages
{
namespace
{
    constexpr juce::int64 keyBase = 0x5665496e73700000LL;

    juce::Image drawn (int index, juce::Colour colour, const std::function<void (juce::Graphics&)>& paint)
    {
        // The index counts in steps of 2^32 and the ARGB value fills the 32 bits below, so no two
        // pairs of index and colour give the same key. paint is captured by reference and is valid
        // only during this call.
        return KvWidgetImages::drawnOnce (keyBase + index * 0x100000000LL + (juce::int64) colour.getARGB(), [&paint]
        {
            juce::Image image (juce::Image::ARGB, 48, 48, true);
            juce::Graphics g (image);
            paint (g);
            return image;
        });
    }
}

juce::Image listIcon (juce::Colour colour)
{
    return drawn (1, colour, [colour] (juce::Graphics& g)
    {
        g.setColour (colour);
        for (int row = 0; row < 3; ++row)
        {
            const float y = 12.0f + (float) row * 10.0f;
            g.fillEllipse (8.0f, y, 5.0f, 5.0f);
            // The bar is 4 high against the dot's 5, and the offset of 0.5 puts both centres at y
            // + 2.5.
            g.fillRoundedRectangle (17.0f, y + 0.5f, 23.0f, 4.0f, 2.0f);
        }
    });
}

juce::Image flipIcon (bool horizontal, juce::Colour colour)
{
    return drawn (horizontal ? 2 : 3, colour, [horizontal, colour] (juce::Graphics& g)
    {
        g.setColour (colour);
        juce::Path p;
        // Two triangles facing each other across a dashed mirror line.
        p.addTriangle (6.0f, 24.0f, 20.0f, 12.0f, 20.0f, 36.0f);
        p.addTriangle (42.0f, 24.0f, 28.0f, 12.0f, 28.0f, 36.0f);
        // A quarter turn about the centre of the 48 x 48 picture makes the top-bottom pair from
        // the left-right one.
        if (! horizontal)
            p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 24.0f, 24.0f));
        g.fillPath (p);
        for (float t = 6.0f; t < 42.0f; t += 8.0f)
            horizontal ? g.fillRect (23.0f, t, 2.0f, 4.0f) : g.fillRect (t, 23.0f, 4.0f, 2.0f);
    });
}

juce::Image dividerLine()
{
    // The colours are fixed, so the index alone makes the key.
    return KvWidgetImages::drawnOnce (keyBase + 4 * 0x100000000LL, []
    {
        juce::Image image (juce::Image::ARGB, 64, 2, true);
        image.clear ({ 0, 0, 64, 1 }, juce::Colour (40, 40, 40));
        image.clear ({ 0, 1, 64, 1 }, juce::Colour (95, 95, 95));
        return image;
    });
}

juce::Image slidersIcon (juce::Colour colour)
{
    return drawn (5, colour, [colour] (juce::Graphics& g)
    {
        g.setColour (colour);
        const float knobs[] = { 16.0f, 32.0f, 22.0f };
        for (int i = 0; i < 3; ++i)
        {
            const float y = 12.0f + (float) i * 12.0f;
            // y is the centre line of both track and knob, hence the offsets of half their
            // heights, 1.5 and 5.
            g.fillRoundedRectangle (6.0f, y - 1.5f, 36.0f, 3.0f, 1.5f);
            g.fillEllipse (knobs[i] - 5.0f, y - 5.0f, 10.0f, 10.0f);
        }
    });
}
}
