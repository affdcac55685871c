#pragma once

#include "render/VeltraAssemblyRender.h"

namespace VeltraAssemblyRender
{
    /** The box scene: its camera, lights, layers and light-map panels. */
    struct Photographer
    {
        std::vector<PreparedLayer> layers;
    };
}
