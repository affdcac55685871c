#include "editor/VeltraDesignEditorLayersPanel.h"

#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/scroller/KvScroller.h"

#include <unordered_map>

namespace
{
    /** Each item's index by its id; the first of equal ids wins. */
    std::unordered_map<juce::String, int> indexById (const std::vector<VeltraDesignItem>& items)
    {
        // Items without an id are left out, because an empty id marks the rows that stand for no
        // item.
        std::unordered_map<juce::String, int> map;

        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id.isNotEmpty())
                map.emplace (items[i].id, (int) i);

        return map;
    }

    /** A white mode picture of 45 x 56 made of rectangles (x, y, width, height). */
    juce::Image modePicture (std::initializer_list<juce::Rectangle<int>> parts)
    {
        juce::Image picture (juce::Image::ARGB, 45, 56, true);
        juce::Graphics g (picture);
        g.setColour (juce::Colours::white);

        for (const auto& r : parts)
            g.fillRect (r);

        return picture;
    }
}

//==============================================================================
VeltraDesignEditor::LayersPanel::DraftLayer::DraftLayer()
{
    setLayerName ("Background");
}

//==============================================================================
VeltraDesignEditor::LayersPanel::LayersPanel (VeltraDesignEditor& owner)
    : editor (owner)
{
    setName ("designLayers");
    setComponentID ("designLayers");
    setModel (this);
    setDelegate (this);
    layerLimit = rowLimit;
    buildPanel();

    // Items come from the shelf and the tools, so the panel adds none itself.
    if (auto* add = getAddLayerButton())
        add->setVisible (false);

    if (auto* duplicate = getDuplicateLayerButton())
        duplicate->setTooltip (duplicateTooltip);

    if (auto* remove = getRemoveLayerButton())
        remove->setTooltip (deleteTooltip);

    // This gives the Delete and Duplicate buttons their enabled state from the start; the row
    // layers themselves come from rebuildLayers().
    refreshRows();
}

VeltraDesignEditor::LayersPanel::~LayersPanel()
{
    // The panel is its own model and delegate, so it unhooks itself while its overrides can still
    // be called.
    setModel (nullptr);
    setDelegate (nullptr);
}

const juce::StringArray& VeltraDesignEditor::LayersPanel::addMenuNames()
{
    // The order matters: addLayerChosen() turns the position into the number it passes to
    // addNewItem().
    static const juce::StringArray names { "Text", "Shape", "Clip Art", "Bezier (placeholder)", "Image (placeholder)" };
    return names;
}

juce::Image VeltraDesignEditor::LayersPanel::addModeImage()
{
    // The picture is made once, on first use; the returned juce::Image copies share its pixels.
    // The cut picture is this plus without its upright.
    static const juce::Image picture = modePicture ({ { 14, 26, 17, 4 }, { 20, 20, 4, 16 } });
    return picture;
}

juce::Image VeltraDesignEditor::LayersPanel::cutModeImage()
{
    static const juce::Image picture = modePicture ({ { 14, 26, 17, 4 } });
    return picture;
}

juce::Image VeltraDesignEditor::LayersPanel::engraveModeImage()
{
    static const juce::Image picture = modePicture ({ { 16, 16, 4, 25 }, { 16, 16, 15, 4 }, { 16, 26, 12, 4 }, { 16, 37, 15, 4 } });
    return picture;
}

//==============================================================================
VeltraDesignEditor::LayersPanel::DraftLayer* VeltraDesignEditor::LayersPanel::rowLayer (Layer* layer) const
{
    // Only addresses are compared and the argument is never dereferenced, so null or a layer that
    // is not among the current rows simply gives null.
    for (const auto& row : draftLayers)
        if (row.get() == layer)
            return row.get();

    return nullptr;
}

int VeltraDesignEditor::LayersPanel::itemIndex (const DraftLayer* row) const
{
    // The sheet row and the row for the layers above carry no id, so both give -1, as does a row
    // whose item has gone. The index is searched for on each call because items can move while a
    // row lives.
    if (row == nullptr || row->itemId.isEmpty())
        return -1;

    const auto& items = editor.design.items;

    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == row->itemId)
            return (int) i;

    return -1;
}

//==============================================================================
void VeltraDesignEditor::LayersPanel::rebuildLayers()
{
    std::vector<std::unique_ptr<DraftLayer>> rebuilt;

    // The sheet row comes first and the items follow in design order, so two items make three
    // rows, or four with the row for the layers above. reorderLayers() counts on this.
    auto sheetRow = std::make_unique<DraftLayer>();
    sheetRow->setLayerName (editor.cutoutMode ? "Cutout" : "Background");
    rebuilt.push_back (std::move (sheetRow));

    for (const auto& item : editor.design.items)
    {
        auto row = std::make_unique<DraftLayer>();
        row->itemId = item.id;
        row->setLayerName (item.name);
        row->setVisible (item.visible);
        rebuilt.push_back (std::move (row));
    }

    if (editor.aboveImage.isValid())
    {
        auto above = std::make_unique<DraftLayer>();
        above->setLayerName (editor.cutoutMode ? "Document Layers" : "Layers Above");
        above->isAboveRow = true;
        above->hasOpacity = true;
        above->setVisible (editor.showLayersAbove);
        above->setOpacity (editor.aboveOpacity);
        rebuilt.push_back (std::move (above));
    }

    // The row for the layers above has an empty id as well, so it must be ruled out before an
    // empty id is taken to mean the sheet row, which is selected when no item is.
    for (auto& row : rebuilt)
        row->setSelected (row->isAboveRow ? false
                                          : row->itemId.isEmpty() ? editor.selectedItem < 0
                                                                  : editor.selection.contains (row->itemId));

    // The rows are rebuilt before the old row layers go, so no row ever shows a deleted one.
    std::swap (draftLayers, rebuilt);
    // After the swap, rebuilt holds the old layers until the function returns, which keeps them
    // alive during these calls.
    updateComponent();
    refreshRows();
    scrollToSelectedRow();
}

void VeltraDesignEditor::LayersPanel::refreshRows()
{
    // Every edit refreshes the rows: items are found by id once, not row by row.
    const auto& items = editor.design.items;
    const auto indexOfId = indexById (items);

    for (auto& row : draftLayers)
    {
        // This row is handled first; with its empty id it would otherwise reach the last branch
        // and be selected like the sheet row.
        if (row->isAboveRow)
        {
            row->setSelected (false);
            row->setVisible (editor.showLayersAbove);
            row->setOpacity (editor.aboveOpacity);
            continue;
        }

        const auto found = indexOfId.find (row->itemId);
        const auto index = row->itemId.isNotEmpty() && found != indexOfId.end() ? found->second : -1;

        if (index >= 0)
        {
            const auto& item = items[(size_t) index];
            row->setSelected (editor.selection.contains (row->itemId));
            row->setLayerName (item.name);
            row->setVisible (item.visible);
        }
        else
        {
            row->setSelected (editor.selectedItem < 0);
        }
    }

    // The base class refreshes after the layers have been updated, so it finds their current
    // values.
    LayerController::refreshRows();

    // A selected bridge can be deleted too, so the button does not depend on an item alone.
    if (auto* remove = getRemoveLayerButton())
        remove->setEnabled (editor.selectedDesignItem() != nullptr || editor.selectedBridge >= 0);

    // The button also stays enabled with no item selected as long as Merge All is possible.
    if (auto* duplicate = getDuplicateLayerButton())
        duplicate->setEnabled (editor.selectedDesignItem() != nullptr || editor.canMergeAll());
}

void VeltraDesignEditor::LayersPanel::scrollToTop()
{
    if (auto* s = getScroller())
        s->setViewPosition (0, 0);
}

//==============================================================================
std::vector<Layer*> VeltraDesignEditor::LayersPanel::getLayers()
{
    // The panel keeps ownership: these pointers are good only until rebuildLayers() next replaces
    // the rows.
    std::vector<Layer*> layers;
    for (auto& row : draftLayers)
        layers.push_back (row.get());
    return layers;
}

void VeltraDesignEditor::LayersPanel::selectOnly (Layer* layer)
{
    auto* row = rowLayer (layer);

    // The row for the layers above cannot be selected. The sheet row passes the check and goes to
    // chooseItem() as -1, meaning no item.
    if (row != nullptr && row->isAboveRow)
        return;

    const auto index = itemIndex (row);
    editor.chooseItem (index, false);
}

void VeltraDesignEditor::LayersPanel::select (Layer* layer, bool extend)
{
    auto* row = rowLayer (layer);

    if (row != nullptr && row->isAboveRow)
        return;

    const auto index = itemIndex (row);
    editor.chooseItem (index, extend);
}

void VeltraDesignEditor::LayersPanel::setLayerVisible (Layer* layer, bool visible)
{
    auto* row = rowLayer (layer);

    if (row == nullptr)
        return;

    // Showing the layers above is a setting of the editor and not part of the design, so no undo
    // step is recorded.
    if (row->isAboveRow)
    {
        editor.setShowLayersAbove (visible);
        refreshRows();
        return;
    }

    const auto index = itemIndex (row);

    if (index < 0)
        return;

    // The step is recorded before the change, so that undo returns to the old visibility.
    editor.recordUndoStep();
    editor.design.items[(size_t) index].visible = visible;
    editor.requestSheetUpdate (true, true);

    // Rows already marked as out of date are not refreshed here.
    if (! editor.layersPanelDirty)
        refreshRows();
}

void VeltraDesignEditor::LayersPanel::setLayerOpacity (Layer* layer, float opacity)
{
    // Opacity applies only to the row for the layers above; calls for other rows are ignored.
    if (auto* row = rowLayer (layer); row != nullptr && row->isAboveRow)
        editor.setAboveOpacity (opacity);
}

bool VeltraDesignEditor::LayersPanel::canEditLayer (Layer* layer)
{
    auto* row = rowLayer (layer);
    // A layer that is not among the rows counts as editable; only the row for the layers above is
    // refused.
    return row == nullptr || ! row->isAboveRow;
}

int VeltraDesignEditor::LayersPanel::extraRowHeight (Layer* layer)
{
    auto* row = rowLayer (layer);
    return row != nullptr && row->isAboveRow ? aboveRowExtra : 0;
}

void VeltraDesignEditor::LayersPanel::renameLayer (Layer* layer, const juce::String& name)
{
    auto* row = rowLayer (layer);
    const auto index = itemIndex (row);
    // The name is cut to length before the blank test, so a long run of leading spaces cannot
    // leave an item with a blank name. Trimming serves only that test: spaces around an accepted
    // name are kept.
    const auto newName = name.substring (0, maxNameLength);

    if (index < 0 || newName.trim().isEmpty())
        return;

    auto& item = editor.design.items[(size_t) index];

    if (item.name == newName)
        return;

    // The step before keeps a pending edit apart; the one after is the rename itself.
    editor.recordUndoStep();
    item.name = newName;
    editor.recordUndoStep();
    editor.refreshInspector();
}

void VeltraDesignEditor::LayersPanel::reorderLayers (const std::vector<Layer*>& layers, Layer* movedLayer)
{
    // Only item rows can be moved; the sheet row and the row for the layers above have no index.
    if (itemIndex (rowLayer (movedLayer)) < 0)
        return;

    std::vector<Layer*> order;

    for (auto* layer : layers)
    {
        // The row for the layers above is dropped wherever it stands. Other layers stay in, and
        // one that is not a current row is turned down by the lookup below.
        auto* row = dynamic_cast<DraftLayer*> (layer);

        if (row == nullptr || ! row->isAboveRow)
            order.push_back (layer);
    }

    const auto& items = editor.design.items;

    // The list must hold the sheet row and one row per item, so three items need four entries.
    if (order.size() != items.size() + 1)
        return;

    const auto indexOfId = indexById (items);

    std::vector<VeltraDesignItem> reordered;
    std::vector<bool> used (items.size(), false);

    for (auto* layer : order)
    {
        // The sheet row is skipped at any position, so dropping an item below it does no harm.
        if (layer != nullptr && layer->isBackground())
            continue;

        auto* row = rowLayer (layer);
        const auto found = row != nullptr ? indexOfId.find (row->itemId) : indexOfId.end();
        const auto index = found != indexOfId.end() ? found->second : -1;

        // Every item exactly once, or the drop is ignored as a whole.
        if (index < 0 || used[(size_t) index])
            return;

        used[(size_t) index] = true;
        // Items are copied, not moved, because a later entry can still cancel the drop and the
        // design must then be intact.
        reordered.push_back (items[(size_t) index]);
    }

    // The count still has to be checked: two background entries, for instance, would pass the size
    // test above and leave one item out.
    if (reordered.size() != items.size())
        return;

    editor.recordUndoStep();
    editor.design.items = std::move (reordered);
    // Positions have changed, so the selection is restored by id; the bridge selection is dropped.
    editor.selectItemsById (editor.selection);
    editor.selectedBridge = -1;
    // The row layers still stand in the old order, which refreshRows() does not change, so they
    // are marked for a rebuild.
    editor.layersPanelDirty = true;
    editor.requestSheetUpdate (true, true);
    editor.refreshInspector();
}

void VeltraDesignEditor::LayersPanel::deleteSelection()
{
    editor.deleteSelection();
}

void VeltraDesignEditor::LayersPanel::duplicateSelection()
{
    editor.duplicateSelection();
}

//==============================================================================
juce::StringArray VeltraDesignEditor::LayersPanel::getModeNames()
{
    // The position in this list is the mode index used below: 0 adds, 1 cuts and 2 engraves. A
    // cutout has no engraving, so its list ends at 1.
    juce::StringArray names { "Add", "Cut" };

    if (! editor.cutoutMode)
        names.add ("Engrave");

    return names;
}

juce::StringArray VeltraDesignEditor::LayersPanel::getModeNamesFor (Layer* layer)
{
    auto* row = rowLayer (layer);

    if (row == nullptr || row->isAboveRow)
        return {};

    if (row->isBackground())
        return { "Full Fill", "Frame" };

    return getModeNames();
}

int VeltraDesignEditor::LayersPanel::getModeIndex (Layer* layer)
{
    const auto index = itemIndex (rowLayer (layer));

    // With no item behind the row, the index refers to the sheet's own pair of names, "Full Fill"
    // and "Frame".
    if (index < 0)
        return editor.design.fullSheet ? 0 : 1;

    const auto& item = editor.design.items[(size_t) index];
    // Engraving takes precedence if an item carries both flags.
    const auto mode = item.engraveLayer ? 2 : item.subtract ? 1 : 0;
    // The limit matters in cutout mode, where only two names exist: an engraved item has mode 2
    // and is reported as 1, "Cut".
    return juce::jmin (mode, getModeNamesFor (layer).size() - 1);
}

juce::Image VeltraDesignEditor::LayersPanel::getModeImage (Layer* layer)
{
    const auto mode = getModeIndex (layer);

    // The sheet row borrows the item pictures: the minus for "Frame" and the plus for "Full Fill".
    if (mode == 1)
        return cutModeImage();

    if (mode == 2 && layer != nullptr && ! layer->isBackground())
        return engraveModeImage();

    return addModeImage();
}

bool VeltraDesignEditor::LayersPanel::hasMode (Layer* layer)
{
    auto* row = rowLayer (layer);

    if (row == nullptr || row->isAboveRow)
        return false;

    // The row for the layers above was turned away before this, so an empty id can only mean the
    // sheet row, which has its fill modes.
    if (row->itemId.isEmpty())
        return true;

    const auto index = itemIndex (row);

    if (index < 0)
        return false;

    const auto kind = editor.design.items[(size_t) index].kind;
    return kind != VeltraDesignItem::kindBezierPlaceholder && kind != VeltraDesignItem::kindImagePlaceholder;
}

void VeltraDesignEditor::LayersPanel::setModeIndex (Layer* layer, int mode)
{
    auto* row = rowLayer (layer);

    if (row == nullptr || row->isAboveRow)
        return;

    if (row->itemId.isEmpty())
    {
        // The cutout's own shape is its outline: there is no fill to choose.
        const bool fullSheet = mode == 0;

        // Choosing the current fill again returns here, so it leaves no empty undo step.
        if (editor.cutoutMode || fullSheet == editor.design.fullSheet)
            return;

        editor.recordUndoStep();
        editor.design.fullSheet = fullSheet;
        editor.requestSheetUpdate (true, true);
        editor.refreshInspector();
        return;
    }

    const auto index = itemIndex (row);

    if (index < 0)
        return;

    // An index outside the list is pulled to its nearest end: 2 becomes 1 in cutout mode, and a
    // negative one becomes 0.
    mode = juce::jlimit (0, editor.cutoutMode ? 1 : 2, mode);
    editor.recordUndoStep();
    auto& item = editor.design.items[(size_t) index];
    // Both flags are written together, so the item leaves here adding, cutting or engraving, never
    // two of these at once.
    item.subtract = mode == 1;
    item.engraveLayer = mode == 2;
    editor.requestSheetUpdate (true, true);

    if (! editor.layersPanelDirty)
        refreshRows();
}

//==============================================================================
void VeltraDesignEditor::LayersPanel::fillAddLayerPopover (KvPopoverComboBox* popover)
{
    if (popover == nullptr)
        return;

    for (const auto& name : addMenuNames())
        popover->addItem (name, 14, juce::Colour (250, 250, 250));
}

void VeltraDesignEditor::LayersPanel::addLayerChosen (KvPopoverComboBox*, int index)
{
    // Item numbers start at 1 while menu positions start at 0, so "Shape" at position 1 is added
    // as 2. Positions outside the menu, such as -1, are ignored.
    if (juce::isPositiveAndBelow (index, addMenuNames().size()))
        editor.addNewItem (index + 1);
}

juce::StringArray VeltraDesignEditor::LayersPanel::layerActionNames()
{
    // The two functions below go by these positions: 0 is Merge Down and 1 is Merge All.
    return { "Merge Down", "Merge All" };
}

bool VeltraDesignEditor::LayersPanel::canPerformLayerAction (int index)
{
    return index == 0 ? editor.canMergeDown() : editor.canMergeAll();
}

void VeltraDesignEditor::LayersPanel::performLayerAction (int index)
{
    if (index == 0)
        editor.mergeDown();
    else if (index == 1)
        editor.mergeAll();
}
