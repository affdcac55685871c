/*
 * Paints each button picture from vector shapes into a transparent square image and keeps the
 * results in one static array. The first call to get fills the whole array through paint; later
 * calls only look up an entry. draw takes its picture from get and scales it down, so the shapes
 * are laid out at twice their size on screen.
 */
#include "tools/KvPlacementButtonImages.h"

#include <array>

namespace
{
    // The shapes below use fixed coordinates centred on 23, so changing this value alone would not
    // scale them.
    constexpr int side = 46;

    void disc (juce::Graphics& g, juce::Colour fill, juce::Colour ring)
    {
        g.setColour (fill);
        g.fillEllipse (3.0f, 3.0f, 40.0f, 40.0f);
        g.setColour (ring);
        // The 3 wide stroke reaches from 2.5 to 5.5 at the left, so it covers the edge of the
        // fill, which starts at 3.
        g.drawEllipse (4.0f, 4.0f, 38.0f, 38.0f, 3.0f);
    }

    void padlock (juce::Graphics& g, bool closed, juce::Colour body)
    {
        juce::Path shackle;
        // An open lock raises the shackle by 5 and ends its right leg at 14, clear of the body
        // that starts at 21; a closed one runs both legs to 22, into the body.
        const float lift = closed ? 0.0f : 5.0f;
        shackle.startNewSubPath (16.0f, 22.0f - lift);
        shackle.lineTo (16.0f, 17.0f - lift);
        // Angles run clockwise from the top, so this is the upper half circle from left to right,
        // joined to the left leg.
        shackle.addCentredArc (23.0f, 17.0f - lift, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi);
        shackle.lineTo (30.0f, closed ? 22.0f : 14.0f);
        g.setColour (body);
        g.strokePath (shackle, juce::PathStrokeType (3.0f));
        g.fillRoundedRectangle (13.0f, 21.0f, 20.0f, 14.0f, 2.5f);
    }

    juce::Image paint (KvPlacementButtonImages::Kind kind)
    {
        using namespace KvPlacementButtonImages;

        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        const auto white = juce::Colours::white;
        const auto grey = juce::Colour (70, 70, 70);

        switch (kind)
        {
            case deleteButton:
                disc (g, grey, white);
                g.setColour (white);
                g.drawLine (16.0f, 16.0f, 30.0f, 30.0f, 4.0f);
                g.drawLine (30.0f, 16.0f, 16.0f, 30.0f, 4.0f);
                break;

            case editButton:
            {
                disc (g, grey, white);
                juce::Path pencil;
                pencil.addRectangle (-3.0f, -12.0f, 6.0f, 18.0f);
                pencil.addTriangle (-3.0f, 7.0f, 3.0f, 7.0f, 0.0f, 12.0f);
                g.setColour (white);
                // The pencil is built around the origin because the rotation turns about it; only
                // then is it moved to the centre of the disc. The 45 degree turn points the tip to
                // the lower left.
                g.fillPath (pencil, juce::AffineTransform::rotation (0.785f).translated (23.0f, 23.0f));
                break;
            }

            case duplicateButton:
                disc (g, grey, white);
                g.setColour (white);
                g.drawRect (13.0f, 13.0f, 14.0f, 14.0f, 2.5f);
                g.fillRect (19.0f, 19.0f, 14.0f, 14.0f);
                break;

            case lockOpenButton:
                disc (g, juce::Colour (40, 110, 200), white);
                padlock (g, false, white);
                break;

            case lockClosedButton:
                disc (g, juce::Colour (220, 220, 220), juce::Colour (120, 120, 120));
                padlock (g, true, juce::Colour (200, 40, 40));
                break;

            case resetButton:
            case kindCount:
            default:
            {
                disc (g, juce::Colour (40, 190, 210), white);
                juce::Path arc;
                // Stopping 0.3 short of the full turn and starting at 0.6 leaves a gap at the top
                // for the arrow head.
                arc.addCentredArc (23.0f, 23.0f, 10.0f, 10.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.3f, true);
                g.setColour (white);
                g.strokePath (arc, juce::PathStrokeType (3.0f));
                juce::Path head;
                head.addTriangle (23.0f, 7.0f, 30.0f, 13.0f, 23.0f, 18.0f);
                g.fillPath (head);
                break;
            }
        }

        return image;
    }
}

const juce::Image& KvPlacementButtonImages::get (Kind kind)
{
    static const std::array<juce::Image, kindCount> images = []
    {
        std::array<juce::Image, kindCount> made;
        for (int i = 0; i < kindCount; ++i)
            made[(size_t) i] = paint ((Kind) i);
        return made;
    }();

    // Clamping keeps the index inside the array: kindCount, which is 6, becomes 5 and yields the
    // reset picture.
    return images[(size_t) juce::jlimit (0, kindCount - 1, (int) kind)];
}

void KvPlacementButtonImages::draw (juce::Graphics& g, Kind kind, juce::Point<float> position)
{
    // Taking off 11 centres the 23 pixel picture on the position: at 100 it covers pixels 89 to
    // 111.
    g.drawImage (get (kind), (int) (position.x - 11.0f), (int) (position.y - 11.0f), 23, 23, 0, 0, side, side);
}
