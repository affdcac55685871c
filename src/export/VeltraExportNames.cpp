/*
 * Builds the file names of an export and the short texts about lengths and page contents. The
 * numbered names share one helper, so their numbering stays alike. The export's name goes in
 * unchanged and must already be fit for a file name; only a sheet's own name is made legal here.
 */
#include "export/VeltraExportNames.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgNumbers.h"

namespace
{
    // The kind brings its own leading space. For the name "Owl", one piece gives "Owl Layers.svg"
    // and the first of two gives "Owl Layers 1 of 2.svg", while numberASingle turns a lone piece
    // into "Owl Parts 1 of 1.svg".
    juce::String numbered (const juce::String& name, const char* kind, int piece, int pieceCount, bool numberASingle)
    {
        if (pieceCount == 1 && ! numberASingle)
            return name + kind + ".svg";

        return name + kind + " " + juce::String (piece) + " of " + juce::String (pieceCount) + ".svg";
    }
}

juce::String layersFileName (const juce::String& name, int piece, int pieceCount)
{
    return numbered (name, " Layers", piece, pieceCount, false);
}

juce::String sheetFileName (const juce::String& name, int number, const VeltraEffect& sheet, const VeltraSvgExportOptions& options)
{
    // The suffix needs both engraving mode 0 and engraving on this sheet.
    const bool engraved = options.engraving == 0 && ! sheet.getSheetResult().materialEngrave.isEmpty();
    return name + " Sheet " + juce::String (number) + " - " + VeltraExportFileNames::legalName (sheet.getDisplayName())
         + (engraved ? " - Engraving" : "") + ".svg";
}

juce::String partsFileName (const juce::String& name, int piece, int pieceCount)
{
    return numbered (name, " Parts", piece, pieceCount, true);
}

juce::String jigFileName (const juce::String& name, int piece, int pieceCount)
{
    return numbered (name, " Assembly Jig", piece, pieceCount, false);
}

juce::String instructionsFileName (const juce::String& name)
{
    return name + " Assembly Instructions.txt";
}

juce::String lengthText (int displayUnit, double millimetres)
{
    if (displayUnit == 1)
        return VeltraSvgNumbers::fixed (millimetres / 25.4, 2) + " in";

    return VeltraSvgNumbers::fixed (millimetres, 1) + " mm";
}

juce::String pageContentsText (const std::vector<VeltraNestItem>& items, const VeltraMaterialSheet& sheet)
{
    // Parts are told apart by name: the strips of one spacer share theirs, and count together.
    juce::StringArray names;
    for (const auto& item : items)
        for (const auto& piece : item.pieces)
            names.addIfNotAlreadyThere (piece.name);

    std::vector<int> counts ((size_t) names.size(), 0);
    // A placement whose item index is out of range is skipped. Every name looked up was collected
    // above, so indexOf always finds it.
    for (const auto& placement : sheet.placements)
        if (placement.item >= 0 && placement.item < (int) items.size())
            for (const auto& piece : items[(size_t) placement.item].pieces)
                ++counts[(size_t) names.indexOf (piece.name)];

    juce::StringArray listed;
    // Parts that lie on other sheets of material have a count of 0 here and are left out.
    for (int i = 0; i < names.size(); ++i)
        if (const auto count = counts[(size_t) i]; count > 0)
            listed.add (count > 1 ? names[i] + " x" + juce::String (count) : names[i]);

    return listed.joinIntoString (", ");
}
