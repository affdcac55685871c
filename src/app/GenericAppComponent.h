#pragma once

#include "app/ProjectDialogs.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvSmartPtr.h"
#include "layers/KvUndo.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KvImageRgbaBytes;
class LayerManager;

/**
    The main component of the application, independent of the product. This half holds
    the document: the layer stack, the canvas image at full resolution, the working image
    the preview shows, the pixels per inch, the undo store and the application settings,
    and answers the layers' callbacks. The window frame and layout build on it.
*/
class GenericAppComponent : public juce::Component,
                            public LayerCallback,
                            public LayerManagerCallback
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

    void setCurrentTool (KvTool* tool) override               { currentTool = tool; }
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
    const juce::String& getWindowTitle() const noexcept       { return windowTitle; }
    const juce::File& getRepresentedFile() const noexcept     { return representedFile; }

    ProjectDialogs& getDialogs() noexcept                     { return *dialogs; }
    void setDialogs (std::unique_ptr<ProjectDialogs> newDialogs);

protected:
    //==============================================================================
    /** Hands the document view its picture; the view comes with the window layout. */
    virtual void setDocumentImage (KvImageRgbaBytes* image)   { documentViewImage = image; }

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

    std::unique_ptr<LayerManager> layerManager;
    KvRetained<KvImageRgbaBytes> canvas, working, comparison;
    KvUndo undoStore;

private:
    std::unique_ptr<ProjectDialogs> dialogs;
    juce::File settingsFile;
    KvPropertySet settings;
    float pixelsPerInchX = 72.0f, pixelsPerInchY = 72.0f;
    bool firstDocumentSet = false;
    KvTool* currentTool = nullptr;
    KvImageRgbaBytes* documentViewImage = nullptr;
    int pendingRenderRequests = 0;
    juce::String windowTitle;
    juce::File representedFile;
    juce::String canvasAssetKey;

    void loadSettingsFile();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};
