#pragma once

#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/wizard/PreviewJob.h"
#include "vectorize/wizard/SelectionState.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/sliders/KvLabelSlider.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

#include <array>
#include <functional>
#include <memory>

/**
    The panel in which the user turns a picture into coloured vector pieces: a zoomable
    preview of the picture and its trace, a column of trace settings, and Build, which
    hands the trace to whoever opened the panel. A worker thread traces again after every
    change, 120 ms after the last one.

    Opened for a design group (setupForGroup), for a trace into the sheet being edited
    (setupForSheetTrace) or for a new user shape (setupForUserShape). onBuild and onClose
    must both be given; the opener removes and deletes the wizard after onClose.
*/
class VeltraVectorizeWizard : public KvRoundedComponent,
                              public juce::FileDragAndDropTarget,
                              public KvControlChangedCallback,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public juce::ComboBox::Listener,
                              public juce::Timer
{
public:
    using BuildCallback = std::function<void (const VeltraTraceResult&, const juce::Image&,
                                              const VeltraTraceSettings&, const juce::String&)>;

    class Preview;
    class Worker;

    VeltraVectorizeWizard (BuildCallback onBuild, std::function<void()> onClose);
    ~VeltraVectorizeWizard() override;

    //==============================================================================
    void setupForGroup (const juce::Image& image, const VeltraTraceSettings& settings, const juce::String& name, bool rebuild);
    void setupForSheetTrace (int operation, int room);
    void setupForUserShape (const juce::File& file, std::function<void()> onFirstResult);

    /** Whether the file is named as a picture the wizard reads (PNG, JPEG or GIF); its bytes
        are judged when it loads. */
    static bool hasPictureExtension (const juce::File& file);

    /** Has the worker load the file; onFirstResult runs once with the first result for it. */
    void loadImageFile (const juce::File& file, std::function<void()> onFirstResult);

    /** Forgets the picture, its trace, the selection and every waiting job. */
    void resetPreview();

    /** Sends a preview job 120 ms from now unless another change comes first. */
    void requestPreview();

    /** Shows the settings' choices and enables the controls for the mode and Smart Select. */
    void updateTraceControls();

    bool isSheetTraceMode() const noexcept          { return sheetTraceMode; }
    bool isUserShapeMode() const noexcept           { return userShapeMode; }
    int getOperationId() const                      { return operationBox.getSelectedId(); }
    bool isAddToUserShapesChecked() const           { return addToUserShapesBox.isChecked(); }

    /** Where the opener keeps the last folder a picture was opened from. */
    std::function<juce::File()> lastOpenDirectory;
    std::function<void (const juce::File&)> rememberOpenDirectory;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;
    void controlChanged (juce::Component* widget) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;

    /** One step of the 40 ms timer (tests drive it directly too). */
    void tick()                                     { timerCallback(); }

    //==============================================================================
    // What tests and the opener read.
    const VeltraTraceSettings& getSettings() const noexcept             { return settings; }
    const juce::Image& getSourceImage() const noexcept                  { return sourceImage; }
    const juce::String& getSourceName() const noexcept                  { return sourceName; }
    const juce::String& getPendingImageFile() const noexcept            { return pendingImageFile; }
    std::shared_ptr<VeltraTraceResult> getCurrentResult() const         { return currentResult; }
    juce::int32 getGeneration() const noexcept                          { return generation; }
    bool isPreviewPending() const noexcept                              { return previewPending; }
    bool hasSourceTransparency() const noexcept                         { return sourceHasTransparency; }
    juce::String getStatusText() const                                  { return statusLabel.getText(); }
    const SelectionState& getSelection() const noexcept                 { return selection; }
    const juce::Image& getSelectionOverlay() const noexcept             { return selectionOverlay; }
    Preview& getPreview() noexcept                                      { return *preview; }
    Worker& getWorker() noexcept                                        { return *worker; }
    juce::Component& getControlColumn() noexcept                        { return controlColumn; }
    KvScroller& getControlScroller() noexcept                           { return controlScroller; }
    KvThreeImageButton& getBuildButton() noexcept                       { return buildButton; }
    KvThreeImageButton& getCancelButton() noexcept                      { return cancelButton; }

    /** A control by its component ID, anywhere inside the wizard; null when there is none. */
    juce::Component* findControl (const juce::String& componentId);

    /** The selection with a new mask; the overlay follows (used by the selection tools). */
    void setSelectionMask (const juce::Image& mask);

    //==============================================================================
    // The selection tools: a Smart Select box, hint strokes and the cleanup brushes.
    enum Tool
    {
        removeBrushTool = 6,
        restoreBrushTool = 7,
        smartSelectTool = 8,
        smartKeepTool = 9,
        smartRemoveTool = 10
    };

    /** The tools in the order of the tool bar. */
    static constexpr int toolOrder[] { smartSelectTool, smartKeepTool, smartRemoveTool, removeBrushTool, restoreBrushTool };

    int getCurrentTool() const noexcept                                 { return currentTool; }
    juce::Button* getToolButton (int tool) const;
    bool isSmartBusy() const noexcept                                   { return smartBusy; }
    const std::vector<SelectionState>& getSelectionHistory() const      { return history; }
    int getSelectionHistoryIndex() const noexcept                       { return historyIndex; }
    juce::String getHelpText() const                                    { return helpLabel.getText(); }
    double getBrushSize() const                                         { return brushSizeSlider.slider->getValue(); }

    /** The 64 x 64 icon of a tool, white or, when active, teal on a tinted square. */
    static juce::Image createToolIcon (int tool, bool active);

    /** Hands the box and strokes to the worker's Smart Select; fresh starts a new selection. */
    void runSmartSelect (bool fresh);

    /** Makes a mask that keeps everything when there is none, so that brushes can paint it. */
    void ensureSelectionMask();

    /** Whether a trace may be built, and the status line that says so or says why not. */
    struct BuildJudgement
    {
        bool enabled = false;
        juce::String status;
    };

    /** The room test (sheet traces), the complexity test (traces kept as user shapes) and
        the status line of a trace. */
    static BuildJudgement judgeBuild (const VeltraTraceResult& trace, bool sheetTraceMode, bool userShapeMode,
                                      bool addToUserShapes, int sheetRoom, const juce::String& suggestionDescription);

    /** The trace pieces' colours become cut black and engraved grey, lighter ones go. */
    static void convertToCutAndEngrave (VeltraTraceResult& result, const VeltraTraceSettings& settings);

    /** The premultiplied overlay colour of each mask value: removed red, kept clear. */
    static const std::array<juce::PixelARGB, 256>& selectionOverlayColours();

    static constexpr int timerMs = 40;
    static constexpr double previewDelayMs = 120.0;
    static constexpr int maxOutlinePoints = 60000;
    static constexpr int maxOutlineContours = 4096;
    static constexpr int maxHistory = 12;

private:
    void takeResult();
    void startPreviewJob();
    void applyBuildGates (const PreviewResult& result);
    void build();
    void finish();
    void chooseImageFile();
    void setStatus (const juce::String& text);
    void clearSuggestion();
    void applyEngraveChoice();
    void setBuildText (const juce::String& text);
    void readSettingsFromSliders();
    void showSettingsInControls();
    void resetSelection();
    void appendSelectionHistory();
    void pushSelectionHistory();
    void stepSelectionHistory (int delta);
    void revertToHistoryEntry();
    void updateSelectionControls();
    void updateToolControls();
    void rebuildSelectionOverlay (juce::Rectangle<int> area);
    void createToolButtons();
    void chooseTool (int tool);
    void selectSubject();
    void resetSelectionByUser();
    void layoutToolBar();
    void layoutControlColumn();
    void addToColumn (juce::Component& component);
    void setupSlider (KvLabelSlider& slider, double minimum, double maximum, double value,
                      const juce::String& suffix, double skewFactor = 1.0);

    BuildCallback onBuild;
    std::function<void()> onClose;
    std::function<void()> onFirstResult;

    std::unique_ptr<Preview> preview;
    std::unique_ptr<Worker> worker;

    juce::Image sourceImage;
    juce::String pendingImageFile, sourceName, suggestionDescription;
    VeltraTraceSettings settings;
    std::shared_ptr<VeltraTraceResult> currentResult;
    juce::int32 generation = 0;
    juce::int32 sheetRoom = 0;
    double previewDueTime = 0.0;
    bool previewPending = false;
    bool sheetTraceMode = false;
    bool userShapeMode = false;
    bool suggestPending = false;
    bool sourceHasTransparency = false;
    bool smartBusy = false;

    SelectionState selection;
    std::vector<SelectionState> history;
    int historyIndex = 0;
    juce::Image selectionOverlay;

    // Controls, in the order the column shows them.
    juce::Label titleLabel { "traceTitle", "Vectorize Image" };
    juce::Label helpLabel { "traceHelp", "Load an image and adjust the preview. Each color becomes one editable piece." };
    juce::Label statusLabel { "traceStatus", "Choose an image or drop it onto the preview." };
    juce::Label modeLabel { "traceModeLabel", "Separation" };
    juce::Label detailLabel { "traceDetailLabel", "Detail" };
    juce::Label backgroundLabel { "traceBackgroundLabel", "Background" };
    juce::Label operationLabel { "traceOperationLabel", "Operation" };

    KvThreeImageButton loadButton { "traceLoad", "Load Image", false };
    KvThreeImageButton fitButton { "traceFit", "Fit", false };
    KvThreeImageButton autoSelectButton { "traceAutoSelect", "Select Subject", false };
    KvThreeImageButton selectionUndoButton { "traceSelectionUndo", "Undo", false };
    KvThreeImageButton selectionRedoButton { "traceSelectionRedo", "Redo", false };
    KvThreeImageButton selectionResetButton { "traceSelectionReset", "Reset", false };
    KvThreeImageButton cancelButton { "traceCancel", "Cancel", false };
    KvThreeImageButton buildButton { "traceBuild", "Build", true };

    KvComboBox modeBox { "traceMode", 380, 0 };
    KvComboBox detailBox { "traceDetail", 380, 0 };
    KvComboBox backgroundBox { "traceBackground", 380, 0 };
    KvComboBox viewBox { "traceView", 380, 0 };
    KvComboBox operationBox { "traceOperation", 380, 0 };

    KvLabelSlider brushSizeSlider { "traceBrushSize", nullptr, "Brush size", KvLabelSlider::compactLayout };
    VeltraDimensionSlider colorsSlider { "traceColors", nullptr, "Colors / Tones" };
    KvLabelSlider thresholdSlider { "traceThreshold", nullptr, "Threshold", 0 };
    KvLabelSlider regionsSlider { "traceRegions", nullptr, "Simplify Regions", 0 };
    KvLabelSlider specklesSlider { "traceSpeckles", nullptr, "Remove Speckles", 0 };
    KvLabelSlider smoothingSlider { "traceSmoothing", nullptr, "Smooth Corners", 0 };
    KvLabelSlider simplifySlider { "traceSimplify", nullptr, "Simplify Curves", 0 };

    KvCheckbox addEngraveBox { "traceAddEngrave", "Add Engrave", this };
    KvCheckbox addToUserShapesBox { "traceAddToUserShapes", "Add to User Shapes", this };

    juce::Component toolBar;
    juce::ImageComponent toolSeparator;
    juce::Component controlColumn;
    KvScroller controlScroller { "traceControlScroller" };

    /** The selection tools' buttons, left to right in the tool bar. */
    juce::OwnedArray<juce::Button> toolButtons;
    int currentTool = smartSelectTool;
    bool toolHelpShown = false;      // the set-up help line stays until a selection tool is used

    friend class Preview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraVectorizeWizard)
};

//==============================================================================
/**
    The picture, its trace and the red overlay of removed areas, zoomable from fit (1) to
    8 times and pannable with the middle button or Alt-drag. The picture and the overlay
    are drawn through caches of exactly the visible device pixels; the overlay cache is
    refreshed only where the selection changed.
*/
class VeltraVectorizeWizard::Preview : public juce::Component
{
public:
    explicit Preview (VeltraVectorizeWizard& owner);
    ~Preview() override;

    enum ViewMode { vectorPreview = 1, originalImage = 2, compare = 3 };

    void setImage (const juce::Image& newImage);
    const juce::Image& getImage() const noexcept                    { return image; }
    void setResult (std::shared_ptr<VeltraTraceResult> newResult, juce::Rectangle<float> area);
    std::shared_ptr<VeltraTraceResult> getResult() const            { return result; }
    void setViewMode (int mode);
    int getViewMode() const noexcept                                { return viewMode; }
    void resetView();
    double getZoom() const noexcept                                 { return zoom; }
    juce::Point<float> getPan() const noexcept                      { return pan; }
    void dropCaches();

    /** Where the picture shows: fitted into the area inside a 12-pixel margin, zoomed and panned. */
    juce::Rectangle<float> getDisplayRect() const;

    /** Normalized picture coordinates (0..1 across) of a point of this component. */
    juce::Point<float> screenToImage (juce::Point<float> point) const;

    /** The x of the Compare divider. */
    float getCompareDividerX() const                                { return getDisplayRect().getCentreX(); }

    /** Marks mask pixels as changed and repaints where they show. */
    void repaintImageArea (juce::Rectangle<int> maskArea);

    /** Whether a brush or box stroke is being drawn (the selection tools). */
    bool isStrokeActive() const noexcept                            { return strokeActive; }

    /** Abandons the stroke being drawn and shows the selection of the history again. */
    void cancelStroke();

    /** Ends the stroke being drawn without touching the selection. */
    void forgetStroke() noexcept;

    /** Paints the brush from the last point to this one (normalized) into the mask. */
    void paintBrushSegment (juce::Point<float> to);

    const VeltraVectorizer::SmartStroke& getStroke() const noexcept  { return stroke; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    static constexpr double maxZoom = 8.0;
    static constexpr int margin = 12;

private:
    void drawImageCached (juce::Graphics& g, juce::Rectangle<float> display);
    void drawVectorPieces (juce::Graphics& g, juce::Rectangle<float> display);
    void drawCheckerboard (juce::Graphics& g, juce::Rectangle<float> display);
    void drawCropMask (juce::Graphics& g, juce::Rectangle<float> display);
    void drawSelectionGuides (juce::Graphics& g, juce::Rectangle<float> display);
    void drawHintStroke (juce::Graphics& g, juce::Rectangle<float> display, const VeltraVectorizer::SmartStroke& hint);
    void beginStroke (const juce::MouseEvent& e);
    void continueStroke (juce::Point<float> position);
    void endStroke (juce::Point<float> position);

    VeltraVectorizeWizard& owner;
    juce::Image image;
    std::shared_ptr<VeltraTraceResult> result;
    juce::Rectangle<float> resultArea { 0.0f, 0.0f, 1.0f, 1.0f };
    int viewMode = originalImage;
    double zoom = 1.0;
    juce::Point<float> pan, panAtMouseDown;
    juce::Point<float> mousePosition;
    bool mouseInside = false;
    bool panning = false;
    bool strokeActive = false;
    juce::Point<float> strokeStart, lastPoint;
    VeltraVectorizer::SmartStroke stroke;
    int toolAtMouseDown = 0;

    juce::Image sourceCache, sourceCacheKey, overlayCache, overlayCacheKey;
    juce::Rectangle<float> cacheDisplayRect;
    juce::Rectangle<int> cachePixelRect;
    float cacheScale = 0.0f;
    juce::Rectangle<int> overlayDirty;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preview)
};
