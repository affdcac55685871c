/*
 * Picks the tracer for a prepared scene and wraps it with stopping and progress reporting. The
 * entry points end in traceReporting, which chooses between the flat-lay, box and parts tracers by
 * which scene pointer is set. The raster helpers prepare shared rasters once before layers take
 * their tints from them.
 */
#include "render/VeltraAssemblyRender.h"

#include "render/VeltraAssemblyRender_FlatLay.h"
#include "render/VeltraAssemblyRender_Photograph.h"
#include "foundation/KvCancelScope.h"
#include "foundation/KvParallelFor.h"
#include "render/VeltraRenderProgress.h"

#include <algorithm>

namespace VeltraAssemblyRender
{
// Defined where the included headers complete Photographer and FlatLay, as destroying their
// unique_ptr members requires.
Prepared::Prepared() = default;
Prepared::~Prepared() = default;

std::vector<Raster*> distinctRasters (const std::vector<PreparedLayer>& layers)
{
    std::vector<Raster*> rasters;

    // Layers can share a raster, and listing it once keeps two threads from preparing it together.
    for (const auto& layer : layers)
        if (layer.raster != nullptr && std::find (rasters.begin(), rasters.end(), layer.raster.get()) == rasters.end())
            rasters.push_back (layer.raster.get());

    return rasters;
}

void prepareRasters (const std::vector<Raster*>& rasters)
{
    parallelFor ((int) rasters.size(), [&] (int i) { prepareRaster (*rasters[(size_t) i]); });
}

VeltraRenderVector tintLayers (std::vector<PreparedLayer>& layers,
                               VeltraRenderVector (*tintOf) (VeltraRenderVector, const void*), const void* context)
{
    prepareRasters (distinctRasters (layers));

    VeltraRenderVector meanSum;

    for (auto& layer : layers)
    {
        // tintOf is called for a layer without a raster too, with a zero mean; layers sharing a
        // raster each add its mean to the sum.
        const auto m = layer.raster != nullptr ? layer.raster->meanColour : VeltraRenderVector();
        layer.tint = tintOf (m, context);
        meanSum += m;
    }

    return meanSum;
}

namespace
{
    juce::Image traceReporting (const std::shared_ptr<Prepared>& scene, VeltraRenderProgress* progress)
    {
        if (scene == nullptr)
            return {};

        if (scene->flatLayScene != nullptr)
            return traceFlatLay (*scene->flatLayScene);

        if (scene->boxScene != nullptr)
            return traceBox (*scene->boxScene, progress);

        return traceParts (*scene);
    }
}

juce::Image trace (const std::shared_ptr<Prepared>& scene)
{
    return traceReporting (scene, nullptr);
}

juce::Image traceStoppable (const std::shared_ptr<Prepared>& scene, const std::function<bool()>& shouldStop)
{
    return traceStoppable (scene, shouldStop, nullptr);
}

juce::Image traceStoppable (const std::shared_ptr<Prepared>& scene, const std::function<bool()>& shouldStop,
                            const std::function<void (double)>& onProgress)
{
    // Every pass of the renderer runs through parallelFor, which asks the scope.
    const KvCancelScope scope (shouldStop);
    KvCancelScope::checkpoint();

    std::unique_ptr<VeltraRenderProgress> progress;
    if (onProgress != nullptr)
        progress = std::make_unique<VeltraRenderProgress> (onProgress);

    auto image = traceReporting (scene, progress.get());
    // A stop asked for during the last pass still throws here, before finish can report the
    // picture as done.
    KvCancelScope::checkpoint();

    if (progress != nullptr)
        progress->finish();

    return image;
}
}
