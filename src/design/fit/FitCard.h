#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"

#include <array>
#include <vector>

/**
    One sheet handed to the preset fit. Every list is referenced, not copied: the fit changes
    the items, bridges and openings in place, so they must outlive the call.
*/
struct FitCard
{
    std::vector<VeltraDesignItem>* items = nullptr;
    double width = 0.0, height = 0.0;
    std::array<float, 4> borders {};    // left / width, top / height, right / width, bottom / height
    bool fullSheet = false;
    std::vector<std::vector<VeltraSheetBridge>*> bridgeLists;
    std::vector<VeltraSheetOpening>* openings = nullptr;

    /** The card of a design: its items, sheet size, borders (none on a full sheet), its two
        bridge lists and, when given, the solved bridges of its last sheet result. */
    static FitCard forDesign (VeltraDesign& design, VeltraSheetResult* lastResult = nullptr);

    /** The card of a background's cutout items: aspect x 1, no borders, bridges or openings. */
    static FitCard forBackground (std::vector<VeltraDesignItem>& items, double aspect);

    /** The border on the spare axis at its start (left or top) and at its end. */
    float nearBorder (bool spareX) const noexcept   { return spareX ? borders[0] : borders[1]; }
    float farBorder (bool spareX) const noexcept    { return spareX ? borders[2] : borders[3]; }

    bool hasItems() const noexcept                  { return items != nullptr && width > 0.0 && height > 0.0; }
};
