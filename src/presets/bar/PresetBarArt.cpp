/*
 * Paints the bar's images in code and has KvWidgetImages::drawnOnce keep them. Each public
 * function chooses a key offset, a pixel size and a paint routine and passes them to drawn, which
 * prepares the canvas. The offsets are 1 to 4 for segments, 8 for the strip, 9 and 10 for the row
 * arrows, 11 for the up arrow and 12 to 20 for the actions; a new picture needs one of its own, or
 * it would share another's key.
 */
#include "presets/bar/PresetBarArt.h"

#include "widgets/base/KvWidgetImages.h"

namespace
{
    // The low three bytes are zero, which leaves room for the offsets added to it.
    constexpr juce::int64 keyBase = 0x4b76504261000000;    // "KvPBa"

    juce::Image drawn (int key, int w, int h, std::function<void (juce::Graphics&, float, float)> paint)
    {
        // Size and painter are captured by value, so the lambda does not refer to the caller's
        // locals.
        return KvWidgetImages::drawnOnce (keyBase + key, [w, h, paint]
        {
            // true clears the image to transparent, so whatever paint leaves uncovered stays
            // see-through.
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            paint (g, (float) w, (float) h);
            return image;
        });
    }

    // The path stays open, so only the two strokes from a to b and b to c are drawn.
    void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, float width)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        p.lineTo (c);
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

namespace PresetBarArt
{
juce::Image segment (bool last, bool pressed)
{
    // Last adds 2 and pressed adds 1: a plain segment has offset 1, the last one pressed has 4.
    return drawn (1 + (last ? 2 : 0) + (pressed ? 1 : 0), 214, 56, [last, pressed] (juce::Graphics& g, float w, float h)
    {
        g.setGradientFill (juce::ColourGradient (pressed ? juce::Colour (0xff2a9fb0) : juce::Colour (0xffdcdcdc), 0.0f, 0.0f,
                                                 pressed ? juce::Colour (0xff13788a) : juce::Colour (0xffb4b4b4), 0.0f, h, false));
        // Leaves 4 transparent pixels above and below, a face 48 high in the 56 high image.
        g.fillRect (0.0f, 4.0f, w, h - 8.0f);

        // The divider between segments; the last one ends in a rounded edge instead.
        g.setColour (juce::Colour (0xff7a7a7a));
        if (last)
            g.fillRect (w - 3.0f, 10.0f, 3.0f, h - 20.0f);
        else
            g.fillRect (w - 2.0f, 12.0f, 2.0f, h - 24.0f);
    });
}

juce::Image tabBar()
{
    return drawn (8, 214, 56, [] (juce::Graphics& g, float w, float h)
    {
        // Light enough for the group button's dark text, dark enough for its white arrow.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb9b9b9), 0.0f, 0.0f, juce::Colour (0xff9e9e9e), 0.0f, h, false));
        g.fillRect (0.0f, 0.0f, w, h);
        g.setColour (juce::Colour (0xff6a6a6a));
        g.fillRect (0.0f, h - 2.0f, w, 2.0f);
    });
}

juce::Image rowArrow (bool pointingRight)
{
    return drawn (9 + (pointingRight ? 1 : 0), 60, 60, [pointingRight] (juce::Graphics& g, float w, float h)
    {
        g.setColour (juce::Colours::white);
        // The sign of d mirrors the chevron: with cx 30 the tip lies at x 38 pointing right and at
        // 22 pointing left.
        const float cx = w * 0.5f, cy = h * 0.5f, d = pointingRight ? 8.0f : -8.0f;
        strokeChevron (g, { cx - d, cy - 16.0f }, { cx + d, cy }, { cx - d, cy + 16.0f }, 6.0f);
    });
}

juce::Image upArrow()
{
    return drawn (11, 82, 60, [] (juce::Graphics& g, float w, float h)
    {
        g.setColour (juce::Colour (0xff414141));
        g.fillRoundedRectangle (4.0f, 8.0f, w - 8.0f, h - 8.0f, 10.0f);
        g.setColour (juce::Colours::white);
        // The chevron lies between y 28 and 42, a little below the image's middle, because the
        // plate behind it spans 8 to 60.
        strokeChevron (g, { w * 0.5f - 14.0f, h * 0.5f + 12.0f }, { w * 0.5f, h * 0.5f - 2.0f },
                       { w * 0.5f + 14.0f, h * 0.5f + 12.0f }, 5.0f);
    });
}

juce::Image action (Action which, int state)
{
    // Each action owns three offsets, one per state: remove with state 2 gives 12 + 3 + 2 = 17.
    // The clamp keeps the key out of the next action's three.
    const int key = 12 + (int) which * 3 + juce::jlimit (0, 2, state);

    return drawn (key, 88, 88, [which, state] (juce::Graphics& g, float w, float h)
    {
        const auto ink = state == 2 ? juce::Colour (0xff9a9a9a) : state == 1 ? juce::Colours::white : juce::Colour (0xffd8d8d8);
        g.setColour (juce::Colour (0xff3a3a3a));
        g.fillEllipse (12.0f, 12.0f, w - 24.0f, h - 24.0f);
        g.setColour (ink);
        g.drawEllipse (12.0f, 12.0f, w - 24.0f, h - 24.0f, 3.0f);

        const float cx = w * 0.5f, cy = h * 0.5f;

        switch (which)
        {
            case Action::add:
                g.fillRect (cx - 3.0f, cy - 18.0f, 6.0f, 36.0f);
                g.fillRect (cx - 18.0f, cy - 3.0f, 36.0f, 6.0f);
                break;

            case Action::remove:
                g.fillRect (cx - 18.0f, cy - 3.0f, 36.0f, 6.0f);
                break;

            case Action::randomize:
                g.drawRoundedRectangle (cx - 18.0f, cy - 18.0f, 36.0f, 36.0f, 6.0f, 4.0f);
                // Five dots 7 pixels wide, four of them 9 pixels from the centre on each axis;
                // subtracting 3.5 turns a dot's centre into its corner.
                for (auto p : { juce::Point<float> (-9, -9), { 9, 9 }, { 0, 0 }, { 9, -9 }, { -9, 9 } })
                    g.fillEllipse (cx + p.x - 3.5f, cy + p.y - 3.5f, 7.0f, 7.0f);
                break;
        }
    });
}
}
