#pragma once

#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraExportView.h"
#include "render/VeltraAssemblyPart.h"
#include "render/VeltraBoxScene.h"

#include <vector>

#include "export/VeltraSvgExportOptions.h"

/** A piece of waste material cut from one layer: an opening that fell out, or a broken offcut. */
struct VeltraLeftoverOutline
{
    juce::Path outline;
    /** The index of the outline the piece comes from. */
    int layer = 0;
};

/**
    The parts of the digital box picture: the project as a closed, lit lightbox, whatever the
    export options say about the box. Fills the scene the renderer reads (room, view, lights,
    the gaps that hold lights, leftovers and the table's wood). Empty when there is nothing to
    picture; the scene then holds only its option fields.
*/
std::vector<VeltraAssemblyPart> digitalBoxParts (const VeltraExportView& view, const VeltraSvgExportOptions& exportOptions,
                                                 const VeltraBoxPictureOptions& pictureOptions, VeltraBoxScene& scene);

/** The room, view, light and shadow fields of the scene from the picture options, each held to its range. */
void fillBoxSceneOptions (VeltraBoxScene& scene, const VeltraBoxPictureOptions& options);

/** The picture of the wood of that name; null for an empty or unknown name. */
juce::Image woodPicture (const juce::String& woodName);

/** The table's wood picture of that name into the scene; an empty or unknown name leaves it plain. */
void loadTableWood (VeltraBoxScene& scene, const juce::String& woodName);

/** The export options a digital box is built with: a closed lightbox lit from behind, with a cord slot. */
VeltraSvgExportOptions digitalBoxExportOptions (const VeltraSvgExportOptions& exportOptions,
                                                const VeltraBoxPictureOptions& pictureOptions);

/**
    The pieces that fell out of each layer's openings, and where an opening is too large to
    fall out whole, a few broken offcuts of its waste. At most perLayer ordinary pieces from
    one layer and total pieces in all; the same seed, outlines and size give the same pieces.
*/
std::vector<VeltraLeftoverOutline> leftoverPieces (const std::vector<juce::Path>& outlines, int seed, int perLayer,
                                                   int total, double width, double height);
