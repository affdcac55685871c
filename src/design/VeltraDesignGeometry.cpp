/*
 * Moves, mirrors and resizes a design whose parts use two units: items, bridges and openings are
 * in fractions of the sheet, while borders, the boundary and the result paths are in millimetres.
 * Moving touches fractions only, mirroring has to treat both, and resizing changes the millimetre
 * values because fractions follow the sheet by themselves. Item corners are derived, so they are
 * recomputed after each change of placement. A text sheet becomes a design by turning its text and
 * each opening into separate items.
 */
#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"

#include <cmath>

namespace VeltraDesignGeometry
{
namespace
{
    // Reflects two fractions about the middle of the sheet: 0.2 and 0.5 become 0.8 and 0.5. The
    // ends keep their order in the bridge.
    void mirror (float& a, float& b) noexcept
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }

    void mirrorBridges (std::vector<VeltraSheetBridge>& bridges, bool horizontal) noexcept
    {
        for (auto& bridge : bridges)
        {
            if (horizontal)
                mirror (bridge.x1, bridge.x2);
            else
                mirror (bridge.y1, bridge.y2);
        }
    }

    // These paths are in millimetres, so the map must be too; a map in sheet fractions would
    // misplace them.
    void applyToResultPaths (VeltraSheetResult& result, const juce::AffineTransform& map)
    {
        for (auto* path : { &result.material, &result.materialEngrave, &result.overlay1,
                            &result.overlay2, &result.loosePieces })
            path->applyTransform (map);
    }
}

void transform (VeltraDesign& design, juce::Point<float> scale, juce::Point<float> origin,
                juce::Point<float> offset)
{
    // With scale 2, origin 0.5 and offset 0.1, a coordinate of 0.6 goes to 0.1 x 2 + 0.5 + 0.1 =
    // 0.8.
    auto map = [&] (float x, float y)
    {
        return juce::Point<float> ((x - origin.x) * scale.x + origin.x + offset.x,
                                   (y - origin.y) * scale.y + origin.y + offset.y);
    };

    for (auto& item : design.items)
    {
        const auto centre = map (item.placement.center.x, item.placement.center.y);
        item.placement.center.x = centre.x;
        item.placement.center.y = centre.y;
        item.placement.scale.x *= scale.x;
        item.placement.scale.y *= scale.y;
        item.placement.recomputeCorners();
    }

    for (auto* bridges : { &design.textSheet.bridges, &design.textSheet.setAsideBridges })
    {
        for (auto& bridge : *bridges)
        {
            const auto a = map (bridge.x1, bridge.y1);
            const auto b = map (bridge.x2, bridge.y2);
            bridge.x1 = a.x;  bridge.y1 = a.y;
            bridge.x2 = b.x;  bridge.y2 = b.y;
        }
    }

    for (auto& opening : design.textSheet.openings)
    {
        // A negative scale swaps the corners: keep the box's origin at its smaller corner.
        const auto a = map (opening.x, opening.y);
        const auto b = map (opening.x + opening.w, opening.y + opening.h);
        // For x 0.2 and w 0.3 with scale -1 about 0.5, a.x is 0.8 and b.x is 0.5, which gives x
        // 0.5 and w 0.3.
        opening.x = juce::jmin (a.x, b.x);
        opening.y = juce::jmin (a.y, b.y);
        opening.w = std::abs (b.x - a.x);
        opening.h = std::abs (b.y - a.y);
    }
}

void flip (VeltraDesign& design, bool horizontal, VeltraSheetResult& result)
{
    for (auto& item : design.items)
    {
        if (horizontal)
        {
            item.placement.center.x = 1.0f - item.placement.center.x;
            item.flipX = ! item.flipX;
        }
        else
        {
            item.placement.center.y = 1.0f - item.placement.center.y;
            item.flipY = ! item.flipY;
        }

        // A mirror reverses the sense of rotation, so an orientation of 0.3 becomes -0.3. Centre,
        // flip flag and orientation have to change together for the item to look mirrored.
        item.placement.orientation = -item.placement.orientation;
        item.placement.recomputeCorners();
    }

    auto& sheet = design.textSheet;
    mirrorBridges (sheet.bridges, horizontal);
    mirrorBridges (sheet.setAsideBridges, horizontal);
    mirrorBridges (result.solvedBridges, horizontal);

    for (auto& opening : sheet.openings)
    {
        // The old far edge becomes the new near edge: x 0.1 with w 0.3 ends at 0.4, so the
        // mirrored box starts at 0.6.
        if (horizontal)
            opening.x = 1.0f - (opening.x + opening.w);
        else
            opening.y = 1.0f - (opening.y + opening.h);
    }

    // The millimetre form of the same mirror: x becomes width - x, so on a 297 mm sheet 50 goes to
    // 247.
    const auto map = horizontal ? juce::AffineTransform (-1.0f, 0.0f, (float) design.widthMM, 0.0f, 1.0f, 0.0f)
                                : juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, (float) design.heightMM);

    if (horizontal)
    {
        design.paperFlipX = ! design.paperFlipX;
        // Borders belong to a side, so the two on the mirrored axis trade places.
        std::swap (sheet.borderLeftMM, sheet.borderRightMM);
    }
    else
    {
        design.paperFlipY = ! design.paperFlipY;
        std::swap (sheet.borderTopMM, sheet.borderBottomMM);
    }

    // The boundary cuts the sheet: it must turn with everything on it.
    design.boundary.applyTransform (map);
    applyToResultPaths (result, map);
}

void resize (VeltraDesign& design, double newWidthMM, double newHeightMM, VeltraSheetResult* result)
{
    // Written so that NaN fails the range test as well.
    if (! (newWidthMM >= minSheetSide && newWidthMM <= maxSheetSide
            && newHeightMM >= minSheetSide && newHeightMM <= maxSheetSide))
        return;

    // Both ratios are taken before the stored size is overwritten below.
    const auto fx = newWidthMM / design.widthMM;
    const auto fy = newHeightMM / design.heightMM;

    // Differences below a millionth count as the same size, which is 0.0003 mm on a 300 mm side.
    if (std::abs (fx - 1.0) < 0.000001 && std::abs (fy - 1.0) < 0.000001)
        return;

    // From 300 x 200 to 600 x 300 the ratios are 2 and 1.5, so a 10 mm border grows to 15 mm.
    const auto m = juce::jmin (fx, fy);
    auto& sheet = design.textSheet;

    for (auto* length : { &sheet.borderLeftMM, &sheet.borderTopMM, &sheet.borderRightMM,
                          &sheet.borderBottomMM, &sheet.bridgeMM })
        *length *= m;

    // Divided by what the lengths were multiplied by, so a border times unitScale gives the same
    // product as before.
    sheet.unitScale /= m;
    design.widthMM = newWidthMM;
    design.heightMM = newHeightMM;
    design.clearSurfaceCache();

    // Uses each axis's own ratio, not the smaller one, so the paths stay aligned with items placed
    // in fractions.
    const auto map = juce::AffineTransform::scale ((float) fx, (float) fy);
    design.boundary.applyTransform (map);

    if (result != nullptr)
        applyToResultPaths (*result, map);
}

VeltraDesign designFromTextSheet (const VeltraTextDesign& textDesign, juce::Colour colour,
                                  double widthMM, double heightMM)
{
    VeltraDesign design;
    design.widthMM = widthMM;
    design.heightMM = heightMM;
    design.colour = colour;
    design.fullSheet = textDesign.sheet.cutout;

    design.textSheet = textDesign.sheet;
    design.textSheet.sheet = true;
    // Each opening becomes an item of its own below, so the sheet's copies go; the loop reads them
    // from textDesign instead.
    design.textSheet.openings.clear();

    auto textItem = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, widthMM, heightMM);
    textItem.text = textDesign;
    textItem.placement = textDesign.placement;
    textItem.subtract = textDesign.sheet.cutout;
    textItem.outline = textDesign.outline;
    // Brings the outline to the scale of an item: a point at 500, 150 goes to 0.5, 0.5.
    textItem.outline.applyTransform (juce::AffineTransform::scale (0.001f, 1.0f / 300.0f));
    textItem.placement.recomputeCorners();
    design.items.push_back (textItem);

    for (const auto& opening : textDesign.sheet.openings)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, widthMM, heightMM);
        item.name = "Opening";
        item.subtract = true;
        item.shape = opening.ellipse ? 3 : 2;
        // Must follow the choice of shape, from which the outline is rebuilt.
        VeltraDesignItemGeometry::rebuildShapeOutline (item);
        // An opening is held by its corner and an item by its centre: x 0.2 with w 0.4 gives a
        // centre of 0.4.
        item.placement.center.x = opening.x + opening.w / 2.0f;
        item.placement.center.y = opening.y + opening.h / 2.0f;
        item.placement.scale.x = opening.w;
        item.placement.scale.y = opening.h;
        item.placement.recomputeCorners();
        design.items.push_back (item);
    }

    return design;
}
}
