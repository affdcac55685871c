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
