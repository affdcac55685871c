/*
 * Undo history is kept as whole copies of the design, with selectionHistory holding the selection
 * for the same index and undoPosition marking the current entry. Edits call recordUndoStep first,
 * so the state before them is saved. stepHistory calls it too, then restores a neighbouring entry.
 */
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
        // Clearing the cache on the copy keeps surface data out of the stored history.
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
        // Entries past the current one are dropped, which ends redo: five entries at position 2
        // shrink to three, then grow to four.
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
    if (isBlockingOverlay (traceWizard.get()) || canvas->buttonDown)
        return;

    // Unrecorded edits must become an entry first, or stepping away would lose them.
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
    // The selection is restored by id, so the restored design has to be in place first.
    selectItemsById (selectionHistory[(size_t) target]);
    loadingShape = false;
    svgRequest.svgText.clear();
    svgRequest.itemId.clear();
    resourceRequest = {};
    layersPanelDirty = true;
    refreshInspector();
    requestSheetUpdate (false, ! bridgesOnly);
}
