/*
 * Turns a design's text into one glyph outline. Lines are measured first, because alignment is
 * relative to the widest one, then set at a fixed pitch and moved as a whole onto the layout box
 * centre.
 */
#include "design/VeltraTextLayout.h"

namespace VeltraTextLayout
{
juce::Font fontFor (const VeltraTextDesign& design)
{
    // The mask keeps just the bold and italic bits, so another stored bit, such as 4 for
    // underline, has no effect.
    juce::Font font (design.fontName, fontHeight, design.style & (juce::Font::bold | juce::Font::italic));
    font.setExtraKerningFactor (design.tracking);
    return font;
}

void layoutTextOutline (VeltraTextDesign& design)
{
    const auto font = fontFor (design);

    juce::StringArray lines;

    if (design.text.isNotEmpty())
        lines.addLines (design.text);

    float widest = 0.0f;

    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));

    // At spacing 1.15 the baselines lie 1.15 * 220 = 253 units apart.
    const auto pitch = (float) design.sheet.lineSpacing * fontHeight;
    juce::GlyphArrangement glyphs;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto width = font.getStringWidthFloat (lines[i]);
        float x = 0.0f;

        // With a widest line of 400, a line of 300 starts at 0, 100 or 50 for left, right or
        // centred; unknown alignments centre.
        if (design.alignment == 0)
            x = 0.0f;
        else if (design.alignment == 2)
            x = widest - width;
        else
            x = (widest - width) * 0.5f;

        glyphs.addLineOfText (font, lines[i], x, pitch * (float) i + font.getAscent());
    }

    juce::Path outline;
    glyphs.createPath (outline);

    // Centring uses the bounds of the drawn shapes, not the advance widths or line heights.
    const auto bounds = outline.getBounds();
    outline.applyTransform (juce::AffineTransform::translation (boxCentreX - bounds.getCentreX(),
                                                                boxCentreY - bounds.getCentreY()));
    design.outline = outline;
}
}
