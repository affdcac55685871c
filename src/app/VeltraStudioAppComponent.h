#pragma once

#include "app/GenericAppComponentLayers.h"
#include "layers/VeltraDocument.h"

#include <memory>
#include <vector>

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
    virtual void showNewProjectWizard();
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

    //==============================================================================
    // Commands and buttons of the product

    /** Get Photo opens a project: the product's documents are projects. */
    void getPhoto() override                                    { chooseProjectToOpen(); }
    void showOpenProjectDialog() override                       { chooseProjectToOpen(); }
    void saveProjectAs (bool resume) override                   { saveProject (resume); }

    /** Asks about unsaved work, then starts a blank white 297 x 210 mm project. */
    void newProject (bool ask) override;

private:
    bool newProjectStartsBlank = false;

public:

private:
    class RulerOverlay;
    std::shared_ptr<RulerOverlay> rulerOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioAppComponent)
};
