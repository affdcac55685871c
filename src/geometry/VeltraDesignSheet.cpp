#include "geometry/VeltraDesignSheet.h"
#include "design/VeltraDesignItemGeometry.h"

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

        if (item.engraveLayer)
        {
            entry.engrave = effectiveOutline (item);
            entry.engrave.applyTransform (sheetTransform (item, w, h));
        }
        else
        {
            entry.cut = sheetOutline (item, w, h);
            entry.subtract = item.subtract;

            if (! item.subtract)
                entry.engrave = sheetEngrave (item, w, h);
        }

        artwork.push_back (std::move (entry));
    }

    auto sheet = design.textSheet;

    if (design.fullSheet)
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 0.0;

    return buildSheet (w, h, artwork, design.fullSheet, sheet, cancel, withSupports,
                       design.boundary.isEmpty() ? nullptr : &design.boundary, solved, guideBridges);
}
}
