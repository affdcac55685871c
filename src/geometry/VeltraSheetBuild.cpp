#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraBridgeShaping.h"
#include "geometry/VeltraBarFillets.h"
#include "geometry/VeltraLineSupports.h"
#include "foundation/KvParallelFor.h"

#include <cmath>

namespace VeltraSheetGeometry
{
namespace
{
    const char* const cancelledText = "Cancelled";
    const char* const invalidSizeText = "Invalid sheet dimensions.";

    bool isUsableLength (double value) noexcept
    {
        return std::isfinite (value) && value > 0.0;
    }

    float clampedBorder (double border, double side) noexcept
    {
        // A NaN border fails both comparisons and ends up as 0 like a negative one.
        const auto limit = maxBorderShare * side;
        auto clamped = border > limit ? limit : border;
        return clamped > 0.0 ? (float) clamped : 0.0f;
    }

    bool isStrongPattern (int pattern) noexcept
    {
        return pattern == 20 || pattern == 21;
    }

    bool solvesSinglePiece (int pattern) noexcept
    {
        // The strong and smart solvers also strengthen thin material of one piece.
        return pattern == 20 || pattern == 21 || pattern == 22;
    }

    //==============================================================================
    /** The working state of one build; nothing of it survives the call. */
    class SheetBuild
    {
    public:
        SheetBuild (double widthToUse, double heightToUse, const VeltraTextSheet& sheetToUse,
                    const CancelCallback& cancelToUse, VeltraSheetResult& resultToFill)
            : width (widthToUse), height (heightToUse), sheet (sheetToUse),
              cancel (cancelToUse), result (resultToFill)
        {
        }

        void layOutFrame (bool fullSheet, const juce::Path* outline)
        {
            const auto left   = clampedBorder (sheet.borderLeftMM, width);
            const auto right  = clampedBorder (sheet.borderRightMM, width);
            const auto top    = clampedBorder (sheet.borderTopMM, height);
            const auto bottom = clampedBorder (sheet.borderBottomMM, height);

            juce::Path frame;
            frame.addRectangle (0.0f, 0.0f, (float) width, (float) height);

            juce::Path inside;
            inside.addRectangle (left, top, (float) width - left - right, (float) height - top - bottom);

            sheetPolygons = toPolygons (frame);
            interior = toPolygons (inside);
            interiorBox = inside.getBounds().toDouble();
            sheetBox = frame.getBounds().toDouble();
            boxesAreExact = true;

            if (outline != nullptr && ! outline->isEmpty())
            {
                boxesAreExact = false;
                sheetPolygons = combine (ClipType::Intersection, toPolygons (*outline), sheetPolygons, FillRule::NonZero);

                // The interior also keeps the smallest border's distance from the outline.
                const auto margin = std::min ({ left, right, top, bottom });
                const auto inner = margin > 0.0f ? insetByStroke (sheetPolygons, 2.0 * margin) : sheetPolygons;
                interior = combine (ClipType::Intersection, inner, interior, FillRule::NonZero);
            }

            material = fullSheet ? sheetPolygons
                                 : combine (ClipType::Difference, sheetPolygons, interior, FillRule::NonZero);
            materialIsRing = ! fullSheet;
        }

        /** Applies the artwork in order; false when the build was cancelled. */
        bool applyArtwork (const std::vector<SheetArtwork>& artwork, bool withSupports)
        {
            const auto recordsRegions = withSupports && sheet.autoSupports && linePatternsActive (sheet.supportPattern);
            const auto placedBesideRing = ! recordsRegions && placeBesideRing (artwork);

            for (const auto& entry : artwork)
            {
                if (isCancelled (cancel))
                    return false;

                if (entry.combinedEngrave.has_value())
                    engraving.push_back (*entry.combinedEngrave);
                else if (! entry.engrave.isEmpty())
                    engraving.push_back (normalize (entry.engrave));

                if (placedBesideRing || (entry.cut.isEmpty() && ! entry.combinedCut.has_value()))
                    continue;

                PathsD fresh;
                const auto& shape = entry.combinedCut.has_value() ? *entry.combinedCut : (fresh = normalize (entry.cut));

                // Consecutive items of the same side are applied as one operation: one
                // combination with the whole material per stretch instead of per item.
                if (entry.subtract != runSubtracts)
                    flushRun();

                // One region per item, whichever way the items reach the material.
                if (recordsRegions)
                    itemRegions.record (shape, entry.subtract, interior, material, cancel);

                runSubtracts = entry.subtract;
                append (run, shape);
            }

            if (withSupports)
                flushRun();

            return true;
        }

        /** The build without supports: only the material and the engraving. */
        void finishWithoutSupports()
        {
            flushRun();
            material = filterSlivers (material, sliverWidth);
            result.material = toPath (material);
            result.materialEngrave = engravingClip();
            result.resolved = false;
        }

        void addHandDrawnBridges()
        {
            auto segments = bridgeSegments (sheet.bridges, false);
            auto bridgePolygons = shapeBridges (segments, material, sheet, cancel, manualBars);

            if (bridgePolygons.empty())
                return;

            auto clipped = combine (ClipType::Intersection, unionOf (bridgePolygons), sheetPolygons, FillRule::NonZero);
            result.overlay2 = toPath (combine (ClipType::Difference, clipped, material, FillRule::NonZero));
            material = combine (ClipType::Union, material, clipped, FillRule::NonZero);
        }

        void splitIntoPieces()
        {
            // Material already inside a rectangular sheet needs no cut to it.
            if (! liesWithin (material, sheetBox))
                material = combine (ClipType::Intersection, material, sheetPolygons, FillRule::NonZero);

            material = filterSlivers (material, sliverWidth);
            pieces = components (material);
        }

        /** Drops loose pieces too small to carry a bar of the strong patterns. */
        void dropCrumbs()
        {
            if (! sheet.autoSupports || ! isStrongPattern (sheet.supportPattern))
                return;

            const auto crumbArea = sheet.bridgeMM * sheet.bridgeMM;
            std::vector<PathsD> kept;

            for (size_t i = 0; i < pieces.size(); ++i)
            {
                auto& piece = pieces[i];

                if (i == 0 || ! (piece.empty() || std::abs (area (piece.front())) < crumbArea))
                    kept.push_back (std::move (piece));
            }

            const auto found = pieces.size();
            pieces = std::move (kept);

            // The pieces are the material's disjoint parts: those kept are the material without the crumbs.
            if (pieces.size() != found)
                material = polygonsOf (pieces);
        }

        /** Adds the automatic supports; false when the build was cancelled. */
        bool addSupports (const SolvedSupports* solved, const std::vector<VeltraSheetBridge>* guideBridges)
        {
            if (! sheet.autoSupports)
                return true;

            const auto needsSolving = pieces.size() >= 2 || solvesSinglePiece (sheet.supportPattern);

            if (solved != nullptr && needsSolving)
            {
                const auto stored = solved->internalSupports;
                result.internalSupports = stored >= 0 ? (int) std::min ((size_t) stored, solved->bridges.size()) : 0;
                return applySolution (solved->bridges);
            }

            if (! needsSolving)
                return true;

            SupportProblem problem { sheet, material, pieces,
                                     bridgeSegmentsInMillimetres (sheet.bridges, width, height),
                                     guideBridges != nullptr ? bridgeSegmentsInMillimetres (*guideBridges, width, height)
                                                             : std::vector<SupportSegment>(),
                                     cancel, &itemRegions.regions(), &interior };

            auto solution = solveSupports (problem);
            result.internalSupports = solution.internalSupports;
            result.warning = solution.warning;

            return applySolution (bridgesFromJoins (solution.joins));
        }

        void finish()
        {
            if (! manualBars.empty() || ! autoBars.empty())
            {
                PathsD extra;
                const BarContext context { material, sheet, BarWeights(), cancel, extra, sheetPolygons };
                auto manual = finishBars (manualBars, context);
                auto automatic = finishBars (autoBars, context);

                if (! manual.empty())
                    result.overlay2 = toPath (combine (ClipType::Union, toPolygons (result.overlay2), manual, FillRule::NonZero));

                if (! automatic.empty())
                    result.overlay1 = toPath (combine (ClipType::Union, toPolygons (result.overlay1), automatic, FillRule::NonZero));

                if (! manual.empty() || ! automatic.empty())
                {
                    auto all = manual;
                    append (all, automatic);
                    append (all, extra);
                    // One union gives the new material and its pieces; only a sliver dropped
                    // from it changes the pieces and needs them found again.
                    auto united = unitedPieces (material, all);
                    auto unitedPolygons = polygonsOf (united);
                    material = filterSlivers (unitedPolygons, sliverWidth);
                    pieces = material.size() == unitedPolygons.size() ? std::move (united) : components (material);
                }
            }

            material = filterSlivers (material, sliverWidth);
            result.material = toPath (material);
            result.materialEngrave = engravingClip();
            result.components = (juce::int32) pieces.size();

            for (size_t i = 1; i < pieces.size(); ++i)
                result.loosePieces.addPath (toPath (pieces[i]));

            if (result.components != 1)
                result.warning = loosePiecesWarning (sheet);
        }

    private:
        void applyToMaterial (const PathsD& shape, bool subtracts)
        {
            const auto operation = subtracts ? ClipType::Difference : ClipType::Union;

            // Artwork that lies inside a rectangular interior is its own cut to it: the
            // material takes it as it is (under the non-zero rule, as the cut would merge it).
            if (liesWithin (shape, interiorBox))
            {
                material = combine (operation, material, shape, FillRule::NonZero);
                return;
            }

            auto clipped = combine (ClipType::Intersection, shape, interior, FillRule::NonZero);
            material = combine (operation, material, clipped, FillRule::NonZero);
        }

        /** True when every point of the polygons lies in the box (or strictly inside it), and
            the box is exactly the region it stands for. */
        bool liesWithin (const PathsD& polygons, const juce::Rectangle<double>& box, bool strictly = false) const noexcept
        {
            if (! boxesAreExact)
                return false;

            for (const auto& polygon : polygons)
                if (! pathLiesWithin (polygon, box, strictly))
                    return false;

            return true;
        }

        static bool pathLiesWithin (const PathD& polygon, const juce::Rectangle<double>& box, bool strictly) noexcept
        {
            for (const auto& p : polygon)
                if (strictly ? ! (p.x > box.getX() && p.x < box.getRight() && p.y > box.getY() && p.y < box.getBottom())
                             : ! (p.x >= box.getX() && p.x <= box.getRight() && p.y >= box.getY() && p.y <= box.getBottom()))
                    return false;

            return true;
        }

        /** Artwork on a bordered sheet (its interior a rectangle): the region the artwork makes
            on its own (carried over from an earlier build when it only moved, turned or
            resized) is set into the ring. Its outlines strictly inside the interior never meet
            the ring and are set beside it as they are; only those reaching the border are
            combined with it. False, changing nothing, when the artwork does not qualify. */
        bool placeBesideRing (const std::vector<SheetArtwork>& artwork)
        {
            if (! materialIsRing || ! boxesAreExact)
                return false;

            std::vector<const VeltraPreparedShapes::Part*> parts;

            for (const auto& entry : artwork)
            {
                if (! entry.combinedCut.has_value())
                {
                    if (entry.cut.isEmpty())
                        continue;

                    return false;
                }

                if (entry.cutPart == nullptr)
                    return false;

                parts.push_back (entry.cutPart);
            }

            if (parts.empty())
                return false;

            // The region is the polygon engine's own answer: outlines nest without overlapping,
            // wound in turn, and an outline's box holds the boxes of those inside it. So those
            // reaching the border take every outline around them along, and what stays
            // inside adds to them as it did in the region.
            PathsD inside, reaching;

            for (auto& polygon : VeltraPreparedShapes::combinedSequence (parts))
                (pathLiesWithin (polygon, interiorBox, true) ? inside : reaching).push_back (std::move (polygon));

            if (! reaching.empty())
            {
                // Within the sheet the ring covers all of it outside the interior: a union alone is the cut.
                if (! liesWithin (reaching, sheetBox))
                    reaching = combine (ClipType::Intersection, reaching, interior, FillRule::NonZero);

                material = combine (ClipType::Union, material, reaching, FillRule::NonZero);
            }

            append (material, inside);
            return true;
        }

        void flushRun()
        {
            if (run.empty())
                return;

            applyToMaterial (run, runSubtracts);
            run.clear();
        }

        juce::Path engravingClip() const
        {
            if (engraving.empty())
                return {};

            PathsD all;

            for (const auto& polygons : engraving)
                append (all, polygons);

            return toPath (combine (ClipType::Intersection, unionOf (all), material, FillRule::NonZero));
        }

        std::vector<BridgeSegment> bridgeSegments (const std::vector<VeltraSheetBridge>& bridges, bool allAutomatic) const
        {
            std::vector<BridgeSegment> segments;
            segments.reserve (bridges.size());

            for (const auto& end : bridgeSegmentsInMillimetres (bridges, width, height))
            {
                const auto& bridge = bridges[segments.size()];
                BridgeSegment segment;
                segment.a = { end.x1, end.y1 };
                segment.b = { end.x2, end.y2 };
                segment.automatic = allAutomatic || bridge.automatic;
                segment.width = (double) bridge.width * sheet.bridgeMM;
                segments.push_back (segment);
            }

            return segments;
        }

        std::vector<VeltraSheetBridge> bridgesFromJoins (const std::vector<SupportJoin>& joins) const
        {
            const auto w = (float) width;
            const auto h = (float) height;

            std::vector<VeltraSheetBridge> bridges;
            bridges.reserve (joins.size());

            for (const auto& join : joins)
            {
                VeltraSheetBridge bridge;
                bridge.x1 = join.a.x / w;
                bridge.y1 = join.a.y / h;
                bridge.x2 = join.b.x / w;
                bridge.y2 = join.b.y / h;
                bridge.automatic = true;
                bridge.width = join.width;
                bridges.push_back (bridge);
            }

            return bridges;
        }

        /** Adds a support solution to the material; false when the build was cancelled. */
        bool applySolution (const std::vector<VeltraSheetBridge>& bridges)
        {
            for (const auto& bridge : bridges)
            {
                if (isCancelled (cancel))
                    return false;

                result.solvedBridges.push_back (bridge);
            }

            auto bridgePolygons = shapeBridges (bridgeSegments (bridges, true), material, sheet, cancel, autoBars);
            result.supports = (juce::int32) bridges.size() - result.internalSupports;

            // The supports' own outline and the material they join do not depend on each other.
            PathsD joined;

            parallelFor (2, [&] (int task)
            {
                if (task == 0)
                {
                    auto placed = combine (ClipType::Intersection, unionOf (bridgePolygons), sheetPolygons, FillRule::NonZero);
                    result.overlay1 = toPath (combine (ClipType::Difference, placed, material, FillRule::NonZero));
                    return;
                }

                joined = combine (ClipType::Union, material, bridgePolygons, FillRule::NonZero);

                // Material already inside a rectangular sheet needs no cut to it.
                if (! liesWithin (joined, sheetBox))
                    joined = combine (ClipType::Intersection, joined, sheetPolygons, FillRule::NonZero);
            });

            if (isCancelled (cancel))
                return false;

            material = std::move (joined);

            // Bars still to be finished change the material again, and finish() finds its pieces then.
            if (manualBars.empty() && autoBars.empty())
                pieces = components (material);

            return true;
        }

        const double width, height;
        const VeltraTextSheet& sheet;
        const CancelCallback& cancel;
        VeltraSheetResult& result;

        PathsD sheetPolygons, interior, material;
        juce::Rectangle<double> sheetBox, interiorBox;
        bool boxesAreExact = false, materialIsRing = false;
        std::vector<PathsD> engraving;
        PathsD run;
        bool runSubtracts = false;
        std::vector<PathsD> pieces;
        std::vector<BridgeBar> manualBars, autoBars;
        ItemRegionRecorder itemRegions;
    };
}

//==============================================================================
VeltraSheetResult buildSheet (double width, double height,
                              const std::vector<SheetArtwork>& artwork,
                              bool fullSheet,
                              const VeltraTextSheet& sheet,
                              const CancelCallback& cancel,
                              bool withSupports,
                              const juce::Path* outline,
                              const SolvedSupports* solved,
                              const std::vector<VeltraSheetBridge>* guideBridges)
{
    VeltraSheetResult result;

    if (isCancelled (cancel))
    {
        result.error = cancelledText;
        return result;
    }

    if (! isUsableLength (width) || ! isUsableLength (height))
    {
        result.error = invalidSizeText;
        return result;
    }

    SheetBuild build (width, height, sheet, cancel, result);
    build.layOutFrame (fullSheet, outline);

    if (! build.applyArtwork (artwork, withSupports))
    {
        result.error = cancelledText;
        return result;
    }

    if (! withSupports)
    {
        if (isCancelled (cancel))
        {
            result.error = cancelledText;
            return result;
        }

        build.finishWithoutSupports();
        return result;
    }

    build.addHandDrawnBridges();
    build.splitIntoPieces();
    build.dropCrumbs();

    if (! build.addSupports (solved, guideBridges))
    {
        result.error = cancelledText;
        return result;
    }

    build.finish();
    return result;
}

juce::String loosePiecesWarning (const VeltraTextSheet& sheet)
{
    if (! sheet.autoSupports || sheet.supportPattern == 0)
        return "Loose pieces remain. Add bridges or enable automatic supports.";

    return "Loose pieces remain. Add a bridge or choose another support pattern.";
}
}
