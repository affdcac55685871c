#pragma once

#include "export/VeltraMaterialPacking.h"
#include "foundation/KvFileNames.h"

class VeltraEffect;
struct VeltraSvgExportOptions;

/**
    The names inside an export folder, each beginning with the export's name N (the
    folder's own name), and the short texts the read-me shares with them.
*/
namespace VeltraExportNames
{
    constexpr const char* svgFolder = "SVG Files";
    constexpr const char* singleLayersFolder = "Single Layers";
    constexpr const char* jigFolder = "Assembly Jig";
    constexpr const char* jigStlFileName = "Assembly Jig - 3D Print (150 mm, 3.1 mm material).stl";
    constexpr const char* jigStlResource = "Assembly_Jig_3D_Print_stl";

    /** A file name may hold at most this many bytes of UTF-8. */
    constexpr int maxFileNameBytes = KvFileNames::maxFileNameBytes;
}

/** N + " Layers.svg" for one piece of material, else N + " Layers i of m.svg". */
juce::String layersFileName (const juce::String& name, int piece, int pieceCount);

/** N + " Sheet k - " + the sheet's name made legal, + " - Engraving" when its engraving is engraved, + ".svg". */
juce::String sheetFileName (const juce::String& name, int number, const VeltraEffect& sheet, const VeltraSvgExportOptions& options);

/** N + " Parts i of m.svg", also for a single piece. */
juce::String partsFileName (const juce::String& name, int piece, int pieceCount);

/** N + " Assembly Jig.svg" for one piece, else N + " Assembly Jig i of m.svg". */
juce::String jigFileName (const juce::String& name, int piece, int pieceCount);

/** N + " Assembly Instructions.txt". */
juce::String instructionsFileName (const juce::String& name);

/** A length in the document's unit: millimetres with one decimal, inches (unit 1) with two,
    rounded half up. */
juce::String lengthText (int displayUnit, double millimetres);

/** What one piece of material holds: each part's name in the order of the parts, with " xN"
    where it is placed more than once ("A, B x3"). */
juce::String pageContentsText (const std::vector<VeltraNestItem>& items, const VeltraMaterialSheet& sheet);
