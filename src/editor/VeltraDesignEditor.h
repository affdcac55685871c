#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "vectorize/VeltraTraceResult.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KvCheckbox;
class KvComboBox;
class KvImageButton;
class KvImageComponent;
class KvLabelSegmentController;
class KvMainMenuButton;
class KvScroller;
class KvThreeImageButton;
class VeltraBridgeWidthRow;
class VeltraDimensionSlider;
class VeltraMaterialControls;
class VeltraSupportCombo;
class VeltraTextEditor;
class VeltraVectorizeWizard;
struct VeltraTraceResult;
namespace VeltraUserShapes { struct Entry; }

/**
    The full-window editor of one sheet: the Sheet Editor for a Design layer's design, or
    the Cutout editor for the Background's cutout shape. The main component keeps one of
    each, opens a run with openDesign and gets the result back through the apply function;
    every run ends in finish. The editor owns a copy of the design, an undo history of
    whole-design snapshots and an inspector that shows what fits the tool and selection.
*/
class VeltraDesignEditor : public KvRoundedComponent,
                           public juce::Timer,
                           public juce::AsyncUpdater,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener,
                           public juce::TextEditor::Listener,
                           public KvControlChangedCallback,
                           public juce::FileDragAndDropTarget
{
public:
    class Canvas;
    class Worker;
    class LayersPanel;
    class ShapeShelf;
    class CaptureDialog;
    class PanelResizer;
    class FrameComboBox;

    using ApplyFunction = std::function<void (const VeltraDesign&, const VeltraSheetResult&)>;
    using CloseFunction = std::function<void()>;

    /** Both functions are required. */
    VeltraDesignEditor (ApplyFunction applyFunction, CloseFunction closeFunction);
    ~VeltraDesignEditor() override;

    /** One support of a sheet stacked above, in this sheet's millimetres. */
    struct SupportSegment
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        juce::int32 kind = 0;
        float strength = 1.0f;
    };

    /** An SVG outline the sheet build applies to an item, or adds as a new one. */
    struct SvgRequest
    {
        juce::String svgText, itemId, itemName;
        bool asNewItem = false;
    };

    /** A wood or a stamp for the sheet build to load. */
    struct ResourceRequest
    {
        juce::String group, name, itemId;
    };

    //==============================================================================
    /** Starts an editing run; placedSize 0 on an axis means the design's own size. */
    void openDesign (const VeltraDesign& designToEdit, int unit, const juce::Image& below,
                     juce::Point<double> placed, const VeltraSheetResult* result, const juce::Image& above,
                     bool cutout, const std::vector<SupportSegment>& supports, bool reuseSupports);

    /** Ends the run: with apply the design and its sheet go back first; then the close function. */
    void finish (bool apply);

    void selectItem (int index);
    void buildBridgeWidthRow();
    void closeCaptureDialog();

    /** Asks for a new sheet build. The worker comes with the live sheet update; until then
        a request only waits, with Apply disabled. */
    void requestSheetUpdate (bool immediate, bool dropSupports);

    /** The canvas starts dragging a bridge: the running build stops, nothing is posted until release. */
    void beginBridgeDrag();
    /** Un-pauses the automatic bridges; with applyWhenDone the editor applies once they are built. */
    void generateBridges (bool applyWhenDone);
    /** The Apply button: while the bridges are paused it asks to generate them first. */
    void applyRequested();

    /** A sheet that can be applied: resolved, no error, at least one piece and an outline. */
    static bool canApplySheet (const VeltraSheetResult& sheet);
    /** The same with exactly one piece. */
    static bool isConnectedSheet (const VeltraSheetResult& sheet);
    /** The status line after a current result. */
    juce::String sheetStatusText() const;
    /** Bridges paused in the Sheet Editor while its supports are automatic. */
    bool bridgesOnHold() const;

    /** Replaces the millisecond clock (tests); null restores the real one. */
    static std::function<double()>& clockOverride();

    void recordUndoStep();
    /** -1 undoes, +1 redoes. */
    void stepHistory (int delta);

    void refreshInspector();
    void layoutInspector();
    void layoutShapeOptions (const VeltraDesignItem& item, int& y);
    void placeInspectorRow (juce::Component* row, int height, bool animate, int& y);
    void updateCanvasCursor();

    /** The canvas zoom: +1 in, -1 out, 0 fits the sheet. */
    void zoomBy (int step);

    /** The layers panel's requests. */
    void chooseItem (int index, bool toggle);
    void setShowLayersAbove (bool show);
    void setAboveOpacity (float opacity);
    void addNewItem (int kind);
    void deleteSelection();
    void duplicateSelection();
    bool canMergeDown() const;
    bool canMergeAll() const;
    void mergeDown();
    void mergeAll();

    void setTool (int id);

    /** The stamp shelf's and the capture dialog's requests. */
    void requestStamp (const juce::String& name);
    void saveCapturedShape (const juce::Path& outline, const juce::Path& engrave, const juce::String& name);

    /** The help line of a tool. */
    juce::String helpText() const;

    /** Canvas lengths: the placed size per axis, and design millimetres to canvas ones. */
    juce::Point<double> shownSize() const;
    double shownScale() const;
    double unitFactor() const noexcept      { return displayUnit == 1 ? 1.0 / 25.4 : 1.0; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void parentSizeChanged() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void controlChanged (juce::Component* control) override;

    //==============================================================================
    struct ToolInfo
    {
        int id;
        const char* name;
        const char* description;
    };

    static const std::array<ToolInfo, 9>& tools();

    static constexpr int maxUndoSteps = 80;
    static constexpr int undoSettleMs = 350;
    static constexpr int timerMs = 16;
    static constexpr int narrowWidth = 740;
    static constexpr int slideMs = 180;
    static constexpr int redirectMs = 120;
    static constexpr const char* itemLimitMessage = "A design can contain up to 256 items.";
    static constexpr const char* duplicateLimitMessage = "There is not enough room to duplicate the whole selection.";
    static constexpr const char* updatingText = "Updating sheet...";

    //==============================================================================
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<LayersPanel> layersPanel;
    std::unique_ptr<ShapeShelf> shapeShelf;
    std::unique_ptr<VeltraVectorizeWizard> traceWizard;
    std::unique_ptr<CaptureDialog> captureDialog;
    ApplyFunction onApply;
    CloseFunction onClose;

    VeltraDesign design;
    VeltraSheetResult sheetResult;
    juce::Image belowImage, aboveImage;
    juce::Point<double> placedSize;
    int displayUnit = 0;
    std::vector<SupportSegment> supportsAbove;
    bool cutoutMode = false;
    int currentTool = 1;
    juce::StringArray selection;
    int selectedItem = -1;
    int selectedBridge = -1;
    bool showLayersAbove = false;
    float aboveOpacity = 1.0f;
    bool lassoCut = true;
    VeltraDesignItem shapeTemplate;
    VeltraDesignItem stampDraft;
    bool loadingShape = false;
    SvgRequest svgRequest;
    ResourceRequest resourceRequest;
    juce::String contentMessage;

    juce::uint32 generation = 0;
    bool updatePending = false;
    double updateDue = 0.0;
    bool draftBuild = false;
    bool bridgesPaused = false;
    bool applyAfterBridges = false;
    double bridgeBuildStart = 0.0;
    juce::uint32 bridgeBuildGeneration = 0;
    bool spinnerShowing = false;
    /** Shows the modal spinner until done answers yes; tests replace it. */
    std::function<void (const juce::String&, std::function<bool()>)> showSpinner;

    bool haveCachedSupports = false;
    bool verifyCachedSupports = false;
    std::vector<VeltraSheetBridge> cachedSupports;
    int cachedInternalSupports = 0;
    int cachedPieces = 0;

    std::vector<VeltraDesign> undoHistory;
    std::vector<juce::StringArray> selectionHistory;
    int undoPosition = 0;
    double undoDue = 0.0;

    bool refreshing = false;
    bool layersPanelDirty = false;
    bool animateInspector = false;

    /** The border side the Protected border slider edits: 0 all, 1 top, 2 bottom, 3 left, 4 right. */
    int borderSide = 0;

    //==============================================================================
    // Controls, owned as children of the editor, its tool bar or its inspector content.
    juce::Label* title = nullptr;
    juce::Label* status = nullptr;
    juce::Label* help = nullptr;
    juce::Label* inspectorTitle = nullptr;
    juce::Label* sheetProperties = nullptr;
    juce::Label* placeholder = nullptr;
    juce::Label* dimensions = nullptr;
    juce::Label* bridgeLabel = nullptr;
    KvScroller* inspector = nullptr;
    juce::Component* inspectorContent = nullptr;
    juce::Component* toolBar = nullptr;
    KvImageComponent* toolDivider = nullptr;
    PanelResizer* panelResizer = nullptr;
    std::array<KvImageButton*, 9> toolButtons {};
    KvImageButton* flipHorizontal = nullptr;
    KvImageButton* flipVertical = nullptr;
    KvCheckbox* moveSilhouette = nullptr;
    KvCheckbox* alignmentGuides = nullptr;
    KvImageButton* lassoAdd = nullptr;
    KvImageButton* lassoCutButton = nullptr;
    KvCheckbox* captureAllLayers = nullptr;
    KvImageButton* resetBridgesButton = nullptr;
    VeltraTextEditor* textEditor = nullptr;
    KvComboBox* fontCombo = nullptr;
    KvComboBox* styleCombo = nullptr;
    KvComboBox* alignmentCombo = nullptr;
    VeltraDimensionSlider* tracking = nullptr;
    VeltraDimensionSlider* lineSpacing = nullptr;
    KvComboBox* shapeKind = nullptr;
    FrameComboBox* frameStyle = nullptr;
    KvCheckbox* separateOpeningSize = nullptr;
    VeltraDimensionSlider* openingWidth = nullptr;
    VeltraDimensionSlider* openingHeight = nullptr;
    VeltraDimensionSlider* cornerRoundness = nullptr;
    VeltraSupportCombo* supports = nullptr;
    KvLabelSegmentController* borderSides = nullptr;
    std::array<KvImageComponent*, 5> borderSideIcons {};
    VeltraDimensionSlider* border = nullptr;
    VeltraBridgeWidthRow* bridgeRow = nullptr;
    VeltraMaterialControls* material = nullptr;
    KvThreeImageButton* applyButton = nullptr;
    KvThreeImageButton* cancelButton = nullptr;
    KvThreeImageButton* generateBridgesButton = nullptr;
    KvMainMenuButton* undoButton = nullptr;
    KvMainMenuButton* redoButton = nullptr;
    KvMainMenuButton* fitButton = nullptr;

    EaseComponentAnimator animator;
    juce::StretchableLayoutManager splitter;

    /** The display unit the bridge width row was built for. */
    int bridgeRowUnit = -1;

    /** The selected item when it is a valid index, else null. */
    const VeltraDesignItem* selectedDesignItem() const;
    juce::StringArray selectedIds() const    { return selection; }

    /** Selects the items with these ids; the first of them in the design is the primary one. */
    void selectItemsById (juce::StringArray ids);

    // Lasso, simplify, capture and merge
    /** The ends of the canvas's Lasso, Simplify and Capture Shape strokes, in sheet fractions. */
    void addLassoShape (const juce::Array<juce::Point<float>>& stroke);
    void lassoSimplify (const juce::Array<juce::Point<float>>& stroke);
    void lassoCapture (const juce::Array<juce::Point<float>>& stroke);

    /** A stroke as a closed loop in design millimetres, empty when it is too small to mean
        anything; mmPerPixel receives the canvas view's millimetres per pixel (0 without a view). */
    juce::Path lassoPath (const juce::Array<juce::Point<float>>& stroke, double& mmPerPixel) const;
    /** The same for a sheet of widthMM x heightMM seen at mmPerPixel. */
    static juce::Path loopFromStroke (const juce::Array<juce::Point<float>>& stroke, double widthMM, double heightMM,
                                      double mmPerPixel);

    /** Cuts the loop out of every visible artwork item as one undo step; true when any changed. */
    bool cutLoopFromLayers (const juce::Path& loop, int& changed, int& deleted);
    /** The sheet inside its protected border, in millimetres. */
    juce::Path materialArea() const;
    static juce::Path materialAreaOf (const VeltraDesign& sheet);
    /** Gives an item new artwork from paths in sheet millimetres: plain outline artwork whose
        box is the outline's, without rotation or flips. */
    void setItemArtwork (VeltraDesignItem& item, const juce::Path& outline, const juce::Path& engrave) const;
    /** The visible artwork under the loop as one outline and its engraving; false with message. */
    bool captureLayers (const juce::Path& loop, bool allLayers, juce::Path& outline, juce::Path& engrave,
                        juce::String& message);

    /** A merged path without slivers and needless points; empty when too little is left. */
    static juce::Path cleanMergedPath (const juce::Path& path);
    /** An item that may be merged: artwork the worker is not changing. */
    bool isMergeable (const VeltraDesignItem& item) const;

    /** One path element of a captured shape document. */
    static juce::String svgPathElement (const juce::Path& path, const juce::String& fill);
    /** The captured shape document: the outline's box moved to the origin, millimetre units. */
    static juce::String capturedShapeSvg (const juce::Path& outline, const juce::Path& engrave);
    /** A dialog name as the captured shape's file name, ".svg" included. */
    static juce::String capturedShapeFileName (const juce::String& name);

    static constexpr double lassoMinPixelArea = 16.0;
    static constexpr double lassoStepPixels = 3.0, lassoMinStepMM = 0.01;
    static constexpr double sliverWidthMM = 0.05, simplifyToleranceMM = 0.01, minKeptAreaMM2 = 0.05, boxToleranceMM = 0.05;
    static constexpr const char* lassoItemName = "Lasso";
    static constexpr const char* nothingToSimplifyMessage = "No visible layer has artwork inside the loop.";
    static constexpr const char* importBusyCaptureMessage = "Wait for the current import to finish before capturing a shape.";
    static constexpr const char* importBusySaveMessage = "Wait for the current import to finish before saving a shape.";
    static constexpr const char* noLoopMessage = "Circle part of the sheet to capture it.";
    static constexpr const char* noVisibleLayersMessage = "There are no visible layers to capture.";
    static constexpr const char* noSelectedLayersMessage = "Select the layers to capture, or check All Layers.";
    static constexpr const char* nothingCapturedMessage = "Nothing to capture inside the loop.";
    static constexpr const char* capturedShapeName = "Captured Shape";
    static constexpr const char* mergeFailedPrefix = "The layers could not be merged: ";
    static constexpr const char* nothingToMergeMessage = "The visible layers leave nothing on the sheet to merge.";
    static constexpr const char* mergedLayersName = "Merged Layers";
    static constexpr const char* mergedEngravingName = "Merged Engraving";

    //==============================================================================
    // Editor item operations, keys, drops and tracing
    /** Appends a prepared item (a loaded stamp, a user shape) as a Clip Art item centred on the sheet. */
    void addItem (VeltraDesignItem item);
    /** Appends a Text item centred at a point in sheet fractions. */
    void addTextItemAt (juce::Point<float> point);
    /** Appends an item made from a user shape library entry; nothing when its outline has no extent. */
    void insertUserShape (const VeltraUserShapes::Entry& entry);
    bool isItemSelected (int index) const;
    /** Selects every artwork item: visible, not a placeholder, with an outline. */
    void selectAll();
    /** True when selectedBridge now names a hand-drawn bridge that may change. */
    bool makeSelectedBridgeEditable();
    void resetBridges();
    /** Flips the primary selected item. */
    void flipSelection (bool horizontal);

    /** One zoom level in (+1) or out (-1) about the canvas centre. */
    void canvasZoomStep (int direction);
    /** Asks the worker to add a dropped SVG as a new item. */
    void importSvgFile (const juce::File& file);
    /** Traces an image into pieces of this sheet; without a file the wizard offers its own choice. */
    void showTraceWizard (const juce::File& file);
    /** Traces an image into a user shape. */
    void showShapeImportTrace (const juce::File& file);
    void createTraceWizard();
    void showWizardOverlay();
    /** Adds the pieces of a trace as items, one centred group. */
    void addTracedPieces (const VeltraTraceResult& result, const juce::String& name, bool cut);

    /** The trace wizard or capture dialog when it exists, shows and is not fully transparent. */
    static bool isBlockingOverlay (const juce::Component* overlay);
    /** A press on the canvas that is neither a pan nor a marquee. */
    bool itemGestureInProgress() const;
    /** Closes the material section's pop-out image list at once. */
    void closeMaterialList();
    /** Select / Move again, when another tool was current. */
    void backToSelectMove();
    /** Select / Move, recorded and laid out, whichever tool was current. */
    void switchToSelectMove();
    /** Appends an item on top, selects only it, back to Select / Move, and rebuilds. */
    void appendAndSelect (VeltraDesignItem item);
    /** After items were added: Select / Move (always) and an immediate rebuild. */
    void settleAfterAdding();
    /** Leaves the editor without applying, asking first when the design changed. */
    void discardRun();
    /** The item the shape controls act on, or null; real says whether it is a design item. */
    VeltraDesignItem* shapeControlTarget (bool& real);

    /** Where the application keeps the last folder a file was opened from. */
    std::function<void (const juce::File&)> rememberOpenDirectory;
    std::function<juce::File()> lastOpenDirectory;
    /** The user shape library the shelf and traces save into; tests point it elsewhere. */
    std::function<juce::File()> userShapeFolder;

    /** The design as this run opened it: a close without apply asks only when it differs. */
    VeltraDesign openedDesign;
    KvMainMenuButton* traceImageButton = nullptr;

    static constexpr int nudgeUnits = 2200;
    static constexpr juce::int64 maxSvgDropBytes = 2097152;
    static constexpr const char* acceptedDropExtensions = "svg;png;jpg;jpeg;gif";
    static constexpr const char* svgTooLargeMessage = "Choose an SVG smaller than 2 MB.";
    static constexpr const char* svgEmptyMessage = "The SVG file is empty.";
    static constexpr const char* importPendingMessage = "Wait for the current import to finish before tracing an image.";
    static constexpr const char* traceNotKeptMessage = "The trace was not added to User Shapes: another import is still running.";
    static constexpr const char* discardTitle = "Discard Changes";
    static constexpr const char* discardQuestion = "Close the editor without applying your changes?";
    static constexpr const char* traceImageTooltip = "Trace an image into pieces of this sheet";

    // Item tool and canvas gestures
    class ItemPlacementTool;

    // Capture dialog and traced shapes saved to User Shapes
    /** Opens a new "Save as User Shape" dialog over the editor, in place of an earlier one. */
    void openCaptureDialog (const juce::Path& outline, const juce::Path& engrave, const juce::String& defaultName);
    /** Writes a trace result as SVG into User Shapes; nothing while the shelf imports or
        for a result without pieces or size. */
    void saveTracedShape (ShapeShelf& shelf, const VeltraTraceResult& result, const juce::String& name);
    /** The SVG of a trace result, in trace-grid pixels. */
    static juce::String tracedShapeSvg (const VeltraTraceResult& result);
    static constexpr const char* tracedShapeName = "Traced Shape";

    // The editor's callbacks
    /** The trace wizard built a result: into User Shapes, or onto the sheet and maybe also there. */
    void traceBuilt (const VeltraTraceResult& result, const juce::String& name);
    /** The trace wizard closed; it is kept for the next trace. */
    void traceClosed();
    /** A wood or texture chosen in the material section, for the sheet or the selected item. */
    void chooseMaterialTexture (const juce::String& group, const juce::String& item);

private:
    void buildControls();
    void buildToolBar();
    void layoutToolBar (int width, int rowOffset);
    void readModeSettings();
    /** Resets, ends the modal state of and hides the trace wizard when there is one. */
    void dismissTraceWizard();
    /** The application settings, or null without a host. */
    static juce::PropertySet* settings();
    void supportModeChosen (int id);
    void bridgeWidthChanged (double canvasWidth);
    void borderChanged (double canvasValue);
    static double nowMs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraDesignEditor)
};
