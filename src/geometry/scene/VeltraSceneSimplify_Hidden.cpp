#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraSceneBands.h"
#include "geometry/scene/VeltraScenePieces.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>

namespace VeltraSceneSimplify
{
using namespace VeltraSheetGeometry;

namespace
{
    constexpr double coveredShareArea = 0.01;   // border-ring overlap that keeps a piece

    juce::Path uniteAll (const std::vector<juce::Path>& paths)
    {
        return paths.empty() ? juce::Path() : unite (paths, {});
    }

    // Every step below works on polygon lists as the engine leaves them (outlines positive,
    // holes negative): normalising them again would only repeat the last union.

    PathsD without (const PathsD& region, const PathsD& taken)
    {
        return region.empty() || taken.empty() ? region : combine (ClipType::Difference, region, taken, FillRule::NonZero);
    }

    PathsD overlap (const PathsD& a, const PathsD& b)
    {
        return a.empty() || b.empty() ? PathsD() : combine (ClipType::Intersection, a, b, FillRule::NonZero);
    }

    /** The filled area of a normalised polygon list. */
    double areaOf (const PathsD& polygons)
    {
        double sum = 0.0;

        for (const auto& polygon : polygons)
            sum += area (polygon);

        return std::abs (sum);
    }

    /** visibleMaterial on normalised polygons. */
    PathsD visiblePolygons (const PathsD& sheet, const PathsD& front, const Rules& rules, bool keepShrunk)
    {
        auto shown = without (sheet, front);

        if (! shown.empty())
            shown = offsetPolygons (shown, -rules.visibleOpening);

        if (shown.empty())
            return {};

        const auto shownPieces = components (shown);
        std::vector<PathsD> kept (shownPieces.size());

        // Pieces are weighed one by one, each on its own: many at once on every core.
        parallelFor ((int) shownPieces.size(), [&] (int i)
        {
            const auto& piece = shownPieces[(size_t) i];
            auto grown = offsetPolygons (piece, rules.visibleOpening);

            // A small piece counts only when it is wide enough to be seen at all.
            if (areaOf (grown) < rules.smallPieceArea && offsetPolygons (grown, -rules.smallPieceHalfWidth).empty())
                return;

            kept[(size_t) i] = keepShrunk ? piece : std::move (grown);
        });

        PathsD all;

        for (const auto& polygons : kept)
            append (all, polygons);

        return all.empty() ? PathsD() : unionOf (all);
    }

    /** What the hidden material of a sheet, or of a band of it, is made from: each normalised. */
    struct HiddenLayers
    {
        PathsD sheet, behind, visible, keepOut;
    };

    /**
        The cut before keepOut and the links: the material behind the front, clear of the grown
        visible material, opened by half the cut width and grown past its edges. Shrinking a
        difference is shrinking the first less the second grown as far, so the opening shrinks
        the material behind, which has few vertices, rather than the cut, which has many.
    */
    PathsD grownCut (const HiddenLayers& in, const Rules& rules)
    {
        const auto halfCut = 0.5 * rules.minimumCutWidth;
        auto cut = offsetPolygons (in.behind, -halfCut);

        if (! cut.empty() && ! in.visible.empty())
            cut = without (cut, offsetPolygons (in.visible, rules.visibleMargin + rules.edgeOverlap + halfCut));

        return cut.empty() ? cut : offsetPolygons (cut, rules.edgeOverlap + halfCut);
    }

    // How far past twice the opening radius the neighbourhood of what is taken reaches.
    constexpr double nearSlack = 0.25;

    /**
        The region less taken, opened by halfCut, for a region that such an opening leaves as
        it is (a region grown by at least halfCut). Farther than twice the radius from taken,
        every disc of the region stays clear of it, so only the neighbourhood of taken is
        opened, cut from the region around it.
    */
    PathsD openedBeside (const PathsD& region, const PathsD& taken, double halfCut)
    {
        if (taken.empty())
            return region;

        const auto reach = 2.0 * halfCut + nearSlack;
        auto local = without (overlap (region, offsetPolygons (taken, 2.0 * reach)), taken);

        if (! local.empty())
            local = offsetPolygons (local, -halfCut);

        if (! local.empty())
            local = offsetPolygons (local, halfCut);

        return without (region, without (offsetPolygons (taken, reach), local));
    }

    /**
        hiddenMaterial on a large sheet. Less the links, which join every island to the border,
        the cut is one polygon the size of the sheet, and every step on the whole of it costs
        in proportion to its size for each of its turns. Every step but the links depends on
        the regions near each point only, so bands work the cut out and keep it for the last
        step; only the material that remains for the links is joined in between.
    */
    juce::Path bandedHiddenMaterial (const HiddenLayers& whole, const juce::Path& sheet, double linkWidth, const Rules& rules,
                                     size_t bandVertices)
    {
        using namespace VeltraSceneBands;

        const auto halfCut = 0.5 * rules.minimumCutWidth;
        const auto cutReach = rules.visibleMargin + rules.edgeOverlap + 2.0 * halfCut + rules.edgeOverlap + halfCut;
        const auto openingReach = 2.0 * (2.0 * halfCut + nearSlack) + 2.0 * halfCut;
        const auto margin = cutReach + openingReach + 1.0;
        const auto bounds = sheet.getBounds().toDouble().expanded (margin);
        const auto bands = split ({ whole.sheet, whole.behind, whole.visible, whole.keepOut },
                                  bounds.getY(), bounds.getBottom(), margin, bandVertices);

        // Each band's cut is right to openingReach past its core, as the last step needs.
        std::vector<PathsD> grown (bands.size()), keepOut (bands.size()), remaining (bands.size()), cores (bands.size());
        const bool linked = linkWidth > 0.0;

        parallelFor ((int) bands.size(), [&] (int index)
        {
            const auto& band = bands[(size_t) index];
            HiddenLayers in { unionOf (band.layers[0]), unionOf (band.layers[1]),
                              unionOf (band.layers[2]), unionOf (band.layers[3]) };
            grown[(size_t) index] = grownCut (in, rules);
            const auto cut = without (grown[(size_t) index], in.keepOut);

            if (linked)
                remaining[(size_t) index] = corePart (band, without (in.sheet, cut));
            else
                cores[(size_t) index] = corePart (band, cut);

            keepOut[(size_t) index] = std::move (in.keepOut);
        });

        const auto anyCut = std::any_of (grown.begin(), grown.end(), [] (const PathsD& p) { return ! p.empty(); });

        if (! anyCut || ! linked)
            return anyCut ? join (cores) : juce::Path();

        const auto links = toPolygons (connectingLinks (join (remaining), sheet, [] {}, linkWidth));

        parallelFor ((int) bands.size(), [&] (int index)
        {
            const auto& band = bands[(size_t) index];

            if (grown[(size_t) index].empty())
                return;

            auto rest = without (grown[(size_t) index], keepOut[(size_t) index]);

            // The links, like keepOut, leave narrow cuts beside them.
            if (! links.empty())
            {
                auto taken = keepOut[(size_t) index];
                append (taken, partBetween (links, band.low - margin, band.high + margin));
                rest = openedBeside (grown[(size_t) index], unionOf (taken), halfCut);
            }

            cores[(size_t) index] = corePart (band, rest);
        });

        return join (cores);
    }
}

juce::Path visibleMaterial (const juce::Path& sheet, const juce::Path& front, const Rules& rules, bool keepShrunk)
{
    return toPath (visiblePolygons (normalize (sheet), normalize (front), rules, keepShrunk));
}

juce::Path hiddenMaterial (const juce::Path& sheet, const juce::Path& front, const juce::Path& keepOut,
                           double linkWidth, const Rules& rules, size_t bandVertices)
{
    if (sheet.isEmpty() || front.isEmpty())
        return {};

    HiddenLayers layers;
    layers.sheet = normalize (sheet);
    const auto frontPolygons = normalize (front);
    layers.behind = overlap (layers.sheet, frontPolygons);

    if (layers.behind.empty())
        return {};

    layers.visible = visiblePolygons (layers.sheet, frontPolygons, rules, false);
    layers.keepOut = normalize (keepOut);

    using VeltraSceneBands::vertexCount;

    if (vertexCount (layers.sheet) + vertexCount (layers.behind) + vertexCount (layers.visible) + vertexCount (layers.keepOut)
            > bandVertices)
        return bandedHiddenMaterial (layers, sheet, linkWidth, rules, bandVertices);

    const auto grown = grownCut (layers, rules);
    const auto cut = without (grown, layers.keepOut);

    if (cut.empty() || linkWidth <= 0.0)
        return toPath (cut);

    const auto links = connectingLinks (toPath (without (layers.sheet, cut)), sheet, [] {}, linkWidth);

    if (links.isEmpty())
        return toPath (cut);

    // The links, like keepOut, leave narrow cuts beside them.
    auto taken = layers.keepOut;
    append (taken, toPolygons (links));
    return toPath (openedBeside (grown, unionOf (taken), 0.5 * rules.minimumCutWidth));
}

juce::Path keptSupports (const juce::Path& sheet, const juce::Path& front, const juce::Path& frame,
                         const std::vector<KvSegment>& segments, std::vector<bool>& keep,
                         double tolerance, const Rules& rules)
{
    keep.assign (segments.size(), false);

    if (segments.empty() || tolerance <= 0.0 || sheet.isEmpty())
        return {};

    const VeltraScenePieces material (sheet);
    std::vector<bool> staying (material.paths.size(), front.isEmpty());

    if (! front.isEmpty())
    {
        for (const auto& visible : pieces (visibleMaterial (sheet, front, rules, true)))
        {
            if (const auto point = VeltraScenePieces::firstPoint (visible))
            {
                const auto index = material.holding (*point);

                if (index >= 0)
                    staying[(size_t) index] = true;
            }
        }
    }

    if (! frame.isEmpty())
    {
        const auto frameBox = frame.getBounds();

        // Pieces that touch the border ring hold the sheet together from the outside.
        for (size_t i = 0; i < material.paths.size(); ++i)
            if (! staying[i] && ! frameBox.isEmpty() && ! material.boxes[i].isEmpty()
                && material.boxes[i].intersects (frameBox)
                && area (intersect (material.paths[i], frame)) > coveredShareArea)
                staying[i] = true;
    }

    const auto side = (float) (2.0 * tolerance);
    std::vector<juce::Path> squares;

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const juce::Point<float> ends[] = { { segments[i].mPt1.x, segments[i].mPt1.y },
                                            { segments[i].mPt2.x, segments[i].mPt2.y } };
        const auto first = material.holding (ends[0]);
        const auto second = material.holding (ends[1]);

        if (first < 0 || second < 0 || ! staying[(size_t) first] || ! staying[(size_t) second])
            continue;

        keep[i] = true;

        for (const auto& end : ends)
        {
            juce::Path square;
            square.addRectangle (end.x - (float) tolerance, end.y - (float) tolerance, side, side);
            squares.push_back (std::move (square));
        }
    }

    return uniteAll (squares);
}
}
