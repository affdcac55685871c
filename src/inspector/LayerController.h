#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "tools/KvLayerSelectionController.h"
#include "widgets/popups/KvPopoverComboBoxCallback.h"

#include <cstdint>
#include <memory>
#include <vector>

class KvPopoverComboBox;
class KvScroller;
class Layer;
class LayerCallback;
class LayerChangedDelegate;
class LayerControllerDelegate;
class LayerControllerModel;
class LayerItem;
class LayerManager;
class SubLayerItem;

/**
    A layers panel: the "LAYERS" title with the add, remove and duplicate buttons above a
    scrolling column of rows, the top layer at the top. It keeps the rows in step with
    the layers, turns clicks into selection, runs the panel's actions and reorders layers
    and sub-layers by dragging rows.

    Without a model it edits a document's LayerManager directly and reports to its
    delegate (the main window's panel); with a model every change goes through the model
    (the design editor's panel).
*/
class LayerController : public KvColorComponent,
                        public juce::Button::Listener,
                        public KvControlChangedCallback,
                        public juce::MultiTimer,
                        public KvPopoverComboBoxCallback,
                        public KvLayerSelectionController
{
public:
    LayerController();
    ~LayerController() override;

    static constexpr int armTimer = 100;
    static constexpr int fadeTimer = 150;
    static constexpr int stackWatchTimer = 500;
    static constexpr int commitTimer = 1000;
    static constexpr int armDelayMs = 400;
    static constexpr int fadeDelayMs = 175;
    static constexpr int commitDelayMs = 160;
    static constexpr int stackWatchMs = 250;
    static constexpr int titleHeight = 30;
    static constexpr int noChangedRow = 1000;

    //==============================================================================
    void setDelegate (LayerControllerDelegate* d) noexcept          { delegate = d; }
    void setModel (LayerControllerModel* m) noexcept                { model = m; }
    void setLayerManager (LayerManager* manager);

    /** Where undo snapshots and repaints of the document go; the layers' own when unset. */
    void setLayerCallback (LayerCallback* callback) noexcept         { layerCallback = callback; }

    LayerControllerDelegate* getDelegate() const noexcept           { return delegate; }
    LayerControllerModel* getModel() const noexcept                 { return model; }
    LayerManager* getLayerManager() const noexcept                  { return layerManager; }

    /** The largest number of rows; -1 for no limit. */
    int layerLimit = -1;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

    /** Builds the panel on first use, then the rows. */
    void updateComponent() override;
    void setColor (std::uint32_t colorWord) override;
    void buttonClicked (juce::Button* button) override                  { controlChanged (button); }
    void controlChanged (juce::Component* component) override;
    void timerCallback (int timerId) override;
    void popoverItemChosen (KvPopoverComboBox* popover, int index) override;
    void popoverDismissed (KvPopoverComboBox* popover) override;

    //==============================================================================
    /** The first row or sub-row, from the bottom, whose layer is selected. */
    virtual LayerItem* getSelectedRow() const;

    /** Adds a layer just above the selection (position -1) or at the top, with its row. */
    virtual LayerItem* addLayer (Layer* layer, int position);
    virtual void selectAllLayers();
    virtual void clearSelection();
    void selectLayer (Layer* layer, bool extend) override;
    virtual void selectRow (LayerItem* row, bool extend, bool fromClick);
    virtual void removeRowAt (int index);
    virtual void removeRow (LayerItem* row);
    virtual void removeLayer (Layer* layer);

    /** Animates the rows to their stacked places, then fades new ones in. */
    virtual void layoutRows();
    virtual LayerItem* findRow (Layer* layer) const;
    virtual void updateAddLayerButton();

    /** The row index at which a dragged row would land. */
    virtual int dropIndexFor (LayerItem* row, const juce::MouseEvent& event);
    virtual void addListener (LayerChangedDelegate* listener);
    virtual void removeListener (LayerChangedDelegate* listener);
    virtual void scrollToSelectedRow();
    virtual void rebuildRows();
    virtual void buildPanel();

    void refreshRows();

    //==============================================================================
    // The canvas tools select and remove layers through the panel, and hear its changes.
    void removeSelectedLayers() override                                            { removeSelectedRows(); }
    void addLayerChangedDelegate (LayerChangedDelegate* listener) override          { addListener (listener); }
    void removeLayerChangedDelegate (LayerChangedDelegate* listener) override       { removeListener (listener); }

    /** The parent row a selected sub-row's copy would join; null when it cannot. */
    LayerItem* getSubLayerTargetRow() const;
    void arrangeRowsForDrag (int target, const std::vector<LayerItem*>& set, LayerItem* pressedRow);
    void regroupDraggedRows (const std::vector<LayerItem*>& set, LayerItem* pressedRow);
    std::vector<LayerItem*> selectedRowsAbove (LayerItem* pressedRow) const;
    std::vector<LayerItem*> selectedRowsBelow (LayerItem* pressedRow) const;

    /** Duplicates the selection as the duplicate pop-over's first entry does. */
    void duplicateSelection();

    /** Asks "Reset Layers?" and resets them on OK. */
    void askToResetLayers();

    /** Opens the add-layer and the duplicate pop-overs. */
    void showAddLayerPopover();
    void showDuplicatePopover();

    /** Takes an undo snapshot of the document. */
    void cacheUndo();

    /** Rebuilds the rows when the stack changed behind the panel's back; true when it did. */
    bool syncWithStack();

    /** Whether the stack changed since the rows were built: rows must not touch their layers then.
        Layers are told apart by their serials, never by their addresses: a layer deleted
        elsewhere may leave its address to a new one, and the rows may point at deleted layers. */
    bool rowsAreStale() const;

    /** Rebuilds stale rows as soon as the current event has been handled. */
    void syncSoon();

    //==============================================================================
    const std::vector<LayerItem*>& getRows() const noexcept         { return rows; }
    juce::Button* getAddLayerButton() const noexcept                { return addLayerButton; }
    juce::Button* getRemoveLayerButton() const noexcept             { return removeLayerButton; }
    juce::Button* getDuplicateLayerButton() const noexcept          { return duplicateLayerButton; }
    KvScroller* getScroller() const noexcept                        { return scroller; }
    KvComponent* getContainer() const noexcept                      { return container; }
    KvComponent* getDragShadow() const noexcept                     { return dragShadow; }
    KvPopoverComboBox* getAddPopover() const noexcept               { return addPopover.get(); }
    KvPopoverComboBox* getDuplicatePopover() const noexcept         { return duplicatePopover.get(); }
    LayerItem* getPressedRow() const noexcept                       { return pressedRow; }
    bool isDragArmed() const noexcept                               { return dragArmed; }
    bool isRowDragging() const noexcept                             { return rowDrag; }
    int getLowestChangedRow() const noexcept                        { return lowestChangedRow; }

    /** The stacked y of each row, bottom to top, as layoutRows places them. */
    std::vector<int> stackedRowPositions() const;

    /** The pressed row's drag-grip area, in its own coordinates. */
    static juce::Rectangle<int> dragGripArea() noexcept             { return { 88, 2, 76, 9 }; }

private:
    LayerControllerDelegate* delegate = nullptr;
    LayerControllerModel* model = nullptr;
    LayerManager* layerManager = nullptr;
    LayerCallback* layerCallback = nullptr;

    std::vector<LayerItem*> rows;
    juce::Array<LayerChangedDelegate*> listeners;

    juce::Button* addLayerButton = nullptr;
    juce::Button* removeLayerButton = nullptr;
    juce::Button* duplicateLayerButton = nullptr;
    KvScroller* scroller = nullptr;
    KvComponent* container = nullptr;
    EaseComponentAnimator animator;

    LayerItem* pressedRow = nullptr;
    SubLayerItem* draggedSubRow = nullptr;
    LayerItem* draggedSubRowParent = nullptr;
    bool rowDrag = false;
    bool dragArmed = false;
    bool pressedBelowRows = false;
    juce::Point<int> mouseDownPosition;
    int lastDragY = 0;
    int subRowStartIndex = -1;
    int grabOffset = 0;
    int lowestChangedRow = noChangedRow;
    KvComponent* dragShadow = nullptr;

    std::unique_ptr<KvPopoverComboBox> addPopover, duplicatePopover;

    /** What the rows showed when last built or refreshed, to notice changes made elsewhere. */
    std::vector<std::uint64_t> shownStack;
    std::vector<int> shownStates;

    bool hasDocument() const;
    bool mainWindowMode() const noexcept                            { return model == nullptr; }
    LayerItem* makeRow (Layer& layer);
    void notifyListeners (Layer* layer);
    int indexOfRow (const LayerItem* row) const;
    bool reachedLimit() const;
    void deleteRowComponent (LayerItem* row);
    void deleteDragShadow();
    void forwardToScroller (int kind, const juce::MouseEvent& event);
    Layer* copyOf (Layer& source) const;
    void removeSelectedRows();
    void rememberStack();
    std::vector<std::uint64_t> currentStack (std::vector<int>* states) const;
    void commitDrop();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerController)
};
