#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraScenePieces.h"

#include "foundation/KvParallelFor.h"

#include <algorithm>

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
}

juce::Path visibleMaterial (const juce::Path& sheet, const juce::Path& front, const Rules& rules, bool keepShrunk)
{
    auto shown = subtract (sheet, front);

    if (! shown.isEmpty())
        shown = offset (shown, -rules.visibleOpening);

    if (shown.isEmpty())
        return {};

    const auto shownPieces = pieces (shown);
    std::vector<juce::Path> kept (shownPieces.size());

    // Pieces are weighed one by one, each on its own: many at once on every core.
    parallelFor ((int) shownPieces.size(), [&] (int i)
    {
        const auto& piece = shownPieces[(size_t) i];
        auto grown = offset (piece, rules.visibleOpening);

        // A small piece counts only when it is wide enough to be seen at all.
        if (area (grown) < rules.smallPieceArea && offset (grown, -rules.smallPieceHalfWidth).isEmpty())
            return;

        kept[(size_t) i] = keepShrunk ? piece : std::move (grown);
    });

    kept.erase (std::remove_if (kept.begin(), kept.end(), [] (const juce::Path& p) { return p.isEmpty(); }), kept.end());
    return uniteAll (kept);
}

juce::Path hiddenMaterial (const juce::Path& sheet, const juce::Path& front, const juce::Path& keepOut,
                           double linkWidth, const Rules& rules)
{
    if (sheet.isEmpty() || front.isEmpty())
        return {};

    const auto behind = intersect (sheet, front);

    if (behind.isEmpty())
        return {};

    auto visible = visibleMaterial (sheet, front, rules, false);

    if (! visible.isEmpty())
        visible = openedRegion (visible, {}, 0.0, rules.visibleMargin + rules.edgeOverlap);

    auto cut = visible.isEmpty() ? behind : subtract (behind, visible);

    if (cut.isEmpty())
        return {};

    // An opening by half the cut width drops the narrow regions; growing past it makes what
    // stays overlap its edges.
    const auto halfCut = 0.5 * rules.minimumCutWidth;
    cut = openedRegion (cut, {}, halfCut, rules.edgeOverlap + halfCut);

    if (cut.isEmpty())
        return {};

    if (! keepOut.isEmpty())
        cut = subtract (cut, keepOut);

    if (cut.isEmpty() || linkWidth <= 0.0)
        return cut;

    const auto links = connectingLinks (subtract (sheet, cut), sheet, [] {}, linkWidth);

    if (links.isEmpty())
        return cut;

    // Less the links, which join every island to the border, the cut is one polygon the size
    // of the sheet: it is cut and opened in bands.
    return openedRegion (cut, links, halfCut, halfCut);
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
