/*
 * Draws the shelf's small pictures in code, as vector shapes on a transparent ARGB image. Each
 * public function hands drawn() an id, a pixel size and a paint lambda, and drawn() files the
 * picture under that id. Anything that changes the look, such as pressed or light, must therefore
 * change the id too. The arrows, chevron and cross share strokeLines() for their round-ended
 * strokes.
 */
#include "editor/VeltraShapeShelfArt.h"

#include "widgets/base/KvWidgetImages.h"

namespace VeltraShapeShelfArt
{
namespace
{
    juce::Image drawn (int id, int w, int h, const std::function<void (juce::Graphics&, float, float)>& paint)
    {
        // Ids must differ between pictures, or one would be returned in place of another; 1 to 10
        // are taken. The lambda holds its own copies of the size and of paint.
        return KvWidgetImages::drawnOnce (0x5673686c66000000 + id, [w, h, paint]
        {
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            paint (g, (float) w, (float) h);
            return image;
        });
    }

    // Strokes one open line through the points in order. The rounded caps reach half the thickness
    // past both ends, so callers leave that much margin.
    void strokeLines (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
    {
        juce::Path path;
        bool first = true;

        for (auto p : points)
        {
            if (first)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            first = false;
        }

        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::Image tabArrow (bool pointingRight, bool pressed)
{
    // The two flags give ids 1 to 4: a pressed right arrow is 1 + 1 + 2 = 4.
    return drawn (1 + (pointingRight ? 1 : 0) + (pressed ? 2 : 0), 60, 60, [pointingRight, pressed] (juce::Graphics& g, float w, float h)
    {
        g.setColour (pressed ? juce::Colour (96, 99, 102) : juce::Colour (79, 195, 212));
        // The sign of d mirrors the arrow: pointing right the tip is at x = 38 and the tails at
        // 22, pointing left the reverse.
        const float cx = w * 0.5f, cy = h * 0.5f, d = pointingRight ? 8.0f : -8.0f;
        strokeLines (g, { { cx - d, cy - 16.0f }, { cx + d, cy }, { cx - d, cy + 16.0f } }, 6.0f);
    });
}

juce::Image menuChevron()
{
    return drawn (5, 82, 60, [] (juce::Graphics& g, float w, float h)
    {
        g.setColour (juce::Colour (0xff6a6a6a));
        strokeLines (g, { { w * 0.5f - 14.0f, h * 0.5f - 7.0f }, { w * 0.5f, h * 0.5f + 7.0f }, { w * 0.5f + 14.0f, h * 0.5f - 7.0f } }, 5.0f);
    });
}

juce::Image minusBadge (bool light)
{
    return drawn (6 + (light ? 1 : 0), 88, 88, [light] (juce::Graphics& g, float w, float h)
    {
        g.setColour (light ? juce::Colour (0xffd0d0d0) : juce::Colour (0xff4a4a4a));
        g.fillEllipse (6.0f, 6.0f, w - 12.0f, h - 12.0f);
        g.setColour (light ? juce::Colour (0xff3a3a3a) : juce::Colour (0xffe8e8e8));
        g.fillRoundedRectangle (w * 0.28f, h * 0.5f - 5.0f, w * 0.44f, 10.0f, 4.0f);
    });
}

juce::Image crossBadge()
{
    return drawn (8, 46, 46, [] (juce::Graphics& g, float w, float h)
    {
        g.setColour (juce::Colour (0xffd83a3a));
        g.fillEllipse (2.0f, 2.0f, w - 4.0f, h - 4.0f);
        g.setColour (juce::Colours::white);
        const float a = w * 0.33f, b = w * 0.67f;
        strokeLines (g, { { a, a }, { b, b } }, 4.5f);
        // A second call, because one line through all four points would also join the two
        // diagonals.
        strokeLines (g, { { b, a }, { a, b } }, 4.5f);
    });
}

juce::Image pictureIcon()
{
    return drawn (9, 48, 48, [] (juce::Graphics& g, float w, float h)
    {
        const juce::Colour ink (0xffc8c8c8);
        g.setColour (ink);
        g.drawRoundedRectangle (4.0f, 8.0f, w - 8.0f, h - 16.0f, 4.0f, 3.0f);
        g.fillEllipse (w * 0.6f, h * 0.28f, 7.0f, 7.0f);
        juce::Path hills;
        hills.startNewSubPath (7.0f, h - 11.0f);
        hills.lineTo (w * 0.38f, h * 0.45f);
        hills.lineTo (w * 0.6f, h * 0.68f);
        hills.lineTo (w * 0.72f, h * 0.56f);
        hills.lineTo (w - 7.0f, h - 11.0f);
        hills.closeSubPath();
        g.fillPath (hills);
    });
}

juce::Image shadowStrip()
{
    return drawn (10, 82, 16, [] (juce::Graphics& g, float w, float h)
    {
        // Both gradient points have x = 0, so the fade runs straight down and the picture can be
        // stretched sideways without changing.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, h, false));
        g.fillRect (0.0f, 0.0f, w, h);
    });
}
}
