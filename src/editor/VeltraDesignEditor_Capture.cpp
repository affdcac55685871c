/*
 * Turns a captured outline and its optional engraving into an SVG document and passes it to the
 * shape shelf as an import into the user's library. saveCapturedShape() checks the shape,
 * capturedShapeSvg() writes the text and saveCapturedSvg() requests the import under a cleaned
 * file name. The importing flag blocks a save while another import runs.
 */
#include "editor/VeltraDesignEditor.h"

#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraShapeShelf.h"
#include "editor/VeltraUserShapes.h"
#include "export/VeltraSvgNumbers.h"
#include "export/VeltraSvgWriter.h"
#include "foundation/KvFileNames.h"

namespace
{
    constexpr int coordinateDecimals = 4;

    juce::String number (double value)
    {
        return VeltraSvgNumbers::fixed (value, coordinateDecimals);
    }

    /** The library's own rule follows the dialog's: no control characters, no leading dot. */
    juce::String capturedStem (const juce::String& name)
    {
        return VeltraUserShapes::libraryFileStem (VeltraDesignEditor::CaptureDialog::cleanName (name),
                                                  VeltraDesignEditor::capturedShapeName);
    }
}

//==============================================================================
juce::String VeltraDesignEditor::svgPathElement (const juce::Path& path, const juce::String& fill)
{
    // The path's own winding rule is written out because SVG assumes nonzero by default, which
    // could fill the holes of an even-odd path.
    return "  <path fill=\"" + fill + "\" fill-rule=\"" + (path.isUsingNonZeroWinding() ? "nonzero" : "evenodd")
         + "\" d=\"" + pathToSvgData (path, coordinateDecimals) + "\"/>\n";
}

juce::String VeltraDesignEditor::capturedShapeSvg (const juce::Path& outline, const juce::Path& engrave)
{
    // The outline alone sets the size and the offset, and the engraving moves by the same amount
    // to keep its place on it. An outline from (20, 10) to (50, 25) gives a 30 by 15 mm page, and
    // an engraved point at (25, 12) lands at (5, 2).
    const auto bounds = outline.getBounds();
    const auto toOrigin = juce::AffineTransform::translation (-bounds.getX(), -bounds.getY());
    auto movedOutline = outline, movedEngrave = engrave;
    movedOutline.applyTransform (toOrigin);
    movedEngrave.applyTransform (toOrigin);

    const auto w = number (bounds.getWidth()), h = number (bounds.getHeight());

    // One user unit is one millimetre, so the shape keeps its size when it comes back.
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "mm\" height=\"" << h
         << "mm\" viewBox=\"0 0 " << w << " " << h << "\">\n"
         << svgPathElement (movedOutline, "#000000");

    if (! movedEngrave.isEmpty())
        text << svgPathElement (movedEngrave, "#808080");

    text << "</svg>\n";
    return text;
}

juce::String VeltraDesignEditor::capturedShapeFileName (const juce::String& name)
{
    // The stem comes from the same capturedStem() that saveCapturedSvg() uses, so both clean a
    // name alike.
    return KvFileNames::cappedFileName (capturedStem (name), ".svg", VeltraUserShapes::maxLibraryNameBytes);
}

void VeltraDesignEditor::saveCapturedShape (const juce::Path& outline, const juce::Path& engrave, const juce::String& name)
{
    // The dialog stays open so that nothing is lost; the user saves again once the import is over.
    if (shapeShelf != nullptr && shapeShelf->importing)
    {
        status->setText (importBusySaveMessage, juce::dontSendNotification);
        return;
    }

    closeCaptureDialog();

    const auto bounds = outline.getBounds();

    // The negated comparisons also refuse NaN. A straight vertical line, 0 wide and 40 high, is
    // turned away too, since an SVG view box without width draws nothing.
    if (outline.isEmpty() || ! (bounds.getWidth() > 0.0f) || ! (bounds.getHeight() > 0.0f) || name.isEmpty())
        return;

    if (shapeShelf != nullptr)
        shapeShelf->saveCapturedSvg (capturedShapeSvg (outline, engrave), name);

    status->setText ("Saving \"" + name + "\" to User Shapes...", juce::dontSendNotification);
}

//==============================================================================
bool VeltraDesignEditor::ShapeShelf::saveCapturedSvg (const juce::String& svgText, const juce::String& name)
{
    if (importing || svgText.isEmpty())
        return false;

    // Only the name of the source counts: the loader stores the bytes in the library under it.
    juce::MemoryBlock bytes (svgText.toRawUTF8(), svgText.getNumBytesAsUTF8());
    // The byte count leaves out the terminating null, so the block holds the SVG text alone.
    // Returning true means the import was requested, not that the shape is stored.
    requestImport (libraryFolder().getChildFile (capturedStem (name) + ".svg"), bytes);
    return true;
}
