/*
 * Opens the capture dialog for a shape and stores traced shapes in the user library. A trace
 * result is turned into SVG text in memory and handed to the shelf's import queue, so a traced
 * shape takes the same path as an imported file.
 */
#include "editor/VeltraDesignEditor.h"

#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraUserShapes.h"
#include "export/VeltraSvgWriter.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/text/VeltraTextEditor.h"

void VeltraDesignEditor::openCaptureDialog (const juce::Path& outline, const juce::Path& engrave,
                                            const juce::String& defaultName)
{
    closeCaptureDialog();
    captureDialog = std::make_unique<CaptureDialog> (*this, outline, engrave, defaultName);
    addAndMakeVisible (captureDialog.get());

    auto bounds = captureDialog->getBounds().withCentre (getLocalBounds().getCentre());
    // Centring a dialog taller than the editor gives a negative top; it is held at 0 so the upper
    // edge stays in view.
    captureDialog->setBounds (bounds.withY (juce::jmax (0, bounds.getY())));
    captureDialog->toFront (false);

    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (captureDialog.get(), false);

    // The name is what the user changes, so typing starts there (its text selected).
    KvFocusKeeper::keep (*captureDialog->nameBox);
}

juce::String VeltraDesignEditor::tracedShapeSvg (const VeltraTraceResult& result)
{
    // A stream grows its buffer by half again each time; a string appended to grows by the piece.
    const juce::String w (result.width), h (result.height);
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
         << "\" viewBox=\"0 0 " << w << " " << h << "\">\n";

    for (const auto& piece : result.pieces)
    {
        if (piece.path.isEmpty())
            continue;

        // Black pieces stay black and any other colour becomes one grey. The path's own winding
        // rule is written along, since holes could fill in under the other rule.
        text << "  <path fill=\"" << (piece.colour == juce::Colours::black ? "#000000" : "#808080")
             << "\" fill-rule=\"" << (piece.path.isUsingNonZeroWinding() ? "nonzero" : "evenodd")
             << "\" d=\"" << pathToSvgData (piece.path, 2) << "\"/>\n";
    }

    text << "</svg>\n";
    return text.toUTF8();
}

void VeltraDesignEditor::saveTracedShape (ShapeShelf& shelf, const VeltraTraceResult& result, const juce::String& name)
{
    // Nothing is queued while another import runs, or for a trace without pieces or with a zero or
    // negative size, which would give a useless viewBox.
    if (shelf.importing || ! result.hasPieces() || result.width <= 0 || result.height <= 0)
        return;

    const auto text = tracedShapeSvg (result);
    const auto stem = VeltraUserShapes::libraryFileStem (CaptureDialog::cleanName (name), tracedShapeName);

    // The library's loader checks the shape, then writes it under a free name.
    shelf.requestImport (shelf.libraryFolder().getChildFile (stem + ".svg"),
                         juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
