#pragma once

#include "layers/LayerControllerDelegate.h"
#include "app/GenericAppComponentLayers.h"
#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "foundation/KvSerialWorker.h"
#include "foundation/KvUtilities.h"
#include "layers/VeltraDocument.h"
#include "platform/KvTemporaryFolder.h"
#include "presets/PresetInstaller.h"
#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"
#include "widgets/wizard/NewProjectRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FullResolutionRenderState;
class KvMainTabController;
class KvPopoverComboBox;
class KvTabSegmentController;
class KvThreeImageButton;
class PresetManager;
class VeltraEmptyWindowNote;
class KvTool;
class KvToolTabController;
class VeltraEffect;
namespace VeltraSheetGeometry { struct MergeJob; }
namespace VeltraSceneSimplify { struct SimplifyJob; }
class VeltraCanvasDialog;
class VeltraLaserDialog;
class VeltraProjectWizard;
class VeltraSvgExportDialog;
class VeltraVectorizeWizard;
class VeltraDesignEditor;
class VeltraBoxPictureDialog;
struct VeltraBoxPictureOptions;
namespace VeltraAssemblyRender { struct Prepared; }
struct VeltraSvgExportOptions;
class VeltraExportView;
struct VeltraExportResult;
struct VeltraExportRun;

/**
    The product's main component. This half holds the project: its settings record, the
    ".vxp" file with its checks, the rebuild around a new canvas, the card fit of loaded
    designs, whole-project undo snapshots, and the new / open / save / close operations
    with the prompt that protects unsaved work.
*/
class VeltraStudioAppComponent : public GenericAppComponentLayers,
                                 public LayerControllerDelegate
{
public:
    static constexpr const char* projectExtension = "vxp";
    static constexpr int projectVersion = 5;

    explicit VeltraStudioAppComponent (std::unique_ptr<ProjectDialogs> dialogs = nullptr,
                                       const juce::File& settingsFile = {});
    ~VeltraStudioAppComponent() override;

    //==============================================================================
    // Project file

    /** The project settings stored in a set, by the version rules of the file. */
    static VeltraDocument readProjectSettings (const KvPropertySet& set, int canvasWidth, int canvasHeight);
    static void writeProjectSettings (const VeltraDocument& document, KvPropertySet& set);

    void writeSelectedLayers (KvPropertySet& set) const;
    void restoreSelectedLayers (const KvPropertySet& set);

    void saveDocumentSettings (KvPropertySet& set) override;

    /** Saves through a temporary file that is read back before it replaces the target. */
    bool writeProjectFile (const juce::File& file) override;
    bool prepareProjectFile (ProjectFileContents& contents) override;

    /** The prepared contents to the target, as writeProjectFile writes them. */
    static bool writePreparedProjectFile (const juce::File& target, const ProjectFileContents& contents);

    /** Checks a project (container, version, canvas) and loads it; false leaves the open
        document as it was, unless the load failed after releasing it. */
    bool readProject (const juce::File& file) override;

    //==============================================================================
    // Document images and rebuild

    void setUpDocument (bool resetLayers) override;
    void addDefaultLayer() override;

    /** Resamples the canvas image to a new pixel size and rebuilds around it, keeping the layers. */
    void applyCanvasSize (float width, float height);

    /** "Canvas: " and the size, or "Canvas Size" without a canvas; refreshes the pixels per inch. */
    void updateCanvasLabel();
    const juce::String& getCanvasLabel() const noexcept        { return canvasLabel; }

    /** Fits design layers loaded for another card shape to the project's card, once. */
    void fitLoadedDesignsToCard();

    /** The groups the card fit makes of pending aspects: indices into the list, in order,
        each group holding the aspects within a relative 0.0001 of its first one. */
    static std::vector<std::vector<int>> groupByAspect (const std::vector<double>& aspects);

    juce::Point<double> canvasSizeMM() override;

    //==============================================================================
    // Undo

    void cacheUndo() override;
    void cacheUndoAfterPicture() override;
    void pictureChangeComing() override;
    void undo();
    void redo();
    /** Replaces the project by a snapshot. shown, when given, is the snapshot of the project
        as it stands: layers it stores alike keep what they have drawn. */
    void restoreSnapshot (const KvPropertySet& snapshot, const KvPropertySet* shown = nullptr);

    /** Selects the layers a step between two snapshots changed or added. */
    void selectChangedLayers (const KvPropertySet& shown, const KvPropertySet& restored);

    /** How many layers undo and redo have let keep their drawing so far. */
    int getKeptDrawingCount() const noexcept                    { return keptDrawings; }
    void flushPendingEditsToUndo();

    //==============================================================================
    // Project lifecycle

    virtual void requestNewProject();
    virtual void createBlankProject (const NewProjectRequest& request, const VeltraDocument& settings);

    /** Makes the photo a host session handed over the project's canvas, at the photo's own
        resolution, and keeps its EXIF for the write-back; false (and said) when it cannot. */
    bool openSessionPhoto (const juce::File& file);

    /** A new document on a canvas picture; prepareLayers runs on the new stack before its
        first undo snapshot. */
    void startDocumentFromCanvas (KvRetained<KvImageRgbaBytes> newCanvas, const VeltraDocument& settings,
                                  const juce::String& title, const std::function<void()>& prepareLayers);
    virtual void openProject (const juce::File& file);
    virtual void chooseProjectToOpen();
    virtual void saveProject (bool resume);
    virtual void resumeAfterSave (bool resume);
    void closeProject() override;

    juce::File defaultSaveFile (const juce::String& fileName) const;
    juce::File lastOpenDirectory (juce::File::SpecialLocationType location) const;
    void rememberOpenDirectory (const juce::File& file);

    //==============================================================================
    // New-project wizard

    /** Shows the wizard over the component, creating it on first use; it is kept afterwards. */
    void showProjectWizard() override;
    virtual void showNewProjectWizard()                         { showProjectWizard(); }
    /** Closes the wizard when it is open (a project has been opened or started). */
    virtual void hideNewProjectWizard();
    virtual bool isNewProjectWizardShowing() const;
    VeltraProjectWizard* getProjectWizard() const noexcept;

    /** True for every command but "Open Project", "New Project" and Quit while the wizard is open. */
    bool refusesCommandWhileWizardOpen (int commandId) const;

    /** The "Canvas Size" dialog over the open project; nothing without one or while the
        wizard is open. The dialog stays allocated, hidden, until the next opening. */
    void showCanvasDialog();
    VeltraCanvasDialog* getCanvasDialog() const noexcept;


private:
    // Holds the wizard, a child of this component, and answers it.
    class WizardLink;
    std::shared_ptr<WizardLink> wizardLink;
    // A child as well; deleted here only while no one else has deleted it.
    std::shared_ptr<juce::Component::SafePointer<VeltraCanvasDialog>> canvasDialog;

public:

    const VeltraDocument& getDocument() const noexcept          { return document; }
    void setDocument (const VeltraDocument& newDocument)        { document = newDocument; }

    /** A document's size as the canvas label shows it: "297.00 x 210.00 mm", or inches. */
    static juce::String describeDocumentSize (const VeltraDocument& document);

protected:
    void takeDocumentSettings (const KvPropertySet& set, KvRetained<KvImageRgbaBytes> newCanvas) override;

private:
    VeltraDocument document;
    juce::String canvasLabel { "Canvas Size" };

    // The selection stored in the project last read, restored once the open has finished.
    KvPropertySet loadedSelection;

    std::vector<VeltraEffect*> designLayers (bool withSubLayers) const;
    bool consumePendingChanges();
    void saveToFile (const juce::File& target, bool resume);
    void openCheckedProject (const juce::File& file);
    void rebuildAroundCanvas (const KvPropertySet* layers);
    bool restoreKeptCanvas (const juce::String& key);

public:
    //==============================================================================
    // Scene commands: merging a design layer into the one below, and simplifying the
    // stack of sheets where the sheets in front hide them

    juce::StringArray layerActionNames() override;
    bool canPerformLayerAction (int index) override;
    void performLayerAction (int index) override;

    //==============================================================================
    // The layers panel's requests: the current layer's pages, the layer styles to add
    // and resetting the stack

    void layerSelected (Layer* layer) override;
    void fillAddLayerPopover (KvPopoverComboBox* popover) override;
    void addLayerChosen (KvPopoverComboBox* popover, int index) override;
    void resetLayersToDefaults() override;
    void saveLayerPreset() override     { showSaveLayersPresetDialog(); }

    /** The selected Design layer and the visible Design layer directly below it. */
    bool findMergePair (VeltraEffect** upper = nullptr, VeltraEffect** lower = nullptr) const;

    /** Merges the pair as material or as engraving; true when the stack changed. */
    bool mergeLayerDown (bool engrave);

    /** Runs a simplify action (1 remove hidden material, 2 close hidden cuts, 3 restore,
        4 subtract the layer in front); true when a sheet was changed. */
    bool simplifyScene (int action);

    /** The simplify menu's answer; nothing when the component is gone or the menu was dismissed. */
    static void simplifyMenuChosen (int result, VeltraStudioAppComponent* component);

    bool canRestoreSheets() const;

    /** The simplify menu, its items enabled by the visible sheets. */
    juce::PopupMenu makeSimplifySceneMenu() const;
    void showSimplifySceneMenu();

    /** The "Simplify Scene" button (not owned): it opens the menu and is enabled with a
        document open and the new-project wizard closed. */
    void setSimplifySceneButton (juce::Button* button);
    void updateSimplifySceneButton();

    /** Told the finished merge or simplify job, before anything is applied (checks). */
    std::function<void (const VeltraSheetGeometry::MergeJob&)> mergeJobFinished;
    std::function<void (const VeltraSceneSimplify::SimplifyJob&)> simplifyJobFinished;

private:
    juce::Component::SafePointer<juce::Button> simplifySceneButton;
    bool simplifyWarned = false;    // the last simplify run already told the user why nothing changed

    /** Tells the user; info for a note that nothing changed, else a warning. */
    void tellSceneResult (const juce::String& title, const juce::String& message, bool info);

    /** The layers panel and the preview follow a changed stack, and one undo step is taken. */
    void sceneChanged();


public:
    //==============================================================================
    // Scene sheets: every design sheet rebuilt at once, the scene's bridge commands, and
    // designs handed back to layers by the editors and presets

    /** One sheet of a scene rebuild: the layer that takes the result, its changed design,
        and the result the rebuild fills. */
    struct SheetRebuild
    {
        VeltraEffect* layer = nullptr;
        VeltraDesign design;
        VeltraSheetResult result;
    };

    /** Builds the sheets on a background job, top of the stack first, each knowing the
        bridges of the sheets above it. A build that throws comes back as its error text. */
    void rebuildSheets (std::vector<SheetRebuild>& list, const juce::String& title);

    /** Builds the sheets of the open project's design layers once in the background, only
        for what the builds keep, so the first edit after opening takes no longer than the
        ones after it. The window is never held up; an earlier warm-up is stopped first. */
    void warmSheetCaches();

    /** Stops the background warm-up, as an edit's own build does before it starts. */
    void stopWarmingSheets();

    /** True while the warm-up is queued or running. */
    bool isWarmingSheets() const;

    /** 0 no design layer, 1 all automatic with one pattern, 2 all hand-drawn bridges,
        3 no supports anywhere, 4 the sheets differ. */
    int sceneBridgeMode (const VeltraTextSheet** firstSettings = nullptr) const;

    /** The bridge width all sheets share on the canvas in millimetres, or 0. */
    double sceneBridgeWidth() const;

    /** Gives every sheet the support mode; true when a sheet changed. */
    bool generateBridges (int mode);

    /** Gives every sheet the bridge width on the canvas; true when a sheet changed. */
    bool resizeBridges (double canvasWidthMM);

    /** Stores an edited design into the layer with the artwork id, or a new layer for none. */
    void applyDesignEdit (const VeltraDesign& design, const VeltraSheetResult& result, const juce::String& artworkId);

    /** After a preset was loaded: pending card fits and rebuilds, then the sheets of a
        layer preset are framed by the background again. */
    void presetApplied();
    void setChosenPresetFile (const juce::File& file)      { chosenPresetFile = file; }
    static bool isLayerPresetFile (const juce::File& file);

    /** A loaded preset's designs are fitted to the card and their sheets rebuilt. */
    void presetDocumentLoaded (const juce::File& file) override;

    /** The stack as the preview shows it, pending fits and sheets settled first. */
    KvRetained<KvImageRgbaBytes> renderForPresetPicture() override;

    /** Moves loose presets into "User Presets" and installs the missing factory
        categories from the pack, logging what failed; the preset bar follows when a
        category was installed. */
    void installPresets() override;

    /** Where the factory presets come from: the application's pack unless replaced. */
    PresetInstaller::Pack factoryPresetPack = PresetInstaller::Pack::resourcePack();

    /** What the cutout editor opens on: the background's design and the other layers. */
    struct CutoutEditorRequest
    {
        VeltraDesign design;
        juce::Image preview;
        bool inches = false;
    };

    /** Prepares the cutout editor's design and backdrop and hands them to openCutoutEditor. */
    void showCutoutEditor();
    virtual void openCutoutEditor (const CutoutEditorRequest& request);

    /** The cutout editor's Apply: new cut-outs, and every sheet framed by the new outline. */
    void applyCutoutEdit (const VeltraDesign& design);

    static const juce::StringArray& builtInShapeNames();

    /** The name a design gives its new layer before it is made unique. */
    static juce::String designLayerName (const VeltraDesign& design);

    /** Called on the rebuild job before each sheet is built, with the guide bridges. */
    std::function<void (const SheetRebuild&, const std::vector<VeltraSheetBridge>&)> beforeSheetBuild;

private:
    juce::File chosenPresetFile;

    void finishSheetChanges();
    void warnUnrebuiltSheets (const char* title, const char* intro, const juce::StringArray& lines);
    juce::String uniqueLayerName (const juce::String& name) const;
    VeltraEffect* firstBackgroundEffect() const;
    std::vector<VeltraEffect*> sceneDesignLayers() const;
    juce::StringArray applyRebuiltSheets (std::vector<SheetRebuild>& list, bool& changed);

    std::unique_ptr<KvSerialWorker> sheetWarmer;
    std::shared_ptr<std::atomic<bool>> warmingStopped;

public:
    //==============================================================================
    // Frame answers of the product

    juce::String getApplicationTitle() const override   { return applicationName; }
    juce::String getBundleIdentifier() const override   { return KvTemporaryFolder::bundleIdentifier; }
    juce::String getProjectExtension() const override   { return projectExtension; }
    juce::String getResourcePackName() const override   { return "Veltra"; }
    int getMaximumLayerCount() const override           { return -1; }
    bool usesLayersPanel() const override               { return true; }
    bool usesToolStrip() const override                 { return true; }
    bool hasProjectFiles() const override               { return true; }
    bool hasNewProjectCommand() const override          { return true; }
    bool showsCropButton() const override               { return false; }
    bool showsOriginalButton() const override           { return false; }
    bool hasDefaultSettingsCommands() const override    { return true; }

    void registerLayerPrototypes() override;
    void buildMainLayout() override;
    void openProjectFile (const juce::File& file) override;
    void openImageFile (const juce::File& file, bool openedBySystem) override;
    void saveProjectForQuit() override;

    /** What a save on the way out asks to happen after it has written. */
    static constexpr const char* quitAfterSaveRequest = "quitApplication";

public:
    //==============================================================================
    // The product's panels: what each is opened with, and what comes back from them

    /** The first Background layer above the source picture, or null. */
    VeltraEffect* backgroundLayer() const;

    /**
        Takes the canvas dialog's settings. A new size resamples the canvas; a new unit
        alone keeps the picture. Either marks the Background sheet for a rebuild and takes
        one undo snapshot; the same size and unit, or a size the canvas rule refuses,
        change nothing.
    */
    void applyCanvasDialogResult (const VeltraDocument& newSettings);

    /** One support of a sheet in front of the edited one, in the edited sheet's millimetres. */
    struct FrontSupportSegment
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        juce::int32 kind = 0;
        float strength = 1.0f;
    };

    /** Everything a design editing run starts from. */
    struct DesignEditorOpening
    {
        VeltraDesign design;
        bool displayUnitIsInches = false;
        juce::Image behindImage;
        juce::Point<double> placedSize;
        std::optional<VeltraSheetResult> sheetResult;
        juce::Image frontImage;
        bool cutoutMode = false;
        std::vector<FrontSupportSegment> frontSegments;
        bool sheetResultCurrent = false;
    };

    /** A new sheet of the document's size inside the boundary, its grain, seed and tint
        (0.35 to 0.70 in hundredths) drawn from the generator. */
    static VeltraDesign newSheetDesign (const VeltraDocument& document, const juce::Path& boundary, juce::Random& random);

    /** What the design editor opens with for a layer, or for a new sheet when there is
        none (its grain, seed and tint drawn from the generator). Renders the stack. */
    DesignEditorOpening gatherDesignEditorOpening (VeltraEffect* layer, juce::Random& random);

    /** Opens the design editor on a layer, or on a new sheet; nothing without a document. */
    void showDesignEditor (VeltraEffect* layer);

    /** Where the design editor plugs in; called with what it opens with. */
    std::function<void (const DesignEditorOpening&)> openDesignEditor;

    /** The artwork id of the layer being edited; empty for a new sheet. */
    const juce::String& getDesignEditorTarget() const noexcept     { return designEditorTarget; }

    /** Everything the vectorize wizard is set up with. */
    struct VectorizeWizardOpening
    {
        juce::Image sourceImage;
        VeltraTraceSettings settings;
        juce::String sourceName;
        bool rebuild = true;
    };

    static VectorizeWizardOpening gatherVectorizeWizardOpening (const VeltraEffect& layer);

    /** Opens the vectorize wizard to rebuild a layer from its picture, or empty for a new layer
        when there is none; nothing without a document. */
    void showVectorizeWizard (VeltraEffect* layer);

    /** Where the vectorize wizard plugs in. */
    std::function<void (const VectorizeWizardOpening&)> openVectorizeWizard;

    const juce::String& getVectorizeTarget() const noexcept        { return vectorizeTarget; }

    /**
        The wizard's result: the layer it was opened for becomes an Image group of the
        traced pieces, or, when that layer is gone, a new Image layer on top of the stack
        does. A failed, cancelled or empty trace changes nothing.
    */
    void applyVectorizeResult (const VeltraTraceResult& result, const juce::Image& image,
                               const VeltraTraceSettings& settings, const juce::String& sourceName);

    /** Whether the application opens the file: a project, or a picture the trace window reads. */
    static bool opensFile (const juce::File& file);

    /** Which of the dropped files opens: the first real project or picture the application
        opens; empty when none does. */
    static juce::String droppedFileToOpen (const juce::StringArray& files);

    /** Files dropped on the window or on the new-project wizard: the one that opens does as a
        handed-over file; with none, the first is named in a message that says what opens. */
    void openDroppedFiles (const juce::StringArray& files);

    /** Opens the trace window on a picture, whose trace becomes a new layer; nothing without
        a document. */
    void tracePicture (const juce::File& file);

    /** "Get Photo...": asks for a picture or a project, then opens it as a handed-over file. */
    void choosePhotoOrProject();

    /** The picture that waits for the new-project wizard to make a project; none when none waits. */
    const juce::File& getPictureAwaitingProject() const noexcept   { return pictureAwaitingProject; }

    /** Files handed over by a host session arrive here as well. */
    void openImageFile (const juce::File& file, int flag) override  { openImageFile (file, flag != 0); }

    /** The vectorize wizard once it has been opened; it stays for the next use. */
    VeltraVectorizeWizard* getVectorizeWizard() const noexcept      { return vectorizeWizard.get(); }

private:
    juce::String designEditorTarget, vectorizeTarget;
    std::unique_ptr<VeltraVectorizeWizard> vectorizeWizard;

    juce::File pictureAwaitingProject;

    /** The canvas of the project the wizard was shown over while the picture waits: that
        project never takes the picture. Empty when none was open. */
    juce::String canvasUnderWaitingPicture;

    void installVectorizeWizard();
    void openVectorizeWizardPanel (const VectorizeWizardOpening& opening);
    void tracePictureOnceProjectIsOpen();
    void closeVectorizeWizard();

public:
    /** The Sheet Editor (false) or the Cutout editor (true) once it has been opened. */
    VeltraDesignEditor* getDesignEditor (bool cutout) const noexcept;

    /** Undo (-1) or redo (+1) in the editor that is open; false when none is. */
    bool stepDesignEditorHistory (int delta);

private:
    std::unique_ptr<VeltraDesignEditor> sheetEditor, cutoutEditor;

    void installDesignEditors();
    VeltraDesignEditor& designEditor (bool cutout);
    void showDesignEditorPanel (VeltraDesignEditor& editor, bool cutout);
    void closeDesignEditorPanel (bool cutout);

public:
    //==============================================================================
    // Commands and buttons of the product

    /** Get Photo asks for a picture to trace or a project to open. */
    void getPhoto() override                                    { choosePhotoOrProject(); }
    void showOpenProjectDialog() override                       { chooseProjectToOpen(); }

    /** Asks about unsaved work, then shows the new-project wizard. */
    void newProject (bool ask) override;

public:
    //==============================================================================
    // Preview refresh, full-resolution render, effect panel and save call-out

    /** Runs the preview refresh on the message thread, once for any number of requests. */
    class PreviewUpdater final : public juce::AsyncUpdater
    {
    public:
        explicit PreviewUpdater (VeltraStudioAppComponent& ownerToUse) : owner (ownerToUse) {}
        void handleAsyncUpdate() override;

    private:
        VeltraStudioAppComponent& owner;
    };

    /** A new selection is worked on with the product's default tool. */
    void selectionChanged() override
    {
        setCurrentTool (getDefaultTool());
        showSelectedLayerControlsSoon();
    }

    /** Every preview request of the layers lands here: merged, then refreshed later. */
    void renderRequested (bool flag, const KvPixelRect* dirtyRect) override;
    void requestPreviewRefresh (bool flag, const KvPixelRect* rect);
    void refreshWholePreview()                                  { requestPreviewRefresh (false, nullptr); }
    void refreshPreviewRect (const KvPixelRect& rect)           { requestPreviewRefresh (false, &rect); }

    /** Fits pending designs, rebuilds marked sheets and composites the dirty rectangle. */
    void refreshPreviewNow();

    bool isPreviewUpdatePending() const                         { return previewUpdater.isUpdatePending(); }
    bool isRenderPending() const override                       { return renderPending; }
    KvPixelRect getDirtyRect() const;

    /** The rectangle the last refresh composited, and how many refreshes composited. */
    KvPixelRect getLastCompositedRect() const noexcept          { return lastCompositedRect; }
    int getRefreshCount() const noexcept                        { return refreshCount; }

    /** How many pictures the preview has put in the document view so far. */
    int getShownPictureCount() const noexcept                   { return refreshCount; }

    /** Settles pending designs, then renders the whole stack at the canvas picture's size:
        behind an activity window while on screen, directly otherwise. */
    KvRetained<KvImageRgbaBytes> renderFullSize() override;

    /** renderFullSize from a worker whose own window already shows (the export's): the
        work runs on the calling thread, and only the steps that touch the view and the
        layers' settings on the message thread, so no second activity window appears. */
    KvRetained<KvImageRgbaBytes> renderFullSizeOnWorker();

    /** Rebuilds the sheets of design layers marked for it; a failing one keeps its old sheet. */
    void rebuildMarkedSheets();

    /** Starts the document with a Background layer applied as the current layer. */
    void applyDefaultLayer();

    void completeMainLayout() override;
    void setTopBarTooltips() override;
    void resized() override;

    /** A blank project of the wizard's pixel size. */
    void newProjectWithSize (const NewProjectRequest& request);

    void addSaveMenuItems() override;
    void menuItemChosen (int itemId) override;
    void saveProjectAs (bool resume) override;
    bool saveProjectToPath (const juce::String& path) override;

    /** Items the product adds to the save call-out. */
    enum ProductSaveItem
    {
        exportProjectItem = 210,
        saveDigitalBoxItem = 211,
        savePapercutLightboxItem = 212
    };

    KvThreeImageButton* getLaserButton() const noexcept        { return laserButton.get(); }

    /** The render that saves, prints and returns pictures; kept between renders. */
    FullResolutionRenderState& getFullResolutionState() noexcept { return *fullResolutionState; }

    //==============================================================================
    // The preset bar under the document (VeltraStudioAppComponent_PresetBar.cpp)

    bool usesCategoryPresetBar() const override                 { return true; }
    bool usesPresetBarDock() const override                     { return true; }
    juce::Component* createPresetBar() override;
    void setPresetBarEnabled (bool enabled) override;
    void collapsePresetBarFor (juce::Component* component) override;
    void slidePresetBarIn() override;
    void refreshPresetBar() override;
    juce::File presetSaveFolder() const override;
    PresetImageList* presetPreviewList() const override;
    void presetPreviewRendered (const juce::String& presetPath, KvImageRgbaBytes* picture) override;
    PresetManager* getPresetManager() const;

    /** The bar shows each preset's own saved picture; a picture rendered from the document's
        first layer alone would misrepresent a whole stack. */
    bool rendersPresetPreviews() const override                 { return false; }

protected:
    void setDocumentImage (KvImageRgbaBytes* image) override;

    /** One design layer's sheet rebuild; throws what the build throws. */
    virtual void rebuildSheetOf (VeltraEffect& layer);

private:
    PreviewUpdater previewUpdater { *this };
    bool fullRefreshPending = false;
    KvPixelRect dirtyRect = unsetPixelRect;
    bool renderPending = false;
    bool refreshQueuedAhead = false;
    bool undoAfterPicture = false;
    juce::CriticalSection requestLock;
    KvPixelRect lastCompositedRect = unsetPixelRect;
    int refreshCount = 0;
    int keptDrawings = 0;
    KvRetained<KvImageRgbaBytes> shownImage;
    std::unique_ptr<FullResolutionRenderState> fullResolutionState;

    /** The steps of renderFullSize before and after the render itself (message thread). */
    bool prepareFullSizeRender();
    KvRetained<KvImageRgbaBytes> finishFullSizeRender (const std::function<KvImageRgbaBytes*()>& render);

    std::unique_ptr<KvThreeImageButton> laserButton;
    juce::StringArray reportedSheetFailures;

    class PresetBarLink;
    std::shared_ptr<PresetBarLink> presetBarLink;
    juce::WeakReference<juce::Component> presetManager;        // the bar; deleted with the layout

    // The effect panel made here while the layout has none of its own.
    std::unique_ptr<KvMainTabController> ownTabs;
    std::unique_ptr<KvTabSegmentController> ownTabRow;
    std::unique_ptr<juce::Label> ownAdjustLabel;
    std::unique_ptr<KvToolTabController> ownStrip;

    void makeOwnEffectPanel();
    void layoutOwnEffectPanel();

private:
    class RulerOverlay;
    std::shared_ptr<RulerOverlay> rulerOverlay;

public:
    //==============================================================================
    // The product's bars and keys: the placement tool, the Canvas Size and Simplify Scene
    // buttons, the project menu behind Get Photo, the output commands, and the keys and
    // zoom of the large panels

    enum ProductCommandIDs
    {
        saveDigitalBoxCommand = 24577,
        exportProjectCommand = 24578,
        savePapercutLightboxCommand = 24579
    };

    /** The two box pictures the project can be saved as. */
    enum BoxPictureKind
    {
        digitalBoxPicture = 0,
        papercutLightboxPicture = 1
    };

    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The placement tool once it exists, else the pan tool; a new selection is worked on with it. */
    KvTool* getDefaultTool() const override;
    std::vector<KvTool*> applicationTools() override;

    bool isCommandAvailable (juce::CommandID commandID) const override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** The placement tool of the tools area; none until it exists there. */
    virtual std::unique_ptr<KvTool> createPlacementTool();

    /** Takes the placement tool: its tooltip and reset button, and its place in the tool list. */
    void setPlacementTool (std::unique_ptr<KvTool> tool);
    KvTool* getPlacementTool() const noexcept;

    KvThreeImageButton* getCanvasSizeButton() const noexcept;
    KvThreeImageButton* getSimplifySceneButton() const noexcept;

    /** "New Project", "Open Project" and the grid switch, at the get-photo button. */
    void showProjectMenu();
    KvPopoverComboBox* getProjectMenu() const noexcept;
    void projectMenuChosen (int index);

    /** Shows or hides the grid and rulers as one undo step; nothing without a document. */
    void toggleGridAndRulers();

    /** The large panels, in the order keys reach them. */
    enum class ProductPanel
    {
        exportDialog,
        boxPictureDialog,
        laserDialog,
        designEditor,
        cutoutEditor
    };

    /** Where a panel plugs in; the editors bring their zoom (+1 in, -1 out, 0 fit). */
    void setProductPanel (ProductPanel which, juce::Component* panel, std::function<void (int)> zoomBy = {});

    /** The first panel that is visible with an alpha above 0, in key order; or null. */
    juce::Component* visibleProductPanel() const;

    /** Where export and the box pictures plug in; their commands stay greyed without them. */
    std::function<void()> exportProject;
    std::function<void (int kind)> saveAsBoxInteractive;

    static constexpr const char* canvasSizeTooltip = "Set the physical canvas size in millimeters or inches";
    static constexpr const char* simplifySceneTooltip =
        "Simplify the sheets where the sheets in front hide them: take the hidden material out, or close up the "
        "cuts nobody can see. The view from the front stays the same, and the changed sheets get new bridges.";
    static constexpr const char* placementToolTooltip = "Moves and transforms the selected object : keyboard ( T )";
    static constexpr const char* resetToolTooltip = "Resets the selected object back to its original size and location";

public:
    //==============================================================================
    // Export Project: the command, its dialog and the folder it writes

    /** Commits pending edits, checks every sheet and opens the Export Project dialog; nothing
        while the dialog is up or without a document. */
    void startExportProject();

    /** The dialog over the component with the options, replacing the one before. */
    void showSvgExportDialog (const VeltraSvgExportOptions& options);

    /** Asks for the export folder, then writes it; the options were saved before. */
    void chooseExportFolder (const VeltraSvgExportOptions& options);

    /** Writes the export into the folder behind a window with its progress and "Cancel",
        then names the folder, or tells the user what went wrong; true when written. */
    bool writeExportFolder (const juce::File& folder, const VeltraSvgExportOptions& options);

    /** The export, with whatever it throws turned into its failure; a cancel is no failure. */
    static VeltraExportResult exportEndingHere (const VeltraExportView& view, const juce::File& folder,
                                                const VeltraSvgExportOptions& options, const VeltraExportRun& run);

    /** The note after an export: which folder it went to. */
    static juce::String exportedText (const juce::File& folder);

    /** Renders the document at full size (on the message thread) and hands the picture to
        the writer, on the export's thread when onExportThread. */
    bool withPreview (const std::function<bool (const juce::Image&)>& writer, bool onExportThread = false);


    VeltraSvgExportDialog* getExportDialog() const noexcept        { return exportDialog.get(); }

    /** Told how each export went (tests). */
    std::function<void (bool written)> exportFinished;

    /** The long side of the pictures the export traces, when not the export's own (tests). */
    int exportPictureSize = 0;

    /** Given each export's run before it starts, so tests can listen to it and stop it. */
    std::function<void (VeltraExportRun&)> prepareExportRun;

    //==============================================================================
    // Laser: the dialog behind the "veltraLaser" button

    /** Lets pending sheet edits finish, then opens the laser dialog over the component with
        one sheet per Design layer, replacing the one before. */
    void showLaserDialog();
    VeltraLaserDialog* getLaserDialog() const noexcept             { return laserDialog.get(); }
    /** Before quitting: a running laser action stops its device (waiting for it) and the
        computer may sleep again. Nothing to do without one. */
    void stopRunningLaserActionForQuit();
    void stopWorkBeforeQuit() override                              { stopRunningLaserActionForQuit(); }

private:
    std::unique_ptr<VeltraSvgExportDialog> exportDialog;
    std::unique_ptr<VeltraLaserDialog> laserDialog;
    void hideLaserDialog();

    void installExportProject();
    void hideExportDialog();

public:
    //==============================================================================
    // The box pictures: Save As Digital Box, Save As Papercut Lightbox, and the export
    // dialog's step into the picture dialog and back

    /** Opens the picture dialog for a box or papercut picture to save; nothing while it is up. */
    void saveAsBox (bool papercut);

    /** The export dialog's picture button: the picture dialog, then back to the export. */
    void adjustDigitalBox (const VeltraSvgExportOptions& exportOptions);

    /** Asks for the PNG file, then traces and writes the picture behind a busy window. */
    void chooseBoxPictureFile (const VeltraBoxPictureOptions& pictureOptions, bool papercut);

    /** The scene of the picture: 840 px and 4 samples for a preview, else 3600 px and 8; null when empty. */
    std::shared_ptr<VeltraAssemblyRender::Prepared> prepareBoxPicture (const VeltraSvgExportOptions& exportOptions,
                                                                        const VeltraBoxPictureOptions& pictureOptions,
                                                                        bool papercut, bool preview);

    enum class PictureSave { written, failed, cancelled };

    /** Traces the scene and writes it as PNG over the target, behind a window with its
        progress and "Cancel"; a cancel or a failure leaves the target as it was. */
    PictureSave writeBoxPicture (const std::shared_ptr<VeltraAssemblyRender::Prepared>& scene, const juce::File& target);

    /** Asked with the window's "Cancel" while a box picture renders (tests stop it, or throw). */
    std::function<bool()> boxPictureShouldStop;

    VeltraBoxPictureDialog* getBoxPictureDialog() const noexcept   { return boxPictureDialog.get(); }

    /** The long side of the saved picture, when not its own (tests). */
    int boxPictureSize = 0;

    /** Told of every scene the box pictures prepare, before it is traced (tests lighten it). */
    std::function<void (VeltraAssemblyRender::Prepared&)> onBoxPicturePrepared;

private:
    std::unique_ptr<VeltraBoxPictureDialog> boxPictureDialog;

    void installBoxPictures();
    void showBoxPictureDialog (std::unique_ptr<VeltraBoxPictureDialog> dialog);
    /** Shows the dialog made last, modal and focused: on opening, and when its chooser is cancelled. */
    void presentBoxPictureDialog();
    void hideBoxPictureDialog();
    /** Hides the dialog and keeps its options in the settings, as Save and Done both do. */
    void hideBoxPictureDialogKeeping (const VeltraBoxPictureOptions& options, bool papercut);

public:
    /** The empty window's note, on screen while no project is open and the wizard is closed. */
    VeltraEmptyWindowNote* getEmptyWindowNote() const noexcept   { return emptyWindowNote.get(); }

private:
    class ProductBars;
    std::shared_ptr<ProductBars> productBars;
    std::unique_ptr<VeltraEmptyWindowNote> emptyWindowNote;

    void updateEmptyWindowNote();

    /** The placement tool, the sub-tool bar's buttons and the adjust label, once. */
    void buildProductBars();

    /** The canvas label on its button, and the Simplify Scene button's state. */
    void showCanvasLabel();
    std::function<void (int)> visibleZoom() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioAppComponent)
};
