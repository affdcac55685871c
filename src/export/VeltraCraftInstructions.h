#pragma once

#include "export/VeltraCraftLayers.h"

struct VeltraSvgExportOptions;

/** The read-me of a craft export: what the folder holds, the material to buy and the steps for a
    craft cutter, a printer or a heat press. */
juce::String craftInstructions (const VeltraExportView& view, const juce::String& exportName,
                                const VeltraSvgExportOptions& options);

/** One numbered line per layer: its name, the word and its colour, marked when nothing of it
    shows past the layers above. */
void craftLayerLines (juce::String& out, const std::vector<VeltraCraftLayer>& layers, const juce::String& word);
