#pragma once

#include "design/VeltraSheetBridge.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

class KvPropertySet;

/** The cut sheet that a sheet build makes of a design. Paths are in sheet millimetres,
    solved bridges in sheet fractions. */
struct VeltraSheetResult
{
    juce::Path material;            // what the cutter cuts
    juce::Path materialEngrave;
    juce::Path overlay1;            // join shapes shown in teal
    juce::Path overlay2;            // join shapes shown in purple
    juce::Path loosePieces;         // every piece after the first: what would fall out
    std::vector<VeltraSheetBridge> solvedBridges;
    juce::int32 components = 0;
    juce::int32 supports = 0;
    juce::int32 internalSupports = 0;
    juce::String error;             // empty on success
    juce::String warning;
    bool resolved = true;

    /** Writes the solved bridges; without solved the count is -1 and no bridge is written. */
    void saveBridgesToPropertySet (KvPropertySet& set, bool solved) const;

    /** Reads the solved bridges (all automatic); true when the stored count is 0 or more. */
    bool loadBridgesFromPropertySet (const KvPropertySet& set);
};
