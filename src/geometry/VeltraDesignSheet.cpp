#include "geometry/VeltraDesignSheet.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraPreparedShapes.h"
#include "foundation/KvParallelFor.h"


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
                entry.combinedEngrave = VeltraPreparedShapes::combined (item.id.isEmpty() ? juce::String() : item.id + "/engrave",
                                                                        item.engrave, toSheet);

            if (! outline.isEmpty())
            {
                cutParts.push_back ({ item.id, std::move (outline), toSheet, item.subtract });
                cutEntries.push_back (artwork.size());
            }
        }

        artwork.push_back (std::move (entry));
    }

    // Each entry takes its own outline, and knows where it came from: a build may then
    // carry the region of all of them over at once (see buildSheet). The outlines do not
    // depend on each other, so those not carried over are combined on all cores.
    parallelFor ((int) cutParts.size(), [&] (int i)
    {
        const auto& part = cutParts[(size_t) i];
        auto& entry = artwork[cutEntries[(size_t) i]];
        entry.combinedCut = VeltraPreparedShapes::combined (part.owner, part.outline, part.toSheet);
        entry.cutPart = &part;
    });

    auto sheet = design.textSheet;

    if (design.fullSheet)
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 0.0;

    return buildSheet (w, h, artwork, design.fullSheet, sheet, cancel, withSupports,
                       design.boundary.isEmpty() ? nullptr : &design.boundary, solved, guideBridges);
}
}
