#include "tools/VeltraPlacementTool.h"

#include "design/VeltraDesignGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvParallelFor.h"
#include "foundation/VeltraUserNotifier.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"

#include <cmath>
#include <optional>

namespace
{
    struct SheetRebuild
    {
        VeltraEffect* layer = nullptr;
        VeltraDesign design;
        VeltraSheetResult result;

        // The layer's solved supports moved with its artwork; empty when they must be solved anew.
        std::optional<VeltraSheetGeometry::SolvedSupports> carried;
        bool carriedHeld = false;
    };

    bool isValidSheet (const VeltraSheetResult& result)
    {
        return result.resolved && result.error.isEmpty() && result.components >= 1 && ! result.material.isEmpty();
    }

    /** The supports of a layer's sheet shifted by a move of its artwork (sheet fractions), when
        they can stand for a new solution: solved for the sheet the layer shows, not awaiting
        a rebuild, and automatic supports still wanted. */
    std::optional<VeltraSheetGeometry::SolvedSupports> carriedSupports (const VeltraEffect& layer, const VeltraDesign& moved,
                                                                          juce::Point<float> offset)
    {
        if (! layer.areBridgesSolved() || layer.needsBuildOnLoad() || ! moved.textSheet.autoSupports)
            return std::nullopt;

        VeltraSheetGeometry::SolvedSupports supports;
        supports.internalSupports = layer.getSheetResult().internalSupports;

        for (auto bridge : layer.getSheetResult().solvedBridges)
        {
            bridge.x1 += offset.x;  bridge.x2 += offset.x;
            bridge.y1 += offset.y;  bridge.y2 += offset.y;
            supports.bridges.push_back (bridge);
        }

        return supports;
    }

    /** The sheet of one job: on its carried supports when they still hold every piece of the
        sheet the layer had, otherwise solved anew. */
    void buildJob (SheetRebuild& job, const std::function<bool()>& cancel)
    {
        if (job.carried.has_value())
        {
            auto design = job.design;
            auto result = VeltraSheetGeometry::buildDesignSheet (design, cancel, true, &*job.carried);

            if (isValidSheet (result) && result.components == job.layer->getSheetResult().components)
            {
                job.result = std::move (result);
                job.carriedHeld = true;
                return;
            }
        }

        job.result = VeltraSheetGeometry::buildDesignSheet (job.design, cancel, true);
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
        std::optional<VeltraSheetGeometry::SolvedSupports> carried;

        if (moving)
        {
            const auto u1 = placement.mapFromQuad (moveOffset);
            const auto u0 = placement.mapFromQuad (KvPoint::at (0.0f, 0.0f));
            const juce::Point<float> offset { u1.x - u0.x, u1.y - u0.y };
            VeltraDesignGeometry::transform (design, { 1.0f, 1.0f }, { 0.0f, 0.0f }, offset);

            // A move changes where the artwork sits, not its pieces: their supports move with them.
            carried = carriedSupports (*layer, design, offset);
        }
        else
        {
            const auto a = placement.mapFromQuad (anchor);
            VeltraDesignGeometry::transform (design, scaleFactor, { a.x, a.y }, { 0.0f, 0.0f });
        }

        if (design != layer->designFromLayer())
            jobs.push_back ({ layer, std::move (design), {}, std::move (carried) });
    }

    if (! jobs.empty())
    {
        if (layerCallback != nullptr)
            layerCallback->pictureChangeComing();

        cancelBuilds = false;
        auto builds = [&jobs, this]
        {
            auto buildOne = [&jobs, this] (int index)
            {
                auto& job = jobs[(size_t) index];
                try
                {
                    const std::function<bool()> cancel = [this] { return cancelBuilds.load(); };

                    if (buildSheet)
                        job.result = buildSheet (job.design, cancel);
                    else
                        buildJob (job, cancel);
                }
                catch (...)
                {
                    job.result = VeltraSheetResult();
                    job.result.error = "Unable to build the sheet.";
                }
            };

            // A lone sheet is built outside a loop, so the build's own loops get every processor.
            if (jobs.size() == 1)
                buildOne (0);
            else
                parallelFor ((int) jobs.size(), buildOne);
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
            ++(job.carriedHeld ? sheetsWithCarriedSupports : sheetsSolvedAnew);

        for (auto& job : jobs)
        {
            job.layer->applyDesign (job.design, job.result, false);

            // The history's snapshot follows the picture; its text is made meanwhile.
            job.layer->prepareTextForms();
        }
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
