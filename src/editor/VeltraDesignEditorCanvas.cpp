/*
 * Draws a design sheet with its editing marks in a zoomable, pannable view, and maps points
 * between view pixels and the sheet. A paint builds up in layers: picturePlacement finds where the
 * sheet lands and keeps a backdrop, paintSheetPicture fills the sheet's paths onto a copy of it,
 * and item outlines, bridges and gesture overlays go on top. The composed picture is reused while
 * its placement context and sheetStamp both match, so new sheet content has to be announced
 * through sheetChanged. A worker can supply that picture instead, and acceptWorkerPicture keeps it
 * only if its context still equals the current placement.
 */
#include "editor/VeltraDesignEditorCanvas.h"

#include "editor/VeltraDesignEditorItemTool.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraSheetSurface.h"
#include "geometry/VeltraSupportModes.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"

namespace
{
    const juce::Colour canvasBackground (0xff252525);
    const juce::Colour highlight (0xff51c4d4);
    const juce::Colour selectedOutline (0xff00d5e5);

    // The six values run row by row, mat00 to mat02 and then mat10 to mat12. toArray must keep the
    // same order, because a transform crosses between the two inside a picture context.
    juce::AffineTransform toTransform (const std::array<float, 6>& m)
    {
        return { m[0], m[1], m[2], m[3], m[4], m[5] };
    }

    std::array<float, 6> toArray (const juce::AffineTransform& t)
    {
        return { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 };
    }

    bool isPlaceholder (const VeltraDesignItem& item)
    {
        return item.kind == VeltraDesignItem::kindBezierPlaceholder || item.kind == VeltraDesignItem::kindImagePlaceholder;
    }

    /** A picture drawn at displayScale pixels a view pixel, drawn back at the inverse. */
    void drawScaled (juce::Graphics& g, const juce::Image& picture, juce::Point<int> topLeft, float displayScale)
    {
        // Scaling comes before the translation, so topLeft stays in view pixels. At a display
        // scale of 2, a picture 200 pixels wide covers 100 view pixels.
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / displayScale)
                                             .translated ((float) topLeft.x, (float) topLeft.y));
    }
}

//==============================================================================
VeltraDesignEditor::Canvas::Canvas (VeltraDesignEditor& owner)
    : GenericAppDocument (false), editor (owner)
{
    setComponentID ("designCanvas");
    setName ("designCanvas");
    setWantsKeyboardFocus (true);
    // An opaque component has to cover its whole area, which paint does by filling the background
    // before anything else, even when it then returns early.
    setOpaque (true);
    itemTool = std::make_unique<ItemPlacementTool> (*this);
    panCursor = makePanCursor();
}

VeltraDesignEditor::Canvas::~Canvas()
{
    clearCachedPictures();
    marqueeCandidates.clear();
    // Released in the body, while the canvas's members still exist for the tool's destructor.
    itemTool.reset();
}

// A null backdropBase is enough to force a new backdrop, so backdropSheet needs no reset.
// itemPictures may be emptied here because paintItemOutlines resizes it before indexing.
void VeltraDesignEditor::Canvas::clearCachedPictures()
{
    livePicture = {};
    liveContext = {};
    composed = {};
    composedContext = {};
    backdropBase = {};
    backdropBelow = {};
    backdropArea = {};
    backdropScale = 0.0f;
    itemPictures.clear();
    ++sheetStamp;
}

// Ends whatever gesture was under way by dropping its flags and collected points. With
// movingItemId empty, currentGuides returns no guides. No repaint is requested here.
void VeltraDesignEditor::Canvas::resetGestures()
{
    buttonDown = panning = itemDrag = marquee = bridgeDragged = false;
    bridgeEnd = -1;
    marqueeBase.clear();
    marqueeCandidates.clear();
    setActivePointers ({});
    lassoPoints.clear();
    guideTargets.clear();
    movingItemId.clear();
}

// The picture context describes placement and images, not the sheet result, so without a new stamp
// paint would go on showing the old composition at an unchanged zoom. The caller still has to ask
// for a repaint.
void VeltraDesignEditor::Canvas::sheetChanged()
{
    ++sheetStamp;
}

//==============================================================================
juce::Rectangle<float> VeltraDesignEditor::Canvas::sheetRectFor (float width, float height, double sheetWidthMM,
                                                                 double sheetHeightMM, double zoom, juce::Point<float> pan)
{
    const auto w = juce::jmax (1e-9, sheetWidthMM);
    const auto h = juce::jmax (1e-9, sheetHeightMM);
    // Fits the sheet with 16 pixels to spare on each side. A 400 x 200 mm sheet in an 832 x 632
    // view gives min (800 / 400, 600 / 200) = 2 pixels per mm. The floor keeps the scale positive
    // when the view is smaller than the margins.
    const auto fit = juce::jmax (0.001, juce::jmin ((width - 32.0) / w, (height - 32.0) / h));
    const auto s = fit * zoom;
    const auto size = juce::Point<double> (w * s, h * s);
    // Centres the sheet and then adds pan, which is therefore in view pixels and not scaled by
    // zoom. The 400 x 200 mm example at zoom 1 without pan lands at (16, 116), sized 800 x 400.
    return { (float) ((width - size.x) / 2.0 + pan.x), (float) ((height - size.y) / 2.0 + pan.y),
             (float) size.x, (float) size.y };
}

// Worked out afresh from the view size, zoom and pan on each call, which lets setZoomAbout compare
// the rectangle before and after a zoom change.
juce::Rectangle<float> VeltraDesignEditor::Canvas::sheetRect() const
{
    return sheetRectFor ((float) getWidth(), (float) getHeight(), editor.design.widthMM, editor.design.heightMM, zoom, pan);
}

// Gives fractions of the sheet, 0 to 1 across each side. They are not clamped, so a point left of
// or above the sheet is negative and one beyond the far edges exceeds 1.
juce::Point<float> VeltraDesignEditor::Canvas::viewToSheet (juce::Point<float> viewPoint) const
{
    const auto r = sheetRect();
    return { (viewPoint.x - r.getX()) / juce::jmax (1e-6f, r.getWidth()),
             (viewPoint.y - r.getY()) / juce::jmax (1e-6f, r.getHeight()) };
}

void VeltraDesignEditor::Canvas::setZoomAbout (double newZoom, juce::Point<float> viewPoint)
{
    // Must be read before zoom changes. With the 800 x 400 sheet at (16, 116), the view point
    // (216, 216) gives (0.25, 0.25).
    const auto anchor = viewToSheet (viewPoint);
    zoom = juce::jlimit (minZoom, maxZoom, newZoom);

    // Where the anchor landed at the new zoom; pan moves it back under the pointer.
    const auto r = sheetRect();
    // Continuing at zoom 2, the sheet is 1600 x 800 at (-384, -84), so the anchor lands at (16,
    // 116). Pan grows by (200, 100) and brings it back to (216, 216). If zoom was already at its
    // limit, the anchor has not moved and pan stays put apart from rounding.
    const juce::Point<float> landed (r.getX() + anchor.x * r.getWidth(), r.getY() + anchor.y * r.getHeight());
    pan += viewPoint - landed;
    repaint();
}

juce::Point<float> VeltraDesignEditor::Canvas::virtualImageSize (double sheetWidthMM, double sheetHeightMM)
{
    // The longer side always maps to virtualLongSide and the other keeps its proportion, so a 400
    // x 200 mm sheet is half as high as it is wide. View size and zoom play no part.
    const auto longSide = juce::jmax (1e-9, juce::jmax (sheetWidthMM, sheetHeightMM));
    return { (float) (virtualLongSide / longSide * sheetWidthMM), (float) (virtualLongSide / longSide * sheetHeightMM) };
}

juce::Point<float> VeltraDesignEditor::Canvas::imageSize() const
{
    return virtualImageSize (editor.design.widthMM, editor.design.heightMM);
}

juce::Rectangle<float> VeltraDesignEditor::Canvas::imageBounds() const
{
    const auto size = imageSize();
    return { 0.0f, 0.0f, size.x, size.y };
}

// Document units are those of the virtual image, neither millimetres nor view pixels.
KvPoint VeltraDesignEditor::Canvas::getDocumentSize() const
{
    const auto size = imageSize();
    return KvPoint::at (size.x, size.y);
}

KvPixelRect VeltraDesignEditor::Canvas::getDocumentBounds() const
{
    const auto size = imageSize();
    return { 0.0f, 0.0f, size.x, size.y };
}

//==============================================================================
float VeltraDesignEditor::Canvas::currentDisplayScale() const
{
    // There is no peer until the component is on screen, and the scale is then 1. Values below 1
    // are raised to 1, so pictures are never rendered coarser than view pixels.
    if (auto* peer = getPeer())
        return (float) juce::jmax (1.0, peer->getPlatformScaleFactor());

    return 1.0f;
}

// Collects the placement and images a sheet picture depends on, and refreshes the cached backdrop
// on the way. Contexts are compared to decide whether a picture still fits, so a new input to the
// rendering belongs in here as well, or stale pictures would pass as current.
VeltraDesignEditor::Worker::PictureContext VeltraDesignEditor::Canvas::picturePlacement()
{
    const auto ds = currentDisplayScale();
    const auto sheet = sheetRect();
    // Limits the picture to the visible part of the sheet plus a margin. Its size is then bounded
    // by the view, however far the sheet is zoomed in.
    const auto area = sheet.getIntersection (getLocalBounds().toFloat().expanded ((float) pictureMargin))
                          .getSmallestIntegerContainer();

    Worker::PictureContext context;

    // A sheet wholly out of reach yields a context with a null base, which callers test before
    // drawing or accepting a picture.
    if (area.isEmpty())
        return context;

    // What lies below: grey, a checkerboard on the sheet, the layers below stretched onto it.
    if (backdropBase.isNull() || area != backdropArea || ds != backdropScale || sheet != backdropSheet
        || backdropBelow != editor.belowImage)
    {
        const auto pw = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * ds));
        const auto ph = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * ds));
        // The pixels are left uncleared because the opaque fill below overwrites all of them.
        backdropBase = juce::Image (juce::Image::ARGB, pw, ph, false);
        juce::Graphics g (backdropBase);
        // Shifts the area's corner to the origin and then scales, so the drawing below can use
        // plain view coordinates.
        g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (ds));
        g.fillAll (juce::Colour (0xffdddddd));

        {
            juce::Graphics::ScopedSaveState state (g);
            // Squares at the right and bottom edges may overhang the sheet, and the clip cuts them
            // off.
            g.reduceClipRegion (sheet.getSmallestIntegerContainer());
            g.setColour (juce::Colour (0xffbbbbbb));
            // Dividing by the display scale makes a square 12 picture pixels wide at any scale.
            // The squares do not grow with zoom.
            const auto cell = 12.0f / ds;

            // Odd rows start one square further in, and each step skips a square so that the grey
            // shows through. At scale 1 the offsets are 0, 24, 48 in one row and 12, 36 in the
            // next.
            for (float y = sheet.getY(), row = 0; y < sheet.getBottom(); y += cell, ++row)
                for (float x = sheet.getX() + (((int) row & 1) ? cell : 0.0f); x < sheet.getRight(); x += 2.0f * cell)
                    g.fillRect (x, y, cell, cell);

            if (editor.belowImage.isValid())
                g.drawImage (editor.belowImage, sheet, juce::RectanglePlacement::stretchToFit);
        }

        // These values are the key checked above. Images compare by shared pixel data, not by
        // content, so a layer image redrawn in place would not trigger a rebuild.
        backdropArea = area;
        backdropScale = ds;
        backdropSheet = sheet;
        backdropBelow = editor.belowImage;
    }

    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, editor.design.widthMM);
    // Goes from sheet millimetres to view pixels, then relative to the area's corner, then to
    // picture pixels. At 2 pixels per mm and a display scale of 1.5, with sheet and area starting
    // at the same x, 100 mm becomes 200 and then 300.
    const auto toBase = juce::AffineTransform::scale (s)
                            .translated (sheet.getX() - (float) area.getX(), sheet.getY() - (float) area.getY())
                            .scaled (ds);

    context.base = backdropBase;
    context.below = editor.belowImage;
    context.surface = sheetSurfaceImage (editor.design);

    // With the layers above hidden, the overlay stays null and paintSheetPicture skips it.
    if (editor.showLayersAbove)
    {
        context.overlay = editor.aboveImage;
        context.overlayOpacity = editor.aboveOpacity;
    }

    context.sheetTransform = toArray (toBase);
    context.area = { area.getX(), area.getY(), area.getWidth(), area.getHeight() };
    // The order matters: paintSheetPicture reads the sheet's width and height in millimetres from
    // positions 2 and 3.
    context.scales = { ds, s, (float) editor.design.widthMM, (float) editor.design.heightMM };
    return context;
}

juce::Image VeltraDesignEditor::Canvas::paintSheetPicture (const Worker::PictureContext& context,
                                                           const VeltraSheetResult& sheet, juce::Colour materialColour)
{
    if (context.base.isNull())
        return {};

    // An image object is a handle to shared pixels, so drawing without a real copy would mark the
    // cached backdrop for every later picture.
    auto picture = context.base.createCopy();
    juce::Graphics g (picture);
    const auto t = toTransform (context.sheetTransform);
    const auto widthMM = juce::jmax (1e-6f, context.scales[2]);
    const auto heightMM = juce::jmax (1e-6f, context.scales[3]);

    const auto stretchOntoSheet = [&] (const juce::Image& image)
    {
        // Maps image pixels to millimetres and then into the picture. An image 800 pixels wide on
        // a 400 mm sheet is first scaled by 0.5, whatever its own proportions.
        return juce::AffineTransform::scale (widthMM / (float) image.getWidth(), heightMM / (float) image.getHeight())
                   .followedBy (t);
    };

    if (! sheet.material.isEmpty())
    {
        // The colour is used only when there is no surface image.
        if (context.surface.isValid())
            g.setFillType (juce::FillType (context.surface, stretchOntoSheet (context.surface)));
        else
            g.setColour (materialColour);

        g.fillPath (sheet.material, t);
    }

    // Painted in this order, so later entries cover earlier ones. The top byte of each colour is
    // its alpha: 0x8c is 140 of 255, about 55 percent, which lets the material show through.
    const std::pair<const juce::Path*, juce::uint32> layers[] = {
        { &sheet.materialEngrave, 0x8c3a2410 },
        { &sheet.overlay1, 0x8800baca },
        { &sheet.overlay2, 0x99a05cff },
        { &sheet.loosePieces, 0xaaff5050 },
    };

    for (const auto& [path, colour] : layers)
    {
        if (path->isEmpty())
            continue;

        g.setColour (juce::Colour (colour));
        g.fillPath (*path, t);
    }

    if (context.overlay.isValid())
    {
        g.setOpacity (context.overlayOpacity);
        g.drawImageTransformed (context.overlay, stretchOntoSheet (context.overlay));
    }

    return picture;
}

void VeltraDesignEditor::Canvas::acceptWorkerPicture (const Worker::PictureContext& context, const juce::Image& picture)
{
    // Zoom, pan, size or layers may have changed since the worker was given its context, so the
    // picture must match the placement as it is now.
    if (picture.isValid() && context.base.isValid() && context == picturePlacement())
    {
        composedContext = context;
        livePicture = picture;
        liveContext = context;
        composed = picture;
        // Recording the present stamp lets paint reuse this picture instead of composing its own.
        composedStamp = sheetStamp;
    }
    else
    {
        // Only the live picture is dropped. The composed one stays, and paint checks it against
        // its own context and stamp.
        livePicture = {};
        liveContext = {};
    }
}

//==============================================================================
VeltraDesignEditor::Canvas::Guides VeltraDesignEditor::Canvas::findGuides (juce::Rectangle<float> box,
                                                                           const std::vector<juce::Rectangle<float>>& targets,
                                                                           float tolerance)
{
    // Compares the left, centre and right of the box with the same three lines of each target, and
    // likewise for the vertical positions. Each axis keeps its nearest match independently, and
    // the result is the target's line, not the box's. A box spanning 10 to 30 beside a target
    // spanning 31 to 51, with tolerance 2, gives x = 31.
    Guides guides;
    // Starting at the tolerance makes it the inclusive limit. Since the tests use <=, the later of
    // two equally near lines wins.
    float bestX = tolerance, bestY = tolerance;
    const float boxX[] = { box.getX(), box.getCentreX(), box.getRight() };
    const float boxY[] = { box.getY(), box.getCentreY(), box.getBottom() };

    for (const auto& target : targets)
    {
        const float targetX[] = { target.getX(), target.getCentreX(), target.getRight() };
        const float targetY[] = { target.getY(), target.getCentreY(), target.getBottom() };

        for (auto b : boxX)
            for (auto v : targetX)
                if (const auto d = std::abs (b - v); d <= bestX)
                {
                    bestX = d;
                    guides.x = v;
                }

        for (auto b : boxY)
            for (auto v : targetY)
                if (const auto d = std::abs (b - v); d <= bestY)
                {
                    bestY = d;
                    guides.y = v;
                }
    }

    return guides;
}

VeltraDesignEditor::Canvas::Guides VeltraDesignEditor::Canvas::currentGuides() const
{
    const auto* item = editor.selectedDesignItem();

    // Guides apply only while the selected item is the one being moved. The empty check stops an
    // item without an id from matching when nothing is moving.
    if (item == nullptr || item->id != movingItemId || movingItemId.isEmpty())
        return {};

    // The placement centre is a fraction of the sheet, so 0.25 on a 400 mm sheet is 100 mm.
    // movingItemStart and movingBox have to be in millimetres too.
    const auto centre = juce::Point<float> ((float) (item->placement.center.x * editor.design.widthMM),
                                            (float) (item->placement.center.y * editor.design.heightMM));
    const auto moved = centre - movingItemStart;

    if (moved.isOrigin())
        return {};

    const auto pixelsPerMM = sheetRect().getWidth() / (float) juce::jmax (1e-9, editor.design.widthMM);
    // Converts the tolerance from pixels to millimetres, so snapping distance looks the same at
    // any zoom. At 2 pixels per mm, a tolerance of 6 pixels would be 3 mm.
    return findGuides (movingBox + moved, guideTargets, guideTolerancePx / juce::jmax (1e-6f, pixelsPerMM));
}

//==============================================================================
void VeltraDesignEditor::Canvas::paint (juce::Graphics& g)
{
    g.fillAll (canvasBackground);

    if (editor.design.widthMM <= 0.0 || editor.design.heightMM <= 0.0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto ds = currentDisplayScale();
    const auto context = picturePlacement();

    if (context.base.isValid())
    {
        // A matching live picture takes precedence, even over a changed stamp. Next comes the
        // cached composition, and only if neither fits is the sheet composed here, during the
        // paint.
        if (livePicture.isValid() && liveContext == context)
        {
            composed = livePicture;
            composedContext = context;
            composedStamp = sheetStamp;
        }
        else if (composed.isNull() || composedContext != context || composedStamp != sheetStamp)
        {
            composed = paintSheetPicture (context, editor.sheetResult, editor.design.colour);
            composedContext = context;
            composedStamp = sheetStamp;
        }

        drawScaled (g, composed, { context.area[0], context.area[1] }, ds);
    }

    const auto tool = editor.currentTool;
    const auto gesture = buttonDown && ! panning && ! marquee;
    // Item outlines are left out while one of these tools has a gesture running. paintOverlays
    // then draws the working shape for tools 3 and 8, and the item tool's own marks for tool 1.
    const auto shapeTool = tool == 1 || tool == 3 || tool == 8;

    if (! (gesture && shapeTool))
        paintItemOutlines (g, ds);

    paintBridges (g);
    paintOverlays (g);
}

void VeltraDesignEditor::Canvas::paintItemOutlines (juce::Graphics& g, float displayScale)
{
    auto& design = editor.design;
    const auto sheet = sheetRect();
    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, design.widthMM);
    const auto toView = juce::AffineTransform::scale (s).translated (sheet.getX(), sheet.getY());
    const auto applyEnabled = editor.applyButton != nullptr && editor.applyButton->isEnabled();

    // Records pair with items by position. After a reorder, a record that no longer fits fails the
    // comparison in drawItemPicture and is rendered again.
    itemPictures.resize (design.items.size());

    for (size_t i = 0; i < design.items.size(); ++i)
    {
        auto& item = design.items[i];
        const auto selected = editor.selection.contains (item.id);

        // A hidden item is still outlined while it is selected.
        if ((! item.visible && ! selected) || isPlaceholder (item))
            continue;

        // With a current sheet shown, plain cut items are in the picture already.
        if (! selected && ! item.subtract && ! item.engraveLayer && applyEnabled)
            continue;

        juce::Path outline;

        try
        {
            outline = VeltraDesignItemGeometry::effectiveOutline (item);
        }
        catch (const std::exception&)
        {
            // The stored outline stands in when the effective one cannot be computed, so one
            // failing item does not abort the whole paint.
            outline = item.outline;
        }

        const auto transform = VeltraDesignItemGeometry::sheetTransform (item, design.widthMM, design.heightMM)
                                   .followedBy (toView);

        if (selected)
            drawItemPicture (g, i, outline, transform, selectedOutline, 1.6f, displayScale);
        else
            drawItemPicture (g, i, outline, transform, juce::Colours::white.withAlpha (0.35f), 1.0f, displayScale);
    }
}

// Strokes an outline into a cached picture of its own and redraws from that until something it
// depends on changes.
void VeltraDesignEditor::Canvas::drawItemPicture (juce::Graphics& g, size_t index, const juce::Path& outline,
                                                  const juce::AffineTransform& transform, juce::Colour colour,
                                                  float width, float displayScale)
{
    auto& record = itemPictures[index];
    // The extra room holds the stroke and its soft edge, which spill outside the path's bounds:
    // 2.6 pixels each way for a width of 1.6.
    const auto bounds = outline.getBoundsTransformed (transform).expanded (width + 1.0f);
    const auto needed = bounds.getIntersection (getLocalBounds().toFloat()).getSmallestIntegerContainer();

    if (needed.isEmpty())
        return;

    // Stroke width is not compared. That works because each of the two colours in use goes with
    // one width; a caller pairing the same colour with another width would get the old stroke.
    const auto valid = record.picture.isValid() && record.outline == outline && record.transform == transform
                    && record.colour == colour && record.scale == displayScale && record.area.contains (needed);

    if (! valid)
    {
        const auto area = bounds.getSmallestIntegerContainer()
                              .getIntersection (needed.expanded (pictureMargin));
        record.outline = outline;
        record.transform = transform;
        record.colour = colour;
        record.scale = displayScale;
        record.area = area;
        // Cleared to transparent, since only the stroke is drawn and the sheet must show through
        // everywhere else.
        record.picture = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * displayScale)),
                                      juce::jmax (1, juce::roundToInt ((float) area.getHeight() * displayScale)), true);
        {
            juce::Graphics pg (record.picture);
            pg.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (displayScale));
            pg.setColour (colour);
            pg.strokePath (outline, juce::PathStrokeType (width), transform);
        }
        ++itemPictureRenders;

        // Keep the pictures within budget: drop the others' in list order.
        const auto bytes = [] (const ItemPicture& r) { return r.picture.isValid() ? (size_t) r.picture.getWidth() * (size_t) r.picture.getHeight() * 4 : 0; };
        // Counts four bytes a pixel, so a 500 x 400 picture takes 800,000. The total is checked
        // only after a render, the one step here that adds to it.
        size_t total = 0;

        for (const auto& r : itemPictures)
            total += bytes (r);

        for (size_t i = 0; i < itemPictures.size() && total > pictureBudget; ++i)
        {
            // The picture about to be drawn is kept, so a single large one may exceed the budget
            // alone. A dropped picture fails the validity test and is rendered again when next
            // needed.
            if (i == index)
                continue;

            total -= bytes (itemPictures[i]);
            itemPictures[i].picture = {};
        }
    }

    drawScaled (g, record.picture, record.area.getTopLeft(), displayScale);
}

void VeltraDesignEditor::Canvas::paintBridges (juce::Graphics& g)
{
    auto& sheetSettings = editor.design.textSheet;
    const auto sheet = sheetRect();
    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, editor.design.widthMM);
    // Gives the reference below an empty list to use when no solved bridges apply.
    static const std::vector<VeltraSheetBridge> none;
    const auto& generated = editor.currentTool == 5 && sheetSettings.autoSupports ? editor.sheetResult.solvedBridges : none;

    // There is no count to loop to: a null result ends the list. selectedBridge uses this same
    // numbering.
    for (int i = 0;; ++i)
    {
        const auto* bridge = VeltraSheetGeometry::supportJoinAt (static_cast<const VeltraTextSheet&> (sheetSettings), i, generated);

        if (bridge == nullptr)
            break;

        // Bridge ends are stored as fractions of the sheet, so they follow zoom and pan without
        // being updated.
        const juce::Line<float> line (sheet.getX() + bridge->x1 * sheet.getWidth(), sheet.getY() + bridge->y1 * sheet.getHeight(),
                                      sheet.getX() + bridge->x2 * sheet.getWidth(), sheet.getY() + bridge->y2 * sheet.getHeight());
        const auto selected = i == editor.selectedBridge;

        if (selected && bridgeDragged)
        {
            g.setColour (juce::Colour (0x99a05cff));
            // Shows the dragged bridge at its true width. With bridgeMM 3, a width factor of 1 and
            // 2 pixels per mm, the band is 6 pixels wide.
            g.drawLine (line, (float) sheetSettings.bridgeMM * bridge->width * s);
        }

        g.setColour (selected ? juce::Colours::yellow : juce::Colours::cyan.withAlpha (0.6f));
        g.drawLine (line, 2.0f);

        if (selected)
        {
            g.setColour (juce::Colours::yellow);
            // The end handles stay 10 view pixels across at any zoom.
            g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (line.getStart()));
            g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (line.getEnd()));
        }
    }
}

// Draws what belongs to the current tool and gesture straight into the view, with no caching,
// since it can change on each mouse move.
void VeltraDesignEditor::Canvas::paintOverlays (juce::Graphics& g)
{
    auto& design = editor.design;
    const auto sheet = sheetRect();
    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, design.widthMM);
    const auto toView = juce::AffineTransform::scale (s).translated (sheet.getX(), sheet.getY());
    const auto tool = editor.currentTool;
    const auto gesture = buttonDown && ! panning && ! marquee;

    // The shape being drawn.
    if ((tool == 3 || tool == 8) && gesture)
        if (auto* item = editor.selectedDesignItem())
        {
            auto copy = *item;
            const auto path = VeltraDesignItemGeometry::sheetOutline (copy, design.widthMM, design.heightMM);
            juce::Graphics::ScopedSaveState state (g);
            // Keeps the shape's fill and stroke on the sheet, even where its path runs past the
            // edge.
            g.reduceClipRegion (sheet.getSmallestIntegerContainer());
            g.setColour (highlight.withAlpha (0.18f));
            g.fillPath (path, toView);
            g.setColour (highlight);
            g.strokePath (path, juce::PathStrokeType (1.6f), toView);
        }

    if (tool == 1)
    {
        if (editor.alignmentGuides != nullptr && editor.alignmentGuides->isChecked() && itemDrag)
        {
            const auto guides = currentGuides();
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (sheet.getSmallestIntegerContainer());
            g.setColour (highlight.withAlpha (0.45f));

            // Each axis may have no guide. A guide at 100 mm, at 2 pixels per mm on a sheet
            // starting at x = 16, is drawn at 216.
            if (guides.x)
                g.drawVerticalLine (juce::roundToInt (sheet.getX() + *guides.x * s), sheet.getY(), sheet.getBottom());

            if (guides.y)
                g.drawHorizontalLine (juce::roundToInt (sheet.getY() + *guides.y * s), sheet.getX(), sheet.getRight());
        }

        if (! itemDrag)
            itemTool->syncGroupBox();

        if (editor.selection.size() > 1)
        {
            g.setColour (juce::Colours::white.withAlpha (0.25f));

            for (auto& item : design.items)
                if (editor.selection.contains (item.id) && ! isPlaceholder (item))
                    g.strokePath (VeltraDesignItemGeometry::sheetOutline (item, design.widthMM, design.heightMM),
                                  juce::PathStrokeType (1.0f), toView);
        }

        // Comes last in this branch, so the tool's marks lie above the guides and the selection
        // outlines.
        itemTool->paintOverDocument (g, {});
    }

    if (marquee)
    {
        // The rectangle is built from two opposite corners in either order, so dragging up or left
        // works too. Both points are in view pixels.
        const auto r = juce::Rectangle<float> (marqueeStart, marqueeEnd);
        g.setColour (highlight.withAlpha (0.12f));
        g.fillRect (r);
        g.setColour (highlight.withAlpha (0.85f));
        g.drawRect (r, 1.0f);
    }

    if ((tool == 9 || tool == 10 || tool == 11) && buttonDown && ! panning && ! lassoPoints.isEmpty())
    {
        juce::Path loop;
        const auto toPoint = [&] (juce::Point<float> p) { return juce::Point<float> (sheet.getX() + p.x * sheet.getWidth(),
                                                                                     sheet.getY() + p.y * sheet.getHeight()); };
        // Lasso points are fractions of the sheet, turned into view pixels only for drawing.
        loop.startNewSubPath (toPoint (lassoPoints.getFirst()));

        for (int i = 1; i < lassoPoints.size(); ++i)
            loop.lineTo (toPoint (lassoPoints[i]));

        g.setColour (highlight.withAlpha (0.18f));
        // Filling closes the loop by itself, but stroking does not. The missing edge from the last
        // point to the first is drawn dashed below.
        g.fillPath (loop);
        g.setColour (highlight);
        g.strokePath (loop, juce::PathStrokeType (1.6f));

        juce::Path closing, dashed;
        closing.startNewSubPath (toPoint (lassoPoints.getLast()));
        closing.lineTo (toPoint (lassoPoints.getFirst()));
        const float dashes[] = { 4.0f, 4.0f };
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, closing, dashes, 2);
        g.setColour (highlight.withAlpha (0.7f));
        // The dashed path already holds the outlines of the dashes, so it is filled rather than
        // stroked.
        g.fillPath (dashed);
        g.setColour (highlight);
        g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (toPoint (lassoPoints.getFirst())), 1.6f);
    }
}

//==============================================================================
void VeltraDesignEditor::Canvas::resized()
{
    // Nothing else needs updating, because the sheet rectangle and picture placement are derived
    // from the current size at the next paint.
    repaint();
}

void VeltraDesignEditor::Canvas::mouseMove (const juce::MouseEvent& event)
{
    GenericAppDocument::mouseMove (event);
    editor.updateCanvasCursor();
}

void VeltraDesignEditor::Canvas::mouseEnter (const juce::MouseEvent& event)
{
    GenericAppDocument::mouseEnter (event);
    editor.updateCanvasCursor();
}

void VeltraDesignEditor::Canvas::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

bool VeltraDesignEditor::Canvas::keyPressed (const juce::KeyPress& key)
{
    // The canvas takes keyboard focus but leaves the keys to the editor, whose answer tells JUCE
    // whether the key was used.
    return editor.keyPressed (key);
}
