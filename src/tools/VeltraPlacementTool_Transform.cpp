#include "tools/VeltraPlacementTool.h"

#include "design/VeltraDesignGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvParallelFor.h"
#include "foundation/VeltraUserNotifier.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/Layer.h"

#include <cmath>

namespace
{
    struct SheetRebuild
    {
        VeltraEffect* layer = nullptr;
        VeltraDesign design;
        VeltraSheetResult result;
    };

    bool isValidSheet (const VeltraSheetResult& result)
    {
        return result.resolved && result.error.isEmpty() && result.components >= 1 && ! result.material.isEmpty();
    }
}

bool VeltraPlacementTool::applyArtworkTransform()
{
    const bool moving = dragMode == dragMove;

    if (moving ? (moveOffset.x == 0.0f && moveOffset.y == 0.0f)
               : (std::abs (scaleFactor.x - 1.0f) <= 1.0e-5f && std::abs (scaleFactor.y - 1.0f) <= 1.0e-5f))
        return false;

    // A layer removed since the press (an undo meanwhile) leaves its items behind.
    const auto listed = items();
    dragSet.erase (std::remove_if (dragSet.begin(), dragSet.end(), [&] (const auto& entry)
                                   { return std::find (listed.begin(), listed.end(), entry.first) == listed.end(); }),
                   dragSet.end());

    std::vector<SheetRebuild> jobs;

    for (auto& [item, placement] : dragSet)
    {
        auto* layer = dynamic_cast<VeltraEffect*> (findLayerFromItem (item));
        if (layer == nullptr || layer->getKind() != VeltraEffect::kindDesign)
            continue;

        auto design = layer->designFromLayer();

        if (moving)
        {
            const auto u1 = placement.mapFromQuad (moveOffset);
            const auto u0 = placement.mapFromQuad (KvPoint::at (0.0f, 0.0f));
            VeltraDesignGeometry::transform (design, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { u1.x - u0.x, u1.y - u0.y });
        }
        else
        {
            const auto a = placement.mapFromQuad (anchor);
            VeltraDesignGeometry::transform (design, scaleFactor, { a.x, a.y }, { 0.0f, 0.0f });
        }

        if (design != layer->designFromLayer())
            jobs.push_back ({ layer, std::move (design), {} });
    }

    if (! jobs.empty())
    {
        cancelBuilds = false;
        auto builds = [&jobs, this]
        {
            parallelFor ((int) jobs.size(), [&jobs, this] (int index)
            {
                auto& job = jobs[(size_t) index];
                try
                {
                    const std::function<bool()> cancel = [this] { return cancelBuilds.load(); };
                    job.result = buildSheet ? buildSheet (job.design, cancel)
                                            : VeltraSheetGeometry::buildDesignSheet (job.design, cancel, true);
                }
                catch (...)
                {
                    job.result = VeltraSheetResult();
                    job.result.error = "Unable to build the sheet.";
                }
            });
        };

        if (runBuilds)
            runBuilds (moving ? "Moving Artwork..." : "Resizing Artwork...", builds);
        else
            builds();

        // A cancelled build changes nothing and needs no warning: the user asked for it.
        if (cancelBuilds.load())
            return false;

        for (auto& job : jobs)
            if (! isValidSheet (job.result))
            {
                VeltraUserNotifier::tell ("artworkTransform", moving ? "Move Artwork" : "Resize Artwork",
                                          "The transformed artwork could not form a sheet. Try a smaller change or review it in Edit Sheet.");
                return false;
            }

        for (auto& job : jobs)
            job.layer->applyDesign (job.design, job.result, false);
    }

    KvFloatBox dirty;
    if (auto* view = getDocument())
        if (auto* image = view->getDocumentImage())
            dirty = KvFloatBox::spanning (0.0f, 0.0f, (float) image->getWidth(), (float) image->getHeight());

    bool changed = ! jobs.empty();

    for (auto& [item, placement] : dragSet)
    {
        auto* layer = findLayerFromItem (item);

        if (auto* effect = dynamic_cast<VeltraEffect*> (layer); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
        {
            const bool rebuilt = std::any_of (jobs.begin(), jobs.end(), [effect] (const SheetRebuild& job) { return job.layer == effect; });
            if (! rebuilt)
                continue;
        }
        else
        {
            if (moving)
            {
                item->center = KvPoint::at (placement.center.x + moveOffset.x, placement.center.y + moveOffset.y);
                item->scale = placement.scale;
            }
            else
            {
                item->center = KvPoint::at (anchor.x + (placement.center.x - anchor.x) * scaleFactor.x,
                                            anchor.y + (placement.center.y - anchor.y) * scaleFactor.y);
                item->scale = KvPoint::at (placement.scale.x * scaleFactor.x, placement.scale.y * scaleFactor.y);
            }

            item->orientation = placement.orientation;
            item->recomputeCorners();
            changed = true;
        }

        if (auto* client = itemCallback (item))
            client->placementChanged (this, item, placement, dirty, true);
    }

    return changed;
}
