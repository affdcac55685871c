/*
 * Holds one process-wide pointer without owning it; it is null until install is called, and
 * nothing locks it.
 */
#include "design/layer/VeltraEffectInspector.h"

namespace
{
    VeltraEffectInspector* installedInspector = nullptr;
}

VeltraEffectInspector* VeltraEffectInspector::installed() noexcept
{
    return installedInspector;
}

void VeltraEffectInspector::install (VeltraEffectInspector* inspector) noexcept
{
    installedInspector = inspector;
}
