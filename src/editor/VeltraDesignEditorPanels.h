#pragma once

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraDesignEditorCaptureDialog.h"
#include "editor/VeltraDesignEditorFrameComboBox.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "editor/VeltraSupportCombo.h"
#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "layers/Layer.h"
#include "layers/LayerControllerDelegate.h"
#include "widgets/combo/KvComboBox.h"

#include <functional>

/**
    The editor's layers list: a row for the sheet, one per item and, with a picture of
    the layers above, one for them. Every change goes back to the editor.
*/
class VeltraDesignEditor::LayersPanel : public LayerController,
                                        public LayerControllerModel,
                                        public LayerControllerDelegate
{
public:
    class DraftLayer : public Layer
    {
    public:
        DraftLayer();

        juce::String getName() const override    { return getLayerName(); }
        /** The sheet's own row, which cannot be deleted or duplicated. */
        bool isBackground() const override       { return itemId.isEmpty() && ! isAboveRow; }

        juce::String itemId;
        bool isAboveRow = false;
        bool hasOpacity = false;
        float opacity = 1.0f;
    };

    explicit LayersPanel (VeltraDesignEditor& owner);
    ~LayersPanel() override;

    /** Rebuilds the rows from the editor's design. */
    void rebuildDraftLayers();
    /** Brings the rows' names, visibility and selection in step with the editor. */
    void refreshRows();
    void scrollToTop();

    const std::vector<std::unique_ptr<DraftLayer>>& getDraftLayers() const noexcept   { return draftLayers; }

    // LayerControllerModel
    std::vector<Layer*> getLayers() override;
    void selectOnly (Layer* layer) override;
    void select (Layer* layer, bool extend) override;
    void setLayerVisible (Layer* layer, bool visible) override;
    void renameLayer (Layer* layer, const juce::String& name) override;
    void reorderLayers (const std::vector<Layer*>& layers, Layer* movedLayer) override;
    void deleteSelection() override;
    void duplicateSelection() override;
    void setLayerOpacity (Layer* layer, float opacity) override;

    // LayerControllerDelegate: the add menu and the merge actions.
    void fillAddLayerPopover (KvPopoverComboBox* popover) override;
    void addLayerChosen (KvPopoverComboBox* popover, int index) override;
    juce::StringArray layerActionNames() override;
    bool canPerformLayerAction (int index) override;
    void performLayerAction (int index) override;

    static const juce::StringArray& addMenuNames();

    static constexpr const char* deleteTooltip = "Delete the selection, or drop a layer here to delete it";
    static constexpr const char* duplicateTooltip = "Duplicate the selected layer, merge it down, or merge all visible layers";

private:
    VeltraDesignEditor& editor;
    std::vector<std::unique_ptr<DraftLayer>> draftLayers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayersPanel)
};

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
