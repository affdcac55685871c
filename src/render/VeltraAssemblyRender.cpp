#include "render/VeltraAssemblyRender.h"

#include "render/VeltraAssemblyRender_FlatLay.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>

namespace VeltraAssemblyRender
{
Prepared::Prepared() = default;
Prepared::~Prepared() = default;

std::vector<Raster*> distinctRasters (const std::vector<PreparedLayer>& layers)
{
    std::vector<Raster*> rasters;

    for (const auto& layer : layers)
        if (layer.raster != nullptr && std::find (rasters.begin(), rasters.end(), layer.raster.get()) == rasters.end())
            rasters.push_back (layer.raster.get());

    return rasters;
}

void prepareRasters (const std::vector<Raster*>& rasters)
{
    parallelFor ((int) rasters.size(), [&] (int i) { prepareRaster (*rasters[(size_t) i]); });
}

juce::Image trace (const std::shared_ptr<Prepared>& scene)
{
    if (scene == nullptr)
        return {};

    // The box and flat-lay renderers are not part of this build yet: no picture rather than a wrong one.
    if (scene->boxScene != nullptr || scene->flatLayScene != nullptr)
        return {};

    return traceParts (*scene);
}
}
