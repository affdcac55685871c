/*
 * Converts layers between kinds and between coordinate frames: the unit square of a placement,
 * reference pixels of the document, and millimetres on the canvas or sheet. Design edits take two
 * steps: setDesign stores the values and raises buildOnLoad, then rebuildDesignSheet builds the
 * sheet and passes it to setSheetResult. Design items live in sub-layers, so the stored design
 * keeps an empty item list and designFromLayer gathers it again. Text layers are cut on demand by
 * cutPath, within the outline that a background layer derives from its cutout items.
 */
#include "design/layer/VeltraEffect.h"

#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraDesignKeys.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvBandedDrawing.h"
#include "geometry/VeltraArtworkSheet.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"

#include <cmath>
#include <cstring>

namespace
{
    /** A project without its own canvas size is taken at this resolution. */
    constexpr double fallbackPixelsPerInch = 300.0;

    /** Sheet frame pictures stay within these limits. */
    constexpr double maxFramePixels = 4000000.0;
    constexpr double maxFrameSide = 2200.0;

    /** Sheet settings that cut items into a plain sheet: no border, no automatic supports. */
    VeltraTextSheet plainSheetSettings()
    {
        VeltraTextSheet sheet;
        sheet.sheet = true;
        sheet.cutout = false;
        sheet.autoSupports = false;
        sheet.supportPattern = 0;
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 0.0;
        sheet.bridgeMM = 1.5;
        sheet.lineSpacing = 1.15;
        sheet.unitScale = 1.0;
        return sheet;
    }

    // Divides millimetre coordinates by the sheet size, so x = 150 on a 300 mm wide sheet becomes
    // 0.5. A zero or negative size would make the division meaningless, so the path then comes
    // back unscaled.
    juce::Path scaledToUnit (const juce::Path& material, double widthMM, double heightMM)
    {
        auto path = material;

        if (widthMM > 0.0 && heightMM > 0.0)
            path.applyTransform (juce::AffineTransform::scale ((float) (1.0 / widthMM), (float) (1.0 / heightMM)));

        return path;
    }

    // Guards the inverted() calls below, because JUCE hands a singular transform back unchanged
    // instead of failing. A placement collapsed to zero width has determinant 0 and is caught
    // here; a NaN fails isfinite and counts as singular too.
    bool isSingular (const juce::AffineTransform& t) noexcept
    {
        const auto determinant = (double) t.mat00 * t.mat11 - (double) t.mat01 * t.mat10;
        return ! std::isfinite (determinant) || std::abs (determinant) < 1.0e-12;
    }

    juce::String keyNumber (double value)
    {
        return VeltraDesignKeys::numberText (value, 9);
    }
}

//==============================================================================
juce::Point<double> VeltraEffect::canvasSizeMM() const
{
    if (layerCallback != nullptr)
    {
        const auto size = layerCallback->canvasSizeMM();

        // A NaN, infinite, zero or negative answer falls through to the fallback below, so callers
        // can divide by the result.
        if (std::isfinite (size.x) && std::isfinite (size.y) && size.x > 0.0 && size.y > 0.0)
            return size;
    }

    // A 3000 by 1500 pixel reference gives 254 by 127 mm, as 3000 * 25.4 / 300 = 254. Each side
    // counts as at least one pixel, which keeps the size above zero.
    const auto mmPerPixel = 25.4 / fallbackPixelsPerInch;
    return { std::max (1.0, (double) referenceSize.x) * mmPerPixel, std::max (1.0, (double) referenceSize.y) * mmPerPixel };
}

juce::AffineTransform VeltraEffect::unitToDocument() const
{
    return unitSquareOnto (placement);
}

// The search starts at index 1, so the first entry of the manager's list is not considered.
// Returns null without a manager or a match, and callers then fall back to their own layer.
VeltraEffect* VeltraEffect::firstBackgroundLayer()
{
    if (layerManager != nullptr)
    {
        const auto layers = layerManager->getLayers();

        for (size_t i = 1; i < layers.size(); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]); effect != nullptr && effect->kind == kindBackground)
                return effect;
    }

    return nullptr;
}

// Takes the size in reference pixels: 800 by 600 puts the centre at (400, 300). The corners are
// derived from the other three values, so they are recomputed last.
void VeltraEffect::resetPlacementToCanvas (juce::Point<float> size)
{
    placement.center = KvPoint::at (size.x * 0.5f, size.y * 0.5f);
    placement.scale = KvPoint::at (size.x, size.y);
    placement.orientation = 0.0;
    placement.recomputeCorners();
}

void VeltraEffect::deleteAllSubLayers()
{
    // The loop runs over a copy, so taking entries out of subLayers cannot invalidate the
    // iteration. Each sub-layer is detached before it is deleted, because the group owns it.
    const auto doomed = subLayers;

    for (auto* sub : doomed)
    {
        removeSubLayer (sub);
        delete sub;
    }
}

// Stores the result as given, without checking its error. The material is scaled by the size held
// in design, so design must already have the size the sheet was built for. bridgesSolved later
// decides whether rebuildDesignSheet tries the stored supports again.
void VeltraEffect::setSheetResult (const VeltraSheetResult& result)
{
    dropShadowCaches();
    sheetResult = result;
    bridgesSolved = result.resolved;
    artworkPath = scaledToUnit (result.material, design.widthMM, design.heightMM);
    artworkCacheValid = false;
    setNeedsRender (true);
}

bool VeltraEffect::acceptsAfterSubLayer (const Layer* candidate) const
{
    // Groups hold one level of pieces: that is all a stored stack keeps.
    if (parent != nullptr || candidate == nullptr || ! candidate->getSubLayers().empty())
        return false;

    const auto* effect = dynamic_cast<const VeltraEffect*> (candidate);

    if (effect == nullptr)
        return false;

    return (kind == kindDesign && effect->kind == kindDesignItem)
        || (kind == kindImage && effect->kind == kindVector);
}

//==============================================================================
VeltraTextDesign VeltraEffect::textDesignFromEffect() const
{
    VeltraTextDesign text;
    text.sheet = textSheet;
    text.text = artworkText;
    text.fontName = fontName;
    text.style = fontStyle;
    text.alignment = textAlignment;
    text.tracking = letterSpacing;
    text.outline = textOutline;

    // The copy is refitted from reference pixels to a one by one square, so the text's placement
    // no longer depends on the document's resolution. The layer's own placement is left alone.
    auto unitPlacement = placement;
    unitPlacement.fitTo (KvPoint::at (1.0f, 1.0f),
                         KvPoint::at (std::max (1.0f, referenceSize.x), std::max (1.0f, referenceSize.y)),
                         KvTransform::fitStretch);
    unitPlacement.recomputeCorners();
    text.placement = unitPlacement;
    return text;
}

// For a design layer this returns the stored settings, the scale of the current placement and the
// items in sub-layer order. Any other kind is converted from its text settings and takes only the
// surface seed and tint strength from the stored design.
VeltraDesign VeltraEffect::designFromLayer() const
{
    if (kind == kindDesign)
    {
        auto result = design;
        result.textSheet.unitScale = designScale();
        result.items.clear();

        for (auto* sub : subLayers)
            if (auto* item = dynamic_cast<const VeltraEffect*> (sub); item != nullptr && item->kind == kindDesignItem)
                result.items.push_back (item->designItem);

        return result;
    }

    const auto canvas = canvasSizeMM();
    auto result = VeltraDesignGeometry::designFromTextSheet (textDesignFromEffect(), getFillColourValue(),
                                                             canvas.x, canvas.y);
    result.surfaceSeed = design.surfaceSeed;
    result.tintStrength = design.tintStrength;
    return result;
}

namespace
{
    // The caller owns the new layer until it releases it into addSubLayer; from then on the parent
    // deletes it through deleteAllSubLayers.
    std::unique_ptr<VeltraEffect> makeItemLayer (const VeltraDesignItem& item)
    {
        auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindDesignItem);
        layer->getDesignItem() = item;
        layer->setLayerName (item.name);
        layer->setArtworkId (item.id);
        layer->setVisible (item.visible);
        return layer;
    }
}

// Returns false with the layer untouched unless the sheet is resolved, free of errors, not empty
// and has at least one component. With force, only the error check remains: an unresolved or empty
// sheet is accepted, one with an error text is still refused.
bool VeltraEffect::applyDesign (const VeltraDesign& newDesign, const VeltraSheetResult& result, bool force)
{
    const auto acceptable = result.resolved && result.error.isEmpty() && result.components > 0
                         && ! result.material.isEmpty();

    if (! acceptable && ! (force && result.error.isEmpty()))
        return false;

    // Everything that can fail is made before the layer changes.
    std::vector<std::unique_ptr<VeltraEffect>> itemLayers;

    for (const auto& item : newDesign.items)
        itemLayers.push_back (makeItemLayer (item));

    dropShadowCaches();
    const auto previousKind = kind;
    kind = kindDesign;

    design = newDesign;
    // The item layers made above already hold the items, and designFromLayer reads them from
    // there.
    design.items.clear();
    sheetResult = result;
    bridgesSolved = result.resolved;
    // The finished sheet came with the call, so a pending rebuild is cancelled.
    buildOnLoad = false;

    artworkPath = scaledToUnit (result.material, design.widthMM, design.heightMM);
    fillColour = pixelWordFromColour (design.colour.withAlpha ((juce::uint8) 255));

    sourceImage = {};
    svgDrawable.reset();
    svgText.clear();

    // The old children must go before the new ones are added, or this call would delete the new
    // item layers as well.
    deleteAllSubLayers();

    for (auto& itemLayer : itemLayers)
        addSubLayer (itemLayer.release());

    refreshPlacementItems();

    // Only a change of kind resets the name and the placement; a layer that was already a design
    // stays where it was. This is why previousKind is read before kind is overwritten.
    if (previousKind != kindDesign)
    {
        layerName = kindName (kindDesign);
        resetPlacementToCanvas (referenceSize);
    }

    subLayersShown = false;
    artworkCacheValid = false;
    // Taken after the possible reset, so that the snapshot holds the final placement.
    takePlacementSnapshot();
    setNeedsRender (true);
    return true;
}

// Does nothing unless buildOnLoad is set, and returns true only when a new sheet was stored. On a
// layer that is no longer a design the request is simply dropped.
bool VeltraEffect::rebuildDesignSheet()
{
    if (! buildOnLoad)
        return false;

    if (kind != kindDesign)
    {
        buildOnLoad = false;
        return false;
    }

    // The sheet is built before anything changes, so a failed build leaves the layer as it was.
    auto source = designFromLayer();
    VeltraSheetResult built;
    bool reused = false;

    // The stored supports are tried first and kept only if the sheet builds without error and has
    // as many components as before. If the stored sheet had 1 component and the edited design now
    // gives 3, the supports no longer hold it together and the full build below runs.
    if (source.textSheet.autoSupports && bridgesSolved)
    {
        VeltraSheetGeometry::SolvedSupports solved;
        solved.bridges = sheetResult.solvedBridges;
        solved.internalSupports = sheetResult.internalSupports;

        auto withStored = VeltraSheetGeometry::buildDesignSheet (source, {}, true, &solved);

        if (withStored.error.isEmpty() && withStored.components == sheetResult.components)
        {
            built = std::move (withStored);
            reused = true;
        }
    }

    if (! reused)
        built = VeltraSheetGeometry::buildDesignSheet (source, {}, true);

    // An exception from either build skips these lines, so the old sheet stays and buildOnLoad
    // remains set for a later call.
    buildOnLoad = false;
    setSheetResult (built);
    return true;
}

// Stores new settings without building the sheet. Until rebuildDesignSheet runs, sheetResult and
// artworkPath still describe the former sheet.
void VeltraEffect::setDesign (VeltraDesign newDesign)
{
    if (kind != kindDesign)
        return;

    const auto placed = placedSizeInDocument();

    // The comparisons are negated so that NaN is refused too; a plain "less than" test would let
    // it through. Sizes are in millimetres, so a layer placed smaller than 1 mm on either side is
    // not changed.
    if (! (placed.x >= 1.0 && placed.y >= 1.0) || ! (newDesign.widthMM > 0.0 && newDesign.heightMM > 0.0))
        return;

    // The new design adopts the size the layer has on the canvas now, so the placement need not
    // change.
    VeltraDesignGeometry::resize (newDesign, placed.x, placed.y);

    // The boundary and the layers for surplus items are made before the layer changes.
    auto* background = firstBackgroundLayer();
    const auto outline = background != nullptr ? background->sheetOutline() : sheetOutline();
    juce::Path boundary;

    // The new size is passed in because design still holds the old one. An empty outline means the
    // full canvas and leaves the boundary empty.
    if (! outline.isEmpty())
        boundary = canvasPathToSheet (outline, newDesign.widthMM, newDesign.heightMM);

    std::vector<VeltraEffect*> itemLayers;

    for (auto* sub : subLayers)
        if (auto* item = dynamic_cast<VeltraEffect*> (sub); item != nullptr && item->kind == kindDesignItem)
            itemLayers.push_back (item);

    std::vector<std::unique_ptr<VeltraEffect>> added;

    // Existing item layers are reused by position. With 2 layers and 5 new items, layers 0 and 1
    // take items 0 and 1 below, and new layers are made here for items 2 to 4.
    for (size_t i = itemLayers.size(); i < newDesign.items.size(); ++i)
        added.push_back (makeItemLayer (newDesign.items[i]));

    for (size_t i = 0; i < itemLayers.size() && i < newDesign.items.size(); ++i)
    {
        itemLayers[i]->designItem = newDesign.items[i];
        itemLayers[i]->artworkCacheValid = false;
    }

    for (auto& layer : added)
        addSubLayer (layer.release());

    // Both loops above read the items, so the list can be cleared only now.
    newDesign.items.clear();
    design = std::move (newDesign);
    design.clearSurfaceCache();
    design.boundary = boundary;

    buildOnLoad = true;
    dropShadowCaches();
    artworkCacheValid = false;
    setNeedsRender (true);
}

// Describes the whole canvas as one plain sheet cut by cutoutItems. Whatever is not overwritten
// here, such as the colour, comes from the stored design.
VeltraDesign VeltraEffect::designForDocument() const
{
    const auto canvas = canvasSizeMM();
    auto result = design;
    result.widthMM = canvas.x;
    result.heightMM = canvas.y;
    result.fullSheet = false;
    result.textSheet = plainSheetSettings();
    result.boundary.clear();
    result.items = cutoutItems;
    return result;
}

//==============================================================================
juce::Point<double> VeltraEffect::placedSizeInDocument() const
{
    const auto canvas = canvasSizeMM();
    // The placement's scale is in reference pixels: 500 of 2000 pixels on a 400 mm wide canvas are
    // 100 mm. A negative scale gives a negative size, which setDesign refuses.
    return { (double) placement.scale.x * canvas.x / std::max (1.0, (double) referenceSize.x),
             (double) placement.scale.y * canvas.y / std::max (1.0, (double) referenceSize.y) };
}

double VeltraEffect::designScale() const
{
    if (! (design.widthMM > 0.0) || ! (design.heightMM > 0.0))
        return 1.0;

    const auto placed = placedSizeInDocument();
    // The smaller ratio wins when the layer is stretched: a 200 by 100 mm design placed at 300 by
    // 120 mm gives min (1.5, 1.2) = 1.2.
    return std::min (placed.x / design.widthMM, placed.y / design.heightMM);
}

// The input is in fractions of the sheet, not in its millimetres. The placement takes them to
// reference pixels, and the scale then turns pixels into canvas millimetres.
juce::AffineTransform VeltraEffect::designToCanvasTransform() const
{
    const auto canvas = canvasSizeMM();
    return unitToDocument().followedBy (juce::AffineTransform::scale (
        (float) (canvas.x / std::max (1.0, (double) referenceSize.x)),
        (float) (canvas.y / std::max (1.0, (double) referenceSize.y))));
}

juce::Path VeltraEffect::canvasPathToSheet (const juce::Path& canvasPath) const
{
    return canvasPathToSheet (canvasPath, design.widthMM, design.heightMM);
}

juce::Path VeltraEffect::canvasPathToSheet (const juce::Path& canvasPath, double widthMM, double heightMM) const
{
    const auto toDocument = unitToDocument();

    // An empty path is the answer for every case that cannot be mapped, so callers cannot tell a
    // failure from empty input.
    if (kind != kindDesign || canvasPath.isEmpty() || isSingular (toDocument))
        return {};

    const auto canvas = canvasSizeMM();
    auto path = canvasPath;
    // Runs the route of designToCanvasTransform backwards, then scales to the sheet; followedBy
    // applies the steps in reading order. With 2000 pixels over 400 mm, x = 100 mm is pixel 500.
    // On an unrotated sheet placed from pixel 400 to 800 that is 0.25, or 20 mm if the sheet is 80
    // mm wide.
    path.applyTransform (juce::AffineTransform::scale ((float) (std::max (1.0, (double) referenceSize.x) / canvas.x),
                                                       (float) (std::max (1.0, (double) referenceSize.y) / canvas.y))
                             .followedBy (toDocument.inverted())
                             .followedBy (juce::AffineTransform::scale ((float) widthMM, (float) heightMM)));
    return path;
}

std::vector<KvSegment> VeltraEffect::supportSegments() const
{
    std::vector<KvSegment> segments;

    if (kind != kindDesign)
        return segments;

    const auto toCanvas = designToCanvasTransform();

    auto add = [&] (const VeltraSheetBridge& bridge)
    {
        // Bridge ends are fractions of the sheet, as toCanvas expects, and the segments come out
        // in canvas millimetres.
        auto a = juce::Point<float> (bridge.x1, bridge.y1).transformedBy (toCanvas);
        auto b = juce::Point<float> (bridge.x2, bridge.y2).transformedBy (toCanvas);
        segments.emplace_back (KvPoint::at (a.x, a.y), KvPoint::at (b.x, b.y));
    };

    // Solved bridges come first, then those listed in the settings; duplicates are not removed.
    for (const auto& bridge : sheetResult.solvedBridges)
        add (bridge);

    for (const auto& bridge : design.textSheet.bridges)
        add (bridge);

    return segments;
}

juce::Image VeltraEffect::imageToSheetFrame (const juce::Image& documentImage) const
{
    const auto toDocument = unitToDocument();

    // In these cases the caller gets its own image back, which shares its pixels, as JUCE images
    // are reference counted.
    if (kind != kindDesign || ! documentImage.isValid() || isSingular (toDocument)
        || ! (design.widthMM > 0.0 && design.heightMM > 0.0))
        return documentImage;

    const auto w = design.widthMM, h = design.heightMM;
    // Here k is pixels per millimetre, the tighter of the area and side limits. A 400 by 300 mm
    // sheet allows sqrt (4000000 / 120000) = 5.77 by area and 2200 / 400 = 5.5 by side, so the
    // frame is 2200 by 1650. Very thin sheets still get one pixel.
    const auto k = std::min (std::sqrt (maxFramePixels / (w * h)), maxFrameSide / std::max (w, h));
    const auto outWidth = std::max (1, (int) std::lround (w * k));
    const auto outHeight = std::max (1, (int) std::lround (h * k));

    // Cleared band by band: a picture cleared up front is first read through the shared zero
    // page, and every later write then stops all the drawing threads to flush their mappings.
    juce::Image frame (juce::Image::ARGB, outWidth, outHeight, false);
    // Going back through the unit square straightens a rotated sheet and makes its edges the
    // frame's edges. The image must be in reference pixels, since nothing here corrects for a
    // reduced copy.
    const auto transform = toDocument.inverted().followedBy (juce::AffineTransform::scale ((float) outWidth, (float) outHeight));

    KvBandedDrawing::draw (frame, frame.getBounds(), true, [&] (juce::Graphics& g, int, int)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (documentImage, transform);
    });

    return frame;
}

juce::Image VeltraEffect::getSourceImage() const
{
    return sourceImage ? sourceImage->toImage() : juce::Image();
}

bool VeltraEffect::hitTest (float x, float y) const
{
    const auto toDocument = unitToDocument();

    if (isSingular (toDocument))
        return false;

    const auto unit = juce::Point<float> (x, y).transformedBy (toDocument.inverted());
    // JUCE uses this tolerance when it flattens curves. It is about one reference pixel along the
    // longer side, so a scale of 500 gives 0.002 in unit space. The floor of 1 prevents a division
    // by zero.
    const auto tolerance = 1.0f / std::max ({ std::abs (placement.scale.x), std::abs (placement.scale.y), 1.0f });
    return artworkPath.contains (unit, tolerance);
}

//==============================================================================
const juce::Path& VeltraEffect::sheetOutline()
{
    if (! outlineStale)
        return outlineCache;

    // Cleared before the work starts, so a failed build is cached as an empty outline and is not
    // tried again until the outline is marked stale.
    outlineStale = false;
    outlineCache.clear();

    if (kind != kindBackground || cutoutItems.empty())
        return outlineCache;

    const auto canvas = canvasSizeMM();

    // A sheet that cannot be built draws as the full canvas, which is what an empty outline means.
    try
    {
        std::vector<VeltraSheetGeometry::SheetArtwork> artwork;

        // Hidden items, placeholders and engraved items leave the sheet uncut.
        for (auto& item : cutoutItems)
            if (item.visible && ! VeltraDesignItemGeometry::isPlaceholder (item) && ! item.engraveLayer)
                artwork.push_back ({ VeltraDesignItemGeometry::sheetOutline (item, canvas.x, canvas.y), item.subtract, {} });

        outlineCache = VeltraSheetGeometry::buildSheet (canvas.x, canvas.y, artwork, false, plainSheetSettings(),
                                                        {}, false).material;
    }
    catch (const std::exception&)
    {
        outlineCache.clear();
    }

    return outlineCache;
}

// Names the inputs of a cut apart from the placed text outline, which cutPath compares directly. A
// setting that affects the cut but is absent here would let cutPath return an outdated sheet. The
// background's outline is represented by cutoutGeneration, which therefore has to change with its
// cutouts.
juce::String VeltraEffect::cutPathKeyText (const VeltraEffect& background) const
{
    const auto canvas = canvasSizeMM();
    const auto& s = textSheet;

    juce::String key;
    key << keyNumber (canvas.x) << "," << keyNumber (canvas.y)
        << "," << (int) s.cutout << "," << (int) s.autoSupports << "," << s.supportPattern
        << "," << juce::String (s.borderLeftMM, 6) << "," << juce::String (s.borderTopMM, 6)
        << "," << juce::String (s.borderRightMM, 6) << "," << juce::String (s.borderBottomMM, 6)
        << "," << juce::String (s.bridgeMM, 6) << "," << (int) interactiveTextSheet
        << ",cut" << background.cutoutGeneration;

    // Openings are sheet fractions: whole numbers of them would hide every move.
    for (const auto& opening : s.openings)
        key << ";" << keyNumber (opening.x) << " " << keyNumber (opening.y) << " " << keyNumber (opening.w)
            << " " << keyNumber (opening.h) << " " << (int) opening.ellipse;

    for (const auto& bridge : s.bridges)
        key << ";" << keyNumber (bridge.x1) << ", " << keyNumber (bridge.y1)
            << " " << keyNumber (bridge.x2) << ", " << keyNumber (bridge.y2) << " " << keyNumber (bridge.width);

    return key;
}

const VeltraSheetResult& VeltraEffect::cutPath()
{
    // Other kinds and text without a sheet get the last stored result, without any rebuild.
    if (kind != kindText || ! textSheet.sheet)
        return textSheetResult;

    const auto canvas = canvasSizeMM();
    const auto placed = VeltraSheetGeometry::placedOutline (textDesignFromEffect(), canvas.x, canvas.y);

    auto* background = firstBackgroundLayer();

    // The layer stands in for a missing background, so the outline and key calls need no null
    // case.
    if (background == nullptr)
        background = this;

    const auto& frame = background->sheetOutline();
    const auto key = cutPathKeyText (*background);

    // Changes to the wording, font or placement show up in the outline, so the key need not
    // contain them. Both must match for the stored sheet to be reused.
    if (key == cutPathKey && placed == cutPathOutline)
        return textSheetResult;

    // Supports wait until a drag ends: solving them on every move would stall it.
    auto sheet = textSheet;

    // The same flag is part of the key, so the first call after a drag ends finds a different key
    // and builds the sheet with its supports.
    if (interactiveTextSheet)
        sheet.autoSupports = false;

    auto built = VeltraSheetGeometry::buildArtworkSheet (canvas.x, canvas.y, placed, sheet, {},
                                                         frame.isEmpty() ? nullptr : &frame);
    // The result, key and outline are replaced together after the build, so an exception leaves
    // the earlier three still matching each other.
    textSheetResult = std::move (built);
    cutPathKey = key;
    cutPathOutline = placed;
    return textSheetResult;
}

// Uses the sheet from the last cutPath call and does not refresh it, so call cutPath first after a
// change. Canvas millimetres become reference pixels: 2000 pixels over 400 mm is 5 pixels per
// millimetre.
juce::Path VeltraEffect::cutPathInDocument() const
{
    const auto canvas = canvasSizeMM();
    auto path = textSheetResult.material;
    path.applyTransform (juce::AffineTransform::scale ((float) (referenceSize.x / canvas.x),
                                                       (float) (referenceSize.y / canvas.y)));
    return path;
}

//==============================================================================
bool VeltraEffect::applyTraceResult (const VeltraTraceResult& result, const VeltraTraceSettings& settings,
                                     const juce::String& sourceName)
{
    // Nothing has been changed yet, so a refused trace leaves the layer and its old pieces as they
    // were. The size check also protects the divisions below.
    if (result.error.isNotEmpty() || result.cancelled || result.pieces.empty()
        || result.width <= 0 || result.height <= 0)
        return false;

    const auto previousKind = kind;
    auto group = placement;

    // On its first trace a layer keeps its width and takes the picture's proportions: 400 wide
    // with a 200 by 100 result becomes 200 high. Tracing an image layer again keeps its placement,
    // including any stretch.
    if (previousKind != kindImage)
    {
        group.scale.y = (float) result.height * group.scale.x / (float) result.width;
        group.recomputeCorners();
    }

    const auto gridWidth = (float) result.width, gridHeight = (float) result.height;
    std::vector<std::unique_ptr<VeltraEffect>> pieces;

    for (size_t n = 0; n < result.pieces.size(); ++n)
    {
        const auto& piece = result.pieces[n];
        auto layer = std::make_unique<VeltraEffect> (kindVector);
        layer->artworkPath = piece.path;
        layer->fillColour = pixelWordFromColour (piece.colour.withAlpha ((juce::uint8) 255));
        layer->shapeId = importedShapeId;
        layer->layerName = "Color " + juce::String ((int) n + 1);

        const auto b = piece.path.getBounds();
        // The piece's path stays in grid units and its bounds set the placement. In a 200 by 100
        // grid, bounds from (50, 0) to (100, 50) have their centre at (0.375, 0.25) of the group;
        // with a group scale of 400 by 200 the piece's scale is 100 by 100.
        layer->placement.center = group.mapToQuad ((b.getX() + b.getWidth() * 0.5f) / gridWidth,
                                                   (b.getY() + b.getHeight() * 0.5f) / gridHeight);
        layer->placement.scale = KvPoint::at (b.getWidth() * group.scale.x / gridWidth,
                                              b.getHeight() * group.scale.y / gridHeight);
        layer->placement.orientation = group.orientation;
        layer->placement.recomputeCorners();
        layer->referenceSize = referenceSize;
        layer->takePlacementSnapshot();
        pieces.push_back (std::move (layer));
    }

    kind = kindImage;
    refreshPlacementItems();
    traceSettings = settings;
    traceSourceName = sourceName;
    sourceImage = {};
    dropSourcePicture();
    svgDrawable.reset();
    svgText.clear();

    placement = group;

    // A repeated trace keeps the snapshot taken earlier.
    if (previousKind != kindImage)
        takePlacementSnapshot();

    // The new pieces are still held outside the layer, so this deletes only the former ones.
    deleteAllSubLayers();

    for (auto& piece : pieces)
        addSubLayer (piece.release());

    layerName = sourceName.isNotEmpty() ? sourceName : juce::String ("Vectorized Image");
    subLayersShown = true;
    artworkCacheValid = false;
    setNeedsRender (true);
    return true;
}
