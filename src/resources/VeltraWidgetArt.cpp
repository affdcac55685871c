/*
 * Paints a fixed set of small images in code and returns them as a list that pairs each image with
 * a PNG file name. drawAll calls one helper per kind of picture; a helper starts from a cleared
 * image, paints it back to front and returns it, so the order of its fills and strokes decides
 * what stays visible. The helpers share nothing but the accent colour and can run in any order.
 * Pieces meant to stand side by side are given the same height and shading, so a change to one of
 * them has to be made to its neighbours too.
 */
#include "VeltraWidgetArt.h"

#include <cmath>

namespace VeltraWidgetArt
{
namespace
{
    const juce::Colour accent (81, 196, 212);

    juce::Image blank (int width, int height)
    {
        // The last argument clears the pixels to transparent. The helpers leave parts unpainted,
        // such as the area outside rounded corners, and without clearing those pixels would be
        // undefined.
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    /** A strip of a bar, vertically shaded; the end pieces round their outer corners. */
    enum class End { left, middle, right };

    // An end piece draws a shape 24 pixels wider than its image, so the rounded corners on the
    // inner side fall outside and are clipped away. A left piece 52 wide gets a shape from 0 to
    // 76, whose right corners begin at 64; a right piece gets one from -24 to 52, whose left
    // corners end at -12. The edge toward the middle piece is therefore straight.
    juce::Image barPiece (int width, int height, End end, bool roundTop, juce::Colour top, juce::Colour bottom)
    {
        auto image = blank (width, height);
        juce::Graphics g (image);

        constexpr float radius = 12.0f;
        const float extra = radius * 2.0f;
        auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        if (end == End::left)   area = area.withWidth (area.getWidth() + extra);
        if (end == End::right)  area = area.withX (-extra).withWidth ((float) width + extra);

        juce::Path shape;
        // roundTop chooses which pair of corners is curved: the top pair for a title strip, the
        // bottom pair for a bottom strip. The middle piece has no corners at all.
        if (end == End::middle)
            shape.addRectangle (area);
        else
            shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                                       roundTop, roundTop, ! roundTop, ! roundTop);

        // The gradient depends on the height alone, so pieces of equal height and colours match
        // where they meet.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) height, false));
        g.fillPath (shape);

        // A light edge on the outer side, a dark seam toward the body. The middle piece is
        // stretched between the ends: an edge on its sides would show as two bars.
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        // The stroke is 2 pixels wide but centred on the image border, so only its inner pixel
        // shows. That equals the 1 pixel line of the middle piece, and the edge runs on at the
        // same thickness.
        if (end == End::middle)
            g.fillRect (0, roundTop ? 0 : height - 1, width, 1);
        else
            g.strokePath (shape, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // The seam lies opposite the rounded side: rows 52 and 53 of a title strip 54 high, rows 0
        // and 1 of a bottom strip. It is painted last so that it also darkens the light edge
        // there.
        g.fillRect (0, roundTop ? height - 2 : 0, width, 2);
        return image;
    }

    /** The side of the panel body: a thin frame and the dark fill, the same on every row. */
    juce::Image bodyPiece (int width, int height, End end)
    {
        auto image = blank (width, height);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (32, 32, 32));

        g.setColour (juce::Colour (92, 92, 92));
        if (end == End::left)   g.fillRect (0, 0, 2, height);
        if (end == End::right)  g.fillRect (width - 2, 0, 2, height);

        // The darker band sits just inside the frame. On a piece 52 wide the left side uses
        // columns 0 to 1 for the frame and 2 to 7 for the band, the right side 50 to 51 and 44 to
        // 49.
        g.setColour (juce::Colour (20, 20, 20));
        if (end == End::left)   g.fillRect (2, 0, 6, height);
        if (end == End::right)  g.fillRect (width - 8, 0, 6, height);
        return image;
    }

    /** A soft shadow falling from the top edge. */
    juce::Image insetPiece (int width, int height, float strength)
    {
        auto image = blank (width, height);
        juce::Graphics g (image);
        // Both ends of the gradient are black and only the opacity changes, from strength at the
        // top to nothing at the bottom, so whatever lies beneath is darkened but not tinted.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (strength), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, (float) height, false));
        g.fillAll();
        return image;
    }

    // Both states use the same square, so swapping the pictures does not shift the box.
    juce::Image checkboxPiece (bool checked)
    {
        auto image = blank (32, 32);
        juce::Graphics g (image);
        g.setColour (juce::Colour (38, 38, 38));
        g.fillRoundedRectangle (1.0f, 1.0f, 30.0f, 30.0f, 4.0f);

        if (checked)
        {
            // Dark stays accent-coloured and white stays white when the widget recolours it.
            g.setColour (juce::Colour (20, 20, 20));
            g.fillRoundedRectangle (1.0f, 1.0f, 30.0f, 30.0f, 4.0f);
            // Three points make the tick: down to the right, then up to the right. With half the
            // stroke width of 3.5 added, it reaches from about x 6 to x 26 and stays inside the
            // square, which spans 1 to 31.
            juce::Path tick;
            tick.startNewSubPath (8.0f, 16.5f);
            tick.lineTo (13.5f, 22.0f);
            tick.lineTo (24.0f, 10.0f);
            g.setColour (juce::Colours::white);
            g.strokePath (tick, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        return image;
    }

    juce::Image menuFace (bool pressed)
    {
        auto image = blank (102, 60);
        juce::Graphics g (image);
        // The 2 pixel outline is centred on this rectangle and needs 1 pixel outside it. The
        // margin of 3 leaves room for that, so the outline is not clipped at the image border.
        const auto area = juce::Rectangle<float> (3.0f, 3.0f, 96.0f, 54.0f);
        // The fill is translucent, so the face tints what lies behind it instead of hiding it.
        g.setColour (pressed ? accent.withAlpha (0.35f) : juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (pressed ? accent.withAlpha (0.9f) : juce::Colours::white.withAlpha (0.28f));
        g.drawRoundedRectangle (area, 10.0f, 2.0f);
        return image;
    }

    juce::Image activityBackground()
    {
        auto image = blank (472, 338);
        juce::Graphics g (image);
        const auto area = juce::Rectangle<float> (4.0f, 4.0f, 464.0f, 330.0f);
        // Both colours carry the same opacity, so the box is equally see-through from top to
        // bottom while its grey darkens.
        g.setGradientFill (juce::ColourGradient (juce::Colour (58, 58, 58).withAlpha (0.94f), 0.0f, 0.0f,
                                                 juce::Colour (30, 30, 30).withAlpha (0.94f), 0.0f, 338.0f, false));
        g.fillRoundedRectangle (area, 24.0f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawRoundedRectangle (area, 24.0f, 3.0f);
        return image;
    }

    /** Sixteen dots on a ring; the turning one fades round the ring, the still one is even. */
    juce::Image indicatorPiece (bool still)
    {
        auto image = blank (130, 130);
        juce::Graphics g (image);
        constexpr int dots = 16;
        for (int i = 0; i < dots; ++i)
        {
            // Divided by the number of dots, not by one less, or the last dot would land on the
            // first.
            const float angle = (float) i * juce::MathConstants<float>::twoPi / (float) dots;
            // Sine for x and minus cosine for y put dot 0 at the top and run clockwise: dot 4 is a
            // quarter turn on, at (113, 65).
            const float cx = 65.0f + 48.0f * std::sin (angle);
            const float cy = 65.0f - 48.0f * std::cos (angle);
            // Here the divisor is dots - 1, so the last dot reaches the full value. When turning,
            // dot 0 has opacity 0.15 and radius 4, dot 15 has 1.0 and 7. The strongest dot thus
            // sits right beside the faintest, which gives the ring a head and a tail. The largest
            // dot ends 55 pixels from the centre, within the 65 available.
            const float alpha = still ? 0.55f : 0.15f + 0.85f * (float) i / (float) (dots - 1);
            const float r = still ? 6.0f : 4.0f + 3.0f * (float) i / (float) (dots - 1);
            g.setColour ((still ? juce::Colours::white : accent).withAlpha (alpha));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        }
        return image;
    }

    /** The slider knob: a flat grey disc with a soft rim on transparency. */
    juce::Image sliderThumb()
    {
        auto image = blank (38, 38);
        juce::Graphics g (image);
        // The shadow goes down first, a little larger than the disc and 1 pixel lower, so that it
        // shows mostly below the knob.
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillEllipse (1.0f, 2.0f, 36.0f, 36.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (236, 236, 236), 0.0f, 2.0f,
                                                 juce::Colour (196, 198, 200), 0.0f, 36.0f, false));
        g.fillEllipse (2.0f, 1.0f, 34.0f, 34.0f);
        g.setColour (juce::Colour (150, 152, 154));
        // Inset by half a pixel, so the 1 pixel rim ends exactly at the edge of the disc, at 2 and
        // 36 across.
        g.drawEllipse (2.5f, 1.5f, 33.0f, 33.0f, 1.0f);
        return image;
    }

    /** The wide rounded button face (rebuild presets), plain or pressed. */
    juce::Image wideButtonFace (bool pressed)
    {
        auto image = blank (386, 62);
        juce::Graphics g (image);
        const auto area = juce::Rectangle<float> (3.0f, 3.0f, 380.0f, 56.0f);
        const auto top = pressed ? juce::Colour (40, 120, 132) : juce::Colour (92, 92, 92);
        const auto bottom = pressed ? juce::Colour (30, 96, 106) : juce::Colour (62, 62, 62);
        // The gradient starts and ends at the top and bottom of the face, 3 and 59, not at those
        // of the image, so the face shows the full range of shades.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 3.0f, bottom, 0.0f, 59.0f, false));
        g.fillRoundedRectangle (area, 14.0f);
        g.setColour (pressed ? accent : juce::Colours::white.withAlpha (0.35f));
        g.drawRoundedRectangle (area, 14.0f, 2.0f);
        return image;
    }

    /** Pieces of a capsule outline (lines 2 pixels thick) or of a filled capsule. */
    enum class Capsule { leftEnd, lines, linesWithDivider, rightEnd };

    // The ends and the line pieces must agree on their rows to join up. At height 54 the end
    // outline is centred on y 1 and y 52 and covers rows 0 to 1 and 51 to 52; the line pieces fill
    // the same rows. The bottom row stays clear in both. Changing one offset means changing the
    // other.
    juce::Image capsulePiece (int height, Capsule piece, bool filled)
    {
        constexpr int width = 12;
        auto image = blank (width, height);
        juce::Graphics g (image);
        const float radius = 12.0f;

        if (piece == Capsule::leftEnd || piece == Capsule::rightEnd)
        {
            // A rounded rectangle twice as wide as the piece, of which only one end shows.
            const float x = piece == Capsule::leftEnd ? 1.0f : -(float) width - 1.0f;
            const auto area = juce::Rectangle<float> (x, 1.0f, (float) width * 2.0f, (float) height - 3.0f);
            g.setColour (filled ? accent : accent.withAlpha (0.82f));
            if (filled)
                g.fillRoundedRectangle (area, radius);
            else
                g.drawRoundedRectangle (area, radius, 2.0f);
            return image;
        }

        g.setColour (accent);
        // A filled piece between the ends is one solid block, so linesWithDivider shows no divider
        // when filled.
        if (filled)
        {
            g.fillRect (0, 0, width, height - 1);
            return image;
        }

        g.fillRect (0, 0, width, 2);
        g.fillRect (0, height - 3, width, 2);
        // The divider takes the last two columns, so it stands at the right edge of its piece.
        if (piece == Capsule::linesWithDivider)
            g.fillRect (width - 2, 0, 2, height - 1);
        return image;
    }

    /** A dialog button face: a rounded, softly shaded capsule. */
    juce::Image dialogButtonFace (juce::Colour top, juce::Colour bottom)
    {
        auto image = blank (194, 62);
        juce::Graphics g (image);
        const auto area = juce::Rectangle<float> (2.0f, 2.0f, 190.0f, 58.0f);
        // The shading runs from the top of the face at 2 to its bottom at 60, leaving out the
        // margin.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 2.0f, bottom, 0.0f, 60.0f, false));
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawRoundedRectangle (area, 12.0f, 2.0f);
        return image;
    }

    /** The highlight behind a hovered pop-over row. */
    juce::Image rowHighlight()
    {
        auto image = blank (516, 72);
        juce::Graphics g (image);
        g.setColour (accent.withAlpha (0.85f));
        g.fillRoundedRectangle (4.0f, 2.0f, 508.0f, 68.0f, 10.0f);
        return image;
    }

    /** The thin line between pop-over rows, fading out at both ends. */
    juce::Image rowSeparator()
    {
        auto image = blank (294, 2);
        juce::Graphics g (image);
        // The ends are white at zero opacity, so only the opacity changes along the line. With the
        // stops below, the full 0.3 is held from about x 44 to x 250 of 294.
        juce::ColourGradient fade (juce::Colours::white.withAlpha (0.0f), 0.0f, 0.0f,
                                   juce::Colours::white.withAlpha (0.0f), 294.0f, 0.0f, false);
        fade.addColour (0.15, juce::Colours::white.withAlpha (0.3f));
        fade.addColour (0.85, juce::Colours::white.withAlpha (0.3f));
        g.setGradientFill (fade);
        g.fillAll();
        return image;
    }

    /** The upright line between a tool bar's groups, lighter in its middle. */
    juce::Image toolBarSeparator()
    {
        juce::Image image (juce::Image::ARGB, 4, 46, true);
        juce::Graphics g (image);
        juce::ColourGradient fade (juce::Colours::white.withAlpha (0.0f), 0.0f, 0.0f,
                                   juce::Colours::white.withAlpha (0.0f), 0.0f, 46.0f, false);
        // The single middle stop puts the strongest point at y 23 of 46.
        fade.addColour (0.5, juce::Colours::white.withAlpha (0.45f));
        g.setGradientFill (fade);
        // Only the two middle columns are painted; a clear one remains on either side.
        g.fillRect (1, 0, 2, 46);
        return image;
    }
}

// The names given here become the file names, so renaming an entry also renames the picture for
// whoever loads it. The ".png" is appended by the lambdas and must not be part of the name.
std::vector<Picture> drawAll()
{
    const juce::Colour barTop (74, 74, 74), barBottom (50, 50, 50);
    std::vector<Picture> all;
    // A juce image is a counted reference to its pixels, so passing it by value and storing it
    // copies no pixel data.
    auto add = [&all] (const char* name, juce::Image image) { all.push_back ({ juce::String (name) + ".png", image }); };

    add ("panel_title_left",   barPiece (52, 54, End::left, true, barTop, barBottom));
    add ("panel_title_middle", barPiece (118, 54, End::middle, true, barTop, barBottom));
    add ("panel_title_right",  barPiece (52, 54, End::right, true, barTop, barBottom));
    add ("panel_body_left",    bodyPiece (52, 54, End::left));
    add ("panel_body_middle",  bodyPiece (118, 54, End::middle));
    add ("panel_body_right",   bodyPiece (52, 54, End::right));
    // The bottom strip starts with the colour the title strip ends in, and its lower end is a
    // darkened barTop.
    add ("panel_bottom_left",   barPiece (52, 54, End::left, false, barBottom, barTop.darker (0.4f)));
    add ("panel_bottom_middle", barPiece (118, 54, End::middle, false, barBottom, barTop.darker (0.4f)));
    add ("panel_bottom_right",  barPiece (52, 54, End::right, false, barBottom, barTop.darker (0.4f)));
    add ("panel_top_inset",    insetPiece (446, 54, 0.6f));
    add ("panel_centre_inset", insetPiece (446, 54, 0.3f));

    add ("checkbox_unchecked", checkboxPiece (false));
    add ("checkbox_checked",   checkboxPiece (true));
    add ("menu_button_hover",   menuFace (false));
    add ("menu_button_pressed", menuFace (true));

    add ("slider_thumb",        sliderThumb());
    add ("wide_button",         wideButtonFace (false));
    add ("wide_button_pressed", wideButtonFace (true));

    add ("activity_background", activityBackground());
    add ("activity_turning",    indicatorPiece (false));
    add ("activity_still",      indicatorPiece (true));

    add ("dialog_button_primary",   dialogButtonFace (juce::Colour (92, 206, 222), juce::Colour (56, 160, 176)));
    add ("dialog_button_secondary", dialogButtonFace (juce::Colour (88, 88, 88), juce::Colour (56, 56, 56)));
    add ("dialog_button_pressed",   dialogButtonFace (juce::Colour (150, 228, 238), juce::Colour (100, 200, 214)));
    add ("popover_row_highlight",   rowHighlight());
    add ("popover_row_separator",   rowSeparator());
    add ("tool_bar_separator",      toolBarSeparator());

    // Both heights use the same base names, and the suffix keeps them apart, as in
    // "capsule_lines_54.png" and "capsule_lines_44.png".
    for (int height : { 54, 44 })
    {
        const auto suffix = "_" + juce::String (height);
        auto addCapsule = [&] (const char* name, Capsule piece, bool filled)
        {
            all.push_back ({ juce::String (name) + suffix + ".png", capsulePiece (height, piece, filled) });
        };
        addCapsule ("capsule_left_outline",     Capsule::leftEnd, false);
        addCapsule ("capsule_left_filled",      Capsule::leftEnd, true);
        addCapsule ("capsule_lines",            Capsule::lines, false);
        addCapsule ("capsule_lines_divider",    Capsule::linesWithDivider, false);
        // Capsule::lines serves here because a filled piece skips the line drawing.
        addCapsule ("capsule_filled",           Capsule::lines, true);
        addCapsule ("capsule_right_outline",    Capsule::rightEnd, false);
        addCapsule ("capsule_right_filled",     Capsule::rightEnd, true);
    }
    return all;
}
}
