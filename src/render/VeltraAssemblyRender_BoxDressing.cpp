#include "render/VeltraAssemblyRender_BoxSteps.h"

namespace VeltraAssemblyRender
{
TableSpot pickTableSpot (double, double, bool, std::uint32_t&, const Photographer&)
{
    return {};
}

void dressTable (Photographer&, const VeltraBoxScene&, const BoxSizes&)
{
}
}
