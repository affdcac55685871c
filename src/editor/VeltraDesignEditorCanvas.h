#pragma once

#include "editor/VeltraDesignEditorWorker.h"
#include "layers/view/GenericAppDocument.h"

#include <optional>

/**
    The sheet view of the design editor: the layers below, the sheet's material and cut
    geometry, the item outlines, bridges and gesture overlays. It is a document view so
    that canvas tools can map through it, but it paints everything itself over a virtual
    image whose longer side is 2200 pixels.
*/
class VeltraDesignEditor::Canvas : public GenericAppDocument
{
public:
    explicit Canvas (VeltraDesignEditor& owner);
    ~Canvas() override;

    /** Drops the worker's live picture and every cached picture. */
    void clearCachedPictures();
    /** Forgets any gesture in progress and the lasso points. */
    void resetGestures();

    /** The sheet in view pixels. */
    juce::Rectangle<float> sheetRect() const;
    /** A view point in sheet fractions. */
    juce::Point<float> viewToSheet (juce::Point<float> viewPoint) const;
    /** Zooms (clamped to minZoom..maxZoom) keeping the sheet point under viewPoint in place. */
    void setZoomAbout (double newZoom, juce::Point<float> viewPoint);

    /** The virtual document image: 2200 pixels on the sheet's longer side. */
    juce::Point<float> imageSize() const;
    juce::Rectangle<float> imageBounds() const;
    KvPoint getDocumentSize() const override;
    KvPixelRect getDocumentBounds() const override;

    /** The context of the current backdrop, built (and cached) for the current view. */
    Worker::PictureContext picturePlacement();
    /** Keeps the worker's picture when it was painted for the current context. */
    void acceptWorkerPicture (const Worker::PictureContext& context, const juce::Image& picture);
    /** The editor's sheet result changed: the composed picture must be painted again. */
    void sheetChanged();

    /** The sheet picture: the base with the cut sheet in its material, the join shapes and the
        layers above. Reads only its arguments, so the worker thread runs it too. */
    static juce::Image paintSheetPicture (const Worker::PictureContext& context, const VeltraSheetResult& sheet,
                                          juce::Colour materialColour);

    static juce::Rectangle<float> sheetRectFor (float width, float height, double sheetWidthMM, double sheetHeightMM,
                                                double zoom, juce::Point<float> pan);
    static juce::Point<float> virtualImageSize (double sheetWidthMM, double sheetHeightMM);

    /** The guide lines of a moving box: the nearest target coordinate per axis (min, centre
        or max of a target against min, centre or max of the box) within tolerance. */
    struct Guides
    {
        std::optional<float> x, y;
    };

    static Guides findGuides (juce::Rectangle<float> box, const std::vector<juce::Rectangle<float>>& targets,
                              float tolerance);
    /** The guides of the move in progress, in sheet millimetres; none while nothing moved. */
    Guides currentGuides() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** One cached outline picture of a design item. */
    struct ItemPicture
    {
        juce::Path outline;
        juce::Image picture;
        juce::AffineTransform transform;
        juce::Rectangle<int> area;
        float scale = 1.0f;
        juce::Colour colour;
    };

    static constexpr double minZoom = 0.25, maxZoom = 8.0;
    static constexpr float virtualLongSide = 2200.0f;
    static constexpr int pictureMargin = 96;
    static constexpr float guideTolerancePx = 4.0f;
    static constexpr size_t defaultPictureBudget = (size_t) 64 * 1024 * 1024;

    VeltraDesignEditor& editor;
    juce::Point<float> pan, panAtPress, pressPoint;
    double zoom = 1.0;
    bool buttonDown = false;
    bool panning = false;
    bool itemDrag = false;
    bool marquee = false;
    bool bridgeDragged = false;
    juce::Point<float> marqueeStart, marqueeEnd;
    juce::Array<juce::Point<float>> lassoPoints;
    juce::Image livePicture;

    std::vector<juce::Rectangle<float>> guideTargets;
    juce::Rectangle<float> movingBox;
    juce::String movingItemId;
    juce::Point<float> movingItemStart;

    std::vector<ItemPicture> itemPictures;
    size_t pictureBudget = defaultPictureBudget;
    /** How many item pictures were rendered (not just drawn) since the canvas was made. */
    int itemPictureRenders = 0;

    // Item tool and pointer gestures
    std::unique_ptr<ItemPlacementTool> itemTool;
    VeltraDesign designAtPress;
    juce::uint32 generationAtPress = 0;
    /** The dragged part of the selected bridge: -1 all of it, 0 its first end, 1 its second. */
    int bridgeEnd = -1;
    juce::StringArray marqueeBase;
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> marqueeCandidates;

    static constexpr int maxLassoPoints = 20000;
    static constexpr int maxBridges = 512;
    /** View pixels: an end of the selected bridge, a bridge to pick, a lasso step, a marquee
        that counts, the stroke an item outline is hit within. */
    static constexpr float bridgeEndReach = 11.0f, bridgePickReach = 9.0f, lassoStepPx = 2.0f,
                           marqueeStartPx = 3.0f, itemHitStrokePx = 8.0f;
    /** Sheet fractions: the size a new shape starts at, and below which it was only a click. */
    static constexpr float newShapeSide = 1.0e-5f, clickShapeSide = 1.0e-4f;
    /** The wheel zooms by this to the power of four times its vertical delta. */
    static constexpr double wheelZoomBase = 1.25;

    /** An open hand drawn here: the framework's own decodes a GIF with a reader that reads
        outside its tables. */
    juce::MouseCursor panCursor;
    static juce::MouseCursor makePanCursor();

    /** Collects the alignment targets and the moving box for a move of the selection. */
    void prepareGuides();
    /** Moves the marquee's corner to the pointer and selects what it meets. */
    void updateMarquee (juce::Point<float> pointer);
    /** The topmost visible item under a view point, or -1. */
    int itemAtPoint (juce::Point<float> viewPoint);
    /** The last support join within reach of a view point, or -1. */
    int bridgeAtPoint (juce::Point<float> viewPoint, float reach) const;
    /** The first and second end of support join i in view pixels; false when there is none. */
    bool bridgeEnds (int index, juce::Point<float>& first, juce::Point<float>& second) const;
    /** The shape, bridge or lasso press of the tools other than Select / Move and Add Text. */
    void pressTool (const juce::MouseEvent& event, juce::Point<float> sheetPoint);
    void pressSelectMove (const juce::MouseEvent& event, juce::Point<float> sheetPoint);
    void dragTool (const juce::MouseEvent& event, juce::Point<float> sheetPoint);

private:
    void paintItemOutlines (juce::Graphics& g, float displayScale);
    void drawItemPicture (juce::Graphics& g, size_t index, const juce::Path& outline,
                          const juce::AffineTransform& transform, juce::Colour colour, float width, float displayScale);
    void paintBridges (juce::Graphics& g);
    void paintOverlays (juce::Graphics& g);
    float currentDisplayScale() const;

    // The backdrop and its keys.
    juce::Image backdropBase, composed;
    juce::Rectangle<int> backdropArea;
    juce::Rectangle<float> backdropSheet;
    float backdropScale = 0.0f;
    juce::Image backdropBelow;
    Worker::PictureContext composedContext, liveContext;
    juce::uint32 sheetStamp = 1, composedStamp = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Canvas)
};
