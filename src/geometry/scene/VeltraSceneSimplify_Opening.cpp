#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraSceneBands.h"

#include "foundation/KvParallelFor.h"

namespace VeltraSceneSimplify
{
using namespace VeltraSheetGeometry;

namespace
{
    juce::Path openedWhole (const juce::Path& region, const juce::Path& without, double shrink, double grow)
    {
        const auto rest = region.isEmpty() || without.isEmpty() ? region : subtract (region, without);
        auto shrunk = rest.isEmpty() || shrink == 0.0 ? rest : offset (rest, -shrink);
        return shrunk.isEmpty() ? juce::Path() : offset (shrunk, grow);
    }
}

juce::Path openedRegion (const juce::Path& region, const juce::Path& without, double shrink, double grow,
                         size_t bandVertices)
{
    std::vector<PathsD> layers { toPolygons (region), toPolygons (without) };

    if (VeltraSceneBands::vertexCount (layers) <= bandVertices || ! (shrink >= 0.0 && grow > 0.0))
        return openedWhole (region, without, shrink, grow);

    // What the opening leaves at a point depends only on the region within both distances
    // (and the difference at a point only on that point): bands cut a margin past that give
    // their core exactly as the whole would, one at a time.
    const auto margin = shrink + grow + 1.0;
    const auto bounds = region.getBounds().toDouble().expanded (margin);
    const auto bands = VeltraSceneBands::split (std::move (layers), bounds.getY(), bounds.getBottom(), margin, bandVertices);
    std::vector<PathsD> opened (bands.size());

    parallelFor ((int) bands.size(), [&] (int index)
    {
        const auto& band = bands[(size_t) index];
        const auto whole = openedWhole (toPath (band.layers[0]), toPath (band.layers[1]), shrink, grow);
        opened[(size_t) index] = VeltraSceneBands::corePart (band, toPolygons (whole));
    });

    return VeltraSceneBands::join (opened);
}
}
