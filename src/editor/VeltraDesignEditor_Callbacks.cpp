/*
 * Handles what the trace wizard and the texture choice hand back to the editor. A finished trace
 * goes to the shape library, the design or both, depending on the wizard's mode, and a chosen
 * texture becomes a load request passed on through a sheet update.
 */
#include "editor/VeltraDesignEditor.h"

#include "editor/VeltraDesignEditorPanels.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

void VeltraDesignEditor::traceBuilt (const VeltraTraceResult& result, const juce::String& name)
{
    status->setText ({}, juce::dontSendNotification);

    if (traceWizard != nullptr && traceWizard->isUserShapeMode())
    {
        // The trace is the only thing the user asked for: say so when it cannot be kept.
        if (shapeShelf->importing)
            status->setText (traceNotKeptMessage, juce::dontSendNotification);
        else
            saveTracedShape (*shapeShelf, result, name);

        return;
    }

    const bool cut = traceWizard != nullptr && traceWizard->getOperationId() == 2;
    addTracedPieces (result, name, cut);

    if (traceWizard == nullptr || ! traceWizard->isSheetTraceMode() || ! traceWizard->isAddToUserShapesChecked())
        return;

    // The library keeps the whole trace as one cut outline.
    auto outline = result;
    // Only the copy is blackened; the pieces already added to the design keep their own colours.
    for (auto& piece : outline.pieces)
        piece.colour = juce::Colours::black;

    if (shapeShelf->importing)
        status->setText (traceNotKeptMessage, juce::dontSendNotification);
    else
        saveTracedShape (*shapeShelf, outline, name);
}

void VeltraDesignEditor::traceClosed()
{
    dismissTraceWizard();

    // JUCE asserts when a component asks for the keyboard focus while it is not showing.
    if (isShowing())
        grabKeyboardFocus();
}

void VeltraDesignEditor::chooseMaterialTexture (const juce::String& group, const juce::String& item)
{
    recordUndoStep();
    // An empty svgText makes the worker skip its outline step, so an earlier outline request does
    // not run along with this load.
    svgRequest.svgText.clear();
    svgRequest.itemId.clear();
    resourceRequest = { group, item, {} };

    if (auto* selected = selectedDesignItem())
        resourceRequest.itemId = selected->id;

    requestSheetUpdate (false, false);
    refreshInspector();
}
