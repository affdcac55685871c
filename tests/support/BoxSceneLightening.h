#pragma once

#include "render/VeltraAssemblyRender_Photographer.h"

#include <algorithm>

/**
    Makes a prepared box scene cheap to trace in the sanitised build: two texels a face, one
    bake ray and one sample a pixel. The picture keeps its size and everything in it.
*/
inline void lightenBoxScene (VeltraAssemblyRender::Prepared& prepared)
{
    if (prepared.boxScene == nullptr)
        return;

    auto& scene = *prepared.boxScene;
    scene.bakeSamples = 1;
    scene.samplesPerAxis = 1;

    for (auto& panel : scene.panels)
    {
        panel.cell *= std::max (panel.columns, panel.rows) / 2.0;
        panel.columns = panel.rows = 2;
        panel.mask.assign (4, 1);
    }
}
