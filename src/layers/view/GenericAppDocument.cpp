/*
 * Shows a document picture in a view that can be zoomed and scrolled, with a replacement picture,
 * an overlay and a mask tint on top. One mapping governs everything: view position = image
 * position * zoom + scroll. The image setters copy pixels into juce::Image caches under the
 * message lock and ask for a repaint; paint() draws from those caches only. The picture on its
 * checkerboard is also kept ready painted, and each change to its pixels must be reported through
 * pictureChanged() or pictureChangedIn(). Mouse events go to the intercept callback if there is
 * one, otherwise to the active tool.
 */
#include "layers/view/GenericAppDocument.h"

#include "foundation/KvCompositing.h"
#include "foundation/KvNamedResources.h"
#include "foundation/KvPlacement.h"
#include "foundation/KvUtilities.h"
#include "layers/view/GenericAppDocumentMouseInterceptCallback.h"
#include "layers/view/GenericAppDocumentPaintCallback.h"
#include "layers/view/GenericAppDocumentTool.h"
#include "widgets/animation/KvEasing.h"

#include <array>
#include <atomic>
#include <cmath>

namespace
{
    // Set by the constructor of a main view and emptied by its destructor; atomic so that
    // mainDocument() can be called from other threads.
    std::atomic<GenericAppDocument*> mainDocumentView { nullptr };

    constexpr int placeholderSide = 273;
    constexpr int shadowPieceSide = 44;
    constexpr float shadowOpacity = 0.7f;

    // The soft frame around the image: four corners and four edges, drawn once per
    // process. Each piece fades from the image side outwards.
    enum ShadowPiece { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, pieceCount };

    // Gives each pixel an alpha that falls with its distance d from the image side, or from the
    // inner corner for corner pieces. At d = 0 it would be 0.6, at half the side 0.15, and from
    // the full side on 0.
    juce::Image drawShadowPiece (int piece)
    {
        constexpr int n = shadowPieceSide;
        juce::Image image (juce::Image::ARGB, n, n, true);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < n; ++y)
        {
            for (int x = 0; x < n; ++x)
            {
                const float px = (float) x + 0.5f, py = (float) y + 0.5f, side = (float) n;
                float d = 0.0f;
                switch (piece)
                {
                    case topLeft:     d = std::hypot (side - px, side - py); break;
                    case topRight:    d = std::hypot (px, side - py); break;
                    case bottomLeft:  d = std::hypot (side - px, py); break;
                    case bottomRight: d = std::hypot (px, py); break;
                    case top:         d = side - py; break;
                    case bottom:      d = py; break;
                    case left:        d = side - px; break;
                    default:          d = px; break;
                }
                // In corner pieces d can exceed the side. Without the clamp the negative t would
                // become positive again when squared, and the far corner would darken.
                const float t = juce::jlimit (0.0f, 1.0f, 1.0f - d / side);
                data.setPixelColour (x, y, juce::Colours::black.withAlpha (0.6f * t * t));
            }
        }
        return image;
    }

    const std::array<juce::Image, pieceCount>& shadowPieces()
    {
        // The pieces are drawn at the first call; the static's initialisation runs once even if
        // several threads get here together.
        static const std::array<juce::Image, pieceCount> pieces = []
        {
            std::array<juce::Image, pieceCount> made;
            for (int i = 0; i < pieceCount; ++i)
                made[(size_t) i] = drawShadowPiece (i);
            return made;
        }();
        return pieces;
    }

    juce::Image placeholderPicture()
    {
        int size = 0;
        // Without the resource the result is a null image, and the placeholder stays blank.
        if (const auto* data = getNamedResource ("icon_png", size))
            return juce::ImageCache::getFromMemory (data, size);
        return {};
    }

    /** Writes the whole picture into its cache when the sizes agree, else makes a new cache. */
    void refreshCache (const KvImageRgbaBytes& image, juce::Image& cache, const KvPixelRect* rect = nullptr)
    {
        if (cache.isValid() && cache.getWidth() == image.getWidth() && cache.getHeight() == image.getHeight())
        {
            auto area = KvPixelRect::wholeImage (image.getWidth(), image.getHeight());
            if (rect != nullptr)
            {
                // The caller's rectangle is const, so a copy is trimmed to the picture before it
                // limits the pixels written.
                auto clamped = *rect;
                clampRectToBounds (clamped, area);
                area = clamped;
            }
            // Writing in place keeps the cache's pixel data object. Code that compares
            // getPixelData() pointers therefore sees no change and has to be told by other means.
            image.writeToImage (cache, &area, false);
        }
        else
        {
            // A change of size swaps the pixel data object, which updateDocumentRegion() detects
            // by its pointer.
            cache = image.toImage();
        }
    }

    // Tells listeners of the pixel data, such as renderers that hold their own copy, that the
    // contents changed. A null cache has no pixel data and is skipped.
    void announce (juce::Image& cache)
    {
        if (auto* pixels = cache.getPixelData())
            pixels->sendDataChangeMessage();
    }

    // Image setters run on render threads too; the lock gives up when the calling thread is asked to stop.
    struct ViewLock
    {
        // On a thread that is not a juce::Thread the pointer is null and the lock simply waits.
        // Setters must check gained() before they touch a cache, and keep this object alive until
        // they return.
        juce::MessageManagerLock lock { juce::Thread::getCurrentThread() };
        bool gained() const { return lock.lockWasGained(); }
    };

    // The zoom levels; 16 is reached only by zooming out from above it.
    constexpr std::array<float, 9> zoomLevels { 0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
}

//==============================================================================
GenericAppDocument::ActivePointer GenericAppDocument::ActivePointer::fromEvent (const juce::MouseEvent& event)
{
    return { event.source.getIndex(), event.position, event.mouseDownPosition };
}

GenericAppDocument::GenericAppDocument (bool isMainDocument)
{
    setName ("GenericAppDocument");

    if (isMainDocument)
    {
        // If a second main view is made, it takes the place of the first here.
        mainDocumentView = this;

        placeholder = std::make_unique<juce::ImageComponent>();
        placeholder->setImage (placeholderPicture(), juce::RectanglePlacement::stretchToFit);
        // Clicks pass through the picture to the view behind it.
        placeholder->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*placeholder);
    }
}

GenericAppDocument::~GenericAppDocument()
{
    // The timer goes first, so that no animation step runs while the members are being released.
    stopTimer (animationTimerId);

    auto* self = this;
    // Clears the pointer only if it still names this view; a newer main view stays registered. The
    // exchange needs a variable for the expected value, hence the local copy.
    mainDocumentView.compare_exchange_strong (self, nullptr);

    alternateImage = {};
    overlayImage = {};
    maskImage = {};
    maskTint.reset();
    placeholder.reset();
    activePointers.clear();
}

GenericAppDocument* GenericAppDocument::mainDocument() noexcept
{
    return mainDocumentView.load();
}

// Gives the first level strictly greater than z: 0.75 for 0.6, and 2 for 1. The loop leaves out
// the last level, so 8 is the answer for all z from 8 upwards.
float GenericAppDocument::zoomLevelAbove (float z) noexcept
{
    for (size_t i = 0; i + 1 < zoomLevels.size(); ++i)
        if (z < zoomLevels[i])
            return zoomLevels[i];
    return 8.0f;
}

// Gives the level before the first one that is not less than z: 0.5 for 0.6, 0.75 for 1, and 8 for
// 16. At or below 0.25 it is 0.125, the lowest level.
float GenericAppDocument::zoomLevelBelow (float z) noexcept
{
    if (z > zoomLevels.back())
        return zoomLevels.back();
    for (size_t i = 1; i < zoomLevels.size(); ++i)
        if (z <= zoomLevels[i])
            return zoomLevels[i - 1];
    // Reached only for NaN, since every other z up to 16 finds its level in the loop.
    return zoomLevels.front();
}

//==============================================================================
void GenericAppDocument::setDocumentImage (KvImageRgbaBytes* image)
{
    const ViewLock lock;
    if (! lock.gained())
        return;

    // The replacement picture belongs to the old document and would hide the new one.
    alternateImage = {};
    alternateImageCache = {};
    // The placeholder goes with the first call, even one that passes null, and is not made again.
    placeholder.reset();

    ++pictureUpdates;
    documentImage = image;
    // Needed because refreshCache() may write into the same pixel data, which
    // paintFromPaintedPicture() could not tell from an unchanged picture.
    pictureChanged();

    if (image != nullptr && image->getWidth() > 0 && image->getHeight() > 0)
    {
        refreshCache (*image, documentImageCache);
        announce (documentImageCache);
    }
    else
    {
        documentImageCache = {};
    }
    repaint();
}

void GenericAppDocument::updateDocumentRegion (const KvPixelRect& rect)
{
    const ViewLock lock;
    if (! lock.gained() || documentImage == nullptr)
        return;

    // While the alternate image was shown it covered the whole picture, so the whole view needs a
    // repaint, not just the rectangle.
    if (alternateImage)
    {
        alternateImage = {};
        alternateImageCache = {};
        repaint();
    }

    ++pictureUpdates;
    // Kept to learn whether the refresh wrote in place or swapped the cache; after a swap the
    // whole painted picture is out of date.
    const auto* pixelsBefore = documentImageCache.getPixelData();
    refreshCache (*documentImage, documentImageCache, &rect);
    announce (documentImageCache);

    if (documentImageCache.getPixelData() != pixelsBefore)
        pictureChanged();

    // The repainted area follows the caller's rectangle, not the clamped one.
    const auto x = (int) (std::floor (rect.left) * zoom + scrollX);
    const auto y = (int) (std::floor (rect.top) * zoom + scrollY);
    // The right and bottom edges are inclusive, so one pixel is added before scaling. With zoom 2
    // and scroll 10, columns 3 to 5 give x = 16 and w = 22 - 16 = 6, which is three columns of two
    // pixels.
    const auto w = (int) (std::ceil (std::ceil (rect.right + 1.0f) * zoom + scrollX)) - x;
    const auto h = (int) (std::ceil (std::ceil (rect.bottom + 1.0f) * zoom + scrollY)) - y;
    // The painted picture keeps what it is given, so it takes in the scaling's reach as well.
    const auto reach = (int) std::ceil (zoom) + 2;
    // At zoom 2 the margin is 4 view pixels on every side, at zoom 0.5 it is 3.
    pictureChangedIn (juce::Rectangle<int> (x, y, w, h).expanded (reach));
    repaint (x, y, w, h);
}

void GenericAppDocument::setAlternateImage (KvImageRgbaBytes* image)
{
    const ViewLock lock;
    if (! lock.gained())
        return;

    if (image == nullptr)
    {
        // Removing what is not there costs no repaint.
        if (! alternateImage)
            return;
        // The painted picture needs no explicit reset here: paint() now takes the document's
        // cache, whose pixel data differs from the stored source.
        alternateImage = {};
        alternateImageCache = {};
        repaint();
        return;
    }

    // The image is retained while it is shown. Passing the same one again means its pixels
    // changed, so only the cache below is refreshed.
    if (image != alternateImage.get())
        alternateImage = KvRetained<KvImageRgbaBytes>::share (image);

    pictureChanged();

    refreshCache (*image, alternateImageCache);
    announce (alternateImageCache);
    repaint();
}

void GenericAppDocument::setOverlayImage (KvImageRgbaBytes* image, const KvPixelRect* rect)
{
    const ViewLock lock;
    if (! lock.gained())
        return;

    if (image == nullptr)
    {
        if (! overlayImage)
            return;
        overlayImage = {};
        overlayImageCache = {};
        repaint();
        return;
    }

    // A new image is copied whole and the rectangle is ignored; only a repeated call with the same
    // image limits the copy to the rectangle.
    if (image != overlayImage.get())
    {
        overlayImage = KvRetained<KvImageRgbaBytes>::share (image);
        overlayImageCache = image->toImage();
    }
    else
    {
        refreshCache (*image, overlayImageCache, rect);
    }
    announce (overlayImageCache);
    // The overlay is drawn afresh in each paint and is not part of the painted picture, so a
    // repaint is enough.
    repaint();
}

void GenericAppDocument::setMaskOverlay (KvImageAlphaByte* mask, const KvPixelRect* rect)
{
    const ViewLock lock;
    if (! lock.gained())
        return;

    if (mask == nullptr)
    {
        maskImage = {};
        maskTint.reset();
        maskTintCache = {};
        repaint();
        return;
    }

    // Must be worked out before maskImage is replaced, because refreshMaskTint() may update just a
    // part only when the mask is still the same one.
    const bool same = mask == maskImage.get();
    if (! same)
        maskImage = KvRetained<KvImageAlphaByte>::share (mask);

    refreshMaskTint (rect, same);
    repaint();
}

// Rebuilds the coloured picture of the mask, in part or in full. maskImage must be set, which
// setMaskOverlay() sees to before it calls.
void GenericAppDocument::refreshMaskTint (const KvPixelRect* rect, bool sameMask)
{
    auto& mask = *maskImage;
    const int w = mask.getWidth(), h = mask.getHeight();

    // A partial update needs both the tint and its cache in the mask's size, since the pixels
    // outside the area are kept.
    const bool cacheFits = maskTint != nullptr && maskTint->getWidth() == w && maskTint->getHeight() == h
                           && maskTintCache.isValid() && maskTintCache.getWidth() == w && maskTintCache.getHeight() == h;

    if (sameMask && cacheFits)
    {
        auto area = KvPixelRect::wholeImage (w, h);
        if (rect != nullptr)
        {
            auto clamped = *rect;
            clampRectToBounds (clamped, area);
            area = clamped;
        }
        // Old tint in the area is wiped first, so that the result depends on the mask's present
        // values alone.
        maskTint->fillRect (area, 0);
        paintThroughMask (*maskTint, maskTintWord, mask, &area);
        maskTint->writeToImage (maskTintCache, &area, false);
    }
    else
    {
        // A different mask of equal size reuses the buffer; it is cleared and painted completely
        // either way.
        if (maskTint == nullptr || maskTint->getWidth() != w || maskTint->getHeight() != h)
            maskTint = std::make_unique<KvImageRgbaBytes> (w, h);
        maskTint->clear();
        paintThroughMask (*maskTint, maskTintWord, mask);
        maskTintCache = maskTint->toImage();
    }
    announce (maskTintCache);
}

KvPixelRect GenericAppDocument::getDocumentBounds() const
{
    if (documentImage == nullptr)
        return {};
    return KvPixelRect::wholeImage (documentImage->getWidth(), documentImage->getHeight());
}

KvPoint GenericAppDocument::getDocumentSize() const
{
    if (documentImage == nullptr)
        return KvPoint::at (0.0f, 0.0f);
    return KvPoint::at ((float) documentImage->getWidth(), (float) documentImage->getHeight());
}

// Measures the longer side against 1024 pixels: 4096 x 2048 gives 4, and 512 x 512 gives 0.5.
// Without a document the factor is neutral.
float GenericAppDocument::getPreviewScale() const
{
    if (documentImage == nullptr)
        return 1.0f;
    return (float) juce::jmax (documentImage->getWidth(), documentImage->getHeight()) / 1024.0f;
}

// Uses the scroll position with its fraction, whereas paint() truncates it first, so the two
// rectangles can differ by part of a pixel.
KvPixelRect GenericAppDocument::getImageRectInView() const
{
    return imageRectFor (scrollX, scrollY);
}

KvPixelRect GenericAppDocument::imageRectFor (float viewScrollX, float viewScrollY) const
{
    if (documentImage == nullptr)
        return {};

    const int w = documentImage->getWidth(), h = documentImage->getHeight();
    // Guards the divisions by w - 1 and h - 1 below.
    if (w - 1 == 0 || h - 1 == 0)
        return { viewScrollX, viewScrollY, viewScrollX + (float) (w - 1), viewScrollY + (float) (h - 1) };

    // The box the zoom gives, narrowed to the image's aspect in whole pixels.
    const int boxW = (int) (zoom * (float) w) - 1;
    const int boxH = (int) (zoom * (float) h) - 1;
    int fittedW = boxW;
    // Works with inclusive extents. For 101 x 51 at zoom 2 the box is 201 x 101 and the fitted
    // height 201 * 50 / 100 = 100, which fits. If the height came out too large, the width would
    // be derived from the box height instead. The 64-bit product avoids overflow at high zoom.
    int fittedH = (int) ((juce::int64) boxW * (h - 1) / (w - 1));
    if (fittedH > boxH)
    {
        fittedW = (int) ((juce::int64) boxH * (w - 1) / (h - 1));
        fittedH = boxH;
    }
    // Whatever the fitting left over is split between both sides, in whole pixels.
    const float l = viewScrollX + (float) ((boxW - fittedW) / 2);
    const float t = viewScrollY + (float) ((boxH - fittedH) / 2);
    return { l, t, l + (float) fittedW, t + (float) fittedH };
}

//==============================================================================
void GenericAppDocument::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // Buttons are told apart by component ID alone, and other IDs are ignored.
    if (button->getComponentID() == "zoomOutButton")
        zoomOut();
    else if (button->getComponentID() == "zoomInButton")
        zoomIn();
}

void GenericAppDocument::timerCallback (int timerId)
{
    if (timerId != animationTimerId)
        return;

    // Each step is a single shot that arms the next one at the end, so the timer stops by itself
    // after the last step.
    stopTimer (animationTimerId);

    auto now = juce::Time::getMillisecondCounter();
    // A start time of 0 means "not started yet", so a clock that reads 0 is moved to 1.
    if (now == 0)
        now = 1;
    // The clock starts at the first step rather than in startAnimation(), so a delay before that
    // step does not shorten the movement.
    if (animation.startTime == 0)
        animation.startTime = now;
    // The cap makes the last step compute the easing at exactly t = d.
    animation.elapsed = juce::jmin (animation.duration, (int) (now - animation.startTime));

    const auto t = (float) animation.elapsed, d = (float) animation.duration;
    zoom = easeValue (KvEaseKind::sineOut, t, animation.startZoom, animation.zoomChange, d);
    // The scroll is cut to whole pixels at every step, the last included: a target of 12.7 ends at
    // 12. The zoom keeps its fraction.
    scrollX = std::trunc (easeValue (KvEaseKind::sineOut, t, animation.startScrollX, animation.scrollXChange, d));
    scrollY = std::trunc (easeValue (KvEaseKind::sineOut, t, animation.startScrollY, animation.scrollYChange, d));
    viewChanged();

    if (animation.elapsed < animation.duration)
        startTimer (animationTimerId, animationIntervalMs);
}

// Stores where the view is now and how far it has to go. A call during a running animation
// therefore continues from the position reached so far.
void GenericAppDocument::startAnimation (float targetZoom, float targetScrollX, float targetScrollY)
{
    animation.startZoom = zoom;
    animation.startScrollX = scrollX;
    animation.startScrollY = scrollY;
    animation.zoomChange = targetZoom - zoom;
    animation.scrollXChange = targetScrollX - scrollX;
    animation.scrollYChange = targetScrollY - scrollY;
    animation.startTime = 0;
    animation.elapsed = 0;
    animation.duration = animationDurationMs;
    startTimer (animationTimerId, animationIntervalMs);
}

// Repaints and also tells the tool that the mapping changed. scrollBy() and setViewState() only
// repaint, so the tool gets no such call from them.
void GenericAppDocument::viewChanged()
{
    repaint();
    if (currentTool != nullptr)
        currentTool->documentViewChanged();
}

//==============================================================================
void GenericAppDocument::keepCentreAtZoom (float newZoom)
{
    // Keeps the image point at the view's centre in place. In a view 800 wide with scroll 100 and
    // zoom 1, cx is -300; at zoom 2 the scroll becomes 400 - 600 = -200, and image column 300 is
    // still at 400. The caller has to do the repaint.
    const float halfW = (float) getWidth() / 2.0f, halfH = (float) getHeight() / 2.0f;
    const float cx = (scrollX - halfW) / zoom, cy = (scrollY - halfH) / zoom;
    zoom = newZoom;
    scrollX = halfW + cx * newZoom;
    scrollY = halfH + cy * newZoom;
}

void GenericAppDocument::zoomOut()
{
    keepCentreAtZoom (zoomLevelBelow (zoom));
    viewChanged();
}

void GenericAppDocument::zoomIn()
{
    keepCentreAtZoom (zoomLevelAbove (zoom));
    viewChanged();
}

void GenericAppDocument::setZoom (float z)
{
    // A pinch asks for continuous values: apply them as they are, within the levels' range.
    if (! std::isfinite (z))
        return;
    // The check above is needed because a NaN would slip through the limits here.
    keepCentreAtZoom (juce::jlimit (minimumZoom, maximumZoom, z));
    // With a delta of zero the limits only pull the scroll position back where the new zoom took
    // the picture too far out.
    float dx = 0.0f, dy = 0.0f;
    applyScrollLimits (dx, dy);
    viewChanged();
}

// Keeps a strip of scrollMargin pixels of the picture inside the view on both axes. It does not
// add the delta itself: within the limits nothing changes and the caller adds it; at a limit the
// scroll is set there and the delta becomes 0, so that adding it is harmless.
void GenericAppDocument::applyScrollLimits (float& dx, float& dy)
{
    if (documentImage == nullptr)
        return;

    const auto limitAxis = [this] (float& scroll, float& delta, float viewSize, float imageSize)
    {
        // The picture's left or top edge may come no closer than the margin to the far side of the
        // view.
        if (scroll + delta >= viewSize - scrollMargin)
        {
            scroll = viewSize - scrollMargin;
            delta = 0.0f;
        }
        // The picture's far edge has to stay at least the margin inside the near side. This test
        // runs on the result of the first one, so it has the last word in a very small view.
        if (scroll + delta + imageSize * zoom <= scrollMargin)
        {
            scroll = scrollMargin - imageSize * zoom;
            delta = 0.0f;
        }
    };
    limitAxis (scrollX, dx, (float) getWidth(), (float) documentImage->getWidth());
    limitAxis (scrollY, dy, (float) getHeight(), (float) documentImage->getHeight());
}

// The same calculation as in keepCentreAtZoom(), but it only returns the scroll position and
// leaves the view as it is.
KvPoint GenericAppDocument::scrollOffsetForZoom (float z) const
{
    const float halfW = (float) getWidth() / 2.0f, halfH = (float) getHeight() / 2.0f;
    return KvPoint::at ((scrollX - halfW) / zoom * z + halfW, (scrollY - halfH) / zoom * z + halfH);
}

void GenericAppDocument::zoomAroundPoint (const KvPoint& anchor, float z)
{
    if (! std::isfinite (z) || z <= 0.0f)
        return;

    // The centred zoom is the starting point, then the anchor's distance from the centre shifts
    // it. From zoom 1 to 2 the ratio is 1: a point 100 pixels right of the centre would move to
    // 200, and the shift of -100 brings it back under the anchor.
    const auto target = scrollOffsetForZoom (z);
    const float ratio = z / zoom * 0.5f;
    const float halfW = (float) (getWidth() / 2), halfH = (float) (getHeight() / 2);
    startAnimation (z, target.x + ratio * (halfW - anchor.x), target.y + ratio * (halfH - anchor.y));
}

void GenericAppDocument::fitToView (bool animate)
{
    if (documentImage == nullptr)
        return;

    const float areaW = (float) getWidth() - insetLeft, areaH = (float) getHeight() - insetTop;
    const float w = (float) documentImage->getWidth(), h = (float) documentImage->getHeight();
    // The tighter side decides and 5 percent stays free. In an area of 1000 x 800 a picture of
    // 2000 x 1000 gets the smaller of 0.475 and 0.76, is 950 wide and starts 25 pixels from the
    // left inset.
    const float fitted = juce::jmin (0.95f * areaW / w, 0.95f * areaH / h);
    const float targetX = (areaW - w * fitted) / 2.0f + insetLeft;
    const float targetY = (areaH - h * fitted) / 2.0f + insetTop;

    if (animate)
    {
        startAnimation (fitted, targetX, targetY);
        return;
    }
    zoom = fitted;
    scrollX = targetX;
    scrollY = targetY;
    viewChanged();
}

void GenericAppDocument::zoomToActualSize()
{
    if (documentImage == nullptr)
        return;

    // Centres in the same area as fitToView(), which leaves out the insets at the left and top.
    const float areaW = (float) getWidth() - insetLeft, areaH = (float) getHeight() - insetTop;
    zoom = 1.0f;
    scrollX = (areaW - (float) documentImage->getWidth()) / 2.0f + insetLeft;
    scrollY = (areaH - (float) documentImage->getHeight()) / 2.0f + insetTop;
    viewChanged();
}

void GenericAppDocument::scrollBy (KvPoint& delta)
{
    if (documentImage == nullptr)
        return;

    // The caller's delta is changed as well: an axis that hit its limit comes back as 0.
    applyScrollLimits (delta.x, delta.y);
    scrollX += delta.x;
    scrollY += delta.y;
    repaint();
}

// Restores a view as given, without scroll limits or a call to the tool. The zoom must be above 0,
// because viewToImage() and keepCentreAtZoom() divide by it.
void GenericAppDocument::setViewState (float newZoom, float newScrollX, float newScrollY)
{
    zoom = newZoom;
    scrollX = newScrollX;
    scrollY = newScrollY;
    repaint();
}

void GenericAppDocument::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    // The colour is painted into the stored picture together with the board, so that picture has
    // to go.
    pictureChanged();
    repaint();
}

//==============================================================================
KvPoint GenericAppDocument::imageToView (const KvPoint& point) const noexcept
{
    auto result = point;
    result.x = point.x * zoom + scrollX;
    result.y = point.y * zoom + scrollY;
    return result;
}

// The inverse of imageToView(): at zoom 2 and scroll 10, view position 20 gives 10 - 5 = 5, and 5
// maps back to 20.
KvPoint GenericAppDocument::viewToImage (const KvPoint& point) const noexcept
{
    auto result = point;
    result.x = point.x / zoom - scrollX / zoom;
    result.y = point.y / zoom - scrollY / zoom;
    return result;
}

// Maps the edges as plain coordinates. An inclusive right edge is not widened by a pixel, unlike
// in updateDocumentRegion().
KvPixelRect GenericAppDocument::imageToViewRect (const KvPixelRect& rect) const noexcept
{
    return { rect.left * zoom + scrollX, rect.top * zoom + scrollY,
             rect.right * zoom + scrollX, rect.bottom * zoom + scrollY };
}

std::uint32_t GenericAppDocument::colourAtViewPoint (const KvPoint& point) const
{
    if (documentImage == nullptr)
        return 0;

    const auto p = viewToImage (point);
    // NaN fails every comparison, so test for "inside" rather than "outside".
    if (! (p.x >= 0.0f && p.y >= 0.0f && p.x < (float) documentImage->getWidth() && p.y < (float) documentImage->getHeight()))
        return 0;
    // Reads the document itself, even while an alternate image is shown. The casts round down
    // correctly because both coordinates are known not to be negative.
    return documentImage->getPixel ((int) p.x, (int) p.y);
}

juce::AffineTransform GenericAppDocument::placementTransform (const KvPlacement& placement, const KvImageRgbaBytes& image) const
{
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};

    // The placement's scale is a size in document pixels, not a factor. An image 100 wide with
    // scale.x 50 at zoom 2 gets the factor 50 / 100 * 2 = 1.
    const float w = placement.scale.x, h = placement.scale.y;
    const float halfW = w * zoom / 2.0f, halfH = h * zoom / 2.0f;
    // The steps apply in the order written: size the image, move its centre to the origin, rotate,
    // move it back, then add scroll and position. Rotating anywhere else would swing the image
    // around its corner. The centre ends at center * zoom + scroll, whatever the angle.
    return juce::AffineTransform::scale (w / (float) image.getWidth() * zoom, h / (float) image.getHeight() * zoom)
        .translated (-halfW, -halfH)
        .rotated ((float) -placement.orientation)
        .translated (halfW, halfH)
        .translated (scrollX, scrollY)
        .translated ((placement.center.x - w / 2.0f) * zoom, (placement.center.y - h / 2.0f) * zoom);
}

//==============================================================================
void GenericAppDocument::paint (juce::Graphics& g)
{
    if (documentImage == nullptr)
        return;

    const bool toolActive = currentTool != nullptr && currentTool->isToolActive();
    if (toolActive)
    {
        // The tool is pointed at this view before it is called, here and in the mouse handlers,
        // even if its painting is suppressed.
        currentTool->setToolDocument (this);
        if (! suppressToolPaint)
            currentTool->paintUnderDocument (g);
    }

    // A whole-pixel origin keeps the casts below exact for any scroll position. The shadow is
    // painted before the picture, which covers its inner part.
    const auto r = imageRectFor (std::trunc (scrollX), std::trunc (scrollY));
    paintShadow (g, r);

    const int x = (int) r.left, y = (int) r.top;
    // The rectangle's edges are inclusive, hence the 1: the 201 of a picture 101 wide at zoom 2
    // becomes 202.
    const int w = (int) (r.right - r.left) + 1, h = (int) (r.bottom - r.top) + 1;
    const juce::Rectangle<int> pictureRect (x, y, w, h);
    const auto& picture = alternateImage ? alternateImageCache : documentImageCache;

    // A false result means that nothing was painted because this context is unsuitable, so the
    // picture is drawn directly.
    if (! paintFromPaintedPicture (g, pictureRect, picture))
        paintPicture (g, pictureRect, picture);

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // Overlay and tint are stretched over the picture's rectangle, so they line up even if their
    // resolution differs from the document's.
    const auto drawStretched = [&] (const juce::Image& image)
    {
        if (image.isValid())
            g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
    };
    if (overlayImage)
        drawStretched (overlayImageCache);
    if (maskImage)
        drawStretched (maskTintCache);

    if (toolActive && ! suppressToolPaint)
    {
        currentTool->setToolDocument (this);
        currentTool->paintOverDocument (g, r);
    }

    // Painted last and so above everything else, whether or not a tool is active.
    if (paintCallback != nullptr)
        paintCallback->paintDocumentOverlay (*this, g);
}

void GenericAppDocument::paintBoard (juce::Graphics& g, juce::Rectangle<int> pictureRect)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    // The board is one tile repeated: drawn check by check it took tens of milliseconds
    // on every paint of a large view.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The tiling starts at the picture's corner, so the checks move with the picture when it is
    // scrolled.
    g.setTiledImageFill (checkerTile(), pictureRect.getX(), pictureRect.getY(), 1.0f);
    g.fillRect (pictureRect);
    // Lies over the checks, which show through as far as the colour's alpha allows.
    g.setColour (backgroundColour);
    g.fillRect (pictureRect);
}

void GenericAppDocument::paintPicture (juce::Graphics& g, juce::Rectangle<int> pictureRect, const juce::Image& picture)
{
    paintBoard (g, pictureRect);

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // Without a valid picture just the board is left.
    if (picture.isValid())
        g.drawImage (picture, pictureRect.getX(), pictureRect.getY(), pictureRect.getWidth(), pictureRect.getHeight(),
                     0, 0, picture.getWidth(), picture.getHeight());
}

bool GenericAppDocument::paintFromPaintedPicture (juce::Graphics& g, juce::Rectangle<int> pictureRect, const juce::Image& picture)
{
    // Copied pixels are the same pixels only when this paint draws one for one in software;
    // a scaled or hardware context scales the picture itself.
    auto& context = g.getInternalContext();

    if (! picture.isValid() || dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) == nullptr
        || context.getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    // Only the visible part is stored, so the memory needed is bounded by the view and not by the
    // zoomed picture.
    const auto area = pictureRect.getIntersection (getLocalBounds());

    // Nothing is visible, which counts as done; false would start a pointless direct paint.
    if (area.isEmpty())
        return true;

    // Any scroll, zoom, resize or change of source alters one of these values and starts a new
    // painted picture. Pixels rewritten in place alter none of them, which is why pictureChanged()
    // and pictureChangedIn() exist.
    if (area != paintedPictureArea || pictureRect != paintedPictureRect || picture.getPixelData() != paintedPictureSource
        || ! paintedPicture.isValid())
    {
        paintedPicture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        paintedPictureArea = area;
        paintedPictureRect = pictureRect;
        paintedPictureSource = picture.getPixelData();
        // A new picture is empty, so all of it has to be painted.
        paintedPictureStale = area;
    }

    // Reported areas may reach beyond the visible part, and what lies outside is not stored.
    paintedPictureStale.clipTo (area);

    if (! paintedPictureStale.isEmpty())
    {
        // The board under the picture is opaque, so what is painted here does not depend on
        // what lay under it: copied over the view, it is what painting there would give.
        juce::Graphics painter (paintedPicture);
        // After the shift the painter works in view coordinates, as the stale list and pictureRect
        // do. It must come before the clipping.
        painter.setOrigin (-area.getPosition());
        painter.reduceClipRegion (paintedPictureStale);
        paintPicture (painter, pictureRect, picture);
        paintedPictureStale.clear();
    }

    g.drawImageAt (paintedPicture, area.getX(), area.getY());
    return true;
}

// Collects areas in view coordinates; they are painted at the next paint that uses the stored
// picture.
void GenericAppDocument::pictureChangedIn (juce::Rectangle<int> viewArea)
{
    paintedPictureStale.add (viewArea);
}

void GenericAppDocument::pictureChanged()
{
    // An invalid image makes the next paint start anew and mark its whole area, so the collected
    // areas are no longer needed.
    paintedPicture = {};
    paintedPictureStale.clear();
}

const juce::Image& GenericAppDocument::checkerTile()
{
    if (checkerTileImage.isNull())
    {
        // Two checks each way, on the grey the board lies on.
        constexpr int check = 8;
        checkerTileImage = juce::Image (juce::Image::ARGB, 2 * check, 2 * check, true);
        juce::Graphics g (checkerTileImage);
        // This opaque base makes the finished board opaque. With 40 percent of the check colours
        // on top, the greys come to about 164 and 123.
        g.fillAll (juce::Colour (120, 120, 120));
        g.fillCheckerBoard (checkerTileImage.getBounds().toFloat(), (float) check, (float) check,
                            juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f),
                            juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));
    }

    return checkerTileImage;
}

void GenericAppDocument::paintShadow (juce::Graphics& g, const KvPixelRect& r) const
{
    const auto& pieces = shadowPieces();
    // The frame's inner edges lie a few pixels inside the picture, so no gap shows between the
    // two. For a picture from 100 to 300, a is 105 and the left pieces run from 83 to 105, of
    // which the picture later covers all from 100 on.
    const int a = (int) r.left + 5, b = (int) r.top + 5, c = (int) r.right - 3, d = (int) r.bottom - 3;
    // The pieces are drawn at half their size, 22 pixels wide.
    const int pw = shadowPieceSide / 2, ph = shadowPieceSide / 2;

    juce::Graphics::ScopedSaveState state (g);
    // Multiplies with the pieces' own alpha, so the darkest value stays below 0.6 * 0.7 = 0.42.
    g.setOpacity (shadowOpacity);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto draw = [&] (int piece, int x, int y, int w, int h)
    {
        // For a tiny picture c - a or d - b can be zero or negative, and those edges are left out.
        if (w > 0 && h > 0)
            g.drawImage (pieces[(size_t) piece], x, y, w, h, 0, 0, shadowPieceSide, shadowPieceSide);
    };
    draw (topLeft, a - pw, b - ph, pw, ph);
    draw (topRight, c, b - ph, pw, ph);
    draw (bottomLeft, a - pw, d, pw, ph);
    draw (bottomRight, c, d, pw, ph);
    draw (top, a, b - ph, c - a, ph);
    draw (bottom, a, d, c - a, ph);
    draw (left, a - pw, b, pw, d - b);
    draw (right, c, b, pw, d - b);
}

void GenericAppDocument::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The first call has no earlier size to compare with. Later ones move the scroll by half the
    // change, so the centre keeps its content: from 800 to 1000 wide the picture moves right by
    // 100.
    if (lastViewWidth != 0.0f || lastViewHeight != 0.0f)
    {
        scrollX += (w - lastViewWidth) / 2.0f;
        scrollY += (h - lastViewHeight) / 2.0f;
    }
    lastViewWidth = w;
    lastViewHeight = h;

    if (placeholder != nullptr)
        placeholder->setBounds (getWidth() / 2 - placeholderSide / 2, getHeight() / 2 - placeholderSide / 2,
                                placeholderSide, placeholderSide);
}

//==============================================================================
bool GenericAppDocument::routeToTool() const
{
    return documentImage != nullptr && currentTool != nullptr && currentTool->isToolActive();
}

void GenericAppDocument::mouseMove (const juce::MouseEvent& event)
{
    // An intercept callback takes the event entirely: the tool does not see it, and for presses,
    // drags and releases the pointer list stays as it is.
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseMove (event);
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseMove (event);
    }
}

void GenericAppDocument::mouseEnter (const juce::MouseEvent& event)
{
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseEnter (event);
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseEnter (event);
    }
}

void GenericAppDocument::mouseExit (const juce::MouseEvent& event)
{
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseExit (event);
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseExit (event);
    }
}

void GenericAppDocument::mouseDown (const juce::MouseEvent& event)
{
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseDown (event);

    // The pointer is listed before the tool is called, so the list already includes it while the
    // tool handles the press.
    activePointers.push_back (ActivePointer::fromEvent (event));
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseDown (event);
    }
}

void GenericAppDocument::mouseDrag (const juce::MouseEvent& event)
{
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseDrag (event);

    const int source = event.source.getIndex();
    for (auto& pointer : activePointers)
    {
        // Pointers are matched by the index of their input source, which keeps several fingers
        // apart. A drag from an unlisted source changes no entry but still reaches the tool.
        if (pointer.source == source)
        {
            pointer = ActivePointer::fromEvent (event);
            break;
        }
    }
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseDrag (event);
    }
}

void GenericAppDocument::mouseUp (const juce::MouseEvent& event)
{
    if (mouseIntercept != nullptr)
        return mouseIntercept->interceptMouseUp (event);

    if (activePointers.size() > 1)
    {
        const int source = event.source.getIndex();
        activePointers.erase (std::remove_if (activePointers.begin(), activePointers.end(),
                                              [source] (const ActivePointer& p) { return p.source == source; }),
                              activePointers.end());
    }
    else
    {
        // With at most one pointer listed the list is emptied without comparing sources, so no
        // entry is left behind once the last pointer is released.
        activePointers.clear();
    }
    // The tool hears of the release after the pointer has left the list.
    if (routeToTool())
    {
        currentTool->setToolDocument (this);
        currentTool->documentMouseUp (event);
    }
}
