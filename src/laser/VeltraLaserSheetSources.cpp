/*
 * Walks the layer stack from the top down, leaving out its bottom entry, and either settles
 * deferred edits or copies each design layer into a source record.
 */
#include "laser/VeltraLaserSheetSources.h"

#include "design/layer/VeltraEffect.h"
#include "layers/LayerManager.h"

namespace VeltraLaserSheetSources
{
namespace
{
    /** The design layers above the source picture, topmost first. */
    std::vector<VeltraEffect*> effectsTopDown (const LayerManager& layers)
    {
        std::vector<VeltraEffect*> effects;
        const auto stack = layers.getLayers();
        // The test runs before the decrement: with three layers i takes 2, then 1, so index 0 is
        // left out, and an empty or one-entry stack gives nothing.
        for (size_t i = stack.size(); i-- > 1;)
            if (auto* effect = dynamic_cast<VeltraEffect*> (stack[i]))
                effects.push_back (effect);
        return effects;
    }
}

bool finishPendingChanges (const LayerManager& layers)
{
    bool anyPending = false;
    for (auto* effect : effectsTopDown (layers))
        anyPending = effect->consumePendingChange() || anyPending;
    return anyPending;
}

std::vector<VeltraLaserSheetSource> fromLayers (const LayerManager& layers)
{
    std::vector<VeltraLaserSheetSource> sources;
    for (auto* effect : effectsTopDown (layers))
    {
        if (effect->getKind() != VeltraEffect::kindDesign)
            continue;

        VeltraLaserSheetSource source;
        source.artworkId = effect->getArtworkId();
        source.name = effect->getLayerName();
        source.visible = effect->isVisible();
        const auto size = effect->placedSizeInDocument();
        source.widthMM = size.x;
        source.heightMM = size.y;
        source.design = effect->designFromLayer();
        source.sheet = effect->getSheetResult();
        sources.push_back (std::move (source));
    }
    return sources;
}
}
