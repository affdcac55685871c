/*
 * Draws the pictures of the bars with vector calls and hands them out through one keyed cache.
 * Each public function picks a number, adds the state it was given where it has one, and passes
 * drawnOnce that key with a lambda that paints the image. The numbers are spread out: the icons
 * use their enum value, then come 100 and 101, 200, 300 plus state and 400 plus state. What a
 * lambda paints may therefore depend only on values that also reach its key. The arrow head and
 * the magnifier are shared shapes, and redo is made by flipping the finished undo drawing.
 */
#include "app/GenericAppComponentArt.h"

#include "widgets/base/KvWidgetImages.h"

namespace GenericAppComponentArt
{
namespace
{
    const juce::Colour accent (79, 195, 212);
    const juce::Colour line (225, 225, 225);
    // The low sixteen bits are zero, so adding a small key such as 301 changes just the last four
    // hex digits and two keys here cannot meet unless their small parts are equal.
    constexpr juce::int64 cacheBase = 0x56a3c0de0000ll;

    // The key must tell apart everything draw captures. Two different pictures under one key would
    // leave the cache unable to distinguish them.
    juce::Image drawnOnce (juce::int64 key, const std::function<juce::Image()>& draw)
    {
        return KvWidgetImages::drawnOnce (cacheBase + key, draw);
    }


    // The triangle is built around the origin pointing up, and angle turns it clockwise in
    // radians. The point passed as tip is the centre of that turn, not the apex, which lies size
    // further on: for (20, 17), angle 0 and size 4.5 the apex is at y 12.5 and the base at y 19.7.
    juce::Path arrowHead (juce::Point<float> tip, float angle, float size)
    {
        juce::Path head;
        head.addTriangle (0.0f, -size, size * 0.9f, size * 0.6f, -size * 0.9f, size * 0.6f);
        // Rotation has to come before the move, because it turns about the origin; the other way
        // round the head would swing away from tip.
        head.applyTransform (juce::AffineTransform::rotation (angle).translated (tip));
        return head;
    }

    /** An arrow curving back to the left; the redo icon is its mirror image. */
    void curvedArrow (juce::Graphics& g)
    {
        juce::Path arc;
        // Angles run clockwise from twelve o'clock, so the arc goes from upper left, over the top,
        // to the right. Its first point, about (9.7, 19.4), carries the head, turned by -2.1 to
        // face left and down.
        arc.addCentredArc (20.0f, 23.0f, 11.0f, 10.0f, 0.0f, -1.2f, 1.4f, true);
        g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillPath (arrowHead (arc.getPointAlongPath (0.0f), -2.1f, 5.0f));
    }

    void magnifier (juce::Graphics& g, bool plus)
    {
        g.drawEllipse (8.0f, 7.0f, 19.0f, 19.0f, 3.0f);
        g.drawLine (24.5f, 24.5f, 33.0f, 33.0f, 4.5f);
        g.drawLine (12.5f, 16.5f, 22.5f, 16.5f, 2.6f);
        if (plus)
            g.drawLine (17.5f, 11.5f, 17.5f, 21.5f, 2.6f);
    }

    // An Icon value without a case gives a fully transparent image, since the canvas starts
    // cleared and the switch has no default.
    juce::Image drawIcon (Icon which)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (line);

        switch (which)
        {
            case Icon::openPhoto:
            {
                juce::Path folder;
                folder.startNewSubPath (6.0f, 12.0f);
                folder.lineTo (15.0f, 12.0f);
                folder.lineTo (18.0f, 15.0f);
                folder.lineTo (34.0f, 15.0f);
                folder.lineTo (34.0f, 31.0f);
                folder.lineTo (6.0f, 31.0f);
                folder.closeSubPath();
                g.strokePath (folder, juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered));
                g.drawLine (20.0f, 28.0f, 20.0f, 19.0f, 2.6f);
                g.fillPath (arrowHead ({ 20.0f, 17.0f }, 0.0f, 4.5f));
                break;
            }

            case Icon::savePhoto:
            {
                g.drawLine (20.0f, 5.0f, 20.0f, 22.0f, 2.8f);
                // Half a turn makes the head point down, with its apex at y 26 + 5.5 = 31.5, just
                // above the tray's floor at y 33.
                g.fillPath (arrowHead ({ 20.0f, 26.0f }, juce::MathConstants<float>::pi, 5.5f));
                juce::Path tray;
                tray.startNewSubPath (7.0f, 24.0f);
                tray.lineTo (7.0f, 33.0f);
                tray.lineTo (33.0f, 33.0f);
                tray.lineTo (33.0f, 24.0f);
                g.strokePath (tray, juce::PathStrokeType (2.6f));
                break;
            }

            case Icon::undo:
            case Icon::redo:
                curvedArrow (g);
                break;

            case Icon::zoomIn:   magnifier (g, true); break;
            case Icon::zoomOut:  magnifier (g, false); break;

            case Icon::info:
                g.drawEllipse (6.0f, 6.0f, 28.0f, 28.0f, 2.6f);
                g.fillEllipse (18.0f, 11.0f, 4.0f, 4.0f);
                g.fillRoundedRectangle (18.2f, 17.5f, 3.6f, 11.5f, 1.5f);
                break;

            case Icon::products:
                // A step of 13 with squares of 10 leaves gaps of 3, so the grid spans 8 to 31 both
                // ways.
                for (int row = 0; row < 2; ++row)
                    for (int column = 0; column < 2; ++column)
                        g.drawRoundedRectangle (8.0f + column * 13.0f, 8.0f + row * 13.0f, 10.0f, 10.0f, 2.0f, 2.4f);
                break;

            case Icon::randomize:
                g.drawRoundedRectangle (8.0f, 8.0f, 24.0f, 24.0f, 4.0f, 2.6f);
                for (auto p : { juce::Point<float> (14.0f, 14.0f), { 20.0f, 20.0f }, { 26.0f, 26.0f } })
                    g.fillEllipse (p.x - 2.2f, p.y - 2.2f, 4.4f, 4.4f);
                break;
        }

        // Undo and redo share one case above, so this flip is all that sets them apart. Scaling x
        // by -1 puts the picture at -40 to 0 and the shift by 40 brings it back: x 10 lands on 30.
        if (which == Icon::redo)
        {
            juce::Image mirrored (juce::Image::ARGB, 40, 40, true);
            juce::Graphics m (mirrored);
            m.drawImageTransformed (image, juce::AffineTransform::scale (-1.0f, 1.0f).translated (40.0f, 0.0f));
            return mirrored;
        }

        return image;
    }
}

juce::Image icon (Icon which)
{
    // The enum value is the key, 0 to 8 at present. It must stay below 100, where the keys of
    // arrow begin.
    return drawnOnce ((juce::int64) which, [which] { return drawIcon (which); });
}

juce::Image arrow (bool pointingRight)
{
    return drawnOnce (pointingRight ? 100 : 101, [pointingRight]
    {
        juce::Image image (juce::Image::ARGB, 82, 60, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (52, 52, 52));
        g.fillRoundedRectangle (4.0f, 0.0f, 78.0f, 60.0f, 10.0f);
        g.setColour (line);

        juce::Path chevron;
        chevron.startNewSubPath (34.0f, 18.0f);
        chevron.lineTo (48.0f, 30.0f);
        chevron.lineTo (34.0f, 42.0f);

        // The chevron spans x 34 to 48, centred on 41, half of 82. Mirroring sends x to 82 - x, so
        // the point moves from 48 to 34 and the shape keeps its place on the tab.
        if (! pointingRight)
            chevron.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (82.0f, 0.0f));

        g.strokePath (chevron, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    });
}

juce::Image topBarShadow()
{
    return drawnOnce (200, []
    {
        juce::Image image (juce::Image::ARGB, 2, 16, true);
        juce::Graphics g (image);
        // Both gradient points have x 0, so colour varies with y alone and the picture can be
        // stretched sideways without a visible change.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, 16.0f, false));
        g.fillAll();
        return image;
    });
}

juce::Image panTool (int state)
{
    // A state must lie between 0 and 99, or its key would run into those of the neighbouring
    // pictures.
    return drawnOnce (300 + state, [state]
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.setColour (state == 2 ? accent : state == 1 ? juce::Colours::white : juce::Colour (170, 170, 170));
        g.drawLine (24.0f, 9.0f, 24.0f, 39.0f, 3.0f);
        g.drawLine (9.0f, 24.0f, 39.0f, 24.0f, 3.0f);

        for (int quarter = 0; quarter < 4; ++quarter)
        {
            // One angle serves both to place the head on the circle and to turn it outwards, as
            // both count clockwise from the top. Quarter 0 gives the point (24, 6) and an apex at
            // y 0, the very edge of the image; a larger head would be cut off.
            const auto angle = quarter * juce::MathConstants<float>::halfPi;
            const auto tip = juce::Point<float> (24.0f, 24.0f).getPointOnCircumference (18.0f, angle);
            g.fillPath (arrowHead (tip, angle, 6.0f));
        }

        return image;
    });
}

juce::Image randomizeEffect (int state)
{
    return drawnOnce (400 + state, [state]
    {
        juce::Image image (juce::Image::ARGB, 88, 88, true);
        juce::Graphics g (image);
        g.setColour (state == 1 ? juce::Colours::white : state == 2 ? accent : juce::Colour (190, 190, 190));
        // The die is centred: 26 + 36 + 26 = 88. Its dots run along the diagonal through the
        // middle at 44.
        g.drawRoundedRectangle (26.0f, 26.0f, 36.0f, 36.0f, 6.0f, 3.0f);

        for (auto p : { juce::Point<float> (35.0f, 35.0f), { 44.0f, 44.0f }, { 53.0f, 53.0f } })
            g.fillEllipse (p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);

        return image;
    });
}
}
