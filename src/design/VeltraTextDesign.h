#pragma once

#include "design/VeltraTextSheet.h"
#include "foundation/KvPlacement.h"

#include <juce_graphics/juce_graphics.h>

/** The text settings of a text item or of a text layer, with the laid-out glyph outline. */
struct VeltraTextDesign
{
    VeltraTextDesign();

    /** A placement with centre (0, 0), size (1, 1) and no rotation, corners computed. */
    static KvPlacement unitPlacement();

    VeltraTextSheet sheet;          // inside an item, its lineSpacing is the item's line pitch
    juce::String text;              // lines separated by line breaks
    juce::String fontName;
    juce::int32 style = 1;          // bits: 1 bold, 2 italic
    juce::int32 alignment = 1;      // 0 left, 1 centred, 2 right
    float tracking = 0.0f;          // extra letter spacing, a factor of the font height
    KvPlacement placement;          // a text layer's text, in a 1 x 1 frame
    juce::Path outline;             // glyphs in layout units
};
