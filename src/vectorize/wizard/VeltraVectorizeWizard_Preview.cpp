/*
 * Draws the wizard's picture, its selection overlay and the traced shapes, and lets the mouse zoom
 * and pan them. Everything is placed through getDisplayRect, which combines fit, zoom and pan,
 * while screenToImage turns a component position back into a fraction of the picture. paint lays
 * down the checkerboard first, then the picture or the shapes, and the crop shading last. The
 * picture and the overlay come from caches held in physical pixels; brush edits reach the overlay
 * cache through repaintImageArea, whose dirty area the next cached draw uses up.
 */
#include "vectorize/wizard/VeltraVectorizeWizard.h"

#include <cmath>

namespace
{
    const juce::Colour background (41, 41, 41);
    const juce::Colour checkLight (238, 238, 238), checkDark (216, 216, 216);
    const juce::Colour dividerColour (0, 186, 202);
    const juce::Colour cropOutline (0, 197, 213);
    const juce::Colour removedRed (239, 82, 82);
    // Measured in component units, so the cells keep their size on screen at every zoom.
    constexpr float checkSize = 12.0f;
}

VeltraVectorizeWizard::Preview::Preview (VeltraVectorizeWizard& ownerToUse) : owner (ownerToUse)
{
    setWantsKeyboardFocus (true);
    // Clicks go to this component itself and are not offered to its children.
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

VeltraVectorizeWizard::Preview::~Preview() = default;

void VeltraVectorizeWizard::Preview::setImage (const juce::Image& newImage)
{
    // juce::Image compares by shared pixel data, not by content. An image whose pixels were edited
    // in place still counts as the same one here and keeps its caches.
    if (image == newImage)
        return;
    image = newImage;
    dropCaches();
    repaint();
}

// The area is a fraction of the whole picture: it says which part of it the traced result covers,
// and drawVectorPieces scales the shapes into that part.
void VeltraVectorizeWizard::Preview::setResult (std::shared_ptr<VeltraTraceResult> newResult, juce::Rectangle<float> area)
{
    result = std::move (newResult);
    resultArea = area;
    repaint();
}

void VeltraVectorizeWizard::Preview::setViewMode (int mode)
{
    // The clamp relies on vectorPreview being the lowest and compare the highest mode value; a
    // number outside that range becomes the nearer end.
    viewMode = juce::jlimit ((int) vectorPreview, (int) compare, mode);
    repaint();
}

void VeltraVectorizeWizard::Preview::resetView()
{
    // Zoom 1 with no pan shows the whole picture, fitted and centred. Only the numbers change
    // here; no repaint is requested.
    zoom = 1.0;
    pan = {};
}

void VeltraVectorizeWizard::Preview::dropCaches()
{
    // The keys hold references to images too, so clearing them also lets go of the old pixels. The
    // dirty area can go as well, because an empty cache is rendered in full next time.
    sourceCache = sourceCacheKey = overlayCache = overlayCacheKey = juce::Image();
    cacheDisplayRect = {};
    cachePixelRect = {};
    cacheScale = 0.0f;
    overlayDirty = {};
}

//==============================================================================
juce::Rectangle<float> VeltraVectorizeWizard::Preview::getDisplayRect() const
{
    // A component smaller than two margins gives a zero size instead of a negative one, and paint
    // then stops at its empty check.
    const auto area = getLocalBounds().toFloat().withTrimmedLeft ((float) margin).withTrimmedTop ((float) margin)
                          .withWidth (juce::jmax (0.0f, (float) getWidth() - 2.0f * margin))
                          .withHeight (juce::jmax (0.0f, (float) getHeight() - 2.0f * margin));
    if (! image.isValid())
        return {};

    // The smaller ratio wins, so the whole picture fits at zoom 1. With an area of 800 x 600 and a
    // picture of 1600 x 800, fit is min (0.5, 0.75) = 0.5. At zoom 2 the scale is 1, the size is
    // 1600 x 800, and without pan the left edge lies 400 units left of the area.
    const double fit = juce::jmin (area.getWidth() / (double) juce::jmax (image.getWidth(), 1),
                                   area.getHeight() / (double) juce::jmax (image.getHeight(), 1));
    const double scale = fit * zoom;
    const auto size = juce::Point<float> ((float) (image.getWidth() * scale), (float) (image.getHeight() * scale));
    const auto origin = area.getPosition() + juce::Point<float> (area.getWidth() * 0.5f, area.getHeight() * 0.5f) + pan - size * 0.5f;
    return { origin.x, origin.y, size.x, size.y };
}

// Returns fractions of the picture: with the display starting at x = 100 and 400 wide, x = 300
// gives 0.5. Nothing is clamped, so points outside the picture come out below 0 or above 1, and
// callers must expect that.
juce::Point<float> VeltraVectorizeWizard::Preview::screenToImage (juce::Point<float> point) const
{
    const auto display = getDisplayRect();
    return { (point.x - display.getX()) / juce::jmax (display.getWidth(), 1.0f),
             (point.y - display.getY()) / juce::jmax (display.getHeight(), 1.0f) };
}

// Takes an area in mask pixels, which are also overlay pixels since paintBrushSegment keeps both
// the same size. Several calls may arrive before one paint, so the areas are merged until
// drawImageCached uses them.
void VeltraVectorizeWizard::Preview::repaintImageArea (juce::Rectangle<int> maskArea)
{
    const auto& mask = owner.selection.mask;
    if (maskArea.isEmpty() || ! mask.isValid())
        return;

    overlayDirty = overlayDirty.isEmpty() ? maskArea : overlayDirty.getUnion (maskArea);

    const auto display = getDisplayRect();
    const float sx = display.getWidth() / (float) mask.getWidth(), sy = display.getHeight() / (float) mask.getHeight();
    // Rounding goes outwards and two more units are added, because smooth resampling spreads a
    // changed pixel over its neighbours. With a mask 200 wide shown 800 wide from x = 10, mask
    // columns 5 to 8 become 30 to 42, then 28 to 44.
    const auto left = (int) std::floor (display.getX() + maskArea.getX() * sx);
    const auto top = (int) std::floor (display.getY() + maskArea.getY() * sy);
    const auto right = (int) std::ceil (display.getX() + maskArea.getRight() * sx);
    const auto bottom = (int) std::ceil (display.getY() + maskArea.getBottom() * sy);
    repaint (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).expanded (2));
}

//==============================================================================
void VeltraVectorizeWizard::Preview::paint (juce::Graphics& g)
{
    g.fillAll (background);

    if (! image.isValid())
    {
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.setFont (18.0f);
        g.drawFittedText ("Drop an image here\nor choose Load Image", getLocalBounds().reduced (24),
                          juce::Justification::centred, 3, 0.7f);
        return;
    }

    const auto display = getDisplayRect();
    if (display.isEmpty() || ! display.intersects (getLocalBounds().toFloat()))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // The clip keeps shapes and shading that reach past the picture off the surrounding margin.
    g.reduceClipRegion (display.getSmallestIntegerContainer());
    drawCheckerboard (g, display);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const bool hasPieces = result != nullptr && result->hasPieces();

    if (viewMode == originalImage || viewMode == compare)
    {
        drawImageCached (g, display);

        if (viewMode == compare)
        {
            const float divider = getCompareDividerX();
            {
                // This inner state limits drawing to the right of the divider and ends before the
                // divider line is drawn, so the line isn't cut by that clip.
                juce::Graphics::ScopedSaveState right (g);
                g.reduceClipRegion (juce::Rectangle<float> (divider, 0.0f, (float) getWidth() - divider, (float) getHeight())
                                        .getSmallestIntegerContainer());
                g.reduceClipRegion (display.getSmallestIntegerContainer());
                // The source picture already covers this half. A new checkerboard hides it,
                // otherwise it would show through wherever no shape lies.
                drawCheckerboard (g, display);
                if (hasPieces)
                    drawVectorPieces (g, display);
            }
            g.setColour (dividerColour);
            g.drawVerticalLine ((int) divider, display.getY(), display.getBottom());
        }
    }
    else if (hasPieces)
    {
        drawVectorPieces (g, display);
    }
    else
    {
        // A null result means none has arrived yet, while a result without pieces means there was
        // nothing to trace, hence the two messages.
        g.setColour (juce::Colour (51, 51, 51));
        g.setFont (16.0f);
        g.drawFittedText (result != nullptr ? "No areas to trace. Restore an area or adjust the settings."
                                            : "Preparing vector preview...",
                          getLocalBounds().reduced (24), juce::Justification::centred, 2, 0.7f);
    }

    drawCropMask (g, display);
}

void VeltraVectorizeWizard::Preview::drawCheckerboard (juce::Graphics& g, juce::Rectangle<float> display)
{
    // Only the visible cells: at zoom 8 the picture may be far larger than the component.
    const auto visible = display.getIntersection (getLocalBounds().toFloat());
    if (visible.isEmpty())
        return;
    // Starting on a whole cell counted from the picture's edge keeps the cell borders attached to
    // the picture while it is panned. With the picture at x = -30 and the visible part at 0, floor
    // (30 / 12) = 2 cells are skipped and drawing starts at -6.
    const float startX = display.getX() + std::floor ((visible.getX() - display.getX()) / checkSize) * checkSize;
    const float startY = display.getY() + std::floor ((visible.getY() - display.getY()) / checkSize) * checkSize;
    g.fillCheckerBoard (juce::Rectangle<float>::leftTopRightBottom (startX, startY, visible.getRight(), visible.getBottom()),
                        checkSize, checkSize, checkLight, checkDark);
}

void VeltraVectorizeWizard::Preview::drawCropMask (juce::Graphics& g, juce::Rectangle<float> display)
{
    const auto crop = owner.selection.crop;
    if (owner.selection.hasFullCrop())
        return;

    const juce::Rectangle<float> onScreen (display.getX() + crop.getX() * display.getWidth(),
                                           display.getY() + crop.getY() * display.getHeight(),
                                           crop.getWidth() * display.getWidth(), crop.getHeight() * display.getHeight());
    // With the even-odd rule, points inside both rectangles count twice and stay unfilled, so only
    // the part outside the crop turns red.
    juce::Path outside;
    outside.addRectangle (display);
    outside.addRectangle (onScreen);
    outside.setUsingNonZeroWinding (false);
    g.setColour (removedRed.withAlpha (0.4f));
    g.fillPath (outside);
    g.setColour (cropOutline);
    g.drawRect (onScreen, 1.5f);
}

// Keeps the scaled picture and overlay as images of just the visible part, so a repaint that
// changes neither the view nor the images skips the costly resampling. The cache size follows the
// component, not the zoom.
void VeltraVectorizeWizard::Preview::drawImageCached (juce::Graphics& g, juce::Rectangle<float> display)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto visible = display.getIntersection (getLocalBounds().toFloat());
    const auto pixels = (visible * s).getSmallestIntegerContainer();
    if (pixels.getWidth() < 1 || pixels.getHeight() < 1)
        return;

    // Maps a picture's own pixels to cache pixels. It divides by that picture's size, so the
    // source and the differently sized overlay land on the same spot. A picture 1000 wide,
    // displayed 500 wide at scale factor 2, is drawn 1:1.
    auto toCache = [&] (const juce::Image& picture)
    {
        return juce::AffineTransform::scale (display.getWidth() * s / (float) picture.getWidth(),
                                             display.getHeight() * s / (float) picture.getHeight())
                   .translated (display.getX() * s - (float) pixels.getX(), display.getY() * s - (float) pixels.getY());
    };
    const auto toScreen = juce::AffineTransform::scale (1.0f / s).translated ((float) pixels.getX() / s, (float) pixels.getY() / s);

    if (! sourceCache.isValid() || sourceCacheKey != image || cacheDisplayRect != display || cacheScale != s || cachePixelRect != pixels)
    {
        sourceCache = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        {
            juce::Graphics cg (sourceCache);
            cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            cg.drawImageTransformed (image, toCache (image));
        }
        sourceCacheKey = image;
        cacheDisplayRect = display;
        cacheScale = s;
        cachePixelRect = pixels;
        // The overlay cache was rendered for the old position and scale, so it must be rebuilt
        // along with the source cache.
        overlayCache = overlayCacheKey = juce::Image();
    }
    g.drawImageTransformed (sourceCache, toScreen);

    const auto& overlay = owner.selectionOverlay;
    if (! overlay.isValid())
    {
        overlayCache = overlayCacheKey = juce::Image();
        overlayDirty = {};
        return;
    }

    // A different overlay image needs a full render. Brush strokes write into the same image,
    // which this comparison can't notice; the dirty area covers that case.
    if (! overlayCache.isValid() || overlayCacheKey != overlay)
    {
        overlayCache = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        juce::Graphics cg (overlayCache);
        cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        cg.drawImageTransformed (overlay, toCache (overlay));
        overlayCacheKey = overlay;
    }
    else if (! overlayDirty.isEmpty())
    {
        const auto transform = toCache (overlay);
        const auto changed = overlayDirty.toFloat().transformedBy (transform).getSmallestIntegerContainer()
                                 .expanded (2).getIntersection (overlayCache.getBounds());
        if (! changed.isEmpty())
        {
            // Drawing blends with what is there, so the old pixels must be cleared first. The clip
            // then keeps the untouched surroundings from being blended a second time.
            overlayCache.clear (changed);
            juce::Graphics cg (overlayCache);
            cg.reduceClipRegion (changed);
            cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            cg.drawImageTransformed (overlay, transform);
        }
    }
    // Both branches above have brought the cache up to date, so the collected area is spent.
    overlayDirty = {};
    g.drawImageTransformed (overlayCache, toScreen);
}

void VeltraVectorizeWizard::Preview::drawVectorPieces (juce::Graphics& g, juce::Rectangle<float> display)
{
    if (result == nullptr || result->width <= 0 || result->height <= 0)
        return;

    // Scales result units into the part of the display that resultArea covers. With a display at x
    // = 100 and 800 wide, an area from 0.25 with width 0.5 and a result 400 wide, the scale is 1
    // and the shift 300.
    const auto transform = juce::AffineTransform::scale (display.getWidth() * resultArea.getWidth() / (float) result->width,
                                                         display.getHeight() * resultArea.getHeight() / (float) result->height)
                               .translated (display.getX() + display.getWidth() * resultArea.getX(),
                                            display.getY() + display.getHeight() * resultArea.getY());
    // Order matters: later pieces are painted over earlier ones.
    for (const auto& piece : result->pieces)
    {
        g.setColour (piece.colour);
        g.fillPath (piece.path, transform);
    }
}

//==============================================================================
void VeltraVectorizeWizard::Preview::mouseMove (const juce::MouseEvent& e)
{
    mousePosition = e.position;
    mouseInside = true;
    repaint();
}

void VeltraVectorizeWizard::Preview::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    repaint();
}

void VeltraVectorizeWizard::Preview::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    mousePosition = e.position;
    mouseInside = true;
    panAtMouseDown = pan;

    // Window managers often take Alt-drag for themselves; the middle button always pans.
    if (e.mods.isAltDown() || e.mods.isMiddleButtonDown())
        panning = true;
}

void VeltraVectorizeWizard::Preview::mouseDrag (const juce::MouseEvent& e)
{
    mousePosition = e.position;
    if (! panning)
        return;
    // The offset is the total since the press, so it is added to the pan saved in mouseDown.
    // Adding it to the current pan would count earlier movement again on each event.
    pan = panAtMouseDown + e.getOffsetFromDragStart().toFloat();
    repaint();
}

void VeltraVectorizeWizard::Preview::mouseUp (const juce::MouseEvent&)
{
    panning = false;
}

void VeltraVectorizeWizard::Preview::mouseDoubleClick (const juce::MouseEvent&) {}

void VeltraVectorizeWizard::Preview::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Zooming during a stroke would change how much of the picture the brush covers halfway
    // through it.
    if (strokeActive || ! image.isValid())
        return;

    const auto anchor = screenToImage (e.position);
    // The exponential makes equal steps up and down cancel out, except at the limits. A delta of
    // 0.2 multiplies the zoom by e^0.3, about 1.35.
    zoom = juce::jlimit (1.0, maxZoom, zoom * std::exp (1.5 * wheel.deltaY));

    // An exact comparison works because the clamp returns 1.0 itself. At that zoom the picture is
    // centred again, whatever the pan was.
    if (zoom == 1.0)
    {
        pan = {};
    }
    else
    {
        // Keep the point under the mouse where it was.
        const auto display = getDisplayRect();
        // This is where the anchor falls with the new zoom and the old pan. If the mouse is at x =
        // 300 and the anchor now lies at 340, the pan moves by -40.
        const juce::Point<float> now (display.getX() + anchor.x * display.getWidth(), display.getY() + anchor.y * display.getHeight());
        pan += e.position - now;
    }
    repaint();
}
