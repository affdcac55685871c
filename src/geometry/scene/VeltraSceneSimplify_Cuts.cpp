/*
 * Works out which cuts of a sheet the front hides and returns them as a region to fill with
 * material. Each opening is first judged as a whole and closes when no visible part survives a
 * small shrink and enough of its area is covered. Openings that stay open get a second pass, which
 * fills parts deep inside the cover that mostly border the sheet's own material.
 */
#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraScenePieces.h"

#include <cmath>

namespace VeltraSceneSimplify
{
using namespace VeltraSheetGeometry;

namespace
{
    constexpr double coveredShrink = 0.01;      // keeps covered parts from touching visible ones
    constexpr double materialEdgeReach = 0.05;  // an edge this close to the material runs along it
    constexpr double closingShare = 0.5;        // an opening closes only when more than half is covered

    /** Whether c runs mostly along the sheet's material rather than across the opening. */
    bool boundedByMaterial (const juce::Path& part, const juce::Path& grownMaterial, const Rules& rules)
    {
        double onMaterial = 0.0, open = 0.0;

        for (juce::PathFlatteningIterator it (part, {}, VeltraScenePieces::pointTolerance); it.next();)
        {
            // Each edge counts in full on the side its midpoint falls, even when only part of it
            // runs along the material.
            const juce::Point<float> middle ((it.x1 + it.x2) / 2.0f, (it.y1 + it.y2) / 2.0f);
            const auto length = std::hypot (it.x2 - it.x1, it.y2 - it.y1);

            if (grownMaterial.contains (middle, VeltraScenePieces::pointTolerance))
                onMaterial += length;
            else
                open += length;
        }

        // At a ratio of 0.5, 30 units along material allow up to 15 open. A part that touches no
        // material is refused.
        return onMaterial > 0.0 && open <= rules.strayEdgeRatio * onMaterial;
    }
}

juce::Path hiddenCuts (const juce::Path& sheet, const juce::Path& front, const Rules& rules)
{
    if (sheet.isEmpty() || front.isEmpty())
        return {};

    const auto cuts = subtract (fillOpenings (sheet), sheet);

    if (cuts.isEmpty())
        return {};

    const VeltraScenePieces openings (cuts);
    const auto count = openings.paths.size();
    std::vector<bool> staysOpen (count, false);
    std::vector<double> covered (count, 0.0);

    auto openingOf = [&] (const juce::Path& part)
    {
        const auto point = VeltraScenePieces::firstPoint (part);
        return point ? openings.holding (*point) : -1;
    };

    auto visible = subtract (cuts, front);

    // Drops visible strips narrower than twice the radius: at 0.25, a strip 0.4 wide does not keep
    // its opening open.
    if (! visible.isEmpty())
        visible = offset (visible, -rules.visibleOpening);

    for (const auto& part : pieces (visible))
        if (const auto index = openingOf (part); index >= 0)
            staysOpen[(size_t) index] = true;

    auto hidden = intersect (cuts, front);

    if (! hidden.isEmpty())
        hidden = offset (hidden, -coveredShrink);

    for (const auto& part : pieces (hidden))
        if (const auto index = openingOf (part); index >= 0)
            covered[(size_t) index] += area (part);

    std::vector<juce::Path> candidates;

    for (size_t i = 0; i < count; ++i)
    {
        if (! staysOpen[i] && covered[i] < closingShare * area (openings.paths[i]))
            staysOpen[i] = true;

        if (! staysOpen[i])
            candidates.push_back (openings.paths[i]);
    }

    // Parts of openings that stay open, lying well inside the cover.
    const auto cover = offset (front, -(rules.coverInset + rules.edgeOverlap));
    // With the default rules the cover has shrunk by 0.7, so after the final growth of 0.2 a fill
    // still lies 0.5 inside it.
    auto inner = cover.isEmpty() ? juce::Path() : intersect (cuts, cover);

    if (! inner.isEmpty())
        inner = offset (inner, -rules.visibleOpening);

    if (! inner.isEmpty())
    {
        const auto grownMaterial = offset (sheet, materialEdgeReach);

        for (const auto& part : pieces (inner))
        {
            const auto index = openingOf (part);

            // An opening that closes is already a candidate as a whole.
            if (index >= 0 && ! staysOpen[(size_t) index])
                continue;

            auto grown = offset (part, rules.visibleOpening);

            if (boundedByMaterial (grown, grownMaterial, rules))
                candidates.push_back (std::move (grown));
        }
    }

    if (candidates.empty())
        return {};

    // The growth makes the fill overlap the material around the cut instead of merely touching its
    // edges.
    return offset (unite (candidates, {}), rules.edgeOverlap);
}
}
