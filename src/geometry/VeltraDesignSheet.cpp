#include "geometry/VeltraDesignSheet.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraLineSupports.h"
#include "geometry/VeltraPreparedShapes.h"

#include <algorithm>

namespace VeltraSheetGeometry
{
void installDesignServices() noexcept
{
    VeltraDesignItemGeometry::setOpeningFiller (&fillOpenings);
}

VeltraSheetResult buildDesignSheet (VeltraDesign& design, const CancelCallback& cancel, bool withSupports,
                                    const SolvedSupports* solved,
                                    const std::vector<VeltraSheetBridge>* guideBridges)
{
    using namespace VeltraDesignItemGeometry;

    // Silhouettes need the sheet geometry's opening filling.
    installDesignServices();

    const auto w = design.widthMM;
    const auto h = design.heightMM;
    std::vector<SheetArtwork> artwork;

    // Items that only moved, turned or changed size since an earlier build bring their
    // combined outlines along instead of combining them again (see VeltraPreparedShapes).
    std::vector<VeltraPreparedShapes::Part> cutParts;
    std::vector<bool> cutSides;
    std::vector<size_t> cutEntries;

    for (auto& item : design.items)
    {
        if (cancel != nullptr && cancel())
        {
            VeltraSheetResult cancelled;
            cancelled.error = "Cancelled";
            return cancelled;
        }

        if (! item.visible || isPlaceholder (item))
            continue;

        SheetArtwork entry;
        const auto toSheet = sheetTransform (item, w, h);

        if (item.engraveLayer)
        {
            entry.engrave = effectiveOutline (item);
            entry.engrave.applyTransform (toSheet);
        }
        else
        {
            auto outline = effectiveOutline (item);
            entry.subtract = item.subtract;

            if (! item.subtract && ! item.engrave.isEmpty())
                entry.combinedEngrave = VeltraPreparedShapes::combined (item.engrave, toSheet);

            if (! outline.isEmpty())
            {
                cutParts.push_back ({ std::move (outline), toSheet });
                cutSides.push_back (item.subtract);
                cutEntries.push_back (artwork.size());
            }
        }

        artwork.push_back (std::move (entry));
    }

    auto sheet = design.textSheet;

    // Cut items all on one side reach the material as one run: their union, carried as one
    // when they moved together. Line patterns need each item's own region, so not there.
    const auto oneSide = std::all_of (cutSides.begin(), cutSides.end(), [&] (bool side) { return side == cutSides.front(); });
    const auto perItemRegions = withSupports && sheet.autoSupports && linePatternsActive (sheet.supportPattern);

    if (cutParts.size() >= 2 && oneSide && ! perItemRegions)
    {
        SheetArtwork run;
        run.subtract = cutSides.front();
        run.combinedCut = VeltraPreparedShapes::combinedGroup (cutParts);
        artwork.insert (artwork.begin(), std::move (run));
    }
    else
    {
        for (size_t i = 0; i < cutParts.size(); ++i)
            artwork[cutEntries[i]].combinedCut = VeltraPreparedShapes::combined (cutParts[i].outline, cutParts[i].toSheet);
    }

    if (design.fullSheet)
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 0.0;

    return buildSheet (w, h, artwork, design.fullSheet, sheet, cancel, withSupports,
                       design.boundary.isEmpty() ? nullptr : &design.boundary, solved, guideBridges);
}
}
