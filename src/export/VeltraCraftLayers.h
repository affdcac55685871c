#pragma once

#include "export/VeltraExportView.h"
#include "render/VeltraPieceSet.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

struct VeltraSvgExportOptions;

/** One exported sheet (or the Background) as a flat layer without depth. */
struct VeltraCraftLayer
{
    juce::String name;
    /** The colour the layer's sheet shows. */
    juce::Colour colour;
    /** The sheet's material surface, in document coordinates. */
    juce::FillType surface;
    juce::Path outline;
    /** Empty when the engraving was cut out. */
    juce::Path engraving;
};

/**
    The exported sheets as flat layers in document coordinates, bottom first, the Background
    first when asked for and present. cutEngraving cuts the engraving out as openings;
    cutOnlyWhatShows keeps of each layer only what the layers above leave visible. Empty when a
    geometry operation fails.
*/
std::vector<VeltraCraftLayer> craftLayers (const VeltraExportView& view, bool cutEngraving, bool cutOnlyWhatShows,
                                           bool withBackground);

/**
    The project's cut pieces grouped by material for the flat-lay pictures: for a lightbox the
    design layers, the box (back panel and walls) and the backdrop and spacers; for papercut
    layers the paper layers. Empty when a sheet cannot be built or requested box parts are
    missing, and for styles without pieces to picture.
*/
std::vector<VeltraPieceSet> materialPieceSets (const VeltraExportView& view, const VeltraSvgExportOptions& options);

namespace VeltraPieceSets
{
    /** The wood of the table the pieces are pictured on. */
    constexpr const char* tableWood = "golden_teak_t";
    constexpr double papercutThickness = 0.3;
}
