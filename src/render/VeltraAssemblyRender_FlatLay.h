#pragma once

#include "render/VeltraAssemblyRender.h"

namespace VeltraAssemblyRender
{
    /** The flat-lay scene: cut pieces of one material laid out on a table or mat. */
    struct FlatLay
    {
        std::vector<PreparedLayer> layers;
    };
}
