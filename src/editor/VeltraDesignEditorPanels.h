#pragma once

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraDesignEditorCaptureDialog.h"
#include "editor/VeltraDesignEditorFrameComboBox.h"
#include "editor/VeltraDesignEditorLayersPanel.h"
#include "editor/VeltraShapeShelfLoader.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "editor/VeltraSupportCombo.h"
#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "layers/Layer.h"
#include "layers/LayerControllerDelegate.h"
#include "widgets/combo/KvComboBox.h"

#include <functional>

/**
    The stamp and user-shape shelf along the bottom. Collapsed it is one strip; its toggle
    grows it upward over the work area and back.
*/
class VeltraDesignEditor::ShapeShelf : public juce::Component,
                                       public juce::Button::Listener,
                                       private juce::Timer
{
public:
    explicit ShapeShelf (VeltraDesignEditor& owner);
    ~ShapeShelf() override;

    /** Where the editor puts the shelf: its x and width, collapsed height, the line its
        bottom strip stands on and the top of the work area. */
    void place (int x, int width, int collapsed, int line, int workTop);

    void setExpanded (bool expanded, bool animate);
    bool isExpanded() const noexcept        { return expanded; }

    /** Unselects both lists and hides their pop-out lists. */
    void resetSelection();

    /** The height for an animation progress from 0 (collapsed) to 1. */
    int heightFor (float progress) const noexcept;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int expandMs = 200;
    static constexpr int collapseMs = 150;
    static constexpr const char* showMoreText = "Show more shapes";
    static constexpr const char* showFewerText = "Show fewer shapes";

    int shelfX = 0, shelfWidth = 0, collapsedHeight = 40, line = 0, workTop = 0;
    bool expanded = false;
    float progress = 0.0f, startProgress = 0.0f;
    double startTime = 0.0;
    int durationMs = 0;
    std::unique_ptr<juce::TextButton> toggleButton;
    std::unique_ptr<juce::Component> additionalRows;
    int stampSelection = -1, userSelection = -1;
    bool importing = false;

    // Stamps and imports
    /** A file for the user shape library: an SVG is imported, a picture traced first. */
    void importFile (const juce::File& file);
    /** Hands a file (or data under its name) to the library's loader. */
    void queueImport (const juce::File& file, const juce::MemoryBlock& data);
    /** The library changed on disk: the loader scans it again. */
    void shapesChanged();
    /** Lists the stamps of a category (an index of stampCategories()). */
    void showCategory (int index);
    void stampChosen();
    void takeImportResult();
    void buildStampControls();
    void layoutStampControls();

    std::unique_ptr<juce::ComboBox> categoryBox, stampBox;
    std::unique_ptr<juce::TextButton> importButton;
    std::unique_ptr<VeltraShapeShelf::Loader> loader;
    juce::StringArray stampNames;
    juce::String stampFolder;

    struct ImportPoll : public juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override   { tick(); }
    };

    ImportPoll importPoll;

    // Captured shapes
    /** Stores a captured shape document in the user shape library under a name made from the
        dialog's, never over an existing file. Nothing happens (false, no error) while an import
        runs or for an empty document; a failure leaves the user's message in error. */
    bool saveCapturedSvg (const juce::String& svgText, const juce::String& name, juce::String& error);
    juce::File lastSavedCapture;

private:
    VeltraDesignEditor& editor;

    void timerCallback() override;
    void applyProgress();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeShelf)
};

/** The splitter bar between the layers panel and the inspector. */
class VeltraDesignEditor::PanelResizer : public juce::StretchableLayoutResizerBar
{
public:
    PanelResizer (juce::StretchableLayoutManager* layout, VeltraDesignEditor& owner);
    void paint (juce::Graphics& g) override;
    void hasBeenMoved() override;

private:
    VeltraDesignEditor& editor;
};
