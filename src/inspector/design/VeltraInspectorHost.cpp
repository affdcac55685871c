/*
 * Holds the one installed host as a plain pointer, null until one is set.
 */
#include "inspector/design/VeltraInspectorHost.h"

namespace
{
    VeltraInspectorHost* currentHost = nullptr;
}

VeltraInspectorHost* VeltraInspectorHost::current() noexcept
{
    return currentHost;
}

void VeltraInspectorHost::setCurrent (VeltraInspectorHost* host) noexcept
{
    currentHost = host;
}
