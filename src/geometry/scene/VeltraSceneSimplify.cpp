#include "geometry/scene/VeltraSceneSimplify.h"

#include "geometry/scene/VeltraSheetMerge.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraSupportModes.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>

#include <cmath>
#include <exception>
#include <limits>

namespace VeltraSceneSimplify
{
using namespace VeltraSheetGeometry;

namespace
{
    constexpr double canvasSimplify = 0.01;
    constexpr double frontClearance = 0.02;     // the sheet in front, grown past its own edge
    constexpr double behindReach = 0.2;         // how far the cut may reach past the sheet behind

    float determinantOf (const juce::AffineTransform& t)
    {
        return t.mat00 * t.mat11 - t.mat01 * t.mat10;
    }

    juce::Path mapped (juce::Path path, const juce::AffineTransform& transform)
    {
        path.applyTransform (transform);
        return path;
    }

    juce::Path unitedWith (const juce::Path& base, const juce::Path& more)
    {
        return base.isEmpty() ? more : unite ({ base, more }, {});
    }

    /** Whether an item that was taken out is the one the action makes again. */
    bool sameGeneratedItem (const VeltraDesignItem& old, const VeltraDesignItem& made)
    {
        return old.generated == made.generated && old.subtract == made.subtract && old.visible == made.visible
            && old.placement.center.x == made.placement.center.x && old.placement.center.y == made.placement.center.y
            && old.placement.scale.x == made.placement.scale.x && old.placement.scale.y == made.placement.scale.y
            && old.placement.orientation == made.placement.orientation
            && ! old.flipX && ! old.flipY && old.outline == made.outline;
    }

    /** The area of a region a polygon operation made: its outlines and holes never overlap,
        so their signed areas add up without a union of the whole sheet. */
    double madeArea (const juce::Path& region)
    {
        double sum = 0.0;

        for (const auto& polygon : toPolygons (region))
            sum += VeltraPolygonClipper::area (polygon);

        return std::abs (sum);
    }

    void addItemFor (const juce::Path& region, SimplifySheet& sheet, int action,
                     const std::vector<VeltraDesignItem>& removed)
    {
        if (region.isEmpty() || madeArea (region) < minimumItemArea)
            return;

        const auto inSheet = simplify (mapped (region, sheet.sheetToCanvas.inverted()), canvasSimplify);
        auto made = makeSimplificationItem (inSheet, sheet, action);

        // Running an action again with the same result leaves the sheet as it was.
        if (removed.size() == 1 && sameGeneratedItem (removed.front(), made))
        {
            sheet.design.items.push_back (removed.front());
            sheet.changed = false;
            return;
        }

        sheet.design.items.push_back (std::move (made));
        sheet.changed = true;
    }

    std::vector<VeltraDesignItem> takeOutGeneratedItems (VeltraDesign& design)
    {
        std::vector<VeltraDesignItem> kept, removed;

        for (auto& item : design.items)
            (item.generated != VeltraDesignItem::userMade ? removed : kept).push_back (std::move (item));

        design.items = std::move (kept);
        return removed;
    }

    /** The pattern a removed "Layer in Front" item kept, or -1. */
    int previousPatternOf (const std::vector<VeltraDesignItem>& removed)
    {
        for (const auto& item : removed)
            if (item.previousSupportPattern >= 0)
                return item.previousSupportPattern;

        return -1;
    }

    VeltraDesignItem* layerInFrontItem (VeltraDesign& design)
    {
        for (auto& item : design.items)
            if (item.generated == VeltraDesignItem::layerInFront)
                return &item;

        return nullptr;
    }
}

double canvasBridgeWidth (const SimplifySheet& sheet)
{
    const auto& t = sheet.sheetToCanvas;
    const auto determinant = (double) t.mat00 * (double) t.mat11 - (double) t.mat01 * (double) t.mat10;
    return std::sqrt (std::abs (determinant)) * sheet.design.textSheet.bridgeMM;
}

namespace
{
    /** A sheet whose region waits for the pass to end: all it needs is known by then. */
    struct SheetBehind
    {
        size_t index;
        juce::Path material, front;
        std::vector<VeltraDesignItem> removed;
    };

    juce::Path regionBehind (SimplifySheet& sheet, const SheetBehind& behind, int action, const Rules& rules,
                             size_t bandVertices)
    {
        if (action != removeHiddenMaterial)
            return hiddenCuts (behind.material, behind.front, rules);

        const auto bridgeWidth = canvasBridgeWidth (sheet);
        auto keepOut = mapped (sheetFrameOutline (sheet.design), sheet.sheetToCanvas);
        const auto supportEnds = keptSupports (behind.material, behind.front, keepOut, sheet.supportSegments, sheet.keep,
                                               bridgeWidth * rules.supportKeepFactor, rules);

        if (! supportEnds.isEmpty())
            keepOut = unitedWith (keepOut, supportEnds);

        return hiddenMaterial (behind.material, behind.front, keepOut, bridgeWidth * rules.linkWidthFactor, rules, bandVertices);
    }

    /**
        The material of every sheet on the canvas. Each depends on its own design alone, so all
        are built at once; a failure is reported for the sheet nearest the front, as when they
        are built one by one from the front.
    */
    std::vector<juce::Path> sheetMaterials (const std::vector<SimplifySheet>& sheets, const CancelCallback& cancel)
    {
        std::vector<juce::Path> materials (sheets.size());
        std::vector<std::exception_ptr> failures (sheets.size());

        parallelFor ((int) sheets.size(), [&] (int i)
        {
            const auto& sheet = sheets[(size_t) i];

            try
            {
                materials[(size_t) i] = simplify (mapped (buildOutlineOrThrow (sheet.design, cancel).material, sheet.sheetToCanvas),
                                                  canvasSimplify);
            }
            catch (...)
            {
                failures[(size_t) i] = std::current_exception();
            }
        });

        for (auto i = failures.rbegin(); i != failures.rend(); ++i)
            if (*i != nullptr)
                std::rethrow_exception (*i);

        return materials;
    }

    /** Each sheet's region depends on its own material and what lies in front of it alone. */
    void addRegionsBehind (std::vector<SimplifySheet>& sheets, std::vector<SheetBehind>& behind, int action,
                           const Rules& rules, const CancelCallback& cancel)
    {
        std::vector<juce::Path> regions (behind.size());

        // Up to two sheets gain as much from the bands of each as from running side by side.
        // A parallelFor inside another runs on one thread: sheets side by side are worked out
        // whole, which takes fewer steps than band by band.
        const bool sideBySide = behind.size() > 2;
        const auto bandVertices = sideBySide ? std::numeric_limits<size_t>::max() : hiddenBandVertices;

        auto work = [&] (int i)
        {
            regions[(size_t) i] = regionBehind (sheets[behind[(size_t) i].index], behind[(size_t) i], action, rules, bandVertices);
        };

        if (sideBySide)
        {
            parallelFor ((int) behind.size(), work);
        }
        else
        {
            for (size_t i = 0; i < behind.size(); ++i)
            {
                throwIfCancelled (cancel);
                work ((int) i);
            }
        }

        if (! behind.empty())
            throwIfCancelled (cancel);

        // Each item touches its own sheet alone.
        parallelFor ((int) behind.size(), [&] (int i)
        {
            addItemFor (regions[(size_t) i], sheets[behind[(size_t) i].index], action, behind[(size_t) i].removed);
        });
    }
}

void simplifySheets (std::vector<SimplifySheet>& sheets, int action, const Rules& rules, const CancelCallback& cancel)
{
    std::vector<std::vector<VeltraDesignItem>> removedItems (sheets.size());
    std::vector<int> previousPatterns (sheets.size(), -1);

    for (auto index = (int) sheets.size() - 1; index >= 0; --index)
    {
        auto& sheet = sheets[(size_t) index];
        throwIfCancelled (cancel);

        sheet.keep.assign (sheet.supportSegments.size(), false);
        const auto& removed = removedItems[(size_t) index] = takeOutGeneratedItems (sheet.design);
        sheet.changed = ! removed.empty();
        const auto previousPattern = previousPatterns[(size_t) index] = previousPatternOf (removed);

        // The strong pattern came with the layer in front: it goes with it.
        if (previousPattern >= 0 && action != subtractLayerInFront && sheet.design.textSheet.autoSupports
            && selectSupportPattern (sheet.design.textSheet, previousPattern))
            sheet.changed = true;
    }

    if (action != removeHiddenMaterial && action != closeHiddenCuts && action != subtractLayerInFront)
        return;

    const auto materials = sheetMaterials (sheets, cancel);
    juce::Path front;           // the material of every sheet in front of the one visited
    juce::Path justInFront;     // the material of the sheet visited before
    std::vector<SheetBehind> behind;

    for (auto index = (int) sheets.size() - 1; index >= 0; --index)
    {
        auto& sheet = sheets[(size_t) index];
        const auto& material = materials[(size_t) index];
        const auto& removed = removedItems[(size_t) index];
        const bool placed = determinantOf (sheet.sheetToCanvas) != 0.0f;

        if (action == subtractLayerInFront)
        {
            juce::Path cut;

            if (index <= (int) sheets.size() - 3 && ! justInFront.isEmpty() && ! material.isEmpty() && placed)
            {
                cut = offset (justInFront, frontClearance);
                const auto frame = mapped (sheetFrameOutline (sheet.design), sheet.sheetToCanvas);

                // The border ring holds the sheet together: it is never cut away.
                if (! cut.isEmpty() && ! frame.isEmpty())
                    cut = subtract (cut, frame);

                if (! cut.isEmpty())
                    cut = intersect (cut, offset (material, behindReach));
            }

            throwIfCancelled (cancel);
            addItemFor (cut, sheet, action, removed);

            if (auto* item = layerInFrontItem (sheet.design); item != nullptr && previousPatterns[(size_t) index] >= 0)
                item->previousSupportPattern = previousPatterns[(size_t) index];

            justInFront = material;
            continue;
        }

        if (! front.isEmpty() && ! material.isEmpty() && placed)
            behind.push_back ({ (size_t) index, material, front, removed });

        if (! material.isEmpty())
            front = unitedWith (front, material);
    }

    addRegionsBehind (sheets, behind, action, rules, cancel);
}

bool switchToStrongSupports (SimplifySheet& sheet)
{
    auto& settings = sheet.design.textSheet;

    if (! settings.autoSupports)
        return false;

    const auto previous = (int) settings.supportPattern;

    if (! selectSupportPattern (settings, strongSupportPattern))
        return false;

    if (auto* item = layerInFrontItem (sheet.design); item != nullptr && item->previousSupportPattern < 0)
        item->previousSupportPattern = previous;

    sheet.changed = true;
    return true;
}

VeltraDesignItem makeSimplificationItem (const juce::Path& path, const SimplifySheet& sheet, int action)
{
    auto item = artworkItemFromPath (path, sheet.design, {});

    switch (action)
    {
        case removeHiddenMaterial:
            item.name = "Hidden Material";
            item.generated = VeltraDesignItem::hiddenMaterial;
            break;

        case subtractLayerInFront:
            item.name = "Layer in Front";
            item.generated = VeltraDesignItem::layerInFront;
            break;

        default:
            item.name = "Closed Hidden Cuts";
            item.generated = VeltraDesignItem::closedHiddenCuts;
            break;
    }

    item.subtract = action != closeHiddenCuts;
    return item;
}

//==============================================================================
namespace
{
    void appendMapped (std::vector<KvSegment>& target, const std::vector<VeltraSheetBridge>& bridges,
                       const juce::AffineTransform& unitToCanvas)
    {
        for (const auto& bridge : bridges)
        {
            auto a = juce::Point<float> (bridge.x1, bridge.y1).transformedBy (unitToCanvas);
            auto b = juce::Point<float> (bridge.x2, bridge.y2).transformedBy (unitToCanvas);
            target.push_back ({ KvPoint::at (a.x, a.y), KvPoint::at (b.x, b.y) });
        }
    }

    /** The stored bridges whose supports stay, with the internal ones among them counted. */
    SolvedSupports keptSolution (const SolvedSupports& stored, const std::vector<bool>& keep)
    {
        SolvedSupports kept;

        for (size_t i = 0; i < stored.bridges.size() && i < keep.size(); ++i)
        {
            if (! keep[i])
                continue;

            kept.bridges.push_back (stored.bridges[i]);

            if ((int) i < stored.internalSupports)
                ++kept.internalSupports;
        }

        return kept;
    }

    void rebuildFrontToBack (SimplifyJob& job)
    {
        std::vector<KvSegment> inFront;     // supports of the sheets in front, on the canvas

        for (auto index = (int) job.sheets.size() - 1; index >= 0; --index)
        {
            const auto i = (size_t) index;
            auto& sheet = job.sheets[i];

            if (! sheet.changed)
            {
                inFront.insert (inFront.end(), job.segments[i].begin(), job.segments[i].end());
                continue;
            }

            // Supports line up behind the ones in front: theirs guide this sheet's bridges.
            const auto guides = guideBridgesFrom (inFront, job.unitToCanvas[i]);

            bool accepted = false;

            if (job.action == removeHiddenMaterial && ! job.stored[i].bridges.empty())
            {
                const auto solution = keptSolution (job.stored[i], sheet.keep);
                auto design = sheet.design;
                auto result = buildDesignSheet (design, {}, true, &solution, &guides);

                // Kept supports that no longer hold the sheet together are solved anew.
                if (result.error.isEmpty() && result.components <= std::max (job.storedPieces[i], 1))
                {
                    job.results[i] = std::move (result);
                    accepted = true;
                }
            }

            if (! accepted)
            {
                auto design = sheet.design;
                job.results[i] = buildDesignSheet (design, {}, true, nullptr, &guides);
            }

            appendMapped (inFront, job.results[i].solvedBridges, job.unitToCanvas[i]);
            appendMapped (inFront, sheet.design.textSheet.bridges, job.unitToCanvas[i]);
        }
    }
}

void runSimplifyJob (SimplifyJob& job)
{
    const auto count = job.sheets.size();
    job.results.assign (count, {});

    if (job.unitToCanvas.size() != count || job.segments.size() != count || job.stored.size() != count
        || job.storedPieces.size() != count)
    {
        job.error = "The scene's sheets could not be read.";
        return;
    }

    try
    {
        simplifySheets (job.sheets, job.action, Rules(), {});

        if (job.action == subtractLayerInFront)
            for (auto& sheet : job.sheets)
                switchToStrongSupports (sheet);

        rebuildFrontToBack (job);
    }
    catch (const std::exception& e)
    {
        job.error = e.what();
    }
}

juce::String nothingChangedMessage (int action)
{
    switch (action)
    {
        case removeHiddenMaterial:  return "Nothing changed: no sheet has material to take out under the sheets in front of it.";
        case subtractLayerInFront:  return "Nothing changed: no sheet behind the front two has material under the sheet in front of it.";
        case closeHiddenCuts:       return "Nothing changed: no sheet has a cut that the sheets in front of it hide.";
        default:                    return {};
    }
}
}
