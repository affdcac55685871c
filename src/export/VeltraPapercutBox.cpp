/*
 * Assembles the picture of paper layers framed in a shadow box. Layers with an outline become
 * sheets, the assembly renderer stacks them with foam and frame and reports the gaps between them,
 * and those gaps then decide where the scene is lit. The caller's scene is reset on the way, so
 * nothing set in it beforehand survives.
 */
#include "export/VeltraPapercutBox.h"

#include "design/VeltraSheetSurface.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraDigitalBox.h"
#include "render/VeltraAssemblyRender_PapercutParts.h"

namespace
{
    constexpr int leftoversPerLayer = 4, leftoversInAll = 42;
    constexpr double defaultFoamMM = 5.0;
    constexpr juce::uint32 blackFrame = 0xff1c1b1a, whiteFrame = 0xffefede8, leftoverWood = 0xffad824e;

    juce::FillType frameFill (const juce::String& wood)
    {
        if (wood == VeltraBoxPictureKeys::whiteFrame)
            return juce::FillType (juce::Colour (whiteFrame));

        VeltraDesign design;

        // A wood that is not named or fails to load falls through to the black frame.
        if (wood.isNotEmpty() && loadSheetWood (design, wood))
            return renderSheetSurface (design, {});

        return juce::FillType (juce::Colour (blackFrame));
    }
}

std::vector<VeltraAssemblyPart> papercutBoxParts (const VeltraExportView& view, const VeltraBoxPictureOptions& o,
                                                  VeltraBoxScene& scene)
{
    const auto layers = craftLayers (view, true, false, true);
    std::vector<VeltraAssemblyPart> sheets;

    for (const auto& layer : layers)
        if (! layer.outline.isEmpty())
        {
            VeltraAssemblyPart sheet;
            sheet.outline = layer.outline;
            sheet.fill = juce::FillType (layer.colour);
            sheets.push_back (std::move (sheet));
        }

    scene = VeltraBoxScene();
    fillBoxSceneOptions (scene, o);
    // Paper lies on the table only as leftovers; the papercut lets shadows fall further.
    scene.backdrop = o.backdrop == 2 ? 2 : 0;
    // Set after the shared options, so this wider limit is the one that stands.
    scene.shadowDistance = juce::jlimit (0.0, 2.0, o.seenShadowDistance);

    const auto W = view.documentWidthMM(), H = view.documentHeightMM();

    if (scene.backdrop == 2)
    {
        // Empty outlines stay in this list, unlike in the sheets, so that a piece's layer number
        // indexes the layers directly.
        std::vector<juce::Path> outlines;

        for (const auto& layer : layers)
            outlines.push_back (layer.outline);

        for (const auto& piece : leftoverPieces (outlines, o.seed, leftoversPerLayer, leftoversInAll, W, H))
            scene.leftovers.push_back ({ piece.outline, layers[(size_t) piece.layer].colour,
                                         juce::FillType (juce::Colour (leftoverWood)), 0.0 });
    }

    std::vector<VeltraBoxScene::Gap> gaps;
    auto parts = VeltraAssemblyRender::boxPartsFromRasters (sheets, frameFill (o.frameWood), &gaps, W, H,
                                                            o.spacerMM > 0.0 ? o.spacerMM : defaultFoamMM);

    if (o.lights && ! gaps.empty())
    {
        // The first gap is lit whenever lights are on. With three gaps, the other two join only
        // for lightFrom 1 with lightEachLayer, while glowGaps receives all three either way.
        scene.lightGaps.push_back (gaps.front());

        if (gaps.size() >= 2 && o.lightEachLayer && scene.lightFrom == 1)
            scene.lightGaps.insert (scene.lightGaps.end(), gaps.begin() + 1, gaps.end());

        scene.glowGaps = gaps;
    }

    loadTableWood (scene, o.tableWood);
    return parts;
}
