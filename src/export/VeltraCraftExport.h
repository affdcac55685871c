#pragma once

#include "export/VeltraSvgExporter.h"

/** The outline of an edge-lit panel: the background shape with a tab tabMM deep centred below it
    for the LED base's slot, 0.7 of its width. */
juce::Path panelWithTab (const VeltraExportStack& stack, double tabMM);

/**
    The export of a craft project style into the folder: the cut files of the style, the craft
    instructions, the preview, the photo of the finished piece, the print files and the pictures
    of the cut pieces, all gathered beside the folder and moved in once every one is written.
*/
VeltraExportResult exportCraft (const VeltraExportView& view, const juce::File& folder,
                                const VeltraSvgExportOptions& options, const VeltraExportRun& run);

namespace VeltraCraftExport
{
    /** Panels stand this far apart in the combined panels file. */
    constexpr double panelGap = 5.0;
    constexpr const char* noCutLineMessage = "The design has no outline to cut around. Add a Background or a visible Design sheet.";
    constexpr const char* noLayersMessage = "Add a visible Design sheet to export its layers.";
    constexpr const char* noBaseMessage = "The LED base could not be built for these panels.";
}
