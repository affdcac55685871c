#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorLasso.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraUserShapes.h"
#include "geometry/VeltraSupportModes.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "presets/lists/GenericImageList.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/scroller/KvScroller.h"

//==============================================================================
void VeltraDesignEditor::closeMaterialList()
{
    if (material != nullptr)
        if (auto* list = material->woodImageList())
            list->closeImmediately();
}

void VeltraDesignEditor::backToSelectMove()
{
    if (currentTool != 1)
        switchToSelectMove();
}

void VeltraDesignEditor::switchToSelectMove()
{
    closeMaterialList();
    recordUndoStep();
    currentTool = 1;
    selectedBridge = -1;
    refreshInspector();
    resized();
}

bool VeltraDesignEditor::itemGestureInProgress() const
{
    return canvas->buttonDown && ! canvas->panning && ! canvas->marquee;
}

bool VeltraDesignEditor::isBlockingOverlay (const juce::Component* overlay)
{
    return overlay != nullptr && overlay->isVisible() && overlay->getAlpha() > 0.0f;
}

void VeltraDesignEditor::appendAndSelect (VeltraDesignItem item)
{
    design.items.push_back (std::move (item));
    selectItem ((int) design.items.size() - 1);
    backToSelectMove();

    layersPanelDirty = true;
    requestSheetUpdate (true, true);
    refreshInspector();
}

void VeltraDesignEditor::settleAfterAdding()
{
    switchToSelectMove();
    requestSheetUpdate (true, true);
    refreshInspector();
}

//==============================================================================
void VeltraDesignEditor::addItem (VeltraDesignItem item)
{
    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    recordUndoStep();

    item.id = VeltraDesignItem::newId();
    item.kind = VeltraDesignItem::kindClipArt;
    item.subtract = false;
    item.visible = true;
    item.engraveLayer = false;
    item.silhouette = cutoutMode;
    item.placement.center = { 0.5f, 0.5f };
    item.placement.recomputeCorners();

    try
    {
        VeltraDesignItemGeometry::effectiveOutline (item);
    }
    catch (const std::exception& e)
    {
        // The item stays; the sheet build reports the same failure where it matters.
        contentMessage = e.what();
    }

    appendAndSelect (std::move (item));
}

void VeltraDesignEditor::addNewItem (int kind)
{
    if (kind < VeltraDesignItem::kindText || kind > VeltraDesignItem::kindImagePlaceholder)
        return;

    recordUndoStep();

    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    design.items.push_back (VeltraDesignItemGeometry::makeItem (kind, design.widthMM, design.heightMM));
    selectItem ((int) design.items.size() - 1);
    layersPanelDirty = true;
    settleAfterAdding();
    layersPanel->scrollToTop();
}

void VeltraDesignEditor::addTextItemAt (juce::Point<float> point)
{
    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM);
    item.placement.center = { point.x, point.y };
    item.placement.recomputeCorners();
    appendAndSelect (std::move (item));
}

void VeltraDesignEditor::insertUserShape (const VeltraUserShapes::Entry& entry)
{
    const auto bounds = entry.outline.getBounds();

    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);

    if (! VeltraDesignItemGeometry::setOutline (item, entry.outline, entry.engrave, "User Shapes/" + entry.relativePath,
                                                design.widthMM, design.heightMM))
        return;

    item.name = entry.file.getFileNameWithoutExtension();
    addItem (std::move (item));
}

void VeltraDesignEditor::requestStamp (const juce::String& name)
{
    recordUndoStep();
    svgRequest.svgText.clear();
    svgRequest.itemId.clear();
    resourceRequest = { "StampShapes", name, {} };
    loadingShape = true;
    requestSheetUpdate (false, true);
    refreshInspector();
}

//==============================================================================
bool VeltraDesignEditor::isItemSelected (int index) const
{
    return juce::isPositiveAndBelow (index, (int) design.items.size())
        && selection.contains (design.items[(size_t) index].id);
}

void VeltraDesignEditor::selectItemsById (juce::StringArray ids)
{
    selection.clear();
    selectedItem = -1;
    selectedBridge = -1;

    for (const auto& id : ids)
    {
        const auto found = std::find_if (design.items.begin(), design.items.end(),
                                         [&id] (const VeltraDesignItem& item) { return item.id == id; });

        if (found == design.items.end())
            continue;

        selection.addIfNotAlreadyThere (id);
        selectedItem = (int) std::distance (design.items.begin(), found);
    }
}

void VeltraDesignEditor::chooseItem (int index, bool toggle)
{
    if (canvas->itemDrag)
        return;

    closeMaterialList();
    recordUndoStep();
    const auto inside = juce::isPositiveAndBelow (index, (int) design.items.size());

    if (toggle && inside)
    {
        auto ids = selection;
        const auto& id = design.items[(size_t) index].id;

        if (ids.contains (id))
            ids.removeString (id);
        else
            ids.add (id);

        selectItemsById (ids);
    }
    else
    {
        selectItem (inside ? index : -1);
    }

    refreshInspector();
    inspector->setViewPosition (0, 0);
    layersPanel->refreshRows();
    layersPanel->scrollToSelectedRow();
}

void VeltraDesignEditor::selectAll()
{
    if (canvas->buttonDown)
        return;

    recordUndoStep();
    backToSelectMove();

    juce::StringArray ids;

    for (const auto& item : design.items)
        if (VeltraDesignEditorLasso::isArtworkItem (item))
            ids.add (item.id);

    selectItemsById (ids);
    refreshInspector();
}

void VeltraDesignEditor::setTool (int id)
{
    closeMaterialList();
    recordUndoStep();
    currentTool = id;
    selectedBridge = -1;

    if (id == 3 || id == 8)
    {
        VeltraDesignItemGeometry::setShape (shapeTemplate, id == 3 ? 3 : 2);
        VeltraDesignItemGeometry::rebuildShapeOutline (shapeTemplate);
    }

    // Bridges are edited on the layout they belong to: the paused ones are made now.
    if (id == 4 || id == 5)
        generateBridges (false);

    refreshInspector();
    resized();
}

//==============================================================================
void VeltraDesignEditor::deleteSelection()
{
    recordUndoStep();
    auto itemsDeleted = false;
    auto& sheet = design.textSheet;

    if (selectedItem < 0 && selectedBridge >= 0)
    {
        if (VeltraSheetGeometry::supportJoinAt (sheet, selectedBridge, sheetResult.solvedBridges) == nullptr)
            return;

        if (selectedBridge >= (int) sheet.bridges.size())
        {
            // A solved support only goes when the sheet it came from is current.
            if (! applyButton->isEnabled())
                return;

            VeltraSheetGeometry::freezeSupports (sheet, sheetResult.solvedBridges);
            refreshInspector();
        }

        if (juce::isPositiveAndBelow (selectedBridge, (int) sheet.bridges.size()))
            sheet.bridges.erase (sheet.bridges.begin() + selectedBridge);

        verifyCachedSupports = false;
    }
    else if (! selection.isEmpty())
    {
        const auto previous = selectedItem;

        for (auto i = (int) design.items.size() - 1; i >= 0; --i)
        {
            const auto id = design.items[(size_t) i].id;

            if (! selection.contains (id))
                continue;

            if (id == svgRequest.itemId)
            {
                svgRequest.itemId.clear();
                svgRequest.svgText.clear();
            }

            if (id == resourceRequest.itemId)
                resourceRequest = {};

            design.items.erase (design.items.begin() + i);
        }

        selectItem (juce::jmin (previous, (int) design.items.size() - 1));
        layersPanelDirty = true;
        itemsDeleted = true;
    }

    selectedBridge = -1;
    requestSheetUpdate (true, itemsDeleted);
    refreshInspector();
}

void VeltraDesignEditor::duplicateSelection()
{
    if (selection.isEmpty())
        return;

    if ((int) design.items.size() + selection.size() > VeltraDesign::maxItems)
    {
        status->setText (duplicateLimitMessage, juce::dontSendNotification);
        return;
    }

    recordUndoStep();
    std::vector<VeltraDesignItem> items;
    items.reserve (design.items.size() + (size_t) selection.size());
    juce::StringArray copies;

    for (const auto& item : design.items)
    {
        items.push_back (item);

        if (! selection.contains (item.id))
            continue;

        auto copy = item;
        copy.id = VeltraDesignItem::newId();
        copy.name << " copy";
        copy.placement.center.x += 0.03f;
        copy.placement.center.y += 0.03f;
        copy.placement.recomputeCorners();
        copies.add (copy.id);
        items.push_back (std::move (copy));
    }

    design.items = std::move (items);
    selectItemsById (copies);
    layersPanelDirty = true;
    requestSheetUpdate (true, true);
    refreshInspector();
}

//==============================================================================
bool VeltraDesignEditor::makeSelectedBridgeEditable()
{
    auto& sheet = design.textSheet;

    if (VeltraSheetGeometry::supportJoinAt (sheet, selectedBridge, sheetResult.solvedBridges) == nullptr)
        return false;

    if (selectedBridge < (int) sheet.bridges.size())
        return true;

    if (! applyButton->isEnabled())
        return false;

    VeltraSheetGeometry::freezeSupports (sheet, sheetResult.solvedBridges);
    refreshInspector();
    return true;
}

void VeltraDesignEditor::resetBridges()
{
    const auto& sheet = design.textSheet;
    const auto nothingToReset = sheet.bridges.empty() && sheet.setAsideBridges.empty()
                             && (! sheet.autoSupports || sheetResult.solvedBridges.empty());

    if (cutoutMode || (currentTool != 4 && currentTool != 5) || itemGestureInProgress() || nothingToReset)
        return;

    recordUndoStep();
    design.textSheet.bridges.clear();
    design.textSheet.setAsideBridges.clear();
    design.textSheet.autoSupports = false;
    bridgesPaused = false;
    verifyCachedSupports = false;
    selectedBridge = -1;
    requestSheetUpdate (true, false);
    refreshInspector();
}

void VeltraDesignEditor::flipSelection (bool horizontal)
{
    if (currentTool != 1 || itemGestureInProgress())
        return;

    if (! juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
        return;

    auto& item = design.items[(size_t) selectedItem];

    if (VeltraDesignItemGeometry::isPlaceholder (item))
        return;

    recordUndoStep();

    if (horizontal)
        item.flipX = ! item.flipX;
    else
        item.flipY = ! item.flipY;

    requestSheetUpdate (true, true);
    refreshInspector();
}
