/*
 * Gathers what the preset fit works on into a card of pointers to the caller's own lists, so
 * changes made through the card reach the design directly.
 */
#include "design/fit/FitCard.h"

FitCard FitCard::forDesign (VeltraDesign& design, VeltraSheetResult* lastResult)
{
    FitCard card;
    card.items = &design.items;
    card.width = design.widthMM;
    card.height = design.heightMM;
    card.fullSheet = design.fullSheet;

    // Borders become fractions of the sheet, so 4 mm on a 200 mm width is 0.02. A full sheet, or
    // one without a positive size, keeps zero borders and avoids the division.
    if (! design.fullSheet && design.widthMM > 0.0 && design.heightMM > 0.0)
    {
        const auto& sheet = design.textSheet;
        card.borders = { (float) (sheet.borderLeftMM / design.widthMM),
                         (float) (sheet.borderTopMM / design.heightMM),
                         (float) (sheet.borderRightMM / design.widthMM),
                         (float) (sheet.borderBottomMM / design.heightMM) };
    }

    card.bridgeLists.push_back (&design.textSheet.bridges);
    card.bridgeLists.push_back (&design.textSheet.setAsideBridges);

    if (lastResult != nullptr)
        card.bridgeLists.push_back (&lastResult->solvedBridges);

    card.openings = &design.textSheet.openings;
    return card;
}

FitCard FitCard::forBackground (std::vector<VeltraDesignItem>& items, double aspect)
{
    FitCard card;
    card.items = &items;
    // Only the ratio of the sides is known, so height is the unit.
    card.width = aspect;
    card.height = 1.0;
    return card;
}
