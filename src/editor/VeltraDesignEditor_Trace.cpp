/*
 * Connects the tracing wizard to the design editor. The wizard is created once, kept hidden, and
 * shown as a modal overlay, after its image has loaded when a file is given. One route traces onto
 * the sheet, where addTracedPieces turns each traced piece into a design item; the other prepares
 * a picture as a user shape. The shelf's importFile picks the second route for files that are not
 * SVG.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraShapeImport.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraUserShapes.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/scroller/KvScroller.h"

namespace
{
    constexpr const char* tracedImageName = "Traced Image";

    juce::String tracingMessage (const juce::File& file)
    {
        return "Tracing \"" + file.getFileNameWithoutExtension() + "\"...";
    }
}

//==============================================================================
void VeltraDesignEditor::showTraceWizard (const juce::File& file)
{
    if (isBlockingOverlay (traceWizard.get()))
        return;

    // Refused up front, because a full design could not take even one traced piece.
    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    if (svgRequest.svgText.isNotEmpty() || resourceRequest.name.isNotEmpty())
    {
        status->setText (importPendingMessage, juce::dontSendNotification);
        return;
    }

    closeMaterialList();
    recordUndoStep();
    createTraceWizard();
    // The second argument is how many more items the design can hold, at least 1 thanks to the
    // check above.
    traceWizard->setupForSheetTrace (design.fullSheet ? 1 : 0, VeltraDesign::maxItems - (int) design.items.size());

    if (file != juce::File() && file.existsAsFile())
    {
        status->setText (tracingMessage (file), juce::dontSendNotification);
        juce::Component::SafePointer<VeltraDesignEditor> safe (this);
        // The overlay appears only when the loading callback runs, and the tracing message stays
        // up until then. The safe pointer covers an editor that is destroyed in the meantime.
        traceWizard->loadImageFile (file, [safe] { if (safe != nullptr) safe->showWizardOverlay(); });
        return;
    }

    showWizardOverlay();
}

// Unlike showTraceWizard, this takes no undo step and checks no item limit, as the picture is set
// up as a user shape and not placed on the sheet here.
void VeltraDesignEditor::showShapeImportTrace (const juce::File& file)
{
    if (isBlockingOverlay (traceWizard.get()))
        return;

    closeMaterialList();
    createTraceWizard();
    status->setText (tracingMessage (file), juce::dontSendNotification);
    juce::Component::SafePointer<VeltraDesignEditor> safe (this);
    traceWizard->setupForUserShape (file, [safe] { if (safe != nullptr) safe->showWizardOverlay(); });
}

void VeltraDesignEditor::createTraceWizard()
{
    // An existing wizard is reused, so callers have to set it up again for each session.
    if (traceWizard != nullptr)
        return;

    auto onUse = [this] (const VeltraTraceResult& result, const juce::Image&, const VeltraTraceSettings&,
                         const juce::String& name)
    {
        traceBuilt (result, name);
    };

    auto onClose = [this] { traceClosed(); };

    traceWizard = std::make_unique<VeltraVectorizeWizard> (std::move (onUse), std::move (onClose));
    traceWizard->setComponentID ("designTraceWizard");
    traceWizard->lastOpenDirectory = [this] { return lastOpenDirectory != nullptr ? lastOpenDirectory() : juce::File(); };
    traceWizard->rememberOpenDirectory = [this] (const juce::File& f) { if (rememberOpenDirectory != nullptr) rememberOpenDirectory (f); };
    // addChildComponent leaves the wizard invisible until showWizardOverlay is called.
    addChildComponent (traceWizard.get());
}

void VeltraDesignEditor::showWizardOverlay()
{
    if (traceWizard == nullptr)
        return;

    status->setText ({}, juce::dontSendNotification);

    if (traceWizard->getParentComponent() != this)
        addChildComponent (traceWizard.get());

    traceWizard->setBounds (getLocalBounds());
    traceWizard->setAlpha (1.0f);
    traceWizard->setVisible (true);
    traceWizard->toFront (true);

    // Made modal only if it is not already, so a repeated call does not enter the modal state
    // twice.
    if (auto* host = KvWidgetHost::current(); host != nullptr && ! traceWizard->isCurrentlyModal (false))
        host->enterModalComponent (traceWizard.get(), false);
}

//==============================================================================
void VeltraDesignEditor::addTracedPieces (const VeltraTraceResult& result, const juce::String& name, bool cut)
{
    // All or nothing: if the pieces would take the design past maxItems, none are added.
    if (result.error.isNotEmpty() || result.cancelled || result.pieces.empty() || result.width <= 0 || result.height <= 0
        || (int) (result.pieces.size() + design.items.size()) > VeltraDesign::maxItems)
        return;

    // The traced picture fills at most three quarters of the usable area, keeping its aspect.
    const auto& sheet = design.textSheet;
    const auto usableWidth = design.fullSheet ? design.widthMM
                                              : juce::jmax (1.0, design.widthMM - sheet.borderLeftMM - sheet.borderRightMM);
    const auto usableHeight = design.fullSheet ? design.heightMM
                                               : juce::jmax (1.0, design.heightMM - sheet.borderTopMM - sheet.borderBottomMM);
    const auto gridWidth = (double) result.width, gridHeight = (double) result.height;
    // The tighter direction decides. A 400 x 200 grid on a usable 300 x 300 mm gives min(225 /
    // 400, 225 / 200) = 0.5625 mm per grid unit, so the picture measures 225 x 112.5 mm.
    const auto s = juce::jmin (0.75 * usableWidth / gridWidth, 0.75 * usableHeight / gridHeight);

    // Taken once before the loop, so a single undo removes the whole set of pieces.
    recordUndoStep();
    const auto baseName = name.isNotEmpty() ? name : juce::String (tracedImageName);
    // Scales by the whole grid and not by each piece's own bounds. Together with the shared
    // placement scale, this keeps the pieces in register with one another.
    const auto toUnitBox = juce::AffineTransform::scale ((float) (1.0 / gridWidth), (float) (1.0 / gridHeight));
    juce::StringArray ids;

    for (const auto& piece : result.pieces)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
        item.name = baseName;

        // Pieces of a multicolour trace are told apart by colour, as in "Logo - #FF0000".
        if (result.pieces.size() > 1)
            item.name << " - #" << piece.colour.toDisplayString (false).toUpperCase();

        item.shape = VeltraDesignItemGeometry::importedShape;
        item.shapeAsset.clear();
        item.subtract = cut;
        item.outline = piece.path;
        item.outline.applyTransform (toUnitBox);
        item.engrave.clear();
        // The scale is a fraction of the full sheet, borders included: 225 mm on a sheet 300 mm
        // wide gives 0.75.
        item.placement.scale = { (float) (gridWidth * s / design.widthMM), (float) (gridHeight * s / design.heightMM) };
        item.placement.orientation = 0.0;
        // Comes after scale and orientation are set, since the corners are worked out from them.
        item.placement.recomputeCorners();
        ids.add (item.id);
        design.items.push_back (std::move (item));
    }

    selectItemsById (ids);
    layersPanelDirty = true;
    contentMessage.clear();
    settleAfterAdding();
    inspector->setViewPosition (0, 0);
    layersPanel->refreshRows();
    layersPanel->scrollToSelectedRow();
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::importFile (const juce::File& file)
{
    // Checked again here, as the import button made its own test before the file was chosen.
    if (importing)
        return;

    if (editor.rememberOpenDirectory != nullptr)
        editor.rememberOpenDirectory (file);

    // An SVG already holds outlines and goes straight to import, with no data passed along; other
    // pictures have to be traced first.
    if (file.hasFileExtension ("svg"))
        requestImport (file, {});
    else
        editor.showShapeImportTrace (file);
}
