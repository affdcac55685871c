#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvMainMenuButton.h"

#include "vectorize/wizard/VeltraVectorizeWizard.h"

void VeltraDesignEditor::recordUndoStep()
{
    undoDue = 0.0;

    auto snapshot = [this]
    {
        auto copy = design;
        copy.clearSurfaceCache();
        return copy;
    };

    if (undoHistory.empty())
    {
        undoHistory.push_back (snapshot());
        selectionHistory.push_back (selection);
        undoPosition = 0;
    }
    else if (design == undoHistory[(size_t) undoPosition])
    {
        // Nothing changed: only where the user stands is remembered.
        selectionHistory[(size_t) undoPosition] = selection;
    }
    else
    {
        undoHistory.resize ((size_t) undoPosition + 1);
        selectionHistory.resize ((size_t) undoPosition + 1);
        undoHistory.push_back (snapshot());
        selectionHistory.push_back (selection);

        if ((int) undoHistory.size() > maxUndoSteps)
        {
            undoHistory.erase (undoHistory.begin());
            selectionHistory.erase (selectionHistory.begin());
        }

        undoPosition = (int) undoHistory.size() - 1;
    }

    undoButton->setEnabled (undoPosition > 0);
    redoButton->setEnabled (undoPosition + 1 < (int) undoHistory.size());
}

void VeltraDesignEditor::stepHistory (int delta)
{
    if ((traceWizard != nullptr && traceWizard->isVisible()) || canvas->buttonDown)
        return;

    recordUndoStep();
    const auto target = undoPosition + delta;

    if (! juce::isPositiveAndBelow (target, (int) undoHistory.size()))
        return;

    // A step that only moves bridges keeps the supports the build already solved.
    auto probe = design;
    const auto& snapshot = undoHistory[(size_t) target];
    probe.textSheet.bridges = snapshot.textSheet.bridges;
    probe.textSheet.setAsideBridges = snapshot.textSheet.setAsideBridges;
    probe.textSheet.autoSupports = snapshot.textSheet.autoSupports;
    const auto bridgesOnly = probe == snapshot;

    undoPosition = target;
    design = snapshot;
    selectItemsById (selectionHistory[(size_t) target]);
    loadingShape = false;
    svgRequest.svgText.clear();
    svgRequest.itemId.clear();
    resourceRequest = {};
    layersPanelDirty = true;
    refreshInspector();
    requestSheetUpdate (false, ! bridgesOnly);
}

//==============================================================================
// The layers panel's requests. Placing, duplicating and merging items with the canvas
// gestures belongs to the item operations; these keep the design's rules.

void VeltraDesignEditor::chooseItem (const juce::String& itemId, bool extend)
{
    if (! extend)
        selection.clear();

    selectedBridge = -1;

    if (itemId.isEmpty())
    {
        selection.clear();
        selectedItem = -1;
    }
    else
    {
        if (extend && selection.contains (itemId))
            selection.removeString (itemId);
        else
            selection.addIfNotAlreadyThere (itemId);

        selectItemsById (selection);
    }

    recordUndoStep();
    refreshInspector();
}

void VeltraDesignEditor::setShowLayersAbove (bool show)
{
    showLayersAbove = show;

    if (auto* stored = settings())
        stored->setValue (cutoutMode ? "VeltraCutoutShowLayers" : "VeltraShowLayersAbove", show);

    canvas->repaint();
}

void VeltraDesignEditor::setAboveOpacity (float opacity)
{
    aboveOpacity = juce::jlimit (0.0f, 1.0f, opacity);

    if (auto* stored = settings())
        stored->setValue (cutoutMode ? "VeltraCutoutAboveOpacity" : "VeltraAboveOpacity",
                            juce::roundToInt (aboveOpacity * 100.0f));

    canvas->repaint();
}

void VeltraDesignEditor::addNewItem (int kind)
{
    if (kind < VeltraDesignItem::kindText || kind > VeltraDesignItem::kindImagePlaceholder)
        return;

    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    recordUndoStep();
    design.items.push_back (VeltraDesignItemGeometry::makeItem (kind, design.widthMM, design.heightMM));
    selectItem ((int) design.items.size() - 1);
    layersPanelDirty = true;
    requestSheetUpdate (true, true);
    refreshInspector();
}

void VeltraDesignEditor::deleteSelection()
{
    recordUndoStep();

    if (selection.isEmpty())
        return;

    const auto previous = selectedItem;

    for (auto i = (int) design.items.size() - 1; i >= 0; --i)
    {
        const auto& id = design.items[(size_t) i].id;

        if (! selection.contains (id))
            continue;

        if (id == svgRequest.itemId)
            svgRequest.itemId.clear(), svgRequest.svgText.clear();

        if (id == resourceRequest.itemId)
            resourceRequest = {};

        design.items.erase (design.items.begin() + i);
    }

    selection.clear();
    selectItem (juce::jmin (previous, (int) design.items.size() - 1));
    layersPanelDirty = true;
    selectedBridge = -1;
    requestSheetUpdate (true, true);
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
    juce::StringArray copies;
    const auto count = design.items.size();

    for (size_t i = 0; i < count; ++i)
    {
        if (! selection.contains (design.items[i].id))
            continue;

        auto copy = design.items[i];
        copy.id = VeltraDesignItem::newId();
        copies.add (copy.id);
        design.items.push_back (std::move (copy));
    }

    selectItemsById (copies);
    layersPanelDirty = true;
    requestSheetUpdate (true, true);
    refreshInspector();
}

void VeltraDesignEditor::requestStamp (const juce::String& name)
{
    juce::ignoreUnused (name);
}
