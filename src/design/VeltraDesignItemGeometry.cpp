/*
 * Builds and reshapes design items and maps them onto a sheet. Outlines live in the unit box while
 * the placement carries centre and size as sheet fractions, so shape, text and import code
 * normalises a path and leaves its real size to the placement. A change of settings is written to
 * the item's fields and then drawn by rebuildShapeOutline or relayoutText, which overwrite the
 * outline. sheetOutline and sheetEngrave finally apply mirrors and placement to give millimetres.
 * The opening filler is shared by all items and must be set before a silhouette has to be
 * computed.
 */
#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraTextLayout.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace VeltraDesignItemGeometry
{
namespace
{
    // Atomic, so setOpeningFiller can swap the pointer while another thread reads it in
    // effectiveOutline.
    std::atomic<OpeningFiller> openingFiller { nullptr };

    /** Placement sizes never shrink below this, so the corner maps stay invertible. */
    constexpr float smallestSize = 0.00001f;

    /** The share of the shorter sheet side that a new item spans. */
    constexpr double newItemShare = 0.3;

    /** The share of the sheet width that a new Text item spans. */
    constexpr float newTextWidth = 0.65f;

    constexpr float defaultOpening = 0.65f;
    // 160 / 256, the same proportion as the inner ellipse that builtinShapePath draws for shape 4.
    constexpr float ringOpening = 0.625f;
    // rebuildShapeOutline halves this to a corner radius of 0.09375, which equals
    // builtinCornerSize / shapeBoxSide (24 / 256).
    constexpr float roundedShapeRoundness = 0.1875f;
    constexpr float builtinCornerSize = 24.0f;

    /** Silhouettes are filled at this scale: polygon precision is fixed in absolute units. */
    constexpr float silhouetteScale = 1000.0f;

    // Shapes 1 to 4 are drawn straight into the unit box from the roundness and opening settings.
    // Other ids, or an item with an asset name, do not react to those settings.
    bool isParametric (const VeltraDesignItem& item) noexcept
    {
        return (item.kind == VeltraDesignItem::kindShape || item.kind == VeltraDesignItem::kindClipArt)
                && item.shapeAsset.isEmpty()
                && item.shape >= 1 && item.shape <= 4;
    }

    // Leaves shape, outline and placement alone, so callers set the shape id afterwards and then
    // rebuild. Clearing shapeAsset matters: while it is set, isParametric stays false.
    void resetShapeSettings (VeltraDesignItem& item)
    {
        item.shapeAsset = {};
        item.engrave.clear();
        item.frameEnabled = false;
        item.separateOpeningSize = false;
        item.openingWidth = item.openingHeight = defaultOpening;
        item.openingOffsetX = item.openingOffsetY = 0.0f;
        item.cornerRoundness = 0.0f;
    }

    // The centre stays put. The corners are derived from the size, so they are recomputed after
    // every change of scale.
    void scaleSize (VeltraDesignItem& item, float fx, float fy)
    {
        item.placement.scale.x = juce::jmax (item.placement.scale.x * fx, smallestSize);
        item.placement.scale.y = juce::jmax (item.placement.scale.y * fy, smallestSize);
        item.placement.recomputeCorners();
    }

    // Angles run clockwise from the top because y grows downwards. For k = 0 the outer point is
    // (128, 8) and the inner point, 36 degrees on, is about (159.7, 84.3).
    void addStar (juce::Path& path)
    {
        constexpr float centre = 128.0f, outer = 120.0f, inner = 54.0f;

        for (int k = 0; k < 5; ++k)
        {
            const auto a = juce::degreesToRadians ((double) k * 72.0);
            const auto b = a + juce::degreesToRadians (36.0);
            const juce::Point<float> outerPoint ((float) (centre + outer * std::sin (a)), (float) (centre - outer * std::cos (a)));
            const juce::Point<float> innerPoint ((float) (centre + inner * std::sin (b)), (float) (centre - inner * std::cos (b)));

            if (k == 0)
                path.startNewSubPath (outerPoint);
            else
                path.lineTo (outerPoint);

            path.lineTo (innerPoint);
        }

        path.closeSubPath();
    }
}

//==============================================================================
VeltraDesignItem makeItem (int kind, double widthMM, double heightMM)
{
    VeltraDesignItem item;
    item.kind = kind;

    // Both sheet sides must be above zero, as they are divisors here. On a 200 x 100 sheet the
    // side is 30 mm, giving scales of 0.15 and 0.3: unequal fractions, but a square in
    // millimetres.
    const auto side = newItemShare * juce::jmin (widthMM, heightMM);
    item.placement.center.x = 0.5f;
    item.placement.center.y = 0.5f;
    item.placement.scale.x = (float) (side / widthMM);
    item.placement.scale.y = (float) (side / heightMM);

    if (kind == VeltraDesignItem::kindText)
    {
        item.name = "Text";
        item.text.text = "Veltra";
        item.text.fontName = "<Sans-Serif>";
        // The layout has to come first, because the aspect below is measured from the text.outline
        // that it fills.
        relayoutText (item);

        const auto bounds = item.text.outline.getBounds();
        // 0.3 stands in when the layout has no width, which avoids a division by zero.
        const auto aspect = bounds.getWidth() > 0.0f ? bounds.getHeight() / bounds.getWidth() : 0.3f;
        item.placement.scale.x = newTextWidth;
        // Converts the height back to a sheet fraction. On a 200 x 100 sheet an aspect of 0.25
        // gives 130 mm x 32.5 mm, so scale.y is 0.325.
        item.placement.scale.y = (float) (widthMM * newTextWidth * aspect / heightMM);
    }
    else if (kind == VeltraDesignItem::kindShape || kind == VeltraDesignItem::kindClipArt)
    {
        item.name = kind == VeltraDesignItem::kindShape ? "Shape" : "Clip Art";
        resetShapeSettings (item);
        item.shape = kind == VeltraDesignItem::kindShape ? 2 : 3;
        rebuildShapeOutline (item);
    }
    else if (kind == VeltraDesignItem::kindBezierPlaceholder)
    {
        item.name = "Bezier (placeholder)";
    }
    else
    {
        item.name = "Image (placeholder)";
    }

    // Every branch above may have changed the scale, so the corners are brought up to date once,
    // at the end.
    item.placement.recomputeCorners();
    return item;
}

juce::Path builtinShapePath (int shapeId)
{
    juce::Path path;

    switch (shapeId)
    {
        case 2:
            path.addRectangle (0.0f, 0.0f, shapeBoxSide, shapeBoxSide);
            break;

        case 3:
            path.addEllipse (0.0f, 0.0f, shapeBoxSide, shapeBoxSide);
            break;

        case 4:
            // With even-odd filling the inner ellipse becomes a hole. Both ellipses run the same
            // way round, so non-zero winding would fill it.
            path.setUsingNonZeroWinding (false);
            path.addEllipse (0.0f, 0.0f, shapeBoxSide, shapeBoxSide);
            path.addEllipse (48.0f, 48.0f, 160.0f, 160.0f);
            break;

        case 5:
            addStar (path);
            break;

        case 6:
            path.startNewSubPath (128.0f, 244.0f);
            path.cubicTo (110.0f, 216.0f, 0.0f, 146.0f, 0.0f, 72.0f);
            path.cubicTo (0.0f, -10.0f, 100.0f, -24.0f, 128.0f, 48.0f);
            path.cubicTo (156.0f, -24.0f, 256.0f, -10.0f, 256.0f, 72.0f);
            path.cubicTo (256.0f, 146.0f, 146.0f, 216.0f, 128.0f, 244.0f);
            path.closeSubPath();
            break;

        case 7:
            path.startNewSubPath (12.0f, 244.0f);
            path.cubicTo (-24.0f, 80.0f, 100.0f, 0.0f, 244.0f, 12.0f);
            path.cubicTo (256.0f, 156.0f, 176.0f, 280.0f, 12.0f, 244.0f);
            path.closeSubPath();
            break;

        case 8:
            path.startNewSubPath (0.0f, 256.0f);
            path.lineTo (0.0f, 128.0f);
            // The control points at -43 bring the top of the arch to (128 - 129 - 129 + 128) / 8 =
            // -0.25, practically the top edge of the box.
            path.cubicTo (0.0f, -43.0f, 256.0f, -43.0f, 256.0f, 128.0f);
            path.lineTo (256.0f, 256.0f);
            path.closeSubPath();
            break;

        default:
            path.addRoundedRectangle (0.0f, 0.0f, shapeBoxSide, shapeBoxSide, builtinCornerSize);
            break;
    }

    return path;
}

// Starts from clean settings so that no opening, offset or engraving of the previous shape
// survives. Shape 4 is an ellipse with its frame switched on, so its hole can be edited like any
// other opening. The placement is kept.
void setShape (VeltraDesignItem& item, int shapeId)
{
    resetShapeSettings (item);
    item.shape = shapeId;
    item.frameEnabled = shapeId == 4;
    item.openingWidth = item.openingHeight = shapeId == 4 ? ringOpening : defaultOpening;
    item.cornerRoundness = shapeId == 1 ? roundedShapeRoundness : 0.0f;
    rebuildShapeOutline (item);
}

// Only the three size presets overwrite the opening. customFrame switches the frame on with the
// stored opening, and noFrame keeps those values for later.
void setFrameMode (VeltraDesignItem& item, int preset)
{
    item.frameEnabled = preset != noFrame;

    if (preset == largeOpening || preset == mediumOpening || preset == smallOpening)
    {
        const auto side = preset == largeOpening ? 0.85f : preset == mediumOpening ? 0.65f : 0.4f;
        item.separateOpeningSize = false;
        item.openingWidth = item.openingHeight = side;
        item.openingOffsetX = item.openingOffsetY = 0.0f;
    }

    rebuildShapeOutline (item);
}

// Exact float comparison works because setFrameMode stores these same literals. The 0.625 opening
// of shape 4 matches none of them and reports customFrame.
int framePreset (const VeltraDesignItem& item)
{
    if (! item.frameEnabled)
        return noFrame;

    if (item.openingOffsetX != 0.0f || item.openingOffsetY != 0.0f || item.openingWidth != item.openingHeight)
        return customFrame;

    if (item.openingWidth == 0.85f)  return largeOpening;
    if (item.openingWidth == 0.65f)  return mediumOpening;
    if (item.openingWidth == 0.4f)   return smallOpening;
    return customFrame;
}

bool hasFrameOptions (const VeltraDesignItem& item)
{
    return isParametric (item);
}

void rebuildShapeOutline (VeltraDesignItem& item)
{
    // These outlines come from the fixed drawings. An imported outline cannot be remade here: id
    // 99 has no drawing of its own and takes the default rounded rectangle.
    if (! isParametric (item))
    {
        auto path = builtinShapePath (item.shape);
        // Proportions are not kept, so a drawing that stops short of the box edges, such as the
        // star, still fills the unit box and its sheet size equals the placement size.
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, 1.0f, 1.0f, false, juce::Justification::centred));
        item.outline = path;
        return;
    }

    // The opening joins the same even-odd path, which makes it a hole.
    juce::Path path;
    path.setUsingNonZeroWinding (false);

    // A roundness of 1 gives a radius of 0.5, half the unit side and the largest that fits.
    const auto roundness = item.cornerRoundness > 0.0f ? juce::jmin (item.cornerRoundness, 1.0f) * 0.5f : 0.0f;
    const auto isEllipse = item.shape == 3 || item.shape == 4;

    if (isEllipse)
        path.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    else if (roundness > 0.0f)
        path.addRoundedRectangle (0.0f, 0.0f, 1.0f, 1.0f, roundness);
    else
        path.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);

    if (item.frameEnabled)
    {
        // An opening is at most 0.95 wide, so a centred one leaves a rim of at least 0.025 on each
        // side.
        const auto w  = juce::jlimit (0.05f, 0.95f, item.openingWidth);
        const auto h  = juce::jlimit (0.05f, 0.95f, item.openingHeight);
        const auto ox = juce::jlimit (-1.0f, 1.0f, item.openingOffsetX);
        const auto oy = juce::jlimit (-1.0f, 1.0f, item.openingOffsetY);

        if (! isEllipse && roundness <= 0.0f)
        {
            // The first term centres the opening and the second moves it by up to 0.45 of the free
            // space, so it never touches the edge. With w = 0.65 and ox = 1, x is 0.175 + 0.1575 =
            // 0.3325, leaving 0.0175 on the right.
            const auto x = 0.5f * (1.0f - w) + ox * 0.45f * (1.0f - w);
            const auto y = 0.5f * (1.0f - h) + oy * 0.45f * (1.0f - h);
            path.addRectangle (x, y, w, h);
        }
        else
        {
            // A diagonal offset is shortened to unit length so the opening stays inside.
            const auto k = (1.0f - juce::jmax (w, h)) * 0.45f / juce::jmax (1.0f, std::hypot (ox, oy));
            // With w = h = 0.65 and both offsets at 1, k is 0.1575 / 1.414 = 0.111, so x and y
            // become about 0.286.
            const auto x = 0.5f * (1.0f - w) + k * ox;
            const auto y = 0.5f * (1.0f - h) + k * oy;

            if (isEllipse)
                path.addEllipse (x, y, w, h);
            else
                path.addRoundedRectangle (x, y, w, h, juce::jmin (w, h) * roundness);
        }
    }

    item.outline = path;
}

// The box must have a width and height above zero; callers check this first. For a box at (10, 20)
// of size 40 x 20, the point (30, 30) maps to (0.5, 0.5).
juce::AffineTransform toUnitBox (const juce::Rectangle<float>& box)
{
    return juce::AffineTransform::translation (-box.getX(), -box.getY())
               .scaled (1.0f / box.getWidth(), 1.0f / box.getHeight());
}

bool setOutline (VeltraDesignItem& item, const juce::Path& outline, const juce::Path& engrave,
                 const juce::String& assetName, double widthMM, double heightMM)
{
    auto hasExtent = [] (const juce::Rectangle<float>& box)
    {
        return std::isfinite (box.getWidth()) && std::isfinite (box.getHeight())
                && box.getWidth() > 0.0f && box.getHeight() > 0.0f;
    };

    auto box = outline.getBounds();

    // The common bounds keep outline and engraving in register. A part without extent does not
    // influence the box.
    if (! engrave.isEmpty() && hasExtent (engrave.getBounds()))
        box = hasExtent (box) ? box.getUnion (engrave.getBounds()) : engrave.getBounds();

    // All checks come before the first write to the item, so a false result leaves it untouched.
    if (! hasExtent (box) || ! (std::isfinite (widthMM) && widthMM > 0.0) || ! (std::isfinite (heightMM) && heightMM > 0.0))
        return false;

    // The longer side in millimetres stays; the other follows the artwork.
    const auto longer = juce::jmax ((double) item.placement.scale.x * widthMM, (double) item.placement.scale.y * heightMM);
    // Millimetres per artwork unit. If the item's longer side is 30 mm and the artwork measures
    // 400 x 100, this is 0.075 and the new size is 30 mm x 7.5 mm.
    const auto perUnit = longer / juce::jmax (box.getWidth(), box.getHeight());
    item.placement.scale.x = juce::jmax ((float) (perUnit * box.getWidth() / widthMM), smallestSize);
    item.placement.scale.y = juce::jmax ((float) (perUnit * box.getHeight() / heightMM), smallestSize);
    item.placement.recomputeCorners();

    const auto unit = toUnitBox (box);
    item.outline = outline;
    item.outline.applyTransform (unit);
    item.engrave = engrave;

    if (! item.engrave.isEmpty())
        item.engrave.applyTransform (unit);

    // Id 99 and the asset name take the item out of the parametric shapes, so hasFrameOptions
    // turns false.
    item.shape = importedShape;
    item.shapeAsset = assetName;
    return true;
}

void relayoutText (VeltraDesignItem& item)
{
    // An outline that is not the unit box carries a size of its own: move it into the placement.
    const auto current = item.outline.getBounds();

    // The outline is normalised below, which would lose this size. An outline of 2 x 0.5 therefore
    // doubles scale.x and halves scale.y. The tolerance of 0.001 ignores rounding left by an
    // earlier normalisation.
    if (current.getWidth() > 0.0f && current.getHeight() > 0.0f
         && (std::abs (current.getX()) > 0.001f || std::abs (current.getY()) > 0.001f
              || std::abs (current.getWidth() - 1.0f) > 0.001f || std::abs (current.getHeight() - 1.0f) > 0.001f))
        scaleSize (item, current.getWidth(), current.getHeight());

    VeltraTextLayout::layoutTextOutline (item.text);

    // Works on a copy: text.outline keeps its layout units, which editText compares before and
    // after an edit.
    auto outline = item.text.outline;
    const auto bounds = outline.getBounds();

    // Text that lays out to nothing gets an empty outline instead of a division by zero.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        outline.applyTransform (toUnitBox (bounds));
    else
        outline.clear();

    item.outline = outline;
}

void editText (VeltraDesignItem& item, const std::function<void (VeltraTextDesign&)>& edit)
{
    // Laid out afresh so that the old size is measured from the current text settings and not from
    // a stale outline.
    VeltraTextLayout::layoutTextOutline (item.text);
    const auto before = item.text.outline.getBounds();

    edit (item.text);
    relayoutText (item);

    const auto after = item.text.outline.getBounds();

    // Normalising hides the change in length, so the placement takes it over: bounds growing from
    // 100 to 150 wide multiply scale.x by 1.5. If either layout has no extent, this step is
    // skipped.
    if (before.getWidth() > 0.0f && before.getHeight() > 0.0f && after.getWidth() > 0.0f && after.getHeight() > 0.0f)
        scaleSize (item, after.getWidth() / before.getWidth(), after.getHeight() / before.getHeight());
}

juce::AffineTransform placementTransform (const KvPlacement& placement, double widthMM, double heightMM)
{
    auto placed = placement;
    KvPoint newFrame;
    newFrame.x = (float) widthMM;
    newFrame.y = (float) heightMM;
    KvPoint unitFrame;
    unitFrame.x = 1.0f;
    unitFrame.y = 1.0f;
    placed.fitTo (newFrame, unitFrame, 1);
    placed.recomputeCorners();

    // Three corners fix the affine map; the fourth would only matter for a perspective quad.
    const auto p0 = placed.mapToQuad (0.0f, 0.0f);
    const auto p1 = placed.mapToQuad (1.0f, 0.0f);
    const auto p2 = placed.mapToQuad (0.0f, 1.0f);

    // The columns are the images of the unit x and y vectors, followed by the origin, so (1, 0)
    // lands on p1 and (0, 1) on p2.
    return { p1.x - p0.x, p2.x - p0.x, p0.x,
             p1.y - p0.y, p2.y - p0.y, p0.y };
}

juce::AffineTransform sheetTransform (const VeltraDesignItem& item, double widthMM, double heightMM)
{
    // Mirrors inside the unit box: with flipX, x becomes 1 - x, so 0.2 goes to 0.8. Scaling by -1
    // alone would push the item out of its box, hence the shift by 1.
    const auto flip = juce::AffineTransform::scale (item.flipX ? -1.0f : 1.0f, item.flipY ? -1.0f : 1.0f)
                          .translated (item.flipX ? 1.0f : 0.0f, item.flipY ? 1.0f : 0.0f);

    return flip.followedBy (placementTransform (item.placement, widthMM, heightMM));
}

juce::Path effectiveOutline (VeltraDesignItem& item)
{
    if (! item.silhouette)
        return item.outline;

    // The cache is checked against a copy of the outline it was made from, so code that changes
    // the outline need not reset anything.
    if (item.silhouetteSource != item.outline)
    {
        // Loaded once, so the pointer tested is also the one called.
        const auto fill = openingFiller.load();

        if (fill == nullptr)
            throw std::runtime_error ("Unable to fill stamp openings.");

        auto scaled = item.outline;
        scaled.applyTransform (juce::AffineTransform::scale (silhouetteScale));
        auto filled = fill (scaled);
        filled.applyTransform (juce::AffineTransform::scale (1.0f / silhouetteScale));
        item.silhouetteOutline = filled;
        // Stored only after filling succeeded; if the filler throws, the cached pair still belongs
        // together.
        item.silhouetteSource = item.outline;
    }

    return item.silhouetteOutline;
}

// Takes a non-const item because effectiveOutline may refresh the silhouette cache, and passes on
// its exception. Placeholders return before that can happen.
juce::Path sheetOutline (VeltraDesignItem& item, double widthMM, double heightMM)
{
    if (isPlaceholder (item))
        return {};

    auto path = effectiveOutline (item);
    path.applyTransform (sheetTransform (item, widthMM, heightMM));
    return path;
}

// Uses the same transform as sheetOutline, so both stay aligned. The silhouette setting has no
// effect on the engraving.
juce::Path sheetEngrave (const VeltraDesignItem& item, double widthMM, double heightMM)
{
    if (isPlaceholder (item) || item.engrave.isEmpty())
        return {};

    auto path = item.engrave;
    path.applyTransform (sheetTransform (item, widthMM, heightMM));
    return path;
}

bool isPlaceholder (const VeltraDesignItem& item) noexcept
{
    return item.kind == VeltraDesignItem::kindBezierPlaceholder || item.kind == VeltraDesignItem::kindImagePlaceholder;
}

// Silhouettes already cached in items are not remade when the filler changes. Passing nullptr
// removes the filler.
void setOpeningFiller (OpeningFiller filler) noexcept
{
    openingFiller.store (filler);
}
}
