#pragma once

#include "design/VeltraTextDesign.h"
#include "geometry/VeltraSheetBuild.h"

/** The cut sheets of text and artwork layers: one placed outline and a list of openings. */
namespace VeltraSheetGeometry
{
    /**
        The text design's laid-out outline (in its 1000 x 300 layout box) mapped onto its
        placement, fitted from a 1 x 1 frame to the document of widthMM x heightMM. A rotated or
        sheared placement maps the outline onto the matching parallelogram.
    */
    juce::Path placedOutline (const VeltraTextDesign& design, double widthMM, double heightMM);

    /**
        Builds the sheet of an artwork layer, the sheet being the whole document: with the
        sheet's cutout on the artwork and the openings are cut out of the full sheet, otherwise
        the artwork joins the border ring and the openings are cut out of it. Failures are those
        of buildSheet.
    */
    VeltraSheetResult buildArtworkSheet (double widthMM, double heightMM, const juce::Path& artwork,
                                         const VeltraTextSheet& sheet, const CancelCallback& cancel,
                                         const juce::Path* outline = nullptr);
}
