#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelRect.h"
#include "foundation/KvPoint.h"
#include "foundation/KvSmartPtr.h"
#include "widgets/base/KvDocumentViewMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GenericAppDocumentMouseInterceptCallback;
class GenericAppDocumentPaintCallback;
class GenericAppDocumentTool;
class KvPlacement;

/**
    The zoomable, scrollable view of the document image, on which the canvas tools draw.

    The view keeps a zoom factor and a scroll offset (view = image x zoom + scroll) and
    shows an image it does not own, with a drop shadow over a checkerboard, an optional
    alternate image in its place and an overlay and a red mask tint over it. While its
    current tool is active it hands the tool every mouse event and two paint phases.

    The image setters take the message-manager lock, so render threads may call them;
    everything else runs on the message thread.
*/
class GenericAppDocument : public juce::Component,
                           public juce::Button::Listener,
                           public juce::MultiTimer,
                           public KvDocumentViewMapping
{
public:
    /** One pointer that is down: its input source, where it is and where it went down. */
    struct ActivePointer
    {
        int source = 0;
        juce::Point<float> position;
        juce::Point<float> downPosition;

        static ActivePointer fromEvent (const juce::MouseEvent& event);
    };

    /** The main document registers itself process-wide and shows the placeholder
        picture until a document image arrives. */
    explicit GenericAppDocument (bool isMainDocument);
    ~GenericAppDocument() override;

    /** The process-wide main document, or null. */
    static GenericAppDocument* mainDocument() noexcept;

    static constexpr int animationTimerId = 100;
    static constexpr int animationIntervalMs = 30;
    static constexpr int animationDurationMs = 400;
    /** View pixels of the image that scrolling always leaves inside the view. */
    static constexpr float scrollMargin = 45.0f;
    static constexpr float minimumZoom = 0.125f;
    static constexpr float maximumZoom = 16.0f;
    /** The red tint of the mask as a pixel word: alpha 0x59, red 255. */
    static constexpr std::uint32_t maskTintWord = 0xFF59u;

    /** The next zoom level above z; 4 and above give 8. */
    static float zoomLevelAbove (float z) noexcept;
    /** The next zoom level below z; 0.25 and below give 0.125, above 16 gives 16. */
    static float zoomLevelBelow (float z) noexcept;

    //==============================================================================
    // Images (the setters may be called from any thread)
    virtual void setAlternateImage (KvImageRgbaBytes* image);
    virtual void setOverlayImage (KvImageRgbaBytes* image, const KvPixelRect* rect = nullptr);
    virtual void setMaskOverlay (KvImageAlphaByte* mask, const KvPixelRect* rect = nullptr);
    virtual KvPixelRect getDocumentBounds() const;
    virtual KvPixelRect getImageRectInView() const;
    virtual float getPreviewScale() const;
    virtual KvPoint getDocumentSize() const;
    virtual void setDocumentImage (KvImageRgbaBytes* image);
    virtual void updateDocumentRegion (const KvPixelRect& rect);

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    // Zoom and scroll
    virtual void zoomOut();
    virtual void zoomIn();
    /** Zooms to z (clamped to 0.125..16) keeping the view centre, then applies the scroll limits. */
    virtual void setZoom (float z);
    virtual KvPoint scrollOffsetForZoom (float z) const;
    /** Animates to zoom z exactly, drawing the view point towards the centre. */
    virtual void zoomAroundPoint (const KvPoint& anchor, float z);
    virtual void fitToView (bool animate);
    virtual void zoomToActualSize();
    /** Scrolls by the delta within the limits; a component stopped by a limit is set to 0. */
    virtual void scrollBy (KvPoint& delta);

    //==============================================================================
    KvPoint imageToView (const KvPoint& point) const noexcept;
    KvPoint viewToImage (const KvPoint& point) const noexcept;
    KvPixelRect imageToViewRect (const KvPixelRect& rect) const noexcept;
    KvPoint documentToView (const KvPoint& point) const override   { return imageToView (point); }
    /** The pixel word under a view point; 0 outside the image or without one. */
    std::uint32_t colourAtViewPoint (const KvPoint& point) const;
    std::vector<ActivePointer> getActivePointers() const    { return activePointers; }
    juce::AffineTransform placementTransform (const KvPlacement& placement, const KvImageRgbaBytes& image) const;

    //==============================================================================
    float getZoom() const noexcept                          { return zoom; }
    float getScrollX() const noexcept                       { return scrollX; }
    float getScrollY() const noexcept                       { return scrollY; }
    KvImageRgbaBytes* getDocumentImage() const noexcept     { return documentImage; }

    /** Paints what the picture lies on (the board and the background colour) over the view
        area the picture covers, for painters that draw a picture of their own there. */
    void paintBoard (juce::Graphics& g, juce::Rectangle<int> pictureRect);

    /** Goes up whenever the document picture is set or a region of it is updated. */
    int getPictureUpdateCount() const noexcept              { return pictureUpdates; }
    KvImageRgbaBytes* getAlternateImage() const noexcept    { return alternateImage.get(); }
    KvImageRgbaBytes* getOverlayImage() const noexcept      { return overlayImage.get(); }
    KvImageAlphaByte* getMaskOverlay() const noexcept       { return maskImage.get(); }

    /** The space fitting keeps free at the left and top (room for the rulers). */
    void setInsets (float left, float top) noexcept         { insetLeft = left; insetTop = top; }

    /** Zoom and scroll as they are; for views that lay themselves out (the design canvas). */
    void setViewState (float newZoom, float newScrollX, float newScrollY);

    /** The colour laid over the checkerboard under the image; transparent by default. */
    void setBackgroundColour (juce::Colour colour);

    /** The pointers that are down; views that track pointers themselves write it. */
    void setActivePointers (std::vector<ActivePointer> pointers)  { activePointers = std::move (pointers); }

    GenericAppDocumentTool* getCurrentTool() const noexcept       { return currentTool; }
    void setCurrentTool (GenericAppDocumentTool* tool) noexcept   { currentTool = tool; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback* callback) noexcept { mouseIntercept = callback; }
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const noexcept         { return mouseIntercept; }
    void setPaintCallback (GenericAppDocumentPaintCallback* callback) noexcept                  { paintCallback = callback; }

    bool isAnimating() const                                { return isTimerRunning (animationTimerId); }
    bool hasPlaceholder() const noexcept                    { return placeholder != nullptr; }

    /** While true, paint leaves out the tool's two paint phases (full-resolution renders). */
    bool suppressToolPaint = false;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    GenericAppDocumentTool* currentTool = nullptr;
    float zoom = 1.0f;
    float scrollX = 0.0f, scrollY = 0.0f;
    float insetLeft = 0.0f, insetTop = 0.0f;
    KvImageRgbaBytes* documentImage = nullptr;
    juce::Image documentImageCache;
    juce::Image checkerTileImage;
    std::unique_ptr<juce::ImageComponent> placeholder;
    KvRetained<KvImageRgbaBytes> alternateImage;
    juce::Image alternateImageCache;
    KvRetained<KvImageRgbaBytes> overlayImage;
    juce::Image overlayImageCache;
    KvRetained<KvImageAlphaByte> maskImage;
    std::unique_ptr<KvImageRgbaBytes> maskTint;
    juce::Image maskTintCache;

    struct Animation
    {
        float startZoom = 1.0f, startScrollX = 0.0f, startScrollY = 0.0f;
        float zoomChange = 0.0f, scrollXChange = 0.0f, scrollYChange = 0.0f;
        juce::uint32 startTime = 0;
        int elapsed = 0;
        int duration = animationDurationMs;
    };
    Animation animation;

    std::vector<ActivePointer> activePointers;
    GenericAppDocumentMouseInterceptCallback* mouseIntercept = nullptr;
    GenericAppDocumentPaintCallback* paintCallback = nullptr;
    float lastViewWidth = 0.0f, lastViewHeight = 0.0f;
    juce::Colour backgroundColour { juce::Colour::fromRGBA (255, 255, 255, 0) };

    // The board, background and picture as painted in the visible part of the view: a repaint
    // that changes none of them (a tool's marks over a still picture) copies it instead of
    // scaling the picture again. Areas whose picture changed are painted into it anew.
    juce::Image paintedPicture;
    juce::Rectangle<int> paintedPictureArea, paintedPictureRect;
    const juce::ImagePixelData* paintedPictureSource = nullptr;
    juce::RectangleList<int> paintedPictureStale;
    int pictureUpdates = 0;

    KvPixelRect imageRectFor (float viewScrollX, float viewScrollY) const;
    void keepCentreAtZoom (float newZoom);
    void applyScrollLimits (float& dx, float& dy);
    void startAnimation (float targetZoom, float targetScrollX, float targetScrollY);
    void viewChanged();
    void paintShadow (juce::Graphics& g, const KvPixelRect& r) const;
    const juce::Image& checkerTile();
    void paintPicture (juce::Graphics& g, juce::Rectangle<int> pictureRect, const juce::Image& picture);
    bool paintFromPaintedPicture (juce::Graphics& g, juce::Rectangle<int> pictureRect, const juce::Image& picture);
    void pictureChangedIn (juce::Rectangle<int> viewArea);
    void pictureChanged();
    bool routeToTool() const;
    void refreshMaskTint (const KvPixelRect* rect, bool sameMask);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppDocument)
};
