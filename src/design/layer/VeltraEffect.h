#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraDesignItem.h"
#include "design/VeltraPieceShape.h"
#include "design/VeltraSheetResult.h"
#include "design/VeltraTextDesign.h"
#include "design/VeltraTextSheet.h"
#include "design/layer/KvFunItem.h"
#include "design/layer/KvFunStuffPlacementToolCallback.h"
#include "foundation/KvSegment.h"
#include "foundation/KvSmartPtr.h"
#include "layers/SubLayer.h"
#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>
#include <memory>
#include <vector>

class KvImageRgbaBytes;

/**
    The layer class of every product layer: the background sheet, vector pieces, text,
    clip art, traced image groups, design sheets and the items of a design sheet. The
    kind chosen at construction (and replaced by a load, a design being applied or a
    trace result) decides which settings are used and how the layer converts to and
    from a design.

    Inspector edits commit through a deferred change: each edit re-renders at once and
    the undo snapshot is asked for 350 ms after the last one, or earlier when a slider
    is let go, the text editor loses the focus or the controls close.
*/
class VeltraEffect : public SubLayer,
                     public KvFunStuffPlacementToolCallback,
                     public juce::TextEditor::Listener,
                     public juce::ComboBox::Listener
{
public:
    enum Kind
    {
        kindBackground = 0,
        kindVector = 1,
        kindText = 2,
        kindClipArt = 3,
        kindImage = 4,
        kindDesign = 5,
        kindDesignItem = 6
    };

    static constexpr int deferredChangeTimerId = 8751;
    static constexpr int deferredChangeMs = 350;
    static constexpr int maxCutoutItems = 256;
    static constexpr int layerVersion = 2;
    static constexpr double maxShadowMM = 2.5;
    static constexpr float minLetterSpacing = -0.05f, maxLetterSpacing = 0.3f;

    /** Shape id of an artwork path that came from a trace or an import. */
    static constexpr int importedShapeId = 99;

    /** The component IDs of the inspector sliders whose release ends a deferred change. */
    static const juce::StringArray& flushingSliderIds();

    explicit VeltraEffect (int kind);
    ~VeltraEffect() override;

    /** The display name of a kind; numbers outside the table read as "Vector". */
    static juce::String kindName (int kind);

    /** The kind a stored number stands for. */
    static int clampKind (int stored) noexcept;

    /** The legacy 64-bit text hash: h = 101 h + c over the code points, wrapping. */
    static juce::uint64 legacyHash (const juce::String& text) noexcept;

    /** The surface seed derived from a hash: the low 32 bits of h ^ (h >> 32). */
    static juce::int32 seedFromHash (juce::uint64 h) noexcept;

    /** The family name the platform's default sans-serif font resolves to. */
    static juce::String defaultFontName();

    /** Registers the prototypes stored stacks are made from: Background, Vector, Design,
        Clip Art and Image, in this order. */
    static void registerPrototypes();

    /** Installs the loader through which designs find their wood texture by name; none
        restores the one that reads the resource pack. */
    static void setWoodLoader (VeltraDesign::WoodLoader loader);

    //==============================================================================
    void rebuildTextOutline();

    //==============================================================================
    std::unique_ptr<Layer> createInstance() const override;
    LayerItem* createLayerItem() override;
    void deleteMainUI() override;
    juce::String getName() const override;
    juce::String getEffectName() const override;
    void getMainUI() override;
    bool tabStyleFlag() const override      { return kind == kindBackground; }
    int getTabCount() const override        { return 1; }
    void timerCallback (int timerId) override;
    void saveSettings (KvPropertySet& set, const LayerIoOptions& options) const override;
    void loadSettings (const KvPropertySet& set, const LayerIoOptions& options) override;
    void releaseRenderResults (KvImageRgbaBytes* documentImage, bool flag) override;
    void imageSwapStarted (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage) override;
    void imageSwapEnded (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage) override;
    bool isBackground() const override      { return kind == kindBackground; }
    void render (LayerRenderContext& context) override;
    /** Design sheets hold Design Items and image groups hold Vector pieces, one level deep. */
    bool acceptsAfterSubLayer (const Layer* candidate) const override;
    bool showsSubLayerKindLabel() const override            { return false; }
    bool acceptsPanelSubLayers() const override             { return kind != kindDesign; }

    void applyGroupPlacementChange (const KvPlacement& newPlacement, const KvPlacement& oldPlacement) override;

    //==============================================================================
    // The placement tools' callbacks: the layer's placement is its one placed item, handed
    // out by every kind but the Background and the items of a design.
    std::vector<KvFunItem*>& placementItems() noexcept      { return placementItemList; }
    KvFunItem& placementItem() noexcept                     { return static_cast<KvFunItem&> (placement); }
    const KvFunItem& placementItem() const noexcept         { return static_cast<const KvFunItem&> (placement); }

    void placementChanged (GenericAppDocumentTool* tool, KvFunItem* item, const KvPlacement& previous,
                           const KvFloatBox& dirty, bool commit) override;
    std::vector<KvFunItem*>& items (GenericAppDocumentTool*) override { return placementItemList; }
    void deleteItem (KvFunItem*) override                   {}
    void itemSelected (GenericAppDocumentTool*, KvFunItem*) override {}
    void resetItem (KvFunItem* item) override;
    bool refreshesDocument() override                       { return true; }
    void paintOverItems (GenericAppDocumentTool*, juce::Graphics&, juce::Component*) override {}

    void placementChanged (KvPixelRect* dirtyRect, bool finished);
    void resetPlacement();
    void sourceImageChosen (const KvImageRgbaBytes* image);
    void sourceImageRemoved();

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor&) override    { flushPendingChange(); }
    void sliderDragEnded (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override { comboBoxChosen (comboBox); }

    // The controls' reports go to the installed inspector; without one an edit just commits.
    void controlChanged (juce::Component* control) override;
    void comboBoxChosen (juce::Component* comboBox) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Ends a deferred change at once: the host is told the change finished. */
    void flushPendingChange();

    /** Commits an edit: at once (undo snapshot now) or deferred by 350 ms. */
    void commitChange (bool now, bool dropArtwork);

    /** Stops the deferred change and says whether one was pending, without telling the host. */
    bool consumePendingChange();

    /** Brings open controls in line with the layer; nothing while none are open. */
    void syncInspectorControls();

    /** Makes the artwork a built-in shape (1 to 8, limited to them), dropping imported
        artwork, and commits at once. */
    void setShape (int id);

    /**
        Makes the SVG text the artwork when the artwork gate accepts it: the placement keeps
        its width and takes the SVG's aspect. False, with the gate's message in error and
        nothing changed, otherwise.
    */
    bool applySvgText (const juce::String& text, juce::String& error);

    /** Whether the artwork came from an SVG or a picture rather than a built-in shape. */
    bool hasImportedArtwork() const noexcept            { return svgDrawable != nullptr || sourceImage; }

    /** The Background page's controls while they are shown (the inspector's). */
    juce::Component::SafePointer<juce::Component> backgroundControls;

    //==============================================================================
    // Conversions between the canvas, the document picture and a design's millimetres.

    /** The design a layer stands for: a Design layer's own with its items, else its text sheet's. */
    VeltraDesign designFromLayer() const;

    /** The text settings of the layer with its placement in a 1 x 1 frame. */
    VeltraTextDesign textDesignFromEffect() const;

    /**
        Makes this a Design layer holding the design, its items as Design Item sub-layers.
        A result that is unresolved, empty or has no material is taken only when forced, and
        one with an error never. Answers whether the layer changed.
    */
    bool applyDesign (const VeltraDesign& newDesign, const VeltraSheetResult& result, bool force);

    /** Starts turning the sheet into the text a save or undo snapshot stores, on a thread of
        its own, so a snapshot soon after an edit finds it made. */
    void prepareTextForms();

    /** Builds the sheet of a Design layer loaded without geometry; answers whether it did. */
    bool rebuildDesignSheet();

    /** Fits a new design onto the placed sheet of a Design layer; its items go to the sub-layers. */
    void setDesign (VeltraDesign newDesign);

    /** The design the cutout editor edits for a Background layer. */
    VeltraDesign designForDocument() const;

    juce::Point<double> placedSizeInDocument() const;
    double designScale() const;
    juce::AffineTransform designToCanvasTransform() const;
    juce::Path canvasPathToSheet (const juce::Path& canvasPath) const;
    std::vector<KvSegment> supportSegments() const;
    juce::Image imageToSheetFrame (const juce::Image& documentImage) const;
    juce::Image getSourceImage() const;
    bool hitTest (float x, float y) const;
    const juce::Path& sheetOutline();
    const VeltraSheetResult& cutPath();
    juce::Path cutPathInDocument() const;

    /** Turns the layer into an Image group of the trace's pieces; false changes nothing. */
    bool applyTraceResult (const VeltraTraceResult& result, const VeltraTraceSettings& settings,
                           const juce::String& sourceName);

    /** The canvas size in millimetres, from the host (or the reference size at 300 pixels per inch). */
    juce::Point<double> canvasSizeMM() const;

    /** The unit square onto the placed quad on the canvas (document pixels). */
    juce::AffineTransform unitToDocument() const;

    //==============================================================================
    int getKind() const noexcept                        { return kind; }
    void setKind (int newKind)                          { kind = clampKind (newKind); refreshPlacementItems(); }

    const juce::Path& getArtworkPath() const noexcept   { return artworkPath; }
    void setArtworkPath (const juce::Path& path)        { artworkPath = path; artworkCacheValid = false; }

    const juce::String& getArtworkText() const noexcept { return artworkText; }
    void setArtworkText (const juce::String& text)      { artworkText = text; }

    /** The fill colour as a pixel word (alpha, red, green, blue from the low byte up). */
    juce::uint32 getFillColour() const noexcept         { return fillColour; }
    void setFillColour (juce::uint32 word) noexcept     { fillColour = word; }
    /** The fill colour word itself, for a colour control bound to it. */
    juce::uint32& fillColourWord() noexcept             { return fillColour; }
    juce::Colour getFillColourValue() const noexcept;
    static juce::uint32 pixelWordFromColour (juce::Colour colour) noexcept;

    const juce::String& getArtworkId() const noexcept   { return artworkId; }
    void setArtworkId (const juce::String& id)          { artworkId = id; }
    int getShapeId() const noexcept                     { return shapeId; }
    void setShapeId (int id) noexcept                   { shapeId = id; }

    const juce::String& getFontName() const noexcept    { return fontName; }
    void setFontName (const juce::String& name)         { fontName = name; }
    int getFontStyle() const noexcept                   { return fontStyle; }
    void setFontStyle (int style) noexcept              { fontStyle = juce::jlimit (0, 3, style); }
    int getTextAlignment() const noexcept               { return textAlignment; }
    void setTextAlignment (int alignment) noexcept      { textAlignment = juce::jlimit (0, 2, alignment); }
    float getLetterSpacing() const noexcept             { return letterSpacing; }
    void setLetterSpacing (float spacing) noexcept;

    const juce::Path& getTextOutline() const noexcept   { return textOutline; }
    const juce::String& getSvgText() const noexcept     { return svgText; }
    void setSvgText (const juce::String& text);
    const juce::Drawable* getSvgDrawable() const noexcept { return svgDrawable.get(); }

    VeltraTextSheet& getTextSheet() noexcept            { return textSheet; }
    const VeltraTextSheet& getTextSheet() const noexcept { return textSheet; }

    bool isShadowEnabled() const noexcept               { return shadowEnabled; }
    int getShadowDirection() const noexcept             { return shadowDirection; }
    double getShadowSoftnessMM() const noexcept         { return shadowSoftnessMM; }
    double getShadowDistanceMM() const noexcept         { return shadowDistanceMM; }
    double getShadowOpacity() const noexcept            { return shadowOpacity; }
    void setShadow (bool enabled, int direction, double softnessMM, double distanceMM, double opacity);

    std::vector<VeltraDesignItem>& getCutoutItems() noexcept { return cutoutItems; }
    const std::vector<VeltraDesignItem>& getCutoutItems() const noexcept { return cutoutItems; }
    int getCutoutGeneration() const noexcept            { return cutoutGeneration; }

    /** The cutout items changed, or the canvas or card did: the outline is built again. */
    void markOutlineStale() noexcept                    { outlineStale = true; ++cutoutGeneration; }

    VeltraTraceSettings& getTraceSettings() noexcept    { return traceSettings; }
    const VeltraTraceSettings& getTraceSettings() const noexcept { return traceSettings; }
    const juce::String& getTraceSourceName() const noexcept { return traceSourceName; }

    VeltraDesign& getDesign() noexcept                  { return design; }
    const VeltraDesign& getDesign() const noexcept      { return design; }
    VeltraDesignItem& getDesignItem() noexcept          { return designItem; }
    const VeltraDesignItem& getDesignItem() const noexcept { return designItem; }
    const VeltraSheetResult& getSheetResult() const noexcept { return sheetResult; }
    const VeltraSheetResult& getTextSheetResult() const noexcept { return textSheetResult; }

    bool areBridgesSolved() const noexcept              { return bridgesSolved; }
    bool needsBuildOnLoad() const noexcept              { return buildOnLoad; }
    bool hasLegacySeed() const noexcept                 { return legacySeed; }
    bool isMovableSheet() const noexcept                { return movableSheet; }

    /** The reference aspect recorded by a load for the card fit; 0 for none. */
    double getPendingCardFit() const noexcept           { return pendingCardFit; }
    void clearPendingCardFit() noexcept                 { pendingCardFit = 0.0; }

    bool isInteractiveTextSheet() const noexcept        { return interactiveTextSheet; }
    void setInteractiveTextSheet (bool dragging) noexcept { interactiveTextSheet = dragging; }

    bool isChangePending() const noexcept               { return pendingChange; }
    bool isArtworkCacheValid() const noexcept           { return artworkCacheValid; }
    void setArtworkCacheValid (bool valid) noexcept     { artworkCacheValid = valid; }

    const KvImageRgbaBytes* getSourceImageBytes() const noexcept { return sourceImage.get(); }
    const juce::String& getSourceAssetId() const noexcept { return sourceAssetId; }

    juce::Point<float> getReferenceSize() const noexcept { return referenceSize; }
    void setReferenceSize (juce::Point<float> size) noexcept { referenceSize = size; }

    bool isPlacementLocked() const noexcept             { return placementItem().isCurrentlyLocked; }
    void setPlacementLocked (bool locked) noexcept      { placementItem().isCurrentlyLocked = locked; }
    bool isPlacementSnapshotValid() const noexcept      { return snapshotValid; }
    const KvPlacement& getPlacementSnapshot() const noexcept { return placementSnapshot; }

    /** The lifetime token that asynchronous dialogs watch: gone once the layer is. */
    std::weak_ptr<int> lifetimeToken() const            { return lifetime; }

    //==============================================================================
    // Drawing (VeltraEffect_Rendering.cpp).

    /** Draws the layer over the picture, whole picture, without a work image: the editors'
        backdrop. Design layers cast their shadow in over mode. */
    void renderPreview (KvImageRgbaBytes& target);

    /** Draws the layer's own artwork (no shadow, no sub-layers) over the target within the
        dirty rectangle, through the artwork picture cache. */
    void renderArtwork (KvImageRgbaBytes& target, const KvPixelRect& dirty, double opacityToUse);

    /** Applies the shadow of the placed artwork: darkening what is there, or (over) a black
        shadow composited onto the target. */
    void renderDropShadow (KvImageRgbaBytes& target, const KvPixelRect& dirty, bool over, double opacityScale = 1.0);

    /** Draws a dragged Image group from its drag picture; false when the pieces must be drawn. */
    bool renderGroupFromCache (KvImageRgbaBytes& target, const KvPixelRect& dirty);

    /** Builds the drag picture and pieces of an Image group. */
    void cacheGroupPieces();

    /** The affine map of the unit square onto a placement's quad, from the images of three corners. */
    static juce::AffineTransform unitSquareOnto (const KvPlacement& quadPlacement);

    /** The artwork path mapped by the placement's unit-square transform, in document pixels. */
    juce::Path placedArtworkPath() const;

    /** How often each render cache was (re)built: lets callers see that a cache served. */
    struct RenderCounts
    {
        int artworkPictures = 0, shadowMasks = 0, shadowImages = 0, groupPictures = 0, groupFastDraws = 0;
    };

    const RenderCounts& getRenderCounts() const noexcept;
    bool hasGroupDragCache() const noexcept;

    /** What a layer has drawn (its pictures and whether they still hold), to be handed to a
        layer loaded from the very same settings, as an undo step that left it alone does. */
    struct RenderCaches;

    struct KeptDrawing
    {
        std::shared_ptr<RenderCaches> caches;
        bool artworkValid = false;
    };

    KeptDrawing keepDrawing() const                     { return { renderCaches, artworkCacheValid }; }

    /** Takes over what another layer of the same settings has drawn; each picture still
        checks its own key before it is shown. */
    void adoptDrawing (const KeptDrawing& kept);

private:
    //==============================================================================
    void refreshPlacementItems();
    void refitBetweenImages (const KvImageRgbaBytes* from, const KvImageRgbaBytes* to);
    void takePlacementSnapshot();
    // The shadow mask and the source picture belong to the layer's drawing; what exists
    // of them here is dropped whenever the settings they were made from change.
    void dropShadowCaches() noexcept;
    void dropSourcePicture() noexcept;
    void resetPlacementToCanvas (juce::Point<float> size);
    void deleteAllSubLayers();
    VeltraEffect* firstBackgroundLayer();
    void setSheetResult (const VeltraSheetResult& result);
    juce::Path canvasPathToSheet (const juce::Path& canvasPath, double widthMM, double heightMM) const;
    juce::String cutPathKeyText (const VeltraEffect& background) const;

    // Saving and loading.
    void decideBuildOnLoad (const LayerIoOptions& options) const;
    void renewTextForms() const;
    void settleLegacySeed() const;
    void writeCutoutItems (KvPropertySet& set) const;
    void writeDesignSheetKeys (KvPropertySet& set) const;
    void writePlacementKeys (KvPropertySet& set) const;
    void writeSourceImage (KvPropertySet& set, const LayerIoOptions& options) const;
    void readShadowKeys (const KvPropertySet& set);
    void readDesignSheetKeys (const KvPropertySet& set);
    void readArtworkKeys (const KvPropertySet& set);
    void readCutoutItems (const KvPropertySet& set, bool freshIds);
    void applyLegacyMaterialRules (const KvPropertySet& set, const LayerIoOptions& options);
    void readSourceImage (const KvPropertySet& set, const LayerIoOptions& options);
    void readPlacementKeys (const KvPropertySet& set);
    void fitLoadedPlacement (const KvPropertySet& set, const LayerIoOptions& options);

    //==============================================================================
    int kind;
    juce::Path artworkPath;
    juce::String artworkText { "Veltra" };
    juce::uint32 fillColour;
    juce::String artworkId;
    int shapeId = 1;
    juce::String fontName;
    int fontStyle = 1;
    int textAlignment = 1;
    float letterSpacing = 0.0f;
    juce::Path textOutline;
    juce::String svgText;
    VeltraTextSheet textSheet;
    bool shadowEnabled = true;
    int shadowDirection = 1;
    double shadowSoftnessMM = 1.5;
    double shadowDistanceMM = 1.0;
    double shadowOpacity = 0.3;
    mutable std::vector<VeltraDesignItem> cutoutItems;
    int cutoutGeneration = 0;
    VeltraTraceSettings traceSettings;
    juce::String traceSourceName;
    VeltraSheetResult textSheetResult;
    juce::Component::SafePointer<juce::Component> inspector;

    // A save settles the design's colour and a legacy seed before writing it.
    mutable VeltraDesign design;
    mutable VeltraDesignItem designItem;
    VeltraSheetResult sheetResult;
    bool bridgesSolved = false;
    mutable bool buildOnLoad = false;
    mutable bool buildOnLoadDecision = false;
    mutable bool legacySeed = false;
    double pendingCardFit = 0.0;
    bool movableSheet = true;

    // Text forms kept with the path they came from, so unchanged paths are not converted again.
    mutable juce::Path storedMaterial, storedEngrave, storedBoundary;
    mutable juce::String storedMaterialText, storedEngraveText, storedBoundaryText;
    bool outlineStale = true;
    bool interactiveTextSheet = false;
    bool pendingChange = false;

    juce::Path outlineCache;
    juce::String cutPathKey;
    juce::Path cutPathOutline;

    mutable juce::Path storedArtworkPath, storedTextOutline;
    mutable juce::String artworkPathText, textOutlineText, textOutlineBinary;

    // The text forms of a newly applied sheet, made on a thread of their own while it is drawn.
    struct PreparedTextForms
    {
        juce::Path material, artwork;
        juce::String materialText, artworkText;
    };

    mutable std::future<PreparedTextForms> preparedTextForms;
    void takePreparedTextForms() const;
    bool artworkCacheValid = false;
    std::unique_ptr<juce::Drawable> svgDrawable;
    std::shared_ptr<int> lifetime;

    std::vector<KvFunItem*> placementItemList;

    KvRetained<KvImageRgbaBytes> sourceImage;
    juce::String sourceAssetId;
    std::vector<VeltraPieceShape> groupPieces;
    juce::Point<float> referenceSize { 1.0f, 1.0f };
    KvPlacement placementSnapshot;
    bool snapshotLocked = false;
    bool snapshotValid = false;

    // Drawing caches (RenderCaches), kept apart so that the framework and OpenCV stay out of this header.
    mutable std::shared_ptr<RenderCaches> renderCaches;
    RenderCaches& caches() const;
    void renderBackground (LayerRenderContext& context);
    void dropGroupDragCache() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraEffect)
};
