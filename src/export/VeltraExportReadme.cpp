/*
 * Builds the plain-text guide that goes with a lightbox export: what the folder holds, the sheets
 * in stacking order, the files to cut, the parts, and numbered assembly steps. The short
 * layerOrderText sends other project styles to craftInstructions and otherwise packs the export
 * and hands it to the long overload, which writes the text from top to bottom into one Lines
 * object. The counts, sizes and flags of the packing's plan decide which sections and sentences
 * appear. LayerReadmeLine writes the stacking list into that same object, so it has to run at its
 * place in the sequence. The small helpers handle plurals, joined lists, colour text and the count
 * of loose pieces.
 */
#include "export/VeltraSvgExporter.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraCraftInstructions.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportText.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgNumbers.h"
#include "export/VeltraSvgWriter.h"
#include "foundation/KvNamedResources.h"
#include "geometry/VeltraSheetGeometry.h"
#include "layers/LayerManager.h"

#include <functional>

namespace
{
    using VeltraExportText::plainName;
    using Text = VeltraExportText::Lines;

    // The threshold loosePieces hands to removeSlivers before counting, so that thin leftovers of
    // the subtraction are not reported as loose pieces.
    constexpr double looseSliverMM = 0.05;
    const juce::String dq ("\"");

    // The index counts from 0 through the shared cut colours. Parts take the indexes that follow
    // the design layers, so callers pass designCount plus an offset.
    juce::String colourOf (int index)
    {
        return VeltraSvgWriter::colourText (cutColour (index));
    }

    // Only 1 takes the singular; 0 takes the plural, as in "0 sheets". Both words bring their own
    // leading space and any trailing punctuation, because nothing is inserted after the number.
    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + (count == 1 ? one : many);
    }

    /** a, or a and b, or a, b and c. */
    juce::String joined (const juce::StringArray& items)
    {
        // An empty list gives an empty string and a single item is returned as it is. Without
        // this, a lone "a" would come out as " and a".
        if (items.size() < 2)
            return items.joinIntoString ({});

        juce::StringArray head (items);
        head.remove (head.size() - 1);
        return head.joinIntoString (", ") + " and " + items[items.size() - 1];
    }

    /** The pieces cutting the engraving out adds to a sheet; 0 when that cannot be worked out. */
    int loosePieces (const juce::Path& cut, const juce::Path& engraving)
    {
        // The count is the difference in pieces before and after the engraving is subtracted: a
        // one-piece sheet whose engraving is a closed ring becomes two pieces, so the result is 1.
        // It can be negative when the engraving swallows a whole piece, which is why the caller
        // tests for more than 0. A geometry failure becomes 0, so the guide is still written, only
        // without the loose-piece note.
        try
        {
            const auto cutOut = VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::subtract (cut, engraving), looseSliverMM);
            return VeltraSheetGeometry::pieceCount (cutOut) - VeltraSheetGeometry::pieceCount (cut);
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }

    /** One line per Design layer, through Image groups, numbered in the order visited. */
    struct LayerReadmeLine
    {
        // The members are filled by position from a braced list in layerOrderText, so their order
        // must match that list. The text object is held by reference, so lines land directly in
        // the guide. The list leaves out number, which starts at 0 and carries the count from one
        // call to the next.
        Text& out;
        std::vector<juce::Colour> sheetColours;
        int engraving = 0;
        juce::String frontId, backId;
        int displayUnit = 0;
        double thickness = 0.0;
        int number = 0;

        void operator() (VeltraEffect& layer)
        {
            // An Image group writes no line and uses up no number. Its sub-layers are visited in
            // place by the same object, so the count runs on: a design layer, a group of two and
            // another design layer are numbered 1, 2, 3 and 4.
            if (layer.getKind() == VeltraEffect::kindImage)
            {
                for (auto* sub : layer.getSubLayers())
                    if (auto* effect = dynamic_cast<VeltraEffect*> (sub))
                        (*this) (*effect);

                return;
            }

            if (layer.getKind() != VeltraEffect::kindDesign)
                return;

            // The number is taken before visibility is looked at, so a hidden design layer still
            // uses one and the layers after it keep their numbers. The colour list is indexed from
            // 0, so layer 1 reads entry 0; past its end the general cut colour of the same index
            // is used.
            const auto n = ++number;
            const auto colour = n <= (int) sheetColours.size() ? sheetColours[(size_t) n - 1] : cutColour (n - 1);
            auto line = "  " + juce::String (n) + ". " + plainName (layer.getLayerName()) + "  -  cut color "
                      + VeltraSvgWriter::colourText (colour);

            const auto& sheet = layer.getSheetResult();

            if (! sheet.materialEngrave.isEmpty())
            {
                // The engraving setting selects the words: 0 is engraved, 2 is left out, and the
                // remaining case is cut out as openings. The loose-piece count needs path
                // subtraction, so it is worked out only in that last case.
                if (engraving == 0)
                    line << ", engraved";
                else if (engraving == 2)
                    line << ", engraving left out";
                else
                {
                    line << ", engraving cut out";

                    if (const auto loose = loosePieces (sheet.material, sheet.materialEngrave); loose > 0)
                        line << " - leaves " << counted (loose, " loose piece", " loose pieces");
                }
            }

            if (! layer.isVisible())
                line << "  (hidden - not exported)";

            const auto& id = layer.getArtworkId();
            // The closing bracket is part of this text; the two uses below supply the opening one.
            const auto larger = lengthText (displayUnit, thickness) + " larger on every side)";

            // The id must be non-empty because frontId and backId are empty when no sheet plays
            // that role; a layer without an id would otherwise match them. The two tests are
            // independent, so a single sheet that is both front and back gets both notes.
            if (id.isNotEmpty() && id == frontId)
                line << "  (box front - " << larger;

            if (id.isNotEmpty() && id == backId)
                line << "  (box back - " << larger;

            out.line (line);
        }
    };
}

namespace VeltraSvgExporter
{
// Packing is done only for the lightbox style; the craft instructions are returned before
// packExport is reached. A caller that already holds a packing can use the overload that takes it
// and avoid packing again.
juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName, const VeltraSvgExportOptions& options)
{
    if (options.style != VeltraSvgExportOptions::styleLightbox)
        return craftInstructions (view, exportName, options);

    return layerOrderText (view, exportName, options, packExport (view, options));
}

// The packing must come from the same view and options, since the text combines its plan and pages
// with sheets, ids and colours read afresh from them. There are three ways out: after the sheet
// sections when there are no lightbox parts, after the stacking step when no box is made, and at
// the end for a full box.
juce::String layerOrderText (const VeltraExportView& view, const juce::String& exportName,
                             const VeltraSvgExportOptions& options, const VeltraExportPacking& packing)
{
    const auto& plan = packing.plan;
    const auto name = plainName (exportName);
    const auto unit = view.displayUnit();
    const auto L = [unit] (double mm) { return lengthText (unit, mm); };

    const auto W = plan.docWidth, H = plan.docHeight;
    const auto t = materialThickness (options);
    const auto S = plan.sheetCount, P = plan.spacerLayers, J = plan.jigLayers;
    // A box needs at least one sheet, because the top sheet serves as its front. Later code relies
    // on this when it names sheet S as the front.
    const bool boxMade = S > 0 && options.box;
    const bool backdrop = plan.hasBackdrop, bottomAsBack = plan.bottomAsBack, lightHole = plan.lightHole;
    // When the bottom piece doubles as the box back, that piece is the backdrop if there is one
    // and sheet 1 otherwise. Several sections below depend on telling these two cases apart.
    const bool sheet1IsBack = bottomAsBack && ! backdrop;
    // Spacer kind 1 is a full frame; other kinds are pairs of strips, with kind 2 along the top
    // and bottom and the rest along the left and right. The flag also requires spacers to exist,
    // so it can guard the strip note by itself.
    const bool strips = P > 0 && plan.spacerKind != 1;
    const juce::String edges = plan.spacerKind == 2 ? "top and bottom" : "left and right";

    int stlSize = 0;
    // The printable jig is mentioned only when the export has a jig and the bundled model is found
    // with a size above 0, so the text does not point to a file with no content.
    const bool has3DJig = J > 0 && getNamedResource (VeltraExportNames::jigStlResource, stlSize) != nullptr && stlSize > 0;

    const auto sheets = exportedSheets (view);
    const auto ids = allDesignIDs (view);
    // This counts all design ids, not just the exported sheets, and it is the base for the part
    // colours: back panel at +0, walls +1, spacers +2, backdrop +3 and jig +4. With 3 design
    // layers the back panel has colour index 3 and the jig 7. Changing an offset here without
    // changing it where the parts are drawn would make the guide name the wrong colour.
    const auto designCount = ids.size();
    // Sheets run from bottom to top, so the last one is the box front and the first one, when it
    // closes the box, is the back. Both ids stay empty when the role does not apply.
    const auto frontId = boxMade && ! sheets.empty() ? sheets.back()->getArtworkId() : juce::String();
    const auto backId = sheet1IsBack && ! sheets.empty() ? sheets.front()->getArtworkId() : juce::String();
    const auto preset = materialPresetName (options.materialPreset).toLowerCase();
    const auto mw = plan.materialWidth, mh = plan.materialHeight, D = plan.boxDepth;
    const juce::String svgFiles (VeltraExportNames::svgFolder), jigFolder (VeltraExportNames::jigFolder);

    Text out;

    // Header and what the folder holds.
    const auto unitFactor = unit == 1 ? 1.0 / 25.4 : 1.0;
    out.line (name + " - exported by Quor Veltra Studio");
    out.line ("Document: " + VeltraSvgNumbers::fixed (W * unitFactor, 2) + " x " + VeltraSvgNumbers::fixed (H * unitFactor, 2)
              + (unit == 1 ? " in" : " mm"));
    out.line ("Project style: " + projectStyleName (VeltraSvgExportOptions::styleLightbox));
    out.line();
    out.line ("IN THIS FOLDER");
    out.line ("  Pictures: " + dq + name + " Preview.png" + dq + " (the design), " + dq + name + " Assembled.png" + dq + " (put together)");
    out.line ("  and the " + dq + name + " Pieces" + dq + " pictures (the cut pieces laid out, one picture to a group).");

    if (boxMade)
    {
        out.line ("  " + dq + name + " Digital Box.jpg" + dq + ": a photograph of the finished box, lit as Save As Digital Box");
        out.line ("  was last set.");
    }

    out.line ("  " + dq + svgFiles + dq + ": the files to cut, listed below.");

    if (J > 0)
        out.line ("  " + dq + jigFolder + dq + ": the assembly jig's cut files"
                  + (has3DJig ? " and a jig to 3D print instead" : "") + ", listed below.");

    out.line();

    // The layers in stacking order.
    out.line ("Sheets in assembly order, bottom first. Cut colors match " + dq + svgFiles + "/" + name + ".svg" + dq + ".");

    if (options.engraving == 0)
    {
        out.line ("Engraving is that file's gray #808080 paths, registered to each sheet.");
    }
    else if (options.engraving == 1)
    {
        out.line ("Engraving was exported as cutting: engraved areas are cut out as openings,");
        out.line ("so a sheet or color behind them shows through.");
    }
    else
    {
        out.line ("Engraving was left out: sheets are cut only, with no engrave marks.");
    }

    out.line();

    // These values follow the member order of LayerReadmeLine. One object serves the whole loop
    // below, because a new one for each layer would start the numbering again at 1.
    LayerReadmeLine layerLine { out, designCutColours (view, options), options.engraving, frontId, backId, unit, t };

    if (auto* stack = view.layerStack())
    {
        const auto layers = stack->getLayers();

        // The loop starts at 1, so the bottom entry of the stack is not listed. An empty stack
        // simply skips it.
        for (size_t i = 1; i < layers.size(); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]))
                layerLine (*effect);
    }

    out.line();
    out.line ("Text and artwork layers that are not sheets appear in the cut file");
    out.line ("in this same bottom-to-top stacking order.");

    if (! sheets.empty())
    {
        out.line (dq + name + " Assembled.png" + dq + " pictures the sheets put together as exported;");
        out.line ("the " + dq + name + " Pieces" + dq + " pictures show each group of pieces as it comes off the laser.");
    }

    // The design sheets on material.
    const auto M = (int) packing.layerSheets.size();

    if (M > 0)
    {
        out.line();
        out.line ("LAYERS ON MATERIAL");
        out.line ("Cut the sheets from these files. Each is one piece of material, " + L (mw) + " x " + L (mh));
        out.line ("(" + preset + "), with its sheets laid out " + L (3.0) + " apart in their own cut colors.");

        // The engrave hint needs both engraving kept as engraving and at least one engraved sheet;
        // otherwise the files have no gray paths to explain.
        if (options.engraving == 0 && plan.engravedSheets > 0)
            out.line ("Gray #808080 paths are engraving: give them an engrave operation before the cut.");

        for (int i = 0; i < M; ++i)
        {
            // The page index counts from 0 and the file number from 1. The total goes into the
            // name function as well, so this call must pass the same number and total as the code
            // that writes the files, or the listed names would not match.
            const auto& sheet = packing.layerSheets[(size_t) i];
            out.line ("  " + dq + svgFiles + "/" + layersFileName (name, i + 1, M) + dq + " - "
                      + plainName (pageContentsText (packing.layers.items, sheet))
                      + (sheet.oversize ? "  (too big for the material)" : ""));
        }
    }

    // One file per sheet.
    out.line();
    out.line ("SINGLE LAYERS");

    if (options.engraving != 0)
    {
        out.line ("The " + dq + svgFiles + "/" + VeltraExportNames::singleLayersFolder + dq
                  + " folder holds one file per sheet's cut path, registered like");
        out.line (dq + name + ".svg" + dq + ".");
    }
    else
    {
        out.line ("The " + dq + svgFiles + "/" + VeltraExportNames::singleLayersFolder + dq
                  + " folder holds one file per sheet: its cut path and only its");
        out.line ("own gray engraving, registered like " + dq + name + ".svg" + dq + " (the combined file's gray");
        out.line ("group holds every sheet's engraving, so use that only for one combined job).");
        out.line ("Files ending " + dq + "- Engraving" + dq + " need an engrave operation as well as the cut.");
    }

    for (auto* sheet : sheets)
    {
        // The number is the sheet's place among all design ids, not among the exported sheets.
        // With ids A, B and C and only A and C exported, the files are numbered 1 and 3, in step
        // with the stacking list.
        const auto k = ids.indexOf (sheet->getArtworkId()) + 1;
        out.line ("  " + juce::String (k) + ". " + dq + sheetFileName (name, k, *sheet, options) + dq);
    }

    // What the material cannot take.
    if (! plan.tooBig.empty())
    {
        out.line();
        out.line ("TOO BIG FOR THE MATERIAL");
        out.line ("These do not fit a " + L (mw) + " x " + L (mh) + " material sheet (" + preset + ", " + L (2.0) + " margins).");
        out.line ("Cut them from larger material:");

        for (const auto& big : plan.tooBig)
            out.line ("  " + plainName (big.label) + "  " + L (big.width) + " x " + L (big.height));
    }

    // With no spacers, jig, box or backdrop there is nothing to assemble beyond the sheets, so the
    // guide ends here without parts or build steps. Past this point at least one of the four is
    // present.
    if (P == 0 && J == 0 && ! boxMade && ! backdrop)
        return out.text;

    // The lightbox parts.
    out.line();
    out.line ("LIGHTBOX PARTS");

    if (J > 0)
    {
        out.line ("  Jig: an assembly jig of " + counted (J, " L-shaped layer, ", " L-shaped layers, ")
                  + L (plan.jigArmWidth) + " wide with " + L (plan.jigArmLength) + " arms"
                  + (plan.jigStep ? ", the first set back to step around the box front" : "")
                  + ", cut color " + colourOf (designCount + 4) + ", in the " + dq + jigFolder + dq + " folder.");

        if (plan.jig)
        {
            out.line ("    Reusable size: plain layers from any reusable jig export in the same material");
            out.line ("    stack onto it, so one jig serves every project. This stack needs "
                      + counted (plan.jigLayersNeeded, " layer.", " layers."));
        }
    }

    // With fewer than two sheets there is no pair to separate, so the only place for a spacer is
    // in front of the backdrop.
    const juce::String which = S < 2 ? "one between sheet 1 and the backdrop"
                             : backdrop ? "one between each pair of sheets and one between sheet 1 and the backdrop"
                                        : "one between each pair of sheets";

    if (strips)
    {
        out.line ("  Spacers: " + counted (P, " spacer, a pair of strips", " spacers, each a pair of strips")
                  + " along the " + edges + " edges");
        out.line ("    (" + juce::String (plan.spacerPieces) + " strips), " + L (plan.spacerWidth) + " wide, " + which
                  + ", cut color " + colourOf (designCount + 2) + ".");
    }
    else if (P > 0)
    {
        out.line ("  Spacers: " + counted (P, " spacer frame, ", " spacer frames, ") + L (plan.spacerWidth) + " wide, "
                  + which + ", cut color " + colourOf (designCount + 2) + ".");
    }

    // As the box back, the backdrop grows by one material thickness on each side to cover the wall
    // edges: 200 x 150 at 3 mm becomes 206 x 156. As a plain backing panel it keeps the document
    // size and sits inside the walls.
    if (backdrop && bottomAsBack)
        out.line ("  Backdrop: the box back, " + L (W + 2 * t) + " x " + L (H + 2 * t) + (lightHole ? " with a light-cord slot" : "")
                  + ": the backdrop cut " + L (t) + " larger on every side to cover the walls, cut color "
                  + colourOf (designCount + 3) + ".");
    else if (backdrop)
        out.line ("  Backdrop: a solid backing panel, " + L (W) + " x " + L (H) + ", behind sheet 1, cut color "
                  + colourOf (designCount + 3) + ".");

    if (boxMade)
    {
        if (bottomAsBack)
        {
            out.line ("  Box: the walls in " + L (t) + " material:");
        }
        else
        {
            out.line ("  Box: a back panel and four walls in " + L (t) + " material:");
            out.line ("    " + colourOf (designCount) + "  Back panel   " + L (W + 2 * t) + " x " + L (H + 2 * t)
                      + (lightHole ? ", with a light-cord slot" : ""));
        }

        // The top and bottom walls run the full outer width and the side walls fit between them,
        // so only the first pair includes the two thicknesses. For a 200 x 150 design in 3 mm
        // material they are 206 and 150 long.
        out.line ("    " + colourOf (designCount + 1) + "  Walls        four strips:");
        out.line ("                   Top and bottom walls " + L (W + 2 * t) + " x " + L (D) + ",");
        out.line ("                   left and right walls " + L (H) + " x " + L (D));
        out.line ("  The front is sheet " + juce::String (S) + " (" + plainName (plan.topSheetName) + ") in " + dq + name + ".svg" + dq
                  + ", cut " + L (t) + " larger on every side so it covers the walls.");

        if (bottomAsBack)
            out.line ("  The back is "
                      + (sheet1IsBack ? "sheet 1 (" + plainName (plan.bottomSheetName) + ") in " + dq + name + ".svg" + dq
                                      : juce::String ("the backdrop"))
                      + ", cut " + L (t) + " larger on every side, so no back panel is needed.");

        // The depth is the wall depth plus one thickness each for the front and the back, which
        // are glued onto the wall edges rather than set between the walls.
        out.line ("  Outside: " + L (W + 2 * t) + " x " + L (H + 2 * t) + " x " + L (2 * t + D) + " deep.");

        juce::StringArray inWalls;
        // The front lies outside the walls, and so does sheet 1 when it is the back: 4 sheets
        // leave 3 inside, or 2 with sheet 1 as the back. The lower limit covers a single sheet in
        // both roles, which would otherwise give -1.
        const auto m = std::max (0, S - 1 - (sheet1IsBack ? 1 : 0));
        inWalls.add (counted (m, " sheet", " sheets"));
        if (P > 0)
            inWalls.add (counted (P, " spacer", " spacers"));
        // A backdrop that closes the box lies on the wall edges, so it takes up none of the wall
        // depth and is left out of this sum.
        if (backdrop && ! bottomAsBack)
            inWalls.add ("the backdrop");

        out.line ("  Wall depth " + L (D) + ": " + joined (inWalls) + " at " + L (t)
                  + (backdrop ? ", plus " + L (plan.lightSpace) + " of light space" : juce::String()) + ".");
        out.line ("  All parts assume one material thickness. Cut the sheets from it too,");
        out.line ("  or the stack will not fill the walls as planned.");
    }

    // The part and jig files.
    if (const auto count = (int) packing.partSheets.size(); count > 0)
    {
        out.line();
        out.line ("MATERIAL SHEETS");
        out.line ("The parts above are packed " + L (3.0) + " apart onto material sheets of " + L (mw) + " x " + L (mh));
        out.line ("(" + preset + "). Cut each file from its own piece of material:");

        for (int i = 0; i < count; ++i)
        {
            const auto& sheet = packing.partSheets[(size_t) i];
            out.line ("  " + dq + svgFiles + "/" + partsFileName (name, i + 1, count) + dq + " - "
                      + pageContentsText (packing.partItems, sheet) + (sheet.oversize ? "  (too big for the material)" : ""));
        }
    }

    if (const auto count = (int) packing.jigSheets.size(); count > 0)
    {
        out.line();
        out.line ("ASSEMBLY JIG");
        out.line ("The jig's layers are packed " + L (3.0) + " apart onto the same material sheets, in the");
        out.line (dq + jigFolder + dq + " folder. Cut each file from its own piece of material:");

        for (int i = 0; i < count; ++i)
        {
            const auto& sheet = packing.jigSheets[(size_t) i];
            out.line ("  " + dq + jigFolder + "/" + jigFileName (name, i + 1, count) + dq + " - "
                      + pageContentsText (packing.jigItems, sheet) + (sheet.oversize ? "  (too big for the material)" : ""));
        }

        if (has3DJig)
        {
            out.line ("Or 3D print " + dq + jigFolder + "/" + VeltraExportNames::jigStlFileName + dq + " and use it in place");
            out.line ("of the cut layers: a one-piece corner jig, 150 mm square and 43.5 mm tall, made for");
            out.line ("3.1 mm material and laid out for printing with its inset step facing up.");
        }
    }

    // How to build it.
    out.line();
    out.line ("BUILD IT");

    // Collects the parts that come from the Parts files. It stays empty when the jig is the only
    // extra, and the first step then joins the jig with "then" instead of "and".
    juce::StringArray extra;
    if (P > 0)
        extra.add ("the spacers");
    if (backdrop)
        extra.add ("the backdrop");
    if (boxMade)
        extra.add (bottomAsBack ? "the box walls" : "both box layers");

    // All steps share this one number and go through out.step; no line here advances it directly.
    // Optional steps can therefore be added or skipped without renumbering the others.
    int number = 1;
    {
        auto first = "Cut the sheets from the " + dq + svgFiles + "/" + name + " Layers" + dq + " files";

        if (! extra.isEmpty())
            first << ", then " << joined (extra) << "\n     from the " << dq << svgFiles << "/" << name << " Parts" << dq << " files";

        if (J > 0)
            first << (extra.isEmpty() ? ", then" : ",\n     and") << " the jig from the " << dq << jigFolder << dq << " files"
                  << (has3DJig ? " (or 3D print the jig there)" : "");

        out.step (number, first + ". Dry-fit before gluing; lightly sand any edge that binds.");
    }

    if (J > 0)
        out.step (number, juce::String (has3DJig ? "If you cut the jig, glue" : "Glue")
                          + " the jig's L layers into one block, toothpicks through the\n     pinholes keeping them aligned"
                          + (plan.jigStep ? ", with the narrower step layer at the bottom" : "")
                          + ". Tape wax paper over its inside faces\n     so glue cannot stick to it.");

    // The five leading spaces line this up with the continuation lines of a step. It goes out
    // through out.line, so it must directly follow the step it explains.
    const auto stripNote = "     Each spacer is two strips: glue them flush with the sheet's " + edges + " edges,\n"
                           "     where its border hides them.";

    if (! boxMade)
    {
        // Only the start of the order is spelled out: 4 sheets with spacers read "sheet 1, spacer,
        // sheet 2, and so on up to sheet 4", and 2 sheets stop after sheet 2.
        auto order = juce::String ("sheet 1");
        if (S >= 2)
            order << (P > 0 ? ", spacer, sheet 2" : ", sheet 2");
        if (S > 2)
            order << ", and so on up to sheet " << S;

        out.step (number, "Stack from the bottom up" + juce::String (J > 0 ? " in the jig" : "") + ": " + order + ",\n     "
                          + (P > 0 ? "gluing each spacer behind the sheet above it, where its border hides it."
                                   : "gluing each sheet onto the one below it."));

        if (strips)
            out.line (stripNote);

        if (J > 0)
        {
            out.line ("     Push every part into the jig's corner as you glue it, and slide the stack out");
            out.line ("     away from the corner once the glue sets.");

            if (plan.jig)
                out.line ("     If your jig has a box step layer, turn it upside down so the step is on top.");
        }

        return out.text;
    }

    // A box is built face down from the front, the reverse of the bottom-up stack above. The front
    // is one thickness larger on every side, so the stack has to be inset by that much to leave
    // room for the walls.
    if (J > 0)
        out.step (number, "Lay the front, sheet " + juce::String (S) + ", face down in the jig, a corner pushed into the bottom step\n"
                          "     under the layers above. Push every part you add into the jig's corner as you\n"
                          "     glue it; it lands " + L (t) + " in from the front's edge, clear of the overhang where\n"
                          "     the walls sit.");
    else
        out.step (number, "Lay the front, sheet " + juce::String (S) + ", face down. Center the stack on its back so the\n     "
                          + L (t) + " overhang stays clear on every side - the walls sit there.");

    // The lowest sheet glued into the stack. It is 2 when sheet 1 is the back, because sheet 1 is
    // held over until the closing step.
    const int a = sheet1IsBack ? 2 : 1;
    bool stripNoteWritten = false;
    // Puts the strip note under the first spacer step that occurs, whichever that is, and not
    // again after it. With frames or no spacers it writes nothing, so callers need not check.
    const auto writeStripNote = [&]
    {
        if (strips && ! stripNoteWritten)
            out.line (stripNote);

        stripNoteWritten = true;
    };

    // Sheet S is already face down, so there is more to stack only when S is above a. With S = 4
    // and a = 1 the step starts at sheet 3 and goes down to sheet 1; with S = 2 the next sheet is
    // also the last, and the short ending is used.
    if (P > 0 && S > a)
    {
        out.step (number, "Glue a spacer to the back of sheet " + juce::String (S) + ", then sheet " + juce::String (S - 1)
                          + " face down onto it"
                          + (S - 1 <= a ? juce::String (".\n     Spacers hide behind each sheet's border.")
                                        : ", and so on\n     with a spacer between each pair, down to sheet " + juce::String (a)
                                              + ". Spacers hide behind each sheet's border."));
        writeStripNote();
    }
    else if (S > a)
    {
        out.step (number, "Glue sheet " + juce::String (S - 1) + " face down to the back of the front"
                          + (S - 1 <= a ? juce::String (".")
                                        : ", then each lower sheet in turn\n     down to sheet " + juce::String (a) + "."));
    }

    if (backdrop && ! bottomAsBack)
    {
        out.step (number, P > 0 ? "Glue a spacer to the back of sheet 1, then the backdrop onto it."
                                : "Glue the backdrop to the back of sheet 1.");
        writeStripNote();
    }
    else if (bottomAsBack && P > 0)
    {
        // Here the box back closes over the stack later, so this last spacer goes on the back of
        // the lowest stacked sheet and the back itself waits for the closing step.
        out.step (number, "Glue a spacer to the back of sheet " + juce::String (a) + ".");
        writeStripNote();
    }

    // This comes before the walls because they stand on the overhang around the stack, where the
    // jig's sides would be in the way.
    if (J > 0)
        out.step (number, "Once the glue sets, slide the stack out of the jig, away from its corner.");

    out.step (number, "Glue the top and bottom walls onto the front's overhang, on edge around the stack,\n"
                      "     then fit the left and right walls between them.");

    if (backdrop)
    {
        // The piece that closes the box, named in both the cord step and the closing step. When
        // the backdrop is not the back, it is already in the stack and a separate back panel
        // closes the box behind the lights.
        const juce::String f = bottomAsBack ? "the backdrop" : "the back panel";

        out.step (number, "Run an LED strip around the inside of the walls in the light space behind the "
                          + juce::String (bottomAsBack ? "stack" : "backdrop")
                          + (lightHole ? ",\n     and pass its cord out through the slot in " + f + "."
                                       : juce::String (".\n     Battery lights fit there too; no cord slot was cut.")));
        out.step (number, "Test the lights, then glue " + f + " on" + (bottomAsBack ? " so its overhang covers the walls" : "")
                          + " - or hold it with tape or small\n     magnets so the lights stay reachable.");

        if (bottomAsBack)
        {
            out.line ("  Tip: glue tracing paper or vellum to the back of sheet 1 to spread the light evenly.");
        }
        else
        {
            out.line ("  Tip: the backdrop sits between the stack and the lights. Cut it from a translucent");
            out.line ("  material, such as frosted acrylic, or the light will not reach the sheets.");
        }
    }
    else if (sheet1IsBack)
    {
        // Sheet 1 was kept out of the stack by starting at sheet 2, so it is glued on here, once
        // the walls it covers are standing.
        out.step (number, "Glue sheet 1 face down onto the back edges of the walls to close the box; its\n     "
                          + L (t) + " overhang covers them.");
    }
    else
    {
        out.step (number, "Glue the back panel onto the back edges of the walls, against sheet 1.");
    }

    return out.text;
}
}
