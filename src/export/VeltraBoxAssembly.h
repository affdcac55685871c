#pragma once

#include "design/VeltraDesign.h"
#include "export/VeltraLightboxPlan.h"
#include "render/VeltraAssemblyPart.h"

struct VeltraSvgExportOptions;

/**
    The assembled box as solid slabs for the pictures, in document coordinates. Empty when
    there is nothing to assemble or a part could not be built. A spacer depth of 0 or less
    means one material thickness. The wood name is loaded through loadWood when one is given;
    a wood that does not load leaves the top sheet's material on the frame.
*/
std::vector<VeltraAssemblyPart> boxAssemblyParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                                  const juce::String& woodName, double spacerDepth,
                                                  const VeltraDesign::WoodLoader& loadWood = {});

/** Appends one slab per exported sheet, bottom first; false when a sheet could not be built. */
bool sheetAssemblyParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                         const VeltraLightboxPlan& plan, std::vector<VeltraAssemblyPart>& output);

/** A sheet's cut outline in its own millimetres, with its engraving handled as the options ask. */
juce::Path sheetPieceOutline (const VeltraEffect& layer, bool boxFace, const VeltraSvgExportOptions& options,
                              juce::Path& engraving, double thickness);
