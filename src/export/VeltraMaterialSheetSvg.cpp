/*
 * Writes cut and engraving outlines as SVG text, one Inkscape layer per part group. One route
 * draws a packed material sheet by moving each item's pieces to their placement, the other keeps
 * the parts' own coordinates on a given page. Both take millimetres, multiply by the display
 * unit's factor, and send their parts through the same helper, so cut paths and engraving look
 * alike in either kind of file.
 */
#include "export/VeltraMaterialSheetSvg.h"

#include "export/VeltraExportNames.h"
#include "export/VeltraSvgWriter.h"

#include <map>

namespace
{
    const juce::String engravingFill { "#808080" };

    /** Appends a cut or engraving path; ids and labels come from project files, so they are cleaned. */
    juce::XmlElement* appendPath (juce::XmlElement& layer, const juce::String& id, const juce::String* label,
                                  const juce::Path& path, const juce::String& fill)
    {
        using VeltraSvgWriter::xmlSafeText;
        auto* element = layer.createNewChildElement ("path");
        element->setAttribute ("id", xmlSafeText (id));

        if (label != nullptr)
            element->setAttribute ("inkscape:label", xmlSafeText (*label));

        element->setAttribute ("d", pathToSvgData (path, 6));
        // The fill rule follows the path's own winding setting, so holes stay holes in the SVG.
        element->setAttribute ("fill-rule", path.isUsingNonZeroWinding() ? "nonzero" : "evenodd");
        element->setAttribute ("fill", fill);
        return element;
    }

    /** A part's cut path and, when it has one, its grey engraving path after it. */
    void appendPart (juce::XmlElement& layer, const juce::String& id, const juce::String& name, const juce::Path& outline,
                     const juce::Path& engraving, const juce::AffineTransform& transform, juce::Colour colour,
                     bool cutEvenWhenEmpty, bool labelEngraving)
    {
        // Packed sheets write a cut path even for an empty outline; craft pages leave it out, so
        // an engraving can stand there alone.
        if (cutEvenWhenEmpty || ! outline.isEmpty())
        {
            auto placed = outline;
            placed.applyTransform (transform);
            appendPath (layer, id, &name, placed, VeltraSvgWriter::colourText (colour));
        }

        if (engraving.isEmpty())
            return;

        auto placed = engraving;
        placed.applyTransform (transform);
        // Kept in a variable because appendPath takes the label by pointer.
        const auto label = name + " engraving";
        appendPath (layer, id + "-engraving", labelEngraving ? &label : nullptr, placed, engravingFill)
            ->setAttribute ("data-engrave", "true");
    }

    juce::XmlElement* appendLayer (juce::XmlElement& root, const juce::String& label)
    {
        auto* layer = root.createNewChildElement ("g");
        layer->setAttribute ("inkscape:groupmode", "layer");
        layer->setAttribute ("inkscape:label", VeltraSvgWriter::xmlSafeText (label));
        return layer;
    }
}

juce::String materialSheetSvg (const std::vector<VeltraPartGroup>& groups, const std::vector<VeltraNestItem>& items,
                               const VeltraMaterialSheet& sheet, int displayUnit)
{
    const auto k = VeltraSvgWriter::unitFactor (displayUnit);
    auto root = makeSvgRoot (VeltraSvgWriter::unitText (displayUnit), sheet.width * k, sheet.height * k, 0.0, 0.0);
    // A layer is made when its group's first piece turns up, so layers stand in order of first
    // use, not of group index.
    std::map<int, juce::XmlElement*> layers;

    for (const auto& placement : sheet.placements)
    {
        if (placement.item < 0 || placement.item >= (int) items.size())
            continue;

        const auto& item = items[(size_t) placement.item];
        const auto h = (float) item.height;
        // The quarter turn sends (x, y) to (h - y, x), which keeps the item's top-left corner at
        // the origin. An item 100 wide and 40 high then covers 40 by 100.
        const auto turn = placement.rotated ? juce::AffineTransform (0.0f, -1.0f, h, 1.0f, 0.0f, 0.0f)
                                            : juce::AffineTransform();
        // Scaling comes last so that the placement's offset, also in millimetres, is converted
        // together with the shape.
        const auto transform = turn.translated ((float) placement.x, (float) placement.y).scaled ((float) k);

        for (const auto& piece : item.pieces)
        {
            if (piece.group < 0 || piece.group >= (int) groups.size())
                continue;

            const auto& group = groups[(size_t) piece.group];
            // A reference into the map: a new key starts as null, and the layer assigned below is
            // remembered for later pieces.
            auto& layer = layers[piece.group];

            if (layer == nullptr)
                layer = appendLayer (*root, group.label);

            appendPart (*layer, piece.id, piece.name, piece.outline, piece.engraving, transform, group.cutColour, true, false);
        }
    }

    return VeltraSvgWriter::documentText (*root);
}

juce::String craftSvgDocument (const std::vector<VeltraPartGroup>& groups, int displayUnit, juce::Rectangle<float> pageMM)
{
    const auto k = VeltraSvgWriter::unitFactor (displayUnit);
    auto root = makeSvgRoot (VeltraSvgWriter::unitText (displayUnit), pageMM.getWidth() * k, pageMM.getHeight() * k,
                             pageMM.getX() * k, pageMM.getY() * k);
    const auto scale = juce::AffineTransform::scale ((float) k);

    // Unlike on a packed sheet, a group without parts still gets its layer here.
    for (const auto& group : groups)
    {
        auto* layer = appendLayer (*root, group.label);

        for (const auto& part : group.parts)
            appendPart (*layer, part.id, part.name, part.outline, part.engraving, scale, group.cutColour, false, true);
    }

    return VeltraSvgWriter::documentText (*root);
}

std::vector<VeltraPartGroup> singleGroupList (const VeltraPartGroup& group)
{
    return { group };
}

juce::String craftSheetFileName (const juce::String& baseName, int number, const juce::String& sheetName)
{
    using namespace VeltraExportFileNames;
    // Both names are cleaned before joining: "Fox", 2 and "Ears" give "Fox Sheet 2 - Ears.svg"
    // when nothing needs replacing or shortening.
    return cappedFileName (legalName (baseName) + " Sheet " + juce::String (number) + " - " + legalName (sheetName), ".svg");
}
