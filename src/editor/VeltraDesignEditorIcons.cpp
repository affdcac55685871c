/*
 * Renders button icons from vector shapes, afresh on each call. Both public functions pass draw()
 * a lambda that picks the shape by tool id or enum value; draw() prepares the image, the scale and
 * the tint, then runs the lambda before it returns. The shapes are laid out in a square of 32
 * units, so coordinates below are in those units and not in pixels.
 */
#include "editor/VeltraDesignEditorIcons.h"

namespace
{
    // The side must stay 32 times the scale (32 * 2 = 64); changing one alone would crop the icons
    // or leave a margin.
    constexpr int side = 64;
    constexpr float scale = 2.0f;

    juce::Path lassoLoop (juce::Rectangle<float> box)
    {
        juce::Path p;
        p.addEllipse (box.withHeight (box.getHeight() * 0.7f));
        // The tail starts at 0.68 of the height, where the loop's lower edge is at about 0.67, so
        // the stroke width closes the gap and the two read as one line.
        p.startNewSubPath (box.getX() + box.getWidth() * 0.3f, box.getY() + box.getHeight() * 0.68f);
        p.quadraticTo (box.getX() + box.getWidth() * 0.2f, box.getBottom(), box.getX() + box.getWidth() * 0.45f,
                       box.getBottom());
        return p;
    }

    juce::Path arrow (juce::Rectangle<float> box)
    {
        juce::Path p;
        const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
        // The points are fractions of the box, so the pointer scales with it: in the 22-unit box
        // at (5, 5) the tip lies at (10.5, 5).
        p.startNewSubPath (x + w * 0.25f, y);
        p.lineTo (x + w * 0.25f, y + h * 0.85f);
        p.lineTo (x + w * 0.45f, y + h * 0.65f);
        p.lineTo (x + w * 0.62f, y + h);
        p.lineTo (x + w * 0.75f, y + h * 0.94f);
        p.lineTo (x + w * 0.58f, y + h * 0.6f);
        p.lineTo (x + w * 0.85f, y + h * 0.6f);
        p.closeSubPath();
        return p;
    }

    /** Draws into a 32-unit square, tinted square behind in the selected variant. */
    juce::Image draw (bool selected, const std::function<void (juce::Graphics&, juce::Colour)>& glyph)
    {
        // The last argument clears the image, so whatever the glyph does not cover stays
        // transparent.
        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        const auto accent = juce::Colour (VeltraDesignEditorIcons::accent);

        if (selected)
        {
            g.setColour (accent.withAlpha (0.18f));
            g.fillRoundedRectangle (0.0f, 0.0f, 32.0f, 32.0f, 4.0f);
        }

        // The colour is only handed over; each glyph has to set it on the graphics context itself.
        glyph (g, selected ? accent : juce::Colours::white);
        return image;
    }

    void stroke (juce::Graphics& g, const juce::Path& p, float width)
    {
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::Image VeltraDesignEditorIcons::tool (int toolId, bool selected)
{
    return draw (selected, [toolId, selected] (juce::Graphics& g, juce::Colour c)
    {
        g.setColour (c);

        switch (toolId)
        {
            case 1:  g.fillPath (arrow ({ 5, 5, 22, 22 })); break;
            case 9:  stroke (g, lassoLoop ({ 5, 5, 22, 22 }), 1.8f); break;
            case 10:
                // The loop sits 2 units further up and left than in case 9, making room for the
                // badge at the lower right.
                stroke (g, lassoLoop ({ 3, 3, 22, 22 }), 1.8f);
                g.fillRoundedRectangle (19.0f, 19.0f, 12.0f, 12.0f, 2.0f);
                break;
            case 11:
            {
                stroke (g, lassoLoop ({ 3, 3, 22, 22 }), 1.8f);
                juce::Path circle;
                // The ring and the bar inside it share the centre (25, 25): 20.6 + 4.4 for the
                // ring, 22.25 + 2.75 and 24.4 + 0.6 for the bar.
                circle.addEllipse (20.6f, 20.6f, 8.8f, 8.8f);
                stroke (g, circle, 0.8f);
                g.fillRect (22.25f, 24.4f, 5.5f, 1.2f);
                break;
            }
            case 3:
            {
                juce::Path p;
                p.addEllipse (5.0f, 8.0f, 22.0f, 16.0f);
                stroke (g, p, 1.8f);
                break;
            }
            case 8:
            {
                juce::Path p;
                p.addRectangle (7.0f, 7.0f, 18.0f, 18.0f);
                stroke (g, p, 1.8f);
                break;
            }
            case 2:
                g.fillRect (7.0f, 6.0f, 18.0f, 3.0f);
                g.fillRect (14.5f, 6.0f, 3.0f, 20.0f);
                break;
            case 4:
            {
                g.fillRoundedRectangle (5.0f, 12.0f, 22.0f, 8.0f, 2.0f);
                g.fillRect (5.0f, 8.0f, 3.0f, 16.0f);
                g.fillRect (24.0f, 8.0f, 3.0f, 16.0f);
                // The cross is painted over the bar in an opaque dark shade, one per variant, so
                // it reads as a hole although nothing is erased. Both strokes are centred on (16,
                // 16).
                g.setColour (juce::Colour (selected ? 0xff303c3eu : 0xff353535u));
                g.fillRect (13.0f, 15.25f, 6.0f, 1.5f);
                g.fillRect (15.25f, 13.0f, 1.5f, 6.0f);
                break;
            }
            case 5:
            {
                juce::Path line;
                line.startNewSubPath (8.0f, 23.0f);
                line.lineTo (24.0f, 9.0f);
                stroke (g, line, 3.0f);
                juce::Path ends;
                // Each ring is centred on an end of the line: 4 + 4 and 19 + 4 give (8, 23), the
                // starting point.
                ends.addEllipse (4.0f, 19.0f, 8.0f, 8.0f);
                ends.addEllipse (20.0f, 5.0f, 8.0f, 8.0f);
                stroke (g, ends, 1.7f);
                break;
            }
            // An unknown id leaves the image empty, or with only the tinted square when selected.
            default: break;
        }
    });
}

juce::Image VeltraDesignEditorIcons::glyph (Glyph which, bool selected)
{
    return draw (selected, [which] (juce::Graphics& g, juce::Colour c)
    {
        g.setColour (c);
        juce::Path p;

        // There is no default, so a new Glyph value needs its own case here or its button stays
        // blank.
        switch (which)
        {
            case Glyph::flipHorizontal:
                // The triangles mirror each other about x = 16: 14 pairs with 18, and 5 with 27.
                // The vertical flip does the same about y = 16.
                p.addTriangle (14.0f, 8.0f, 14.0f, 24.0f, 5.0f, 24.0f);
                p.addTriangle (18.0f, 8.0f, 18.0f, 24.0f, 27.0f, 24.0f);
                stroke (g, p, 1.6f);
                break;
            case Glyph::flipVertical:
                p.addTriangle (8.0f, 14.0f, 24.0f, 14.0f, 24.0f, 5.0f);
                p.addTriangle (8.0f, 18.0f, 24.0f, 18.0f, 24.0f, 27.0f);
                stroke (g, p, 1.6f);
                break;
            case Glyph::lassoAdd:
            case Glyph::lassoCut:
            {
                // The lasso picture at 0.49 of the square, with its sign beside it.
                stroke (g, lassoLoop (juce::Rectangle<float> (32.0f, 32.0f).withSizeKeepingCentre (15.6f, 15.6f)), 1.6f);
                g.fillRect (22.0f, 24.0f, 8.0f, 2.0f);
                // Both variants share the horizontal bar as a minus; the upright crosses it at its
                // centre, (26, 25), to make the plus.
                if (which == Glyph::lassoAdd)
                    g.fillRect (25.0f, 21.0f, 2.0f, 8.0f);
                break;
            }
            case Glyph::resetBridges:
                // JUCE measures arc angles in radians clockwise from the top, so 0.6 to 5.6 leaves
                // a gap of about 74 degrees there.
                p.addCentredArc (16.0f, 16.0f, 9.0f, 9.0f, 0.0f, 0.6f, 5.6f, true);
                stroke (g, p, 2.0f);
                g.fillRect (6.0f, 15.0f, 20.0f, 2.0f);
                break;
            case Glyph::undo:
            case Glyph::redo:
            {
                // The arc runs a little over half a turn across the top, with the arrow head at
                // its left end.
                p.addCentredArc (16.0f, 18.0f, 8.0f, 7.0f, 0.0f, -1.6f, 1.6f, true);
                juce::Path head;
                head.addTriangle (8.0f, 10.0f, 14.0f, 14.0f, 14.0f, 6.0f);
                p.addPath (head);
                // Redo is undo mirrored about x = 16, so the head's tip moves from x = 8 to x =
                // 24. The flip must come after the head has joined the path.
                if (which == Glyph::redo)
                    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 16.0f, 16.0f));
                stroke (g, p, 2.0f);
                break;
            }
            case Glyph::fit:
                p.addRectangle (8.0f, 10.0f, 16.0f, 12.0f);
                stroke (g, p, 1.6f);
                // The dots are centred 3 units outside the rectangle's corners on each axis.
                for (auto corner : { juce::Point<float> (5, 7), { 27, 7 }, { 5, 25 }, { 27, 25 } })
                    g.fillEllipse (corner.x - 1.5f, corner.y - 1.5f, 3.0f, 3.0f);
                break;
            case Glyph::traceImage:
            {
                // A picture (a hill under a sun) with a pen tracing its edge.
                p.addRectangle (5.0f, 8.0f, 18.0f, 14.0f);
                stroke (g, p, 1.6f);
                juce::Path hill;
                hill.startNewSubPath (6.0f, 21.0f);
                hill.lineTo (12.0f, 14.0f);
                hill.lineTo (16.0f, 18.0f);
                hill.lineTo (22.0f, 12.0f);
                stroke (g, hill, 1.4f);
                g.fillEllipse (16.0f, 10.0f, 3.0f, 3.0f);
                juce::Path pen;
                pen.startNewSubPath (19.0f, 27.0f);
                pen.lineTo (28.0f, 18.0f);
                stroke (g, pen, 2.6f);
                break;
            }
            case Glyph::allSides:
            case Glyph::top:
            case Glyph::bottom:
            case Glyph::left:
            case Glyph::right:
            {
                // The whole square is drawn faintly first, so the chosen side stands out at full
                // strength on top of it.
                g.setColour (c.withAlpha (0.35f));
                g.drawRect (juce::Rectangle<float> (7.0f, 7.0f, 18.0f, 18.0f), 1.5f);
                g.setColour (c);
                const juce::Rectangle<float> box (7.0f, 7.0f, 18.0f, 18.0f);
                if (which == Glyph::allSides)   g.drawRect (box, 2.5f);
                if (which == Glyph::top)        g.fillRect (box.withHeight (2.5f));
                // Trimming 15.5 from 18 leaves a strip of 2.5, as thick as the top and left ones.
                if (which == Glyph::bottom)     g.fillRect (box.withTrimmedTop (15.5f));
                if (which == Glyph::left)       g.fillRect (box.withWidth (2.5f));
                if (which == Glyph::right)      g.fillRect (box.withTrimmedLeft (15.5f));
                break;
            }
        }
    });
}
