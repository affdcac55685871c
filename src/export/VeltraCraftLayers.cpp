/*
 * Turns the exported sheets of a view into flat outlines with a colour and a surface, and into
 * sets of cut pieces for pictures. craftLayers does the geometry: it cuts each sheet in its own
 * coordinates, moves it into the document and, on request, takes away what the layers above cover.
 * materialPieceSets chooses by style: papercut pieces come from craftLayers, while lightbox pieces
 * come from the assembly and part plans of the box. An empty result can mean either that there is
 * nothing to picture or that building failed, because std::exception is caught here and not passed
 * on.
 */
#include "export/VeltraCraftLayers.h"

#include "design/VeltraSheetSurface.h"
#include "design/layer/VeltraEffect.h"
#include "export/VeltraBoxAssembly.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraMaterialPacking.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

namespace
{
    // Passed to removeSlivers for the raw material and again after each subtraction, since cutting
    // along nearly matching edges can leave hair-thin strips.
    constexpr double sliverMM = 0.05;

    // The design is a throwaway that just receives the loaded wood. If loading fails, the null
    // image goes into the piece set unchecked.
    juce::Image tablePicture()
    {
        VeltraDesign design;
        return loadSheetWood (design, VeltraPieceSets::tableWood) ? design.woodImage : juce::Image();
    }

    VeltraShapeFill shapeFill (const juce::Path& outline, const juce::Path& engraving, const juce::FillType& fill)
    {
        VeltraShapeFill piece;
        piece.outline = outline;
        piece.engraving = engraving;
        piece.fill = fill;
        return piece;
    }

    // Labels are compared exactly with those from planPartGroups. A label that matches no group
    // adds nothing and raises no error, so a renamed group would silently vanish from the
    // pictures.
    void addGroupPieces (VeltraPieceSet& set, const std::vector<VeltraPartGroup>& groups, const juce::String& label,
                         const juce::FillType& fill)
    {
        for (const auto& group : groups)
            if (group.label == label)
                for (const auto& part : group.parts)
                    set.pieces.push_back (shapeFill (part.outline, part.engraving, fill));
    }

    std::vector<VeltraPieceSet> lightboxSets (const VeltraExportView& view, const VeltraSvgExportOptions& options)
    {
        const auto plan = makeLightboxPlan (view, options);
        // The pictured thickness is held within 1 to 10 mm: 0.5 becomes 1 and 12 becomes 10.
        const auto t = juce::jlimit (1.0, 10.0, options.materialMM);

        std::vector<VeltraAssemblyPart> layers;
        if (! sheetAssemblyParts (view, options, plan, layers) || layers.empty())
            return {};

        // planPartGroups reports through this flag. When it comes back false, the design layers
        // are dropped too, so no picture shows an incomplete project.
        bool built = true;
        const auto groups = planPartGroups (view, options, plan, true, built);
        if (! built)
            return {};

        VeltraPieceSet shared;
        shared.thickness = t;
        shared.tablePicture = tablePicture();

        const auto sheets = exportedSheets (view);
        // back() needs at least one sheet; materialPieceSets has already returned when there is
        // none. Sheets run bottom first, so this is the top one, and its material also dresses the
        // walls.
        auto topDesign = sheets.back()->designFromLayer();
        const auto topFill = layers.back().fill;
        // This matrix swaps x and y, taking the point (10, 3) to (3, 10), so a vertical grain ends
        // up running horizontally along the walls.
        const auto grain = topDesign.grainHorizontal ? juce::AffineTransform()
                                                     : juce::AffineTransform (0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        const auto wallFill = renderSheetSurface (topDesign, grain);

        // The grey stays when the project has no Background to take a surface from.
        juce::FillType backdropFill (juce::Colour (0xff555555));
        if (auto* background = backgroundLayer (view))
        {
            auto design = background->designForDocument();
            backdropFill = renderSheetSurface (design, {});
        }

        std::vector<VeltraPieceSet> sets;

        // Each set starts as a copy of shared and so has the same thickness and table.
        auto layerSet = shared;
        layerSet.title = layers.size() == 1 ? "Layer" : "Layers";
        for (const auto& part : layers)
            layerSet.pieces.push_back (shapeFill (part.outline, part.engraving, part.fill));

        auto boxSet = shared;
        boxSet.title = "Box";
        addGroupPieces (boxSet, groups, "Back panel", topFill);
        addGroupPieces (boxSet, groups, "Walls", wallFill);

        auto standSet = shared;
        // The backdrop has to be added first, because the spacer count is the growth after it. One
        // backdrop and four spacers give 5 - 1 = 4, and the title names both.
        addGroupPieces (standSet, groups, "Backdrop", backdropFill);
        const auto backdropPieces = standSet.pieces.size();
        addGroupPieces (standSet, groups, "Spacers", topFill);
        const auto spacerPieces = standSet.pieces.size() - backdropPieces;
        standSet.title = spacerPieces == 0 ? "Backdrop" : (backdropPieces == 0 ? "Spacers" : "Backdrop and Spacers");

        // Pointers let the sets be moved out of the list, whose elements are const. Sets without
        // pieces are left out, and the three locals must not be read afterwards.
        for (auto* set : { &layerSet, &boxSet, &standSet })
            if (! set->pieces.empty())
                sets.push_back (std::move (*set));

        return sets;
    }

    std::vector<VeltraPieceSet> papercutSets (const VeltraExportView& view)
    {
        VeltraPieceSet set;
        set.thickness = VeltraPieceSets::papercutThickness;
        set.tablePicture = tablePicture();
        set.title = exportedSheets (view).size() == 1 ? "Layer" : "Layers";

        // The engraving is already cut out as openings, so the pieces get an empty engraving path.
        // Sheets stay whole where others cover them. If craftLayers failed, the loop adds nothing
        // and the result is empty.
        for (const auto& layer : craftLayers (view, true, false, true))
            if (! layer.outline.isEmpty())
                set.pieces.push_back (shapeFill (layer.outline, {}, juce::FillType (layer.colour)));

        if (set.pieces.empty())
            return {};

        return { std::move (set) };
    }
}

std::vector<VeltraCraftLayer> craftLayers (const VeltraExportView& view, bool cutEngraving, bool cutOnlyWhatShows,
                                           bool withBackground)
{
    std::vector<VeltraCraftLayer> result;

    try
    {
        // The Background goes in before the sheets because position in the vector is the stacking
        // order that the covering step below relies on.
        if (auto* background = withBackground ? backgroundLayer (view) : nullptr)
        {
            auto design = background->designForDocument();
            VeltraCraftLayer entry;
            entry.name = background->getDisplayName();
            entry.colour = designSheetColour (design);
            entry.surface = renderSheetSurface (design, {});
            entry.outline = background->sheetOutline();

            // A Background without an outline of its own counts as a card the size of the
            // document.
            if (entry.outline.isEmpty())
                entry.outline.addRectangle (0.0f, 0.0f, (float) view.documentWidthMM(), (float) view.documentHeightMM());

            result.push_back (std::move (entry));
        }

        for (auto* sheet : exportedSheets (view))
        {
            auto design = sheet->designFromLayer();
            const auto toDocument = sheetToDocument (*sheet);
            const auto& built = sheet->getSheetResult();

            VeltraCraftLayer entry;
            entry.name = sheet->getDisplayName();
            entry.colour = designSheetColour (design);
            entry.surface = renderSheetSurface (design, toDocument);
            entry.outline = VeltraSheetGeometry::removeSlivers (built.material, sliverMM);
            entry.engraving = built.materialEngrave;

            if (cutEngraving)
            {
                // Subtracting happens before the move to the document, while outline and engraving
                // still share the sheet's coordinates.
                if (! entry.engraving.isEmpty())
                    entry.outline = VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::subtract (entry.outline, entry.engraving), sliverMM);

                // Cleared so that a later step doesn't engrave what has become an opening.
                entry.engraving.clear();
            }

            // Outline and engraving need the same transform to stay aligned, and the covering step
            // can compare sheets only once they share document coordinates.
            entry.outline.applyTransform (toDocument);
            entry.engraving.applyTransform (toDocument);
            result.push_back (std::move (entry));
        }

        if (cutOnlyWhatShows && result.size() >= 2)
        {
            // Each cover is made of the outlines as they were, before any was reduced.
            std::vector<juce::Path> original;
            for (const auto& entry : result)
                original.push_back (entry.outline);

            // With three layers, layer 0 loses the union of 1 and 2, layer 1 loses 2, and layer 2
            // stays whole because the loop stops before the top. A Background at index 0 is
            // reduced like any other layer.
            for (size_t i = 0; i + 1 < result.size(); ++i)
            {
                const auto cover = VeltraSheetGeometry::unite ({ original.begin() + (std::ptrdiff_t) i + 1, original.end() }, {});
                result[i].outline = VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::subtract (original[i], cover), sliverMM);
            }
        }
    }
    catch (const std::exception&)
    {
        // Layers finished before the failure are discarded, so a caller never gets a partial
        // stack.
        return {};
    }

    return result;
}

std::vector<VeltraPieceSet> materialPieceSets (const VeltraExportView& view, const VeltraSvgExportOptions& options)
{
    // lightboxSets relies on this check when it takes the last sheet.
    if (exportedSheets (view).empty())
        return {};

    try
    {
        if (options.style == VeltraSvgExportOptions::styleLightbox)
            return lightboxSets (view, options);

        if (options.style == VeltraSvgExportOptions::stylePapercut)
            return papercutSets (view);
    }
    catch (const std::exception&)
    {
    }

    return {};
}
