/*
 * Paints one picture per call into a fresh 48 x 48 image, with shapes placed in fixed pixel
 * coordinates. Near-white ink is set before the switch, and a branch changes to the teal accent
 * for its highlighted part. Within a branch the order of calls matters, since later shapes cover
 * earlier ones.
 */
#include "app/VeltraSaveRowIcons.h"

juce::Image VeltraSaveRowIcons::draw (Kind kind)
{
    // The last argument clears the pixels to transparent, so whatever a branch leaves unpainted
    // lets the row's background through.
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (image);
    const juce::Colour ink (250, 250, 250), accent (79, 195, 212);
    g.setColour (ink);

    switch (kind)
    {
        case Kind::save:
            g.drawRoundedRectangle (8.0f, 8.0f, 32.0f, 32.0f, 4.0f, 3.0f);
            g.fillRect (15, 8, 18, 10);
            g.setColour (accent);
            g.fillRect (14, 26, 20, 10);
            break;

        case Kind::preset:
        {
            juce::Path star;
            star.addStar ({ 24.0f, 24.0f }, 5, 8.0f, 18.0f);
            g.fillPath (star);
            break;
        }

        case Kind::social:
            g.drawRoundedRectangle (6.0f, 8.0f, 26.0f, 18.0f, 5.0f, 3.0f);
            g.setColour (accent);
            // The second bubble starts at (18, 22), inside the first one, which reaches (32, 26).
            // Painted later, it hides that corner and looks nearer.
            g.fillRoundedRectangle (18.0f, 22.0f, 24.0f, 16.0f, 5.0f);
            break;

        case Kind::exportProject:
        {
            g.drawRoundedRectangle (8.0f, 6.0f, 24.0f, 34.0f, 3.0f, 3.0f);
            juce::Path arrow;
            arrow.startNewSubPath (20.0f, 24.0f);
            arrow.lineTo (40.0f, 24.0f);
            // The head is a sub-path of its own, so its two strokes meet at the shaft's tip. The
            // tip at x = 40 lies outside the sheet, whose right edge is at 8 + 24 = 32.
            arrow.startNewSubPath (33.0f, 17.0f);
            arrow.lineTo (40.0f, 24.0f);
            arrow.lineTo (33.0f, 31.0f);
            g.setColour (accent);
            g.strokePath (arrow, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }

        case Kind::digitalBox:
            g.drawRect (10, 20, 28, 20, 3);
            g.setColour (accent);
            g.fillRect (7, 12, 34, 8);
            break;

        case Kind::mail:
        {
            g.drawRoundedRectangle (6.0f, 12.0f, 36.0f, 24.0f, 3.0f, 3.0f);
            juce::Path flap;
            flap.startNewSubPath (8.0f, 14.0f);
            flap.lineTo (24.0f, 27.0f);
            flap.lineTo (40.0f, 14.0f);
            g.setColour (accent);
            g.strokePath (flap, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }

        case Kind::papercutLightbox:
            g.drawRoundedRectangle (6.0f, 6.0f, 36.0f, 36.0f, 3.0f, 3.0f);
            g.setColour (accent);
            g.fillEllipse (16.0f, 12.0f, 16.0f, 16.0f);
            // Ink has to be set again here, or the bottom strip would come out in the accent of
            // the circle.
            g.setColour (ink);
            g.fillRect (10, 30, 28, 8);
            break;
    }

    return image;
}
