#pragma once

#include "design/VeltraDesign.h"
#include "geometry/VeltraSheetBuild.h"

/** The hand-over of a design to the sheet build. */
namespace VeltraSheetGeometry
{
    /**
        Builds the cut sheet of a design: its visible items (placeholders left out) become the
        artwork in sheet millimetres, and a full sheet is built without borders.

        A cancellation seen while the items are gathered comes back as the error "Cancelled"
        and no build runs; everything else is the sheet build's (see buildSheet). The design's
        items cache their silhouettes, so a worker thread builds a copy of its own.
    */
    VeltraSheetResult buildDesignSheet (VeltraDesign& design, const CancelCallback& cancel, bool withSupports,
                                        const SolvedSupports* solved = nullptr,
                                        const std::vector<VeltraSheetBridge>* guideBridges = nullptr);

    /** Lets the design model fill the openings of silhouettes with the sheet geometry. */
    void installDesignServices() noexcept;
}
