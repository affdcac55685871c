#pragma once

#include "export/VeltraExportView.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

struct VeltraDesign;
struct VeltraSvgExportOptions;

/** Every Design layer, bottom to top and through Image groups, hidden ones included. */
std::vector<VeltraEffect*> allDesignLayers (const VeltraExportView& view);

/** The visible Design layers with a built cut outline, reached only through visible groups. */
std::vector<VeltraEffect*> exportedSheets (const VeltraExportView& view);

/** The artwork ids of allDesignLayers, in the same order. */
juce::StringArray allDesignIDs (const VeltraExportView& view);

namespace VeltraSvgExporter
{
    /** The first sheet that failed to build, as a message for the user; empty when all built. */
    juce::String validationError (const VeltraExportView& view);
}

/** The cut colour of an index: a fixed palette, then numbers counted past the reserved colours. */
juce::Colour cutColour (int index);

/** One cut colour per entry of allDesignLayers. */
std::vector<juce::Colour> designCutColours (const VeltraExportView& view, const VeltraSvgExportOptions& options);

/** The colour a design's sheet shows: its wood's mean tone tinted, or its flat colour. */
juce::Colour designSheetColour (const VeltraDesign& design);
