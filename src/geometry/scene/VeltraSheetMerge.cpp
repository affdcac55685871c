/*
 * Merges an upper sheet into a lower one, either as an engraved item or as added material, and
 * rebuilds the merged sheet for a job. The upper outline is built, carried over the canvas into
 * the lower sheet's millimetres, and appended to the lower design as one artwork item, or as the
 * original items when they rebuild to the same outline. The upper sheet's bridges follow only
 * after the items have changed. Build errors travel as exceptions up to the job runner, which
 * stores them as text.
 */
#include "geometry/scene/VeltraSheetMerge.h"

#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"

#include <cmath>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    // Path tolerances in sheet millimetres.
    constexpr double mergedPathSimplify = 0.01;
    // Must stay below the touch reach that follows: artwork is cut 0.02 mm short of the frame, and
    // growing it by 0.04 mm reaches back 0.02 mm into the frame.
    constexpr double frameClearance = 0.02;         // keeps border slivers out of the artwork
    constexpr double borderTouchReach = 0.04;
    constexpr double minimumEngravingArea = 0.5;    // mm²
    constexpr double minimumMaterialArea = 0.01;    // mm²
    constexpr double sameOutlineShrink = 0.05;
    constexpr double sameOutlineArea = 0.001;

    // Two sheets count as only scaled and moved against each other within these.
    constexpr float axisAlignedShear = 1.0e-4f;
    constexpr float identityTolerance = 1.0e-5f;

    // Guards the later inversion of the sheet transform and the divisions by the sheet's width and
    // height.
    bool hasSize (const MergeSheet& sheet)
    {
        const auto& t = sheet.sheetToCanvas;
        const auto determinant = t.mat00 * t.mat11 - t.mat10 * t.mat01;
        return determinant != 0.0f && std::isfinite (determinant)
            && sheet.design.widthMM > 0.0 && sheet.design.heightMM > 0.0;
    }

    juce::Path mapped (juce::Path path, const juce::AffineTransform& transform)
    {
        path.applyTransform (transform);
        return path;
    }

    // The end points are fractions of the sheet, not millimetres, so this needs the unit-to-unit
    // transform. Only the points and the automatic flag change.
    VeltraSheetBridge mappedBridge (VeltraSheetBridge bridge, const juce::AffineTransform& toLower, bool automatic)
    {
        toLower.transformPoint (bridge.x1, bridge.y1);
        toLower.transformPoint (bridge.x2, bridge.y2);
        bridge.automatic = automatic;
        return bridge;
    }

    void takeOverBridges (VeltraTextSheet& lower, const MergeSheet& upper, const juce::AffineTransform& toLower)
    {
        const auto& upperSheet = upper.design.textSheet;
        const std::vector<VeltraSheetBridge>* upperLists[] = { &upperSheet.setAsideBridges, &upperSheet.bridges };

        // An empty bridge list counts like automatic supports here: there is no hand-made layout
        // on the lower sheet to add to.
        if (lower.autoSupports || lower.bridges.empty())
        {
            // Only hand-drawn bridges: the lower sheet lays out its own automatic supports, or
            // keeps them aside while it has none.
            auto& target = lower.autoSupports ? lower.bridges : lower.setAsideBridges;

            for (const auto* list : upperLists)
                for (const auto& bridge : *list)
                    if (! bridge.automatic)
                        target.push_back (mappedBridge (bridge, toLower, false));

            return;
        }

        // Supports drawn by hand on the lower sheet: everything that held the upper sheet stays.
        for (const auto* list : upperLists)
            for (const auto& bridge : *list)
                lower.bridges.push_back (mappedBridge (bridge, toLower, bridge.automatic));

        // With automatic supports on, the upper sheet's stored bridges come along too, all marked
        // automatic whatever flag they carried.
        if (upperSheet.autoSupports)
            for (const auto& bridge : upper.storedBridges)
                lower.bridges.push_back (mappedBridge (bridge, toLower, true));
    }

    juce::Path sheetFrameOn (const VeltraDesign& design, const juce::AffineTransform& transform)
    {
        return mapped (sheetFrameOutline (design), transform);
    }

    void nameAfterLayer (VeltraDesignItem& item, const MergeSheet& upper)
    {
        if (upper.layerName.isNotEmpty())
            item.name = upper.layerName;
    }

    // Returns false, with the lower sheet untouched, when too little is left inside the upper
    // border. The upper material must already be in the lower sheet's millimetres.
    bool mergeAsEngraving (MergeSheet& lower, const MergeSheet& upper, const juce::Path& upperMaterial,
                         const juce::AffineTransform& upperToLower, const CancelCallback& cancel)
    {
        auto artwork = upperMaterial;

        // A full sheet has no frame to remove, so its whole material counts as artwork.
        if (! upper.design.fullSheet && ! upperMaterial.isEmpty())
        {
            const auto frame = sheetFrameOn (upper.design, upperToLower);

            if (! frame.isEmpty())
                artwork = subtract (upperMaterial, offset (frame, frameClearance));
        }

        if (artwork.isEmpty() || area (artwork) < minimumEngravingArea)
            return false;

        // The item's outline is the artwork plus a narrow rim of the original material, so it
        // still touches the border it was cut from. The intersection keeps the growth from adding
        // material that was never there.
        const auto material = intersect (upperMaterial, offset (artwork, borderTouchReach));
        auto engraving = artwork;

        // The engraving also stays clear of the lower sheet's own frame, while the item's outline
        // may run into it.
        if (! lower.design.fullSheet)
        {
            const auto lowerFrame = sheetFrameOutline (lower.design);

            if (! lowerFrame.isEmpty())
                engraving = subtract (engraving, offset (lowerFrame, frameClearance));
        }

        throwIfCancelled (cancel);

        // The lower design changes only after the last cancel check, so a cancelled engraving
        // merge leaves it as it was.
        auto item = artworkItemFromPath (simplify (material, mergedPathSimplify), lower.design,
                                         simplify (engraving, mergedPathSimplify));
        nameAfterLayer (item, upper);
        lower.design.items.push_back (std::move (item));
        return true;
    }

    bool mergeAsMaterial (MergeSheet& lower, const MergeSheet& upper, const juce::Path& upperMaterial,
                        const juce::Path& upperEngraving, const juce::AffineTransform& upperToLower,
                        const juce::AffineTransform& relative, const CancelCallback& cancel)
    {
        if (upperMaterial.isEmpty() || area (upperMaterial) < minimumMaterialArea)
            return false;

        // The material arrives already mapped, but the engraving is still in the upper sheet's
        // millimetres and is mapped here.
        auto item = artworkItemFromPath (upperMaterial, lower.design, mapped (upperEngraving, upperToLower));
        nameAfterLayer (item, upper);

        // A trial design with the flattened artwork, used as the reference for the comparison
        // below. It takes a copy because the item itself may still be added later.
        auto withArtwork = lower.design;
        withArtwork.items.push_back (item);

        const auto& n = relative;
        // Sheared, rotated or mirrored sheets go straight to the flattened artwork, as do sheets
        // without items, which have nothing to keep editable.
        const bool onlyScaledAndMoved = ! upper.design.items.empty()
                                        && std::abs (n.mat01) < axisAlignedShear && std::abs (n.mat10) < axisAlignedShear
                                        && n.mat00 > 0.0f && n.mat11 > 0.0f;

        if (onlyScaledAndMoved)
        {
            // Items that rebuild to the very same material stay editable on the lower sheet.
            VeltraDesign moved;
            moved.items = upper.design.items;

            // Skipped for a practically identical position, so that unmoved items keep their exact
            // values.
            if (std::abs (n.mat00 - 1.0f) >= identityTolerance || std::abs (n.mat11 - 1.0f) >= identityTolerance
                || std::abs (n.mat02) >= identityTolerance || std::abs (n.mat12) >= identityTolerance)
                VeltraDesignGeometry::transform (moved, { n.mat00, n.mat11 }, { 0.0f, 0.0f }, { n.mat02, n.mat12 });

            auto withItems = lower.design;

            for (auto& movedItem : moved.items)
                withItems.items.push_back (movedItem);

            throwIfCancelled (cancel);
            // Both builds run before the lower design is touched; if either reports an error, the
            // exception leaves the items unchanged.
            const auto itemsSheet = buildOutlineOrThrow (withItems, cancel);
            const auto artworkSheet = buildOutlineOrThrow (withArtwork, cancel);

            if (sameOutline (itemsSheet.material, artworkSheet.material))
                lower.design.items = std::move (withItems.items);
            else
                lower.design.items.push_back (std::move (item));
        }
        else
        {
            lower.design.items.push_back (std::move (item));
        }

        throwIfCancelled (cancel);
        return true;
    }
}

//==============================================================================
bool mergeSheets (MergeSheet& lower, const MergeSheet& upper, int mode, const CancelCallback& cancel)
{
    if (! hasSize (lower) || ! hasSize (upper))
        throw std::runtime_error (noSizeOnCanvasMessage);

    const auto& l = lower.design;
    const auto& u = upper.design;
    // Upper millimetres to canvas, then back through the inverse of the lower sheet's transform to
    // lower millimetres.
    const auto upperToLower = upper.sheetToCanvas.followedBy (lower.sheetToCanvas.inverted());
    // The same mapping between sheet fractions, for items and bridges. With an upper sheet 100 mm
    // wide placed 50 mm into a lower one of 200 mm at equal scale, x = 0.5 becomes 50 mm, then 100
    // mm, then 0.5 again.
    const auto relative = juce::AffineTransform::scale ((float) u.widthMM, (float) u.heightMM)
                              .followedBy (upperToLower)
                              .followedBy (juce::AffineTransform::scale ((float) (1.0 / l.widthMM),
                                                                         (float) (1.0 / l.heightMM)));

    const auto upperSheet = buildOutlineOrThrow (u, cancel);
    const auto upperMaterial = simplify (mapped (upperSheet.material, upperToLower), mergedPathSimplify);
    throwIfCancelled (cancel);

    // Any mode other than engraving merges as material.
    const bool changed = mode == mergeEngraving
                             ? mergeAsEngraving (lower, upper, upperMaterial, upperToLower, cancel)
                             : mergeAsMaterial (lower, upper, upperMaterial, upperSheet.materialEngrave,
                                              upperToLower, relative, cancel);
    if (! changed)
        return false;

    // Bridges move only once something was merged, so an unchanged result does not leave stray
    // bridges behind.
    takeOverBridges (lower.design.textSheet, upper, relative);
    return true;
}

VeltraDesignItem artworkItemFromPath (const juce::Path& outline, const VeltraDesign& design,
                                      const juce::Path& engraving)
{
    // Splits the path into a shape in a unit box and a placement in sheet fractions. An outline
    // from x = 20 to 60 on a 200 mm sheet gets centre 0.2 and scale 0.2.
    const auto bounds = outline.getBounds();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
    item.name = "Artwork";
    item.shape = VeltraDesignItemGeometry::importedShape;
    item.shapeAsset = {};
    item.lockAspect = false;
    item.silhouette = false;

    // A flat outline keeps its extent along the other axis rather than dividing by zero.
    const auto toUnitBox = juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                               .scaled (w > 0.0f ? 1.0f / w : 1.0f, h > 0.0f ? 1.0f / h : 1.0f);
    item.outline = mapped (outline, toUnitBox);
    // Uses the outline's box, not its own, so the engraving keeps its position on the outline.
    item.engrave = mapped (engraving, toUnitBox);

    item.placement.center.x = (float) ((bounds.getX() + 0.5 * w) / design.widthMM);
    item.placement.center.y = (float) ((bounds.getY() + 0.5 * h) / design.heightMM);
    item.placement.scale.x = (float) (w / design.widthMM);
    item.placement.scale.y = (float) (h / design.heightMM);
    item.placement.orientation = 0.0;
    // Comes last, once centre, scale and orientation are final.
    item.placement.recomputeCorners();
    return item;
}

juce::Path sheetFrameOutline (const VeltraDesign& design)
{
    // Building the sheet without items leaves only its border as material. A failed build gives an
    // empty path, which the engraving merge treats as having no frame.
    auto frame = design;
    frame.items.clear();
    frame.fullSheet = false;

    const auto result = buildDesignSheet (frame, {}, false);
    return result.error.isEmpty() ? result.material : juce::Path();
}

// Turns the error text of a build into an exception, so callers can use the result without
// checking it.
VeltraSheetResult buildOutlineOrThrow (const VeltraDesign& design, const CancelCallback& cancel)
{
    auto copy = design;
    auto result = buildDesignSheet (copy, cancel, false);

    if (result.error.isNotEmpty())
        throw std::runtime_error (result.error.toStdString());

    return result;
}

bool sameOutline (const juce::Path& a, const juce::Path& b)
{
    auto differenceVanishes = [] (const juce::Path& from, const juce::Path& taken)
    {
        // Shrinking by 0.05 mm wipes out slivers up to 0.1 mm wide, such as rounding along an
        // edge. A leftover strip of 0.5 by 10 mm keeps about 0.4 by 9.9 mm and counts as a
        // difference.
        return area (offset (subtract (from, taken), -sameOutlineShrink)) < sameOutlineArea;
    };

    // Both directions are needed: if a lies wholly inside b, taking b from a leaves nothing,
    // however much larger b is.
    return differenceVanishes (a, b) && differenceVanishes (b, a);
}

//==============================================================================
std::vector<VeltraSheetBridge> guideBridgesFrom (const std::vector<KvSegment>& segments,
                                                 const juce::AffineTransform& unitToCanvas)
{
    // Brings the segments' canvas points into sheet fractions, one guide for each segment in the
    // same order. The transform has to be invertible.
    const auto canvasToUnit = unitToCanvas.inverted();
    std::vector<VeltraSheetBridge> guides;
    guides.reserve (segments.size());

    for (const auto& segment : segments)
    {
        const auto a = juce::Point<float> (segment.mPt1.x, segment.mPt1.y).transformedBy (canvasToUnit);
        const auto b = juce::Point<float> (segment.mPt2.x, segment.mPt2.y).transformedBy (canvasToUnit);
        guides.push_back ({ a.x, a.y, b.x, b.y, false, 1.0f });
    }

    return guides;
}

void runMergeJob (MergeJob& job)
{
    try
    {
        job.changed = mergeSheets (job.lower, job.upper, job.mode, {});

        // Nothing is rebuilt in this case, so the job's result and build count stay as they were.
        if (! job.changed)
            return;

        // Tries the stored supports first and accepts them only if the build succeeds with the
        // same number of components as before. Otherwise its result, errors included, is replaced
        // by the full build below.
        if (job.reuse)
        {
            auto design = job.lower.design;
            job.result = buildDesignSheet (design, {}, true, &job.stored, &job.guideBridges);
            ++job.builds;

            if (job.result.error.isEmpty() && job.result.components == job.lastComponents)
                return;
        }

        // Starts from a fresh copy, so nothing the first build did to its own copy carries over.
        auto design = job.lower.design;
        job.result = buildDesignSheet (design, {}, true, nullptr, &job.guideBridges);
        ++job.builds;

        if (job.result.error.isNotEmpty())
            job.error = job.result.error;
    }
    catch (const std::exception& e)
    {
        job.error = e.what();
    }
}

// Follows the same split as the merge itself: every mode but engraving is a plain merge down.
juce::String mergeTitle (int mode)
{
    return mode == mergeEngraving ? "Merge as Engraving" : "Merge Down";
}

juce::String mergeNothingChangedMessage (const juce::String& upperLayerName)
{
    return "Nothing changed: " + upperLayerName + " has no artwork inside its border.";
}

juce::String mergeFailedMessage (const juce::String& error)
{
    return "The sheets were left as they are: " + error;
}
}
