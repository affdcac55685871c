#include "render/VeltraAssemblyRender_BoxSteps.h"

namespace VeltraAssemblyRender
{
void appendLedRun (int, Photographer&, VeltraRenderVector, VeltraRenderVector, VeltraRenderVector, double, double)
{
}

void addBoxLights (Photographer&, const VeltraBoxScene&, const BoxSizes&)
{
}

void addRoomLights (Photographer&, const VeltraBoxScene&, const BoxSizes&)
{
}
}
