/*
 * Turns a project into the parts and scene of a picture of a closed, lit lightbox. digitalBoxParts
 * leads: it resets the scene, rewrites the export options as a closed box, builds the parts, and
 * then adds leftovers, light gaps and table wood. The scene options must be filled before the gaps
 * and leftovers, since both read the clamped values from the scene. Leftovers are drawn from a
 * seeded generator, so the order of the random calls is part of the result.
 */
#include "export/VeltraDigitalBox.h"

#include "design/VeltraSheetSurface.h"
#include "export/VeltraBoxAssembly.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

#include <cmath>
#include <stdexcept>

namespace
{
    constexpr double unboxedLightSpaceMM = 20.0, minLightSpaceMM = 10.0;
    constexpr double minSpacerMM = 0.5, maxSpacerMM = 30.0;
    constexpr int leftoversPerLayer = 3, leftoversInAll = 26;

    /** A share of the document below which a layer's waste, or a piece of it, is too small to bother with. */
    constexpr double minWasteShare = 0.002, minPieceShare = 0.0005;
    /** Openings larger than this share of the document, or this share of its longer side, do not fall out whole. */
    constexpr double maxPieceShare = 0.16, maxPieceSide = 0.55;
    constexpr int brokenRounds = 3, brokenTries = 7;
}

// Works on a copy, so the real export keeps its own settings. The tests on box and backdrop must
// come before both are forced on. An unboxed project ends with a light space of 20 mm, while a box
// with 4 mm is raised to 10 mm.
VeltraSvgExportOptions digitalBoxExportOptions (const VeltraSvgExportOptions& exportOptions,
                                                const VeltraBoxPictureOptions& picture)
{
    auto o = exportOptions;
    o.style = VeltraSvgExportOptions::styleLightbox;

    // The picture is always of a closed box lit from behind: an unboxed project gets a
    // light space and a cord slot, a box without a backdrop at least the slot.
    if (! o.box)
    {
        o.lightSpaceMM = unboxedLightSpaceMM;
        o.lightHole = true;
    }
    else if (! o.backdrop)
    {
        o.lightHole = true;
    }

    o.box = true;
    o.backdrop = true;
    o.bottomAsBack = true;
    o.lightSpaceMM = std::max (o.lightSpaceMM, minLightSpaceMM);
    o.spacers = picture.spacers ? 1 : 0;
    return o;
}

namespace
{
    // Depths are in millimetres from the back of the backdrop, which fills 0 to t. scene.lightFrom
    // must already be set. Glow gaps hold every gap found here, while light gaps take those
    // between layers only when each layer is lit.
    void fillLightGaps (VeltraBoxScene& scene, const VeltraLightboxPlan& plan, const VeltraBoxPictureOptions& picture,
                        double t, double spacerDepth)
    {
        if (! (picture.lights && plan.hasBackdrop && plan.bottomAsBack && plan.lightSpace > 0.0))
            return;

        // The main light space lies in front of the backdrop that closes the box.
        const VeltraBoxScene::Gap main { t, t + plan.lightSpace, 0.0 };
        scene.lightGaps.push_back (main);
        scene.glowGaps.push_back (main);

        // Gaps between layers are listed only when there is one spacer layer for each sheet, which
        // the depth formula below relies on.
        if (! (plan.sheetCount > 1 && plan.spacerKind == 1 && plan.sheetCount == plan.spacerLayers))
            return;

        const auto lightEachLayer = scene.lightFrom == 1 && picture.lightEachLayer;

        for (int i = 1; i < plan.sheetCount; ++i)
        {
            // Skips the backdrop, the light space and i pairs of spacer and sheet. With t 3, light
            // space 20 and spacers 3 deep, the main gap is 3 to 23 and gap 1 is 29 to 32.
            const auto from = i * (spacerDepth + t) + t + plan.lightSpace;
            const VeltraBoxScene::Gap gap { from, from + spacerDepth, plan.spacerWidth };
            scene.glowGaps.push_back (gap);

            if (lightEachLayer)
                scene.lightGaps.push_back (gap);
        }
    }

    juce::Path polygon (const std::vector<juce::Point<float>>& corners)
    {
        juce::Path p;

        for (size_t i = 0; i < corners.size(); ++i)
            i == 0 ? p.startNewSubPath (corners[i]) : p.lineTo (corners[i]);

        p.closeSubPath();
        return p;
    }

    /** The best of a few random chunks of the waste: about half of each chunk's polygon should be waste. */
    bool brokenOffcut (const juce::Path& waste, juce::Random& random, double width, double height, double m, juce::Path& best)
    {
        auto bestScore = 0.0;

        for (int attempt = 0; attempt < brokenTries; ++attempt)
        {
            // The chunk's radius is 13 to 20 percent of the document's longer side, and its centre
            // keeps 0.6 of that radius from the edges.
            const auto R = (0.07 * random.nextDouble() + 0.13) * m;
            const auto cx = 0.6 * R + random.nextDouble() * (width - 1.2 * R);
            const auto cy = 0.6 * R + random.nextDouble() * (height - 1.2 * R);
            const auto k = random.nextInt (3) + 5;
            std::vector<juce::Point<float>> corners;

            for (int j = 0; j < k; ++j)
            {
                // Each of the 5 to 7 corners stays within the middle 70 percent of its own slice
                // of the circle. The corners therefore go round in order and the outline does not
                // cross itself.
                const auto theta = juce::MathConstants<double>::twoPi * (0.7 * random.nextDouble() + j + 0.15) / k;
                const auto rho = (0.3 * random.nextDouble() + 0.7) * R;
                corners.push_back ({ (float) (cx + rho * std::cos (theta)), (float) (cy + rho * std::sin (theta)) });
            }

            const auto chunk = polygon (corners);
            const auto parts = VeltraSheetGeometry::pieces (VeltraSheetGeometry::intersect (waste, chunk));

            if (parts.empty())
                continue;

            // Only the first piece is scored and kept, even if the chunk cuts the waste into
            // several. The floor of 1.0 avoids dividing by a vanishing area.
            const auto ratio = VeltraSheetGeometry::area (parts.front()) / std::max (VeltraSheetGeometry::area (chunk), 1.0);
            // Half waste scores 1.0, and 0.2 or 0.8 scores 0.7. Outside that range the score is 0,
            // because the piece would be a sliver or nearly the whole chunk, without a real edge
            // of the design.
            const auto score = ratio >= 0.2 && ratio <= 0.8 ? 1.0 - std::abs (ratio - 0.5) : 0.0;

            if (score > bestScore)
            {
                best = parts.front();
                bestScore = score;
            }
        }

        // False means no try scored, and best is then left as the caller passed it.
        return bestScore > 0.0;
    }
}

// Subtracts each outline from the document's rectangle and sorts the waste by size. On a 200 x 300
// mm document a layer needs 120 mm2 of waste, and a piece is kept from 30 to 9600 mm2 if no side
// exceeds 165 mm.
std::vector<VeltraLeftoverOutline> leftoverPieces (const std::vector<juce::Path>& outlines, int seed, int perLayer,
                                                   int total, double width, double height)
{
    std::vector<VeltraLeftoverOutline> result;

    // Written as a negation so that a NaN size also returns nothing.
    if (! (width * height > 0.0))
        return result;

    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    const auto A = width * height, m = std::max (width, height);
    // Going through unsigned 32 bits gives negative seeds a defined value; seed 1 becomes 112648.
    // One generator serves all layers, so a change in one layer can alter the broken pieces of
    // later ones.
    juce::Random random ((juce::int64) ((juce::uint64) (std::uint32_t) seed * 7919u + 104729u));

    try
    {
        for (size_t i = 0; i < outlines.size(); ++i)
        {
            if (outlines[i].isEmpty())
                continue;

            const auto waste = VeltraSheetGeometry::subtract (frame, outlines[i]);

            if (waste.isEmpty() || VeltraSheetGeometry::area (waste) < minWasteShare * A)
                continue;

            auto taken = 0;
            auto tooBig = false;

            for (const auto& piece : VeltraSheetGeometry::pieces (waste))
            {
                const auto a = VeltraSheetGeometry::area (piece);
                const auto bounds = piece.getBounds();

                if (a > maxPieceShare * A || std::max (bounds.getWidth(), bounds.getHeight()) > maxPieceSide * m)
                {
                    // An oversized piece is passed over, not a reason to stop, as smaller ones may
                    // follow. It also asks for broken offcuts below.
                    tooBig = true;
                    continue;
                }

                // Leaving the loop at the first small piece relies on the pieces coming largest
                // first.
                if (a < minPieceShare * A || taken >= perLayer)
                    break;

                result.push_back ({ piece, (int) i });
                ++taken;
            }

            if (! tooBig)
                continue;

            // These come on top of perLayer, so a layer limited to 3 pieces can add up to 6. A
            // round that finds nothing adds nothing.
            for (int round = 0; round < brokenRounds; ++round)
            {
                juce::Path best;

                if (brokenOffcut (waste, random, width, height, m, best))
                    result.push_back ({ best, (int) i });
            }
        }
    }
    catch (const std::exception&)
    {
        // A geometry failure ends the scan: the pieces found so far still make a table.
    }

    // The limit is applied at the end, so pieces of the last layers are dropped first. A negative
    // total counts as 0.
    if (result.size() > (size_t) std::max (0, total))
        result.resize ((size_t) std::max (0, total));

    return result;
}

void fillBoxSceneOptions (VeltraBoxScene& scene, const VeltraBoxPictureOptions& o)
{
    // The condition covers both tests: with the lights off the room is bright whatever studio
    // says.
    scene.brightRoom = o.studio > 0 || ! o.lights ? 1 : 0;
    scene.angledView = o.view > 0 ? 1 : 0;
    scene.backdrop = juce::jlimit (0, 2, o.backdrop);
    scene.seed = o.seed;
    scene.lightStyle = o.lightStyle > 0 ? 1 : 0;
    scene.lightFrom = juce::jlimit (0, 2, o.lightFrom);
    scene.layerLightStrength = juce::jlimit (0.0, 2.0, o.layerLightStrength);
    scene.lightBrightness = juce::jlimit (0.0, 2.0, o.lightBrightness);
    scene.lightSpread = juce::jlimit (0.0, 1.0, o.lightSpread);
    scene.tableGlow = juce::jlimit (0.0, 2.0, o.tableGlow);
    // Some source and target names differ: frontShadowSoftness feeds the table's shadow, while
    // innerShadowSoftness and seenShadowDistance feed the plain shadow fields below.
    scene.tableShadowSoftness = juce::jlimit (0.0, 1.0, o.frontShadowSoftness);
    scene.tableShadowStrength = juce::jlimit (0.0, 1.0, o.tableShadowStrength);
    scene.shadowSoftness = juce::jlimit (0.0, 1.0, o.innerShadowSoftness);
    scene.shadowStrength = juce::jlimit (0.0, 2.0, o.shadowStrength);
    scene.shadowDistance = juce::jlimit (0.0, 1.0, o.seenShadowDistance);
    scene.tableReflection = juce::jlimit (0.0, 1.0, o.tableReflection);
}

juce::Image woodPicture (const juce::String& woodName)
{
    // A throwaway design serves only as the place the loader puts the picture.
    VeltraDesign design;
    return woodName.isNotEmpty() && loadSheetWood (design, woodName) ? design.woodImage : juce::Image();
}

void loadTableWood (VeltraBoxScene& scene, const juce::String& woodName)
{
    if (auto wood = woodPicture (woodName); wood.isValid())
        scene.tableWood = wood;
}

std::vector<VeltraAssemblyPart> digitalBoxParts (const VeltraExportView& view, const VeltraSvgExportOptions& exportOptions,
                                                 const VeltraBoxPictureOptions& picture, VeltraBoxScene& scene)
{
    const auto t = juce::jlimit (1.0, 10.0, exportOptions.materialMM);
    const auto options = digitalBoxExportOptions (exportOptions, picture);

    // Clears whatever the caller's scene held, even if no parts follow.
    scene = VeltraBoxScene();
    fillBoxSceneOptions (scene, picture);

    // A spacer depth of 0 or less means one material thickness; other values are held to 0.5 to 30
    // mm.
    const auto spacerDepth = picture.spacerMM > 0.0 ? juce::jlimit (minSpacerMM, maxSpacerMM, picture.spacerMM) : t;
    auto parts = boxAssemblyParts (view, options, picture.frameWood, spacerDepth, loadSheetWood);

    if (parts.empty())
        return parts;

    // Reads the clamped value, so a larger backdrop number in the options also counts as 2.
    if (scene.backdrop == 2)
    {
        const auto layers = craftLayers (view, false, false, false);
        std::vector<juce::Path> outlines;

        for (const auto& layer : layers)
            outlines.push_back (layer.outline);

        for (const auto& piece : leftoverPieces (outlines, scene.seed, leftoversPerLayer, leftoversInAll,
                                                 view.documentWidthMM(), view.documentHeightMM()))
        {
            // piece.layer indexes the outlines, which were added one for one from layers, so it
            // finds the matching colour and surface.
            const auto& layer = layers[(size_t) piece.layer];
            scene.leftovers.push_back ({ piece.outline, layer.colour, layer.surface, t });
        }
    }

    // The plan is made from the rewritten options. The project's own might describe an open box,
    // which has no light gaps.
    fillLightGaps (scene, makeLightboxPlan (view, options), picture, t, spacerDepth);

    loadTableWood (scene, picture.tableWood);
    return parts;
}
