/*
 * Scales text outlines from their layout box into the document, and turns an artwork layer into
 * the entries buildSheet works from, artwork first and openings after.
 */
#include "geometry/VeltraArtworkSheet.h"
#include "design/VeltraDesignItemGeometry.h"

namespace VeltraSheetGeometry
{
juce::Path placedOutline (const VeltraTextDesign& design, double widthMM, double heightMM)
{
    // The layout box onto the unit square, then the unit square onto the placed quad.
    auto path = design.outline;
    // The box point (500, 150) becomes (0.5, 0.5) here, the middle of the unit square, before the
    // placement moves it.
    path.applyTransform (juce::AffineTransform::scale (0.001f, 1.0f / 300.0f)
                             .followedBy (VeltraDesignItemGeometry::placementTransform (design.placement, widthMM, heightMM)));
    return path;
}

VeltraSheetResult buildArtworkSheet (double widthMM, double heightMM, const juce::Path& artwork,
                                     const VeltraTextSheet& sheet, const CancelCallback& cancel,
                                     const juce::Path* outline)
{
    std::vector<SheetArtwork> entries;
    entries.push_back ({ artwork, sheet.cutout, {} });

    for (const auto& opening : sheet.openings)
    {
        // Openings are stored as fractions of the document: x = 0.25 on a 200 mm wide sheet starts
        // at 50 mm.
        const auto x = (float) (opening.x * widthMM);
        const auto y = (float) (opening.y * heightMM);
        const auto w = (float) (opening.w * widthMM);
        const auto h = (float) (opening.h * heightMM);

        juce::Path cut;

        if (opening.ellipse)
            cut.addEllipse (x, y, w, h);
        else
            cut.addRectangle (x, y, w, h);

        // Always marked as a cut, whereas the artwork's own flag follows sheet.cutout.
        entries.push_back ({ cut, true, {} });
    }

    return buildSheet (widthMM, heightMM, entries, sheet.cutout, sheet, cancel, true, outline);
}
}
