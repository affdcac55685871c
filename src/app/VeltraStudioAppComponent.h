#pragma once

#include "app/GenericAppComponent.h"
#include "app/VeltraDocument.h"

#include <vector>

class VeltraEffect;

/**
    The product's main component. This half holds the project: its settings record, the
    ".vxp" file with its checks, the rebuild around a new canvas, the card fit of loaded
    designs, whole-project undo snapshots, and the new / open / save / close operations
    with the prompt that protects unsaved work.
*/
class VeltraStudioAppComponent : public GenericAppComponent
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStudioAppComponent)
};
