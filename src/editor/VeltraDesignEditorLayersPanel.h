#pragma once

#include "editor/VeltraDesignEditor.h"
#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "layers/Layer.h"
#include "layers/LayerControllerDelegate.h"

#include <memory>
#include <vector>

/**
    The editor's layers list, the main window's panel in model mode: a row for the sheet
    at the bottom, one per item, and one for the layers drawn above the sheet on top when
    there are any. The panel is its own model and delegate; every change goes to the
    editor, whose history records it.
*/
class VeltraDesignEditor::LayersPanel : public LayerController,
                                        public LayerControllerModel,
                                        public LayerControllerDelegate
{
public:
    /** What a row shows: an item, the sheet (no item id) or the layers above. */
    class DraftLayer : public Layer
    {
    public:
        DraftLayer();

        juce::String getName() const override       { return getLayerName(); }
        /** The sheet's row and the layers above: neither can be dragged, deleted or renamed. */
        bool isBackground() const override          { return itemId.isEmpty(); }
        /** The sheet is always drawn, so its row has no visibility button. */
        bool rendersWhenHidden() const override     { return itemId.isEmpty() && ! isAboveRow; }
        bool hasOpacityControl() const override     { return hasOpacity; }

        juce::String itemId;
        bool isAboveRow = false;
        bool hasOpacity = false;
    };

    explicit LayersPanel (VeltraDesignEditor& owner);
    ~LayersPanel() override;

    /** Replaces the rows with the editor's design; the old row layers go once the new rows exist. */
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
    void setLayerOpacity (Layer* layer, float opacity) override;
    bool canEditLayer (Layer* layer) override;
    int extraRowHeight (Layer* layer) override;
    void renameLayer (Layer* layer, const juce::String& name) override;
    void reorderLayers (const std::vector<Layer*>& layers, Layer* movedLayer) override;
    void deleteSelection() override;
    void duplicateSelection() override;
    juce::StringArray getModeNames() override;
    juce::StringArray getModeNamesFor (Layer* layer) override;
    int getModeIndex (Layer* layer) override;
    juce::Image getModeImage (Layer* layer) override;
    bool hasMode (Layer* layer) override;
    void setModeIndex (Layer* layer, int index) override;

    // LayerControllerDelegate: the add menu and the merge actions.
    void fillAddLayerPopover (KvPopoverComboBox* popover) override;
    void addLayerChosen (KvPopoverComboBox* popover, int index) override;
    juce::StringArray layerActionNames() override;
    bool canPerformLayerAction (int index) override;
    void performLayerAction (int index) override;

    static const juce::StringArray& addMenuNames();

    /** The mode pictures: Add (material), Cut and Engrave, each 45 x 56. */
    static juce::Image addModeImage();
    static juce::Image cutModeImage();
    static juce::Image engraveModeImage();

    static constexpr int rowLimit = 257;
    static constexpr int maxNameLength = 80;
    static constexpr int aboveRowExtra = 10;
    static constexpr const char* deleteTooltip = "Delete the selection, or drop a layer here to delete it";
    static constexpr const char* duplicateTooltip = "Duplicate the selected layer, merge it down, or merge all visible layers";

private:
    VeltraDesignEditor& editor;
    std::vector<std::unique_ptr<DraftLayer>> draftLayers;

    /** The row layer of one of the panel's rows, or null. */
    DraftLayer* rowLayer (Layer* layer) const;
    /** The index of the item a row layer stands for; -1 for none. */
    int itemIndex (const DraftLayer* row) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayersPanel)
};
