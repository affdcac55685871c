#pragma once

#include "export/VeltraMaterialPacking.h"
#include "foundation/KvFileNames.h"

/** One packed piece of material as an SVG file: every piece placed, in physical units. */
juce::String materialSheetSvg (const std::vector<VeltraPartGroup>& groups, const std::vector<VeltraNestItem>& items,
                               const VeltraMaterialSheet& sheet, int displayUnit);

/** Part groups as layers of a page that keeps the parts' own coordinates. */
juce::String craftSvgDocument (const std::vector<VeltraPartGroup>& groups, int displayUnit,
                               juce::Rectangle<float> pageMM);

/** "<base> Sheet <n> - <sheet name>.svg", safe to create whatever the names hold. */
juce::String craftSheetFileName (const juce::String& baseName, int number, const juce::String& sheetName);

std::vector<VeltraPartGroup> singleGroupList (const VeltraPartGroup& group);

namespace VeltraExportFileNames
{
    /** A name made legal for a file; "Sheet" for what ends up empty, "." or "..". */
    inline juce::String legalName (const juce::String& name)    { return KvFileNames::legalName (name, "Sheet"); }

    using KvFileNames::cappedFileName;
}
