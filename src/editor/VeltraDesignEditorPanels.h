#pragma once

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraShapeShelfLoader.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "editor/VeltraShapeShelf.h"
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
    void rebuildLayers();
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

/** The "Save as User Shape" dialog over the editor. */
class VeltraDesignEditor::CaptureDialog : public juce::Component,
                                          public juce::Button::Listener
{
public:
    CaptureDialog (VeltraDesignEditor& owner, const juce::Path& outline, const juce::Path& engrave,
                   const juce::String& suggestedName);
    ~CaptureDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** A captured name as a file name: trimmed, without the characters files cannot hold. */
    static juce::String cleanName (const juce::String& name);

    juce::Path outline, engrave;
    std::unique_ptr<juce::TextEditor> nameField;
    std::unique_ptr<juce::TextButton> saveButton, cancelButton;

private:
    VeltraDesignEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureDialog)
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

/** The frame style choice of shape items. */
class VeltraDesignEditor::FrameComboBox : public KvComboBox
{
public:
    explicit FrameComboBox (const juce::String& name);
};

/** The support mode choice of a sheet. */
class VeltraSupportCombo : public KvComboBox
{
public:
    explicit VeltraSupportCombo (const juce::String& name);

    /** Hears the id of each chosen mode. */
    std::function<void (int id)> onModeChosen;

    static constexpr const char* tooltipText =
        "Smart: the fewest bridges, sized to each piece. Strong: more bridges, sized to each piece. Stronger: the most "
        "bridges, all full width. Manual: draw your own. Picking an automatic mode replaces hand-drawn bridges.";
};
