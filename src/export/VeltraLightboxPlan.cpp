/*
 * Works out the figures of a lightbox export and gathers the shapes it draws. makeLightboxPlan
 * goes from the exported sheets to the spacers, the box depth, the jig with its nesting and at
 * last the material count; later steps read fields that earlier ones set, so their order matters.
 * makeExportStack does not use the plan: it collects the background and the sheets, the latter
 * mapped by sheetToDocument.
 */
#include "export/VeltraLightboxPlan.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraExportSurface.h"
#include "export/VeltraMaterialPacking.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

#include <cmath>

namespace
{
    constexpr double jigArmLengthMM = 80.0;
    constexpr int minimumJigLayers = VeltraLightboxPlan::reusableJigLayers;
    constexpr double materialMarginMM = 4.0;
    constexpr double cellGapMM = 3.0;
    constexpr double epsilon = 1e-6;

    double narrowestBorder (const VeltraDesign& d)
    {
        return std::min (std::min (d.textSheet.borderLeftMM, d.textSheet.borderTopMM),
                         std::min (d.textSheet.borderRightMM, d.textSheet.borderBottomMM));
    }

    // Takes the narrowest border among the sheets at its placed size: a 10 mm border on a design
    // placed at half scale counts as 5. Full sheets, designs without a positive size and borders
    // under 1 mm are passed over. The result is held to 3 to 15 mm, or is 6 when no sheet
    // qualifies.
    double spacerWidthOf (const std::vector<VeltraEffect*>& sheets)
    {
        double best = -1.0;

        for (auto* sheet : sheets)
        {
            const auto d = sheet->designFromLayer();

            if (d.fullSheet || ! (d.widthMM > 0.0) || ! (d.heightMM > 0.0))
                continue;

            const auto placed = sheet->placedSizeInDocument();
            const auto scale = std::min (placed.x / d.widthMM, placed.y / d.heightMM);
            const auto b = narrowestBorder (d) * scale;

            if (b >= 1.0)
                best = best < 0.0 ? b : std::min (best, b);
        }

        return best < 0.0 ? 6.0 : juce::jlimit (3.0, 15.0, best);
    }

    /** Whether the background leaves every point 0.3 mm inside the document's edge covered. */
    bool cornersSquare (const VeltraExportView& view)
    {
        auto* background = backgroundLayer (view);

        if (background == nullptr)
            return true;

        const auto outline = background->sheetOutline();

        if (outline.isEmpty())
            return true;

        juce::Path shape;

        try
        {
            shape = VeltraSheetGeometry::fillOpenings (outline);
        }
        catch (const std::exception&)
        {
            shape = outline;
        }

        const auto w = (float) view.documentWidthMM(), h = (float) view.documentHeightMM();
        constexpr float inset = 0.3f;
        constexpr int steps = 40;

        // Probes all four sides at 41 places each. On a 200 mm wide document x goes in steps of 5
        // mm, and the limits pull the two ends in to 0.3 and 199.7, so the corners are probed too.
        for (int i = 0; i <= steps; ++i)
        {
            const auto x = juce::jlimit (inset, std::max (inset, w - inset), w * (float) i / (float) steps);
            const auto y = juce::jlimit (inset, std::max (inset, h - inset), h * (float) i / (float) steps);
            const juce::Point<float> probes[] { { x, inset }, { x, h - inset }, { inset, y }, { w - inset, y } };

            for (auto p : probes)
                if (! shape.contains (p, 1.0f))
                    return false;
        }

        return true;
    }

    void planJigNesting (VeltraLightboxPlan& plan)
    {
        const auto uw = plan.materialWidth - materialMarginMM, uh = plan.materialHeight - materialMarginMM;
        const auto a = plan.jigArmWidth;
        const auto s = a + plan.jigArmLength;
        const auto p = a + cellGapMM;
        const auto usable = std::min (uw, uh);

        int k = 1;

        // s is the outer side of one jig piece and p the shift from one nested piece to the next.
        // With a = 12 and an arm of 80, s is 92 and p is 15; on a 300 mm square sheet 296 is
        // usable, which allows 14 pieces, capped at jigLayers.
        if (s <= usable + epsilon)
            k = std::min (plan.jigLayers, (int) std::floor ((usable - s) / p + epsilon) + 1);

        const auto e = (k - 1) * p + s;

        auto cells = [&] (double w, double h)
        {
            // n cells need n widths but only n - 1 gaps, hence the gap added on both sides of the
            // division. epsilon keeps an exact fit from being lost to rounding.
            const auto cols = w <= uw + epsilon ? (int) std::floor ((uw + cellGapMM) / (w + cellGapMM) + epsilon) : 0;
            const auto rows = h <= uh + epsilon ? (int) std::floor ((uh + cellGapMM) / (h + cellGapMM) + epsilon) : 0;
            return cols * rows;
        };
        auto best = [&] (double w, double h) { return std::max (cells (w, h), cells (h, w)); };

        const auto singles = best (e, e) * k;
        // Compares pieces per sheet for nests of k and for pairs. With the sizes above and a sheet
        // of 101.6 by 609.6, k is 1 and six singles fit, but five pairs of 107 by 92 fit when
        // turned, so 10 beats 6 and pairs win. A tie keeps the nests.
        const auto pairs = plan.jigLayers >= 2 ? 2 * best (s + p, s) : 0;
        plan.jigPairs = pairs > singles;
        plan.jigPerNest = plan.jigPairs ? 2 : k;
    }
}

double materialThickness (const VeltraSvgExportOptions& options)
{
    return juce::jlimit (1.0, 10.0, options.materialMM);
}

juce::Point<double> materialSheetSize (const VeltraSvgExportOptions& options)
{
    switch (options.materialPreset)
    {
        case 1: return { 76.2, 609.6 };
        case 2: return { 101.6, 609.6 };
        case 3: return { 101.6, 914.4 };
        case 4: return { 152.4, 609.6 };
        case 5: return { 304.8, 304.8 };
        case 6: return { juce::jlimit (20.0, 2000.0, options.materialWidthMM), juce::jlimit (20.0, 2000.0, options.materialHeightMM) };
        case 7: return { 150.0, 150.0 };
        default: return { 300.0, 300.0 };
    }
}

VeltraLightboxPlan makeLightboxPlan (const VeltraExportView& view, const VeltraSvgExportOptions& given)
{
    VeltraLightboxPlan plan;
    auto options = given;

    // Cleared in the local copy, so the steps below need no further test of the style.
    if (options.style != VeltraSvgExportOptions::styleLightbox)
    {
        options.box = options.backdrop = options.bottomAsBack = options.jig = false;
        options.spacers = 0;
    }

    const auto t = materialThickness (options);
    const auto sheets = exportedSheets (view);

    plan.sheetCount = (int) sheets.size();
    plan.hasBackdrop = plan.sheetCount > 0 && options.box && options.backdrop;
    plan.lightHole = plan.hasBackdrop && options.lightHole;
    plan.lightSpace = plan.hasBackdrop ? juce::jlimit (0.0, 50.0, options.lightSpaceMM) : 0.0;

    if (options.spacers >= 1)
    {
        // One spacer layer per gap between sheets, and one more before the backdrop: three sheets
        // with a backdrop give 3. The max keeps an export without sheets from counting -1.
        plan.spacerLayers = std::max (1, plan.sheetCount) - 1 + (plan.hasBackdrop ? 1 : 0);
        plan.spacerKind = plan.spacerLayers > 0 ? std::min (options.spacers, 3) : 0;
    }

    plan.spacerPieces = plan.spacerKind == 1 ? plan.spacerLayers : 2 * plan.spacerLayers;

    for (auto* sheet : sheets)
        if (! sheet->getSheetResult().materialEngrave.isEmpty())
            ++plan.engravedSheets;

    plan.docWidth = view.documentWidthMM();
    plan.docHeight = view.documentHeightMM();
    plan.spacerWidth = spacerWidthOf (sheets);
    plan.bottomAsBack = options.box && options.bottomAsBack && (plan.sheetCount >= 2 || plan.hasBackdrop);

    // Three sheets, three spacer layers and a backdrop give 3 + 3 + 1 - 1 = 6, or 5 with the
    // bottom as back. At 3 mm material and 20 mm light space the box is then 38 or 35 mm deep, and
    // never less than one thickness.
    const auto layersInBox = std::max (1, plan.sheetCount) + plan.spacerLayers + (plan.hasBackdrop ? 1 : 0) - 1
                           - (plan.bottomAsBack ? 1 : 0);
    plan.boxDepth = std::max (t, layersInBox * t + plan.lightSpace);

    if (plan.sheetCount >= 1)
    {
        plan.jigCornersSquare = cornersSquare (view);

        if (plan.jigCornersSquare && options.jig)
        {
            plan.jigStep = options.box;
            plan.jigLayersNeeded = options.box ? layersInBox + 1 : plan.spacerLayers + plan.sheetCount;
            plan.jig = true;
            plan.jigLayers = std::max (minimumJigLayers, plan.jigLayersNeeded);
            plan.jigArmWidth = std::max (t + 8.0, 12.0);
            plan.jigArmLength = jigArmLengthMM;
        }

        plan.topSheetName = sheets.back()->getDisplayName();
        plan.bottomSheetName = sheets.front()->getDisplayName();
    }

    const auto material = materialSheetSize (options);
    plan.materialWidth = material.x;
    plan.materialHeight = material.y;

    if (plan.jigLayers > 0)
        planJigNesting (plan);

    // The counts come last: the jig's nesting decides how its layers pack.
    try
    {
        countMaterialSheets (view, options, plan);
    }
    catch (const std::exception&)
    {
        // The dialog asks on every change: a count it cannot make stays at zero.
    }

    return plan;
}

// Scales sheet millimetres to fractions of the design's size, so x = 50 on a 200 mm wide design
// becomes 0.25, and then applies the layer's own placement. It divides by width and height, so
// neither may be zero.
juce::AffineTransform sheetToDocument (const VeltraEffect& sheet)
{
    const auto d = sheet.designFromLayer();
    return juce::AffineTransform::scale ((float) (1.0 / d.widthMM), (float) (1.0 / d.heightMM))
               .followedBy (sheet.designToCanvasTransform());
}

VeltraExportStack makeExportStack (const VeltraExportView& view)
{
    VeltraExportStack stack;
    stack.docWidth = view.documentWidthMM();
    stack.docHeight = view.documentHeightMM();
    // The document's rectangle stands in until a background layer with an outline replaces it, so
    // both shapes are set even without one.
    stack.backgroundOutline.addRectangle (0.0f, 0.0f, (float) stack.docWidth, (float) stack.docHeight);
    stack.backgroundShape = stack.backgroundOutline;

    if (auto* background = backgroundLayer (view))
    {
        stack.backgroundFill = sheetSurfaceFill (background->designForDocument(), {});
        stack.hasBackground = true;

        if (const auto outline = background->sheetOutline(); ! outline.isEmpty())
        {
            stack.backgroundOutline = outline;

            try
            {
                stack.backgroundShape = VeltraSheetGeometry::fillOpenings (outline);
            }
            catch (const std::exception&)
            {
                stack.backgroundShape = outline;
            }
        }
    }

    const auto sheets = exportedSheets (view);

    // Walks the sheets backwards, so the stack lists the top sheet first.
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
    {
        auto* sheet = *it;
        const auto toDocument = sheetToDocument (*sheet);
        VeltraExportStack::Sheet entry;
        entry.name = sheet->getDisplayName();
        // Surface, outline and engraving share one transform, which keeps them aligned in the
        // document.
        entry.surface = sheetSurfaceFill (sheet->designFromLayer(), toDocument);
        entry.outline = sheet->getSheetResult().material;
        entry.outline.applyTransform (toDocument);
        entry.engraving = sheet->getSheetResult().materialEngrave;
        entry.engraving.applyTransform (toDocument);
        stack.sheets.push_back (std::move (entry));
    }

    return stack;
}
