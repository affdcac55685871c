#pragma once

#include "app/ColorHistoryAddon.h"
#include "app/PictureDialogs.h"
#include "app/ProjectDialogs.h"
#include "foundation/KvImageAlphaByte.h"
#include "platform/KvHostExchange.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvSerialWorker.h"
#include "foundation/KvSmartPtr.h"
#include "layers/KvUndo.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"
#include "tools/KvToolHost.h"
#include "widgets/animation/EaseComponentAnimatorLinkedBottomToTopComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>
#include <utility>
#include <memory>

class GenericAppDocument;
class KvActivityContainer;
class KvColorComponent;
class KvComponent;
class KvImageRgbaBytes;
class KvLabel;
class KvMainLookAndFeel;
class KvMainTabController;
class KvPanTool;
class KvTabSegmentController;
class KvToolTabController;
class Layer;
class LayerController;
class LayerManager;

/**
    The main component of the application, independent of the product. This half holds
    the document: the layer stack, the canvas image at full resolution, the working image
    the preview shows, the pixels per inch, the undo store and the application settings,
    and answers the layers' callbacks. The window frame and layout build on it.
*/
class GenericAppComponent : public juce::Component,
                            public LayerCallback,
                            public LayerManagerCallback,
                            public juce::MultiTimer,
                            public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget,
                            public KvToolHost,
                            public ColorHistoryAddon,
                            public juce::Button::Listener,
                            public KvControlChangedCallback,
                            public juce::ComponentListener
{
public:
    static constexpr const char* applicationName = "Quor Veltra Studio";

    /** The cache file of the canvas image, read back for before-and-after comparisons. */
    static constexpr const char* comparisonCacheName = "origBeforeEdit.tmp";

    /** The framework-free settings of a new component: where its settings live and which
        dialogs it shows (the platform's when none are given). */
    GenericAppComponent (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settingsFile);
    ~GenericAppComponent() override;

    /** The one main component of the process, or null. */
    static GenericAppComponent* instance() noexcept;

    //==============================================================================
    // Document images and rebuild

    KvImageRgbaBytes* workingImage() override       { return working.get(); }
    KvImageRgbaBytes* canvasImage() override        { return canvas.get(); }

    /** Rebuilds the document around the current canvas image: working image, source layer,
        default layer, a fresh undo store with its first snapshot. */
    virtual void setUpDocument (bool resetLayers);

    /** Loads a "VER3" project file into the document; false when it could not be loaded. */
    virtual bool readProject (const juce::File& file);

    /** Writes the document as a "VER3" container; false when the file could not be written. */
    virtual bool writeProjectFile (const juce::File& file);

    /** What a project file holds, read from the document: its payload and thumbnail. The
        reading needs the message thread (or its lock); writing it out does not. */
    struct ProjectFileContents
    {
        KvPropertySet payload;
        juce::MemoryBlock thumbnailJpeg;
    };

    virtual bool prepareProjectFile (ProjectFileContents& contents);

    /** Writes the canvas image and the pixels per inch. */
    virtual void saveDocumentSettings (KvPropertySet& set);

    /** Takes the canvas image stored in the set (none when missing) and the pixels per inch. */
    virtual void loadDocumentSettings (const KvPropertySet& set);

    /** Empties the document: no images, no layers, no view image. */
    virtual void closeProject();

    /** Adds the layer a new document starts with; none here. */
    virtual void addDefaultLayer() {}

    /** The rectangle into which the working image is fitted. */
    virtual juce::Rectangle<int> previewRectangle() const     { return { 0, 0, 2200, 2200 }; }

    /** True selects the box average for the working image, false the bilinear kind. */
    virtual bool smoothPreviewScaling() const                 { return true; }

    /** The working image's size for a canvas: the canvas fitted into the preview rectangle
        plus one pixel, so that the longer side is always the rectangle's side + 1. */
    static juce::Point<int> workingImageSize (juce::Point<int> canvasSize, juce::Point<int> previewSize) noexcept;

    LayerManager& getLayerManager() noexcept                  { return *layerManager; }
    KvUndo& getUndoStore() noexcept                           { return undoStore; }
    float getPixelsPerInchX() const noexcept                  { return pixelsPerInchX; }
    float getPixelsPerInchY() const noexcept                  { return pixelsPerInchY; }
    bool hasFirstDocument() const noexcept                    { return firstDocumentSet; }

    /** What the document view was last given (the working image, or null). */
    KvImageRgbaBytes* getDocumentViewImage() const noexcept  { return documentViewImage; }

    //==============================================================================
    // Layer callbacks

    void setCurrentTool (KvTool* tool) override;
    KvTool* getCurrentTool() const noexcept                   { return currentTool; }
    bool storeUndoImageAsset (const juce::String& assetId, const KvImageRgbaBytes& image) override;
    const KvImageRgbaBytes* undoImageAsset (const juce::String& assetId) override;
    void markProjectChanged() override                        { setFreshProject (false); }

    void renderRequested (bool, const KvPixelRect* dirtyRect) override;
    void renderRequestedRespectingManualRedraw (bool flag, const KvPixelRect* dirtyRect) override { renderRequested (flag, dirtyRect); }
    float renderScale() override;

    /** Preview composites asked for since the last one was made. */
    int getPendingRenderRequests() const noexcept             { return pendingRenderRequests; }

    //==============================================================================
    // Settings and window

    /** The application settings; saveSettings writes them to their file. */
    KvPropertySet& getSettings() noexcept                     { return settings; }
    bool saveSettings();

    /** "freshProject": true while the project has no unsaved changes. */
    bool isFreshProject (bool defaultValue) const;
    void setFreshProject (bool fresh);

    /** The main window's title, and the file its title bar represents. */
    virtual void setWindowTitle (const juce::String& title);

    /** Titles the window "<application> - <name>", with " *" while there are unsaved
        changes; the mark follows setFreshProject. */
    void setTitleDocumentName (const juce::String& name);
    const juce::String& getWindowTitle() const noexcept       { return windowTitle; }
    const juce::File& getRepresentedFile() const noexcept     { return representedFile; }

    ProjectDialogs& getDialogs() noexcept                     { return *dialogs; }
    void setDialogs (std::unique_ptr<ProjectDialogs> newDialogs);

    //==============================================================================
    // Pictures: open, save and print, and the picture returned to a host application

    /** What a host photo application handed over with its picture. Kind 0: no host. */
    struct HostSession
    {
        int kind = 0;
        KvHostExchange::HostImageHeader header;
        KvRetained<KvImageAlphaByte> mask;
        juce::MemoryBlock profile;          // the host's ICC profile; empty when none
        int flagValue = 0;
        juce::File exchangeFolder;          // holds ".QuorImg.dat" and ".QuorData.dat"
        juce::File writeBackTarget;         // the picture a write-back host handed over
        juce::File photosDataPath;          // the side file of a Photos session
        std::vector<std::uint8_t> exifPayload;  // the EXIF of the photo a session opened; empty when none
    };

    /** Asks for a picture file and hands it to the open-picture operation. */
    virtual void chooseImageToOpen();

    /** Saves the full-size picture through the save panel, or returns it to the host. */
    virtual void saveImage();

    /** Prints the full-size picture on the chosen printer. */
    virtual void printImage();

    /** Opens a picture file; the product decides what becomes of it. */
    virtual void openImageFile (const juce::File& file, int flag)   { juce::ignoreUnused (file, flag); }

    /** The document composited at the canvas image's size, or null without a document. */
    virtual KvRetained<KvImageRgbaBytes> renderFullSize();

    bool isHostSession() const noexcept;
    HostSession& getHostSession() noexcept                    { return host; }

    /** Replace the picture by a copy converted from or to the host's colour profile;
        without a host profile, or one that cannot be used, the picture is kept. */
    void convertFromHostProfile (KvRetained<KvImageRgbaBytes>& image) const;
    void convertToHostProfile (KvRetained<KvImageRgbaBytes>& image) const;

    /** The render in the host's pixel layout, the host mask applied first. */
    juce::MemoryBlock packHostPixels (KvRetained<KvImageRgbaBytes>& render);

    /** Files handed over at launch or later. */
    void openLaunchFiles (const juce::StringArray& paths);

    /** Whether a path names a photo handed over by Photos' editing extension. */
    static bool isPhotosRequestPath (const juce::String& path);

    /** Which host started the session (HostSession::kind): 0 stand-alone, 8 Photos. */
    int hostKind() const noexcept                             { return host.kind; }

    /** Kind 1: any external-editor session; kind 7: the hosts 5 to 7; any other: that host. */
    bool isHostKind (int kind) const noexcept;

    /** A Photos editing request: the session's kind and its "Apply to Photo" button. */
    virtual void beginPhotosSession();

    /** Timer 8300 of a session: the photo fitted into the view. */
    virtual void reloadExchangeImage();

    /** A preview render finished; the first one of a Photos session takes up its side file. */
    virtual void renderComplete();

    /** Ends the application once the work that must not outlive it has stopped and the
        settings are written; the framework's quit, replaced in tests. */
    void quitApplication();
    std::function<void()> quitProcess;

    /** Stops the work that must not outlive the process (a running laser job). */
    virtual void stopWorkBeforeQuit()                         {}

    /** Timer 304 of a Photos session: the side file applied as a preset. */
    static constexpr int hostSideFileTimer = 304;

    /** The "Apply to Photo" button of a Photos session. */
    void addApplyToPhotoButton();

    PictureDialogs& getPictureDialogs() noexcept              { return *pictureDialogs; }
    void setPictureDialogs (std::unique_ptr<PictureDialogs> newDialogs);

    /** Waits until every picture being written in the background is done. */
    void waitForPictureWrites();

    /** Ends the application once a picture went back to its host; tests count instead. */
    std::function<void()> quitAfterHostReturn;

    /** Titles and messages of the picture operations. */
    static constexpr const char* saveImageTitle = "Save Photo";
    static constexpr const char* printTitle = "Print";
    static constexpr const char* hostTitle = "Pellura Studio Plugin";
    static constexpr const char* hostSizeMessage =
        "The host requires the original image dimensions. Undo the crop or resize before applying.";

protected:
    //==============================================================================
    /** Hands the document view its picture; the view comes with the window layout. */
    virtual void setDocumentImage (KvImageRgbaBytes* image);

    /** The canvas image stored in a project's payload, or null. Throws std::bad_alloc
        when the stored picture cannot be allocated. */
    virtual KvRetained<KvImageRgbaBytes> decodeCanvasImage (const KvPropertySet& payload);

    /** Takes the canvas image and the pixels per inch of a payload. */
    virtual void takeDocumentSettings (const KvPropertySet& set, KvRetained<KvImageRgbaBytes> newCanvas);

    /**
        Makes a checked payload the document. Everything that can fail for lack of memory
        before the open document is released happens first; a failure after that leaves a
        closed, empty document. False when the project was not loaded.
    */
    bool loadProjectPayload (const juce::File& file, const KvPropertySet& payload,
                             KvRetained<KvImageRgbaBytes> newCanvas);

    /** A working image made from a canvas image. */
    KvRetained<KvImageRgbaBytes> makeWorkingImage (const KvImageRgbaBytes& source) const;

    /** Every layer gone, a new source layer on the working image, the view given it. */
    void rebuildSourceLayer (bool updatePrototypes);

    void releaseDocumentImages();
    void writeComparisonCache();

    /** Replaces the canvas image; the key under which undo keeps it changes with it. */
    void replaceCanvas (KvRetained<KvImageRgbaBytes> newCanvas);

    void setPixelsPerInch (float across, float down) noexcept { pixelsPerInchX = across; pixelsPerInchY = down; }

    /** The key under which the undo store keeps the current canvas image once it is replaced. */
    const juce::String& getCanvasAssetKey() const noexcept    { return canvasAssetKey; }
    void setCanvasAssetKey (const juce::String& key)          { canvasAssetKey = key; }

    /** Warns the user; the message boxes of the project operations all come here. */
    void warn (const char* title, const char* message);

    /** The host's two ways back; true when the picture reached the host. */
    bool returnThroughExchangeFiles (KvRetained<KvImageRgbaBytes> render);
    bool returnByWritingBack (KvRetained<KvImageRgbaBytes> render);

    std::unique_ptr<LayerManager> layerManager;
    KvRetained<KvImageRgbaBytes> canvas, working, comparison;
    KvUndo undoStore;

private:
    std::unique_ptr<ProjectDialogs> dialogs;
    std::unique_ptr<PictureDialogs> pictureDialogs;
    HostSession host;
    std::unique_ptr<juce::Component> applyToPhotoButton;
    bool sideFileTakenUp = false;
    KvSerialWorker pictureWriter { "Save Photo" };
    juce::File settingsFile;
    KvPropertySet settings;
    float pixelsPerInchX = 72.0f, pixelsPerInchY = 72.0f;
    bool firstDocumentSet = false;
    KvTool* currentTool = nullptr;
    KvImageRgbaBytes* documentViewImage = nullptr;
    int pendingRenderRequests = 0;
    juce::String windowTitle, titleDocumentName;
    juce::File representedFile;
    juce::String canvasAssetKey;

    void loadSettingsFile();

    /** The start-up step of a session: the photo is fitted into the view once it shows. */
    void startHostSessionSteps();


public:
    //==============================================================================
    // Frame: window content, settings files, commands, menus, timers, activity overlay

    /** The user settings file of an application title: "<title>.plist" in the support folder. */
    static juce::File userSettingsFile (const juce::String& applicationTitle);

    /** The settings written as "lastVersionNumber" by this version. */
    static constexpr int currentVersionNumber = 0x10000;

    /** The About command of the Help menu. */
    static constexpr int aboutCommand = 16392;

    /** Timers of the hub that this component handles itself. */
    enum FrameTimer
    {
        appStartedTimer = 1000,
        reloadExchangeImageTimer = 8300,
        documentFocusTimer = 9000
    };

    virtual juce::String getApplicationTitle() const        { return "Generic App"; }
    virtual juce::String getBundleIdentifier() const        { return "com.example.genericapp"; }
    virtual juce::String getProjectExtension() const        { return "vqy"; }
    virtual juce::String getResourcePackName() const        { return getApplicationTitle(); }
    virtual int getMaximumLayerCount() const                { return 10; }
    virtual bool usesLayersPanel() const                    { return false; }
    virtual bool usesToolStrip() const                      { return false; }
    virtual bool hasProjectFiles() const                    { return false; }
    virtual bool hasNewProjectCommand() const               { return false; }
    virtual bool showsCropButton() const                    { return true; }
    virtual bool showsOriginalButton() const                { return true; }
    virtual int getPresetInstallVersion() const             { return -1; }
    virtual int getPresetRefreshVersion() const             { return -1; }

    /** Whether the layout makes the preset bar of category folders, and docks it. */
    virtual bool usesCategoryPresetBar() const              { return false; }
    virtual bool usesPresetBarDock() const                  { return false; }

    /** Opens the settings files, makes the document objects and the view, reads the
        colour history. Run once, by the main window, right after construction. */
    virtual void initialiseHostSession();
    virtual void registerLayerPrototypes()                  {}
    virtual void completeMainLayout()                       {}

    /** Runs once the event loop has started: the effect panel and the preset bar slide in. */
    virtual void appHasStarted();

    /** Stops and joins the background preset preview render, when one runs. Called
        before anything replaces the layer stack, and at quit. */
    virtual void stopPresetPreviewRendering()               {}

    /** Installs the factory presets; run at every start-up, right after the settings. */
    virtual void installPresets()                           {}

    /** The preferences' "Rebuild Default Presets", and whether this product offers it. */
    virtual bool canRebuildDefaultPresets() const           { return false; }
    virtual void rebuildDefaultPresets()                    {}

    /** Asks about unsaved work before quitting; calls quitNow only when quitting may go
        on, possibly after this has returned. */
    virtual void confirmQuit (std::function<void()> quitNow);

    /** Quitting may go on: the cached source picture is removed. */
    virtual bool confirmPluginQuit();

    /** Saves the project when quitting with unsaved changes; quitAfterSaving follows
        once it is written. */
    virtual void saveProjectForQuit();

    /** A project saved on the way out (or its changes dropped): quits when still asked to. */
    void quitAfterSaving();

    virtual void openProjectFile (const juce::File& file);
    virtual void openImageFile (const juce::File& file, bool openedBySystem);
    virtual void openFilesFromSystem (const juce::StringArray& paths)  { juce::ignoreUnused (paths); }

    /** The picture of the document view's ruler overlay and tools belongs to the product. */
    GenericAppDocument* getDocumentView() const noexcept    { return documentView.get(); }
    KvPanTool* getPanTool() const noexcept                  { return panTool.get(); }
    virtual KvTool* getDefaultTool() const;

    // The tools the tool strip offers whatever layer is shown.
    std::vector<KvTool*> applicationTools() override           { return { getDefaultTool() }; }
    KvTool* defaultTool() override                              { return getDefaultTool(); }

    KvPropertySet& getDefaultLayerSettings() noexcept       { return defaultLayerSettings; }
    bool saveDefaultLayerSettings();
    int getLastVersionNumber() const noexcept               { return lastVersionNumber; }

    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager.get(); }

    //==============================================================================
    void showActivity (const juce::String& title, bool spinning, bool show);
    void hideActivity();
    KvActivityContainer* getActivityOverlay() const noexcept { return activityOverlay; }

    void enableMenuButtons();
    void disableMenuButtons();
    void setMenuButtonsLocked (bool locked) noexcept        { menuButtonsLocked = locked; }
    bool areMenuButtonsEnabled() const noexcept             { return menuButtonsEnabled; }
    virtual void exitModalMode();

    void enterModalComponent (juce::Component* component, bool alertSound);
    void exitModalComponent (juce::Component* component);
    bool isModalActive() const noexcept                     { return ! modalComponents.isEmpty(); }
    bool alertSoundAllowed() const noexcept                 { return isModalActive() && modalAlertSound; }
    bool isQuitPending() const noexcept                     { return quitPending; }

    /** The hub of the component's one-shot timers. */
    void timerCallback (int timerId) override;

    /** Timers fired and handled so far, for checks. */
    int getTimerFireCount (int timerId) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    static const juce::Colour backgroundColour;

    //==============================================================================
    // Main layout

    /** The top bar, the effect panel with its splitter, the sub-tool bar and the preset
        bar's place around the document view. */
    virtual void buildMainLayout();

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** Tooltips show while a tooltip window exists ("showToolTips"). */
    void createTooltipWindow();
    void deleteTooltipWindow();
    juce::TooltipWindow* getTooltipWindow() const noexcept      { return tooltipWindow.get(); }

    /** The splitter layout inside the effect panel: layers, bar, effect settings. */
    juce::StretchableLayoutManager& getSplitterLayout() noexcept { return splitterLayout; }

    /** Parts of the layout the product and the effect panel work with; null before the
        layout is built or when the product's answers leave them out. */
    KvColorComponent* getEffectPanel() const noexcept           { return effectPanel; }
    KvComponent* getEffectSettingsArea() const noexcept         { return effectSettingsArea; }
    KvComponent* getLayerContainer() const noexcept             { return layerContainer; }

    /** The layers panel in the layer container's place; null before the layout or without one. */
    LayerController* getLayersPanel() const noexcept;

    /** Makes the layers panel over this component's layers, not yet built. */
    virtual KvComponent* createLayersPanel();

    /** The next preview render runs without its activity indicator; the render takes the flag. */
    void skipNextRenderIndicator() noexcept                     { skipRenderIndicator = true; }
    bool takeSkipRenderIndicator() noexcept                     { return std::exchange (skipRenderIndicator, false); }

    /** Clears the layers and sets them up again from the default layer settings. */
    virtual void resetLayersToDefaults()                        {}
    KvTabSegmentController* getTabSegmentController() const noexcept { return tabSegmentController; }
    KvMainTabController* getMainTabController() const noexcept  { return mainTabController; }
    KvLabel* getAdjustLabel() const noexcept                    { return adjustLabel; }
    juce::Button* getRandomizeEffectButton() const noexcept     { return randomizeEffectButton; }
    KvToolTabController* getToolStrip() const noexcept          { return toolStrip; }
    juce::Component* getSubToolInsideComponent() const noexcept { return subToolInside; }
    juce::Component* getPresetBar() const noexcept              { return presetBar; }

    /** Makes the preset bar and answers the component placed as "presetControlComponent";
        the frame's own is a plain panel. */
    virtual juce::Component* createPresetBar();

    /** Enables the preset bar with the menu buttons. */
    virtual void setPresetBarEnabled (bool enabled);

    /** A component enters the modal state: an expanded preset bar collapses. */
    virtual void collapsePresetBarFor (juce::Component* component)  { juce::ignoreUnused (component); }

    /** Brings the preset bar into view at start-up. */
    virtual void slidePresetBarIn();

    /** Hands a part of the layout to the component, which deletes it with the layout. */
    void adoptLayoutPart (juce::Component* part)                { layoutParts.add (part); }

    /** A child of the main component by its component ID, or null. */
    juce::Component* findLayoutPart (const juce::String& componentID) const;

    //==============================================================================
    // Control dispatch, keys and modal state

    /** Every top-bar and panel button ends here; told apart by the control's name. */
    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** Whether the space bar is held; the keyboard's state, replaced in tests. */
    std::function<bool()> isSpaceBarDown;

    /** Whether the space bar switched to the pan tool and which tool it will give back. */
    bool isSpaceBarPanActive() const noexcept                   { return spaceBarPanActive; }
    KvTool* getSpaceBarSavedTool() const noexcept;

    /** The layer whose tool rules and keys count: the selected one, or the first effect layer. */
    Layer* getControlLayer() const;

    /** Whether the effect panel is sliding (or waiting for its resting place). */
    bool isEffectPanelSliding() const;

    /** Opens an address of the maker's sites in the web browser; anything else is refused.
        False when it was refused or could not be opened. */
    virtual bool openURL (const juce::String& address);

    /** Whether an address is one openURL may open: https on one of the maker's hosts. */
    static bool isMakerAddress (const juce::String& address);

    static constexpr const char* productsPageAddress = "https://www.quorvane.com/products";
    static constexpr const char* infoPageAddress = "https://www.quorvane.com/veltra-studio/info";

    virtual void showProductsPage();
    virtual void showProductTips();

    /** Opens the folder that holds the effect presets, made when missing. */
    virtual void revealPresetFolder();
    static juce::File presetRootFolder();

    /** The product's operations the commands and buttons reach; the frame's own answers here. */
    virtual void getPhoto()                                     { chooseImageToOpen(); }
    virtual void applyToPhoto()                                 { saveImage(); }
    virtual void showOpenProjectDialog()                        {}
    virtual void saveProjectAs (bool resume)                    { juce::ignoreUnused (resume); }
    virtual void newProject (bool ask)                          { juce::ignoreUnused (ask); }
    virtual void undo()                                         {}
    virtual void redo()                                         {}
    virtual void selectAll()                                    {}
    virtual void savePreset()                                   {}
    virtual void showPreferences();
    virtual void saveStartupLayerSettings()                     {}
    virtual void resetDefaultSettings();

    /** + and - alone zoom, as the zoom buttons say; false for other keys. */
    bool zoomByPlainKey (const juce::KeyPress& key);

    /** Tab: the field or control with the keyboard focus hands it to the next one. */
    void moveFocusToNextControl();
    virtual bool isRenderPending() const                        { return false; }

    /** Where new saves start: beside the image (true) or in the last save folder. */
    void setUseImageLocation (bool useLocationOfImage);
    bool getUseImageLocation() const noexcept                   { return useImageLocation; }

    /** The colour the document view lays over its checkerboard, from the settings. */
    void documentBackgroundChanged (juce::Colour colour);
    void applyStoredDocumentBackground();

    /** Hands the subject model file chosen in the preferences to the subject model lookup. */
    void applyStoredSubjectModel();

    /** The preferences panel while it is shown (closed through the dispatcher), or null. */
    juce::Component* getPreferencesPanel() const noexcept       { return preferencesPanel; }

    /** Timers of the dispatcher. */
    enum DispatchTimer
    {
        effectPanelHiddenTimer = 100,
        effectPanelShownTimer = 101,
        preferencesClosedTimer = 601
    };

    static constexpr int panelSlideMs = 150;
    static constexpr int preferencesSlideMs = 300;

    //==============================================================================
    // Commands and menus

    enum CommandIDs
    {
        savePresetCommand = 8192,
        savePhotoCommand = 8193,
        undoCommand = 8194,
        redoCommand = 8195,
        cutCommand = 8196,
        copyCommand = 8197,
        pasteCommand = 8198,
        pasteAndMatchStyleCommand = 8199,
        deleteCommand = 8200,
        selectAllCommand = 8201,
        preferencesCommand = 8208,
        getPhotoCommand = 8209,
        printCommand = 8210,
        zoomInCommand = 12289,
        zoomOutCommand = 12290,
        fitInWindowCommand = 12291,
        actualSizeCommand = 12292,
        tabCommand = 12293,
        infoCommand = 16385,
        productsCommand = 16386,
        productTipsCommand = 16388,
        secondProductTipsCommand = 16391,
        checkForUpdatesCommand = 16389,
        revealPresetFolderCommand = 16390,
        pluginInstallerCommand = 16640,
        defineDefaultsCommand = 16641,
        resetDefaultsCommand = 16642,
        openProjectCommand = 20480,
        saveProjectCommand = 20481,
        newProjectCommand = 20482,
        penGestureCommand = 69889
    };

    /** Whether a command's work exists in this build; a command without it is greyed out. */
    virtual bool isCommandAvailable (juce::CommandID commandID) const;

    /** Menu queries of the product. */
    virtual bool hasPluginInstaller() const                     { return false; }
    virtual bool hasDefaultSettingsCommands() const             { return false; }
    virtual bool hasProductTips() const                         { return false; }
    virtual bool hasPresetFolder() const                        { return false; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** What the Quit command asks for; the application's quit, replaced in tests. */
    std::function<void()> requestQuit;

    /** The host quit alert's Quit: the application ends at once; replaced in tests. */
    std::function<void()> quitFromHostAlert;

    /** The About box: the icon, the application's name and its version. */
    virtual void showAboutBox();
    juce::Component* getAboutBox() const noexcept               { return aboutBox.getComponent(); }
    static constexpr const char* applicationVersion = "1.0.0";

private:
    class FrameHosts;
    // Shared pointers only so that the document half need not see these types; the frame
    // releases every one of them, in order, before the component goes.
    std::shared_ptr<FrameHosts> frameHosts;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::shared_ptr<KvMainLookAndFeel> mainLookAndFeel;
    std::shared_ptr<GenericAppDocument> documentView;
    std::shared_ptr<KvPanTool> panTool;
    KvActivityContainer* activityOverlay = nullptr;
    juce::File defaultLayerSettingsFile;
    KvPropertySet defaultLayerSettings;
    KvRetained<KvImageRgbaBytes> compositedImage;
    juce::Array<juce::Component*> modalComponents;
    std::map<int, int> timerFires;
    std::function<void()> pendingQuit;
    int lastVersionNumber = 0;
    bool useImageLocation = true;
    bool menuButtonsEnabled = false, menuButtonsLocked = false, modalAlertSound = false;
    bool quitPending = false, hostSessionInitialised = false;

    /** Writes a set to its settings file through a temporary file. */
    static bool writeSettingsFile (const KvPropertySet& set, const juce::File& file);

    void constructFrame();
    void destroyFrame();
    void compositeNow (const KvPixelRect* dirtyRect);

    // Main layout
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::StretchableLayoutManager splitterLayout;
    juce::OwnedArray<juce::Component> layoutParts;     // the main component's own children, in creation order
    KvColorComponent* topBar = nullptr;
    juce::Component* topBarShadowStrip = nullptr;
    juce::Button* getPhotoButton = nullptr;
    juce::Button* savePhotoButton = nullptr;
    juce::Button* undoButton = nullptr;
    juce::Button* redoButton = nullptr;
    juce::Button* zoomInButton = nullptr;
    juce::Button* zoomOutButton = nullptr;
    juce::Button* infoButton = nullptr;
    juce::Button* productsButton = nullptr;
    juce::Button* randomizeButton = nullptr;
    juce::Component* presetBar = nullptr;
    KvColorComponent* effectPanel = nullptr;
    KvComponent* layerContainer = nullptr;
    bool skipRenderIndicator = false;
    KvComponent* effectSettingsArea = nullptr;
    KvTabSegmentController* tabSegmentController = nullptr;
    KvMainTabController* mainTabController = nullptr;
    KvLabel* adjustLabel = nullptr;
    juce::Button* randomizeEffectButton = nullptr;
    juce::Component* splitterBar = nullptr;
    juce::Button* arrowRightButton = nullptr;
    juce::Button* leftArrowButton = nullptr;
    juce::Component* subToolBar = nullptr;
    juce::Component* subToolInside = nullptr;
    KvToolTabController* toolStrip = nullptr;
    bool layoutBuilt = false;

    void layOutSplitter();
    void storeSplitterSizes();
    void setMenuButtonsEnabled (bool enabled);
    void releaseLayout();

    // Dispatch
    EaseComponentAnimator animator;
    EaseComponentAnimatorLinkedBottomToTopComponent panelAnimator;
    juce::Component* preferencesPanel = nullptr;
    juce::Component::SafePointer<KvTool> spaceBarSavedTool;
    bool spaceBarPanActive = false;
    juce::Component::SafePointer<juce::Component> aboutBox;

    void hideEffectPanel();
    void showEffectPanel();
    void closePreferencesPanel();
    void deletePreferencesPanel();
    bool handleDispatchTimer (int timerId);
    void documentBecameReady();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};
