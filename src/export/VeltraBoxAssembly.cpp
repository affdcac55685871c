/*
 * Arranges a design's sheets, spacers, backdrop, back and walls as flat outlines that each span a
 * range of z. sheetAssemblyParts makes one part for each exported sheet, still without depth, and
 * boxAssemblyParts then places them. Without a box the stack grows from z = 0; with one, the rear
 * lies at 0, the last sheet at the far end, and the remaining sheets are placed from there back
 * towards the rear. An empty list means that nothing could be assembled.
 */
#include "export/VeltraBoxAssembly.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraBoxFace.h"
#include "export/VeltraBoxParts.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraExportSurface.h"
#include "export/VeltraPartShapes.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

namespace
{
    constexpr double sliverMM = 0.05;

    VeltraAssemblyPart slab (int kind, juce::Path outline, const juce::FillType& fill, double front, double back)
    {
        VeltraAssemblyPart part;
        part.kind = kind;
        part.outline = std::move (outline);
        part.fill = fill;
        part.front = front;
        part.back = back;
        return part;
    }

    // Changes its own copy, so the part passed in keeps its zero depth.
    VeltraAssemblyPart placed (VeltraAssemblyPart part, double front, double back)
    {
        part.front = front;
        part.back = back;
        return part;
    }

}

juce::Path sheetPieceOutline (const VeltraEffect& layer, bool boxFace, const VeltraSvgExportOptions& options,
                              juce::Path& engraving, double thickness)
{
    const auto& built = layer.getSheetResult();
    auto outline = boxFace ? boxFaceOutline (layer, thickness)
                           : VeltraSheetGeometry::removeSlivers (built.material, sliverMM);
    // Cleared first because a piece without engraving, or a mode that leaves it out, must not
    // return an earlier piece's path.
    engraving.clear();

    // Mode 0 hands the engraving back as a path of its own, mode 1 cuts it out of the outline, and
    // other values leave it out of both. Slivers are removed again after the cut, since
    // subtracting can leave new thin strips.
    if (options.engraving == 0)
        engraving = built.materialEngrave;
    else if (options.engraving == 1 && ! built.materialEngrave.isEmpty())
        outline = VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::subtract (outline, built.materialEngrave),
                                                      sliverMM);

    return outline;
}

bool sheetAssemblyParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                         const VeltraLightboxPlan& plan, std::vector<VeltraAssemblyPart>& output)
{
    const auto t = materialThickness (options);
    const bool closesBack = plan.bottomSheetClosesBack();
    const auto sheets = exportedSheets (view);

    try
    {
        for (size_t i = 0; i < sheets.size(); ++i)
        {
            const auto& sheet = *sheets[i];
            const auto toDocument = sheetToDocument (sheet);
            // The last sheet of a box is a box face, and so is the first one when it closes the
            // back.
            const bool boxFace = (options.box && i + 1 == sheets.size()) || (closesBack && i == 0);

            juce::Path engraving;
            auto outline = sheetPieceOutline (sheet, boxFace, options, engraving, t);
            // Outline, engraving and fill all get the same transform, so the surface stays in
            // place on the piece.
            outline.applyTransform (toDocument);
            engraving.applyTransform (toDocument);

            auto part = slab (0, std::move (outline), sheetSurfaceFill (sheet.designFromLayer(), toDocument), 0.0, 0.0);
            part.engraving = std::move (engraving);
            output.push_back (std::move (part));
        }
    }
    catch (const std::exception&)
    {
        // Sheets finished before the exception remain in output, so the caller must discard the
        // list on false.
        return false;
    }

    return true;
}

std::vector<VeltraAssemblyPart> boxAssemblyParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                                  const juce::String& woodName, double spacerDepthArgument,
                                                  const VeltraDesign::WoodLoader& loadWood)
{
    const auto sheets = exportedSheets (view);

    if (sheets.empty())
        return {};

    const auto plan = makeLightboxPlan (view, options);
    const auto t = materialThickness (options);
    const auto w = view.documentWidthMM(), h = view.documentHeightMM();

    std::vector<VeltraAssemblyPart> layers;

    if (! sheetAssemblyParts (view, options, plan, layers) || layers.empty())
        return {};

    const auto n = (int) layers.size();
    juce::FillType woodFill = layers.back().fill;
    VeltraDesign wallDesign;
    VeltraDesign frameWood;

    if (woodName.isNotEmpty() && loadWood && loadWood (frameWood, woodName))
    {
        // The wood covers the outside of the box, one wall thickness beyond the document on each
        // side. With a width of 300 and t = 3 it is 306 wide and runs from -3 to 303.
        frameWood.widthMM = w + 2.0 * t;
        frameWood.heightMM = h + 2.0 * t;
        woodFill = sheetSurfaceFill (frameWood, juce::AffineTransform::translation ((float) -t, (float) -t));
        wallDesign = frameWood;
    }
    else
    {
        // Without a loaded wood the walls take the design of the last sheet, just as woodFill
        // keeps that sheet's fill.
        wallDesign = sheets.back()->designFromLayer();
    }

    const auto shapes = spacerShapes (view, plan, true);
    const auto spacerDepth = spacerDepthArgument > 0.0 ? spacerDepthArgument : t;
    // The plan's depth allows one material thickness for each spacer layer, so only the difference
    // is added. With t = 3, spacers of 5 and two layers, the box grows by 4.
    const auto depth = (spacerDepth - t) * plan.spacerLayers + plan.boxDepth;
    const bool withSpacers = plan.spacerLayers > 0;

    std::vector<VeltraAssemblyPart> result;

    // Leaves z alone; each caller moves it by spacerDepth itself.
    auto addSpacer = [&] (double z)
    {
        for (const auto& shape : shapes.shapes)
            result.push_back (slab (0, shape, woodFill, z, z + spacerDepth));
    };

    if (! options.box)
    {
        result.push_back (placed (layers[0], 0.0, t));
        auto z = t;

        // With t = 3 and spacers of 5, the first sheet fills 0 to 3, a spacer 3 to 8 and the
        // second sheet 8 to 11.
        for (int i = 1; i < n; ++i)
        {
            if (withSpacers)
            {
                addSpacer (z);
                z += spacerDepth;
            }

            result.push_back (placed (layers[(size_t) i], z, z + t));
            z += t;
        }

        return result;
    }

    VeltraAssemblyPart backdrop;

    if (plan.hasBackdrop)
    {
        const auto groups = backdropParts (view, plan, true, options.materialMM);

        // A planned backdrop without a part fails the whole assembly instead of leaving a gap in
        // it.
        if (groups.empty() || groups[0].parts.empty())
            return {};

        // Plain grey stands in when the view has no background layer.
        juce::FillType fill (juce::Colour (0xff555555));

        if (auto* background = backgroundLayer (view))
            fill = sheetSurfaceFill (background->designForDocument(), {});

        backdrop = slab (0, groups[0].parts[0].outline, fill, 0.0, 0.0);
    }

    const bool rearIsBottomSheet = plan.bottomSheetClosesBack();

    // Exactly one part fills 0 to t: the bottom sheet, the backdrop, or a wood panel that reaches
    // out under the walls.
    if (rearIsBottomSheet)
        result.push_back (placed (layers[0], 0.0, t));
    else if (plan.bottomAsBack)
        result.push_back (placed (backdrop, 0.0, t));
    else
        result.push_back (slab (0, VeltraPartShapes::rectangle (-t, -t, w + 2.0 * t, h + 2.0 * t), woodFill, 0.0, t));

    // The last sheet rests on the ends of the walls at depth + t. From there z marks the lower
    // face of the part placed last and moves down.
    result.push_back (placed (layers[(size_t) n - 1], depth + t, depth + 2.0 * t));
    auto z = depth + t;

    // Stops at sheet 1 when sheet 0 already serves as the rear, so that it is not added twice.
    // With depth 40, t = 3 and spacers of 3, the first pass puts a spacer at 40 to 43 and a sheet
    // at 37 to 40.
    for (int i = n - 2; i >= (rearIsBottomSheet ? 1 : 0); --i)
    {
        if (withSpacers)
        {
            z -= spacerDepth;
            addSpacer (z);
        }

        result.push_back (placed (layers[(size_t) i], z - t, z));
        z -= t;
    }

    if (plan.hasBackdrop && ! plan.bottomAsBack)
    {
        if (withSpacers)
        {
            z -= spacerDepth;
            addSpacer (z);
        }

        result.push_back (placed (backdrop, z - t, z));
    }
    else if (plan.bottomAsBack && withSpacers)
    {
        // The backdrop is already in place as the rear, so only the spacer in front of it remains.
        // z is not updated because nothing below uses it.
        addSpacer (z - spacerDepth);
    }

    // Wood grain runs along the walls unless the design lays it across.
    const auto grain = wallDesign.grainHorizontal ? juce::AffineTransform() : juce::AffineTransform (0, 1, 0, 1, 0, 0);
    // The second transform swaps x and y, so a point at (10, 2) moves to (2, 10).
    const auto wallFill = sheetSurfaceFill (wallDesign, grain);

    // These two walls take in the corners and the next two fit between them, so no corner is
    // filled twice. For 300 x 200 and t = 3 they measure 306 x 3 and 3 x 200. All four span the
    // space between the rear and the last sheet.
    result.push_back (slab (1, VeltraPartShapes::rectangle (-t, -t, w + 2.0 * t, t), wallFill, t, depth + t));
    result.push_back (slab (1, VeltraPartShapes::rectangle (-t, h, w + 2.0 * t, t), wallFill, t, depth + t));
    result.push_back (slab (1, VeltraPartShapes::rectangle (-t, 0.0, t, h), wallFill, t, depth + t));
    result.push_back (slab (1, VeltraPartShapes::rectangle (w, 0.0, t, h), wallFill, t, depth + t));
    return result;
}
