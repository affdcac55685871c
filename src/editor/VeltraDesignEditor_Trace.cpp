#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraShapeImport.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraUserShapes.h"
#include "export/VeltraSvgWriter.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/scroller/KvScroller.h"

namespace
{
    constexpr const char* tracedImageName = "Traced Image";
    constexpr const char* tracedShapeName = "Traced Shape";
    constexpr const char* shapeNotSavedMessage = "Could not save the shape. Check folder permissions and free disk space.";

    juce::String tracingMessage (const juce::File& file)
    {
        return "Tracing \"" + file.getFileNameWithoutExtension() + "\"...";
    }

    /** The pieces as filled paths of one SVG in grid pixels; grey pieces read back as engraving. */
    juce::MemoryBlock traceSvgBytes (const VeltraTraceResult& result)
    {
        juce::XmlElement root ("svg");
        root.setAttribute ("xmlns", VeltraSvgWriter::svgNamespace);
        root.setAttribute ("width", (int) result.width);
        root.setAttribute ("height", (int) result.height);
        root.setAttribute ("viewBox", "0 0 " + juce::String (result.width) + " " + juce::String (result.height));

        for (const auto& piece : result.pieces)
        {
            auto* path = root.createNewChildElement ("path");
            path->setAttribute ("d", pathToSvgData (piece.path, 2));
            path->setAttribute ("fill", VeltraSvgWriter::colourText (piece.colour));
            path->setAttribute ("fill-rule", "evenodd");
        }

        const auto text = VeltraSvgWriter::documentText (root);
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

//==============================================================================
void VeltraDesignEditor::showTraceWizard (const juce::File& file)
{
    if (isBlockingOverlay (traceWizard.get()))
        return;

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
    traceWizard->setupForSheetTrace (design.fullSheet ? 1 : 0, VeltraDesign::maxItems - (int) design.items.size());

    if (file != juce::File() && file.existsAsFile())
    {
        status->setText (tracingMessage (file), juce::dontSendNotification);
        juce::Component::SafePointer<VeltraDesignEditor> safe (this);
        traceWizard->loadImageFile (file, [safe] { if (safe != nullptr) safe->showWizardOverlay(); });
        return;
    }

    showWizardOverlay();
}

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
    if (traceWizard != nullptr)
        return;

    auto onUse = [this] (const VeltraTraceResult& result, const juce::Image&, const VeltraTraceSettings&,
                         const juce::String& name)
    {
        status->setText ({}, juce::dontSendNotification);
        juce::String error;

        if (traceWizard->isUserShapeMode())
        {
            if (! saveTraceAsUserShape (result, name, error))
                status->setText (error, juce::dontSendNotification);

            return;
        }

        addTracedPieces (result, name, traceWizard->getOperationId() == 2);

        if (traceWizard->isAddToUserShapesChecked())
        {
            if (shapeShelf->importing)
                status->setText (traceNotKeptMessage, juce::dontSendNotification);
            else if (! saveTraceAsUserShape (result, name, error))
                status->setText (error, juce::dontSendNotification);
        }
    };

    auto onClose = [this]
    {
        dismissTraceWizard();

        if (isShowing())
            grabKeyboardFocus();
    };

    traceWizard = std::make_unique<VeltraVectorizeWizard> (std::move (onUse), std::move (onClose));
    traceWizard->setComponentID ("designTraceWizard");
    traceWizard->lastOpenDirectory = [this] { return lastOpenDirectory != nullptr ? lastOpenDirectory() : juce::File(); };
    traceWizard->rememberOpenDirectory = [this] (const juce::File& f) { if (rememberOpenDirectory != nullptr) rememberOpenDirectory (f); };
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

    if (auto* host = KvWidgetHost::current(); host != nullptr && ! traceWizard->isCurrentlyModal (false))
        host->enterModalComponent (traceWizard.get(), false);
}

//==============================================================================
void VeltraDesignEditor::addTracedPieces (const VeltraTraceResult& result, const juce::String& name, bool cut)
{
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
    const auto s = juce::jmin (0.75 * usableWidth / gridWidth, 0.75 * usableHeight / gridHeight);

    recordUndoStep();
    const auto baseName = name.isNotEmpty() ? name : juce::String (tracedImageName);
    const auto toUnitBox = juce::AffineTransform::scale ((float) (1.0 / gridWidth), (float) (1.0 / gridHeight));
    juce::StringArray ids;

    for (const auto& piece : result.pieces)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
        item.name = baseName;

        if (result.pieces.size() > 1)
            item.name << " - #" << piece.colour.toDisplayString (false).toUpperCase();

        item.shape = VeltraDesignItemGeometry::importedShape;
        item.shapeAsset.clear();
        item.subtract = cut;
        item.outline = piece.path;
        item.outline.applyTransform (toUnitBox);
        item.engrave.clear();
        item.placement.scale = { (float) (gridWidth * s / design.widthMM), (float) (gridHeight * s / design.heightMM) };
        item.placement.orientation = 0.0;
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
}

bool VeltraDesignEditor::saveTraceAsUserShape (const VeltraTraceResult& result, const juce::String& name,
                                               juce::String& error)
{
    if (! result.hasPieces() || result.width <= 0 || result.height <= 0)
    {
        error = shapeNotSavedMessage;
        return false;
    }

    const auto folder = userShapeFolder != nullptr ? userShapeFolder() : VeltraUserShapes::libraryFolder();
    juce::File saved;

    if (! folder.createDirectory()
        || ! VeltraUserShapes::saveNewLibraryFile (folder, VeltraUserShapes::libraryFileStem (name, tracedShapeName),
                                                   ".svg", traceSvgBytes (result), saved))
    {
        error = shapeNotSavedMessage;
        return false;
    }

    shapeShelf->shapesChanged();
    return true;
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::importFile (const juce::File& file)
{
    if (importing)
        return;

    if (editor.rememberOpenDirectory != nullptr)
        editor.rememberOpenDirectory (file);

    if (file.hasFileExtension ("svg"))
        queueImport (file, {});
    else
        editor.showShapeImportTrace (file);
}
