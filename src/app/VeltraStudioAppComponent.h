#pragma once

#include "app/GenericAppComponentLayers.h"
#include "foundation/KvUtilities.h"
#include "layers/VeltraDocument.h"

#include <memory>
#include <vector>

class FullResolutionRenderState;
class KvMainTabController;
class KvTabSegmentController;
class KvThreeImageButton;
class KvToolTabController;
class VeltraEffect;

/**
    The product's main component. This half holds the project: its settings record, the
    ".vxp" file with its checks, the rebuild around a new canvas, the card fit of loaded
    designs, whole-project undo snapshots, and the new / open / save / close operations
    with the prompt that protects unsaved work.
*/
class VeltraStudioAppComponent : public GenericAppComponentLayers
{
public:
    static constexpr const char* projectExtension = "vxp";
    static constexpr int projectVersion = 5;

    /** What the new-project wizard asks for. */
    struct NewProjectRequest
    {
        juce::int32 width = 0, height = 0;
        int kind = 1;
        juce::Colour fill { juce::Colours::white };
    };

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
    void undo();
    void redo();
    void restoreSnapshot (const KvPropertySet& snapshot);
    void flushPendingEditsToUndo();

    //==============================================================================
    // Project lifecycle

    virtual void requestNewProject();
    virtual void createBlankProject (const NewProjectRequest& request, const VeltraDocument& settings);
    virtual void openProject (const juce::File& file);
    virtual void chooseProjectToOpen();
    virtual void saveProject (bool resume);
    virtual void resumeAfterSave (bool resume);
    void closeProject() override;

    juce::File defaultSaveFile (const juce::String& fileName) const;
    juce::File lastOpenDirectory (juce::File::SpecialLocationType location) const;
    void rememberOpenDirectory (const juce::File& file);

    /** The new-project wizard; it comes with the window, until then only its state. */
    virtual void showNewProjectWizard()                         { wizardShowing = true; }
    virtual void hideNewProjectWizard()                         { wizardShowing = false; }
    virtual bool isNewProjectWizardShowing() const              { return wizardShowing; }

    const VeltraDocument& getDocument() const noexcept          { return document; }
    void setDocument (const VeltraDocument& newDocument)        { document = newDocument; }

    /** "Canvas: 297 x 210 mm" style text of a document's size. */
    static juce::String describeDocumentSize (const VeltraDocument& document);

protected:
    void takeDocumentSettings (const KvPropertySet& set, KvRetained<KvImageRgbaBytes> newCanvas) override;

private:
    VeltraDocument document;
    juce::String canvasLabel { "Canvas Size" };
    bool wizardShowing = false;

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
    // Frame answers of the product

    juce::String getApplicationTitle() const override   { return applicationName; }
    juce::String getBundleIdentifier() const override   { return "com.quorveltra.studio"; }
    juce::String getProjectExtension() const override   { return projectExtension; }
    juce::String getResourcePackName() const override   { return "Veltra"; }
    int getMaximumLayerCount() const override           { return -1; }
    bool usesLayersPanel() const override               { return true; }
    bool usesToolStrip() const override                 { return true; }
    bool hasProjectFiles() const override               { return true; }
    bool hasNewProjectCommand() const override          { return true; }
    bool showsCropButton() const override               { return false; }
    bool showsOriginalButton() const override           { return false; }

    void registerLayerPrototypes() override;
    void buildMainLayout() override;
    void openProjectFile (const juce::File& file) override;
    void openImageFile (const juce::File& file, bool openedBySystem) override;
    void saveProjectForQuit() override;

    /** What a save on the way out asks to happen after it has written. */
    static constexpr const char* quitAfterSaveRequest = "quitApplication";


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
    void selectionChanged() override                            { setCurrentTool (getDefaultTool()); }

    /** Every preview request of the layers lands here: merged, then refreshed later. */
    void renderRequested (bool flag, const KvPixelRect* dirtyRect) override;
    void requestPreviewRefresh (bool flag, const KvPixelRect* rect);
    void refreshWholePreview()                                  { requestPreviewRefresh (false, nullptr); }
    void refreshPreviewRect (const KvPixelRect& rect)           { requestPreviewRefresh (false, &rect); }

    /** Fits pending designs, rebuilds marked sheets and composites the dirty rectangle. */
    void refreshPreviewNow();

    bool isPreviewUpdatePending() const                         { return previewUpdater.isUpdatePending(); }
    bool isRenderPending() const noexcept                       { return renderPending; }
    KvPixelRect getDirtyRect() const;

    /** The rectangle the last refresh composited, and how many refreshes composited. */
    KvPixelRect getLastCompositedRect() const noexcept          { return lastCompositedRect; }
    int getRefreshCount() const noexcept                        { return refreshCount; }

    /** Settles pending designs, then renders the whole stack at the canvas picture's size:
        behind an activity window while on screen, directly otherwise. */
    KvRetained<KvImageRgbaBytes> renderFullSize() override;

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

protected:
    void setDocumentImage (KvImageRgbaBytes* image) override;

    /** One design layer's sheet rebuild; throws what the build throws. */
    virtual void rebuildSheetOf (VeltraEffect& layer);

private:
    PreviewUpdater previewUpdater { *this };
    bool fullRefreshPending = false;
    KvPixelRect dirtyRect = unsetPixelRect;
    bool renderPending = false;
    juce::CriticalSection requestLock;
    KvPixelRect lastCompositedRect = unsetPixelRect;
    int refreshCount = 0;
    KvRetained<KvImageRgbaBytes> shownImage;
    std::unique_ptr<FullResolutionRenderState> fullResolutionState;
    std::unique_ptr<KvThreeImageButton> laserButton;
    juce::StringArray reportedSheetFailures;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioAppComponent)
};
