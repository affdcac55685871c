/*
 * Builds the outline of a box's front or closing back by uniting the sheet's own material with a
 * band one material thickness wide around it and a very thin rim along the edge. It works in the
 * sheet's own millimetres, not the document's.
 */
#include "export/VeltraBoxFace.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraPartShapes.h"
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"

#include <stdexcept>

namespace
{
    juce::Path blankSheet (const VeltraDesign& d, bool fullSheet, double border)
    {
        const auto* frame = d.boundary.isEmpty() ? nullptr : &d.boundary;
        return VeltraSheetGeometry::buildSheet (d.widthMM, d.heightMM, {}, fullSheet,
                                                VeltraPartShapes::blankSheetSettings (border), {}, true, frame).material;
    }
}

juce::Path boxFaceOutline (const VeltraEffect& layer, double thicknessMM)
{
    const auto d = layer.designFromLayer();
    const auto placed = layer.placedSizeInDocument();

    const auto whole = blankSheet (d, true, 0.0);
    // An unbroken 0.05 mm frame, so the band has material to join even where an opening reaches
    // the edge.
    const auto rim = blankSheet (d, false, 0.05);

    if (whole.isEmpty() || rim.isEmpty())
        throw std::runtime_error ("The box front or back could not be built.");

    // The thickness is a document length; the sheet may be placed smaller or larger.
    const auto tx = thicknessMM * d.widthMM / std::max (placed.x, 0.001);
    const auto ty = thicknessMM * d.heightMM / std::max (placed.y, 0.001);

    juce::Path ring;
    // Even-odd filling turns the sheet's area into a hole, leaving the band.
    ring.setUsingNonZeroWinding (false);
    ring.addRectangle ((float) -tx, (float) -ty, (float) (d.widthMM + 2.0 * tx), (float) (d.heightMM + 2.0 * ty));
    ring.addPath (VeltraSheetGeometry::fillOpenings (whole));

    return VeltraSheetGeometry::unite ({ VeltraSheetGeometry::removeSlivers (layer.getSheetResult().material, 0.05),
                                         ring, rim }, {});
}
