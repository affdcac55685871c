#pragma once

#include <juce_graphics/juce_graphics.h>

/** The design editor's button pictures, drawn at run time at scale 2. */
namespace VeltraDesignEditorIcons
{
    /** A tool's icon in a 64 x 64 image: white glyph, or accent glyph on a tinted square. */
    juce::Image tool (int toolId, bool selected);

    /** The other buttons' glyphs in the same two variants. */
    enum class Glyph { flipHorizontal, flipVertical, lassoAdd, lassoCut, resetBridges, undo, redo, fit,
                       allSides, top, bottom, left, right, traceImage };
    juce::Image glyph (Glyph which, bool selected);

    constexpr juce::uint32 accent = 0xff51c4d4;
}
